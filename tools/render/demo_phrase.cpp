/*
 * Builds a 4.5 s stereo phrase by adding plucked strings, kicks and snares into one buffer, then
 * scales the mix to a fixed peak. Each voice computes its own samples and adds them through
 * addPanned, which drops frames past the end, so voices need no length check. One Noise generator
 * serves all the plucks and then the snares, so changing the order of events changes their samples
 * too.
 */
#include "tools/render/demo_phrase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tyx::render {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kPhraseSeconds = 4.5;
constexpr double kPeakLevel = 0.5011872;  // -6 dBFS

struct Pluck {
  double start;  // seconds
  int midiNote;
  double pan;  // -1 left .. 1 right
};

// A small riff in A minor, alternating sides so the echoes have room.
constexpr Pluck kPlucks[] = {
    {0.00, 57, -0.4}, {0.25, 60, 0.4},  {0.50, 64, -0.4}, {0.75, 67, 0.4},  {1.00, 69, 0.0},
    {1.50, 67, 0.4},  {1.75, 64, -0.4}, {2.00, 62, 0.4},  {2.50, 60, -0.4}, {3.00, 57, 0.0},
};

enum class Drum { Kick, Snare };
struct DrumHit {
  double start;
  Drum drum;
};
constexpr DrumHit kDrumHits[] = {
    {0.0, Drum::Kick}, {1.0, Drum::Snare}, {2.0, Drum::Kick}, {3.0, Drum::Snare}};

// The last pluck starts at 3.00 s, so it ends exactly with the 4.5 s phrase; a longer one would be
// cut off.
constexpr double kPluckSeconds = 1.5;
// Note 57 (220 Hz) makes about 330 passes in 1.5 s, so this loss alone leaves 0.996^330, about
// 0.27, of its level.
constexpr double kPluckLoss = 0.996;  // per pass through the string
constexpr double kPluckGain = 0.5;
constexpr double kKickSeconds = 0.6;
constexpr double kKickStartHz = 120.0;
constexpr double kKickEndHz = 45.0;
constexpr double kKickSweepSeconds = 0.05;
constexpr double kKickDecaySeconds = 0.15;
constexpr double kSnareSeconds = 0.3;
constexpr double kSnareDecaySeconds = 0.06;
constexpr double kSnareToneHz = 190.0;
constexpr double kSnareGain = 0.45;

// Deterministic noise, so every render of the demo is the same.
class Noise {
 public:
  float next() {
    // A 32-bit xorshift step. The state must never be zero, since zero would map to itself and
    // give a constant.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Maps the 32-bit state to -1..1; rounding to float can reach 1 itself.
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
  }

 private:
  uint32_t state_ = 0x2545F491u;
};

double noteFrequency(int midiNote) {
  // Equal temperament with note 69 at 440 Hz: note 57 is 12 semitones lower, 440 * 2^-1 = 220 Hz.
  return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

size_t frameAt(double seconds, double sampleRate) {
  return static_cast<size_t>(std::lround(seconds * sampleRate));
}

void addPanned(StereoAudio& audio, size_t frame, double sample, double pan) {
  if (frame >= audio.frames()) return;
  // Pan -1..1 becomes an angle of 0..90 degrees: 0 gives 45 degrees and 0.707 on both sides, -0.4
  // gives 27 degrees, 0.89 left and 0.45 right. The squares of the two gains sum to 1.
  const double angle = (pan + 1.0) * kPi / 4.0;  // constant-power pan
  audio.left[frame] += static_cast<float>(sample * std::cos(angle));
  audio.right[frame] += static_cast<float>(sample * std::sin(angle));
}

// Karplus-Strong: a noise burst circulating in a string-length delay with a
// two-point average, which loses the highs first like a real string.
void addPluck(StereoAudio& audio, const Pluck& pluck, Noise& noise) {
  const double sampleRate = audio.sampleRate;
  // At 44100 Hz, note 57 needs 200.45 samples and gets 200. The minimum of 2 keeps the average
  // below from pairing a sample with itself.
  const size_t period = std::max<size_t>(
      2, static_cast<size_t>(std::lround(sampleRate / noteFrequency(pluck.midiNote))));
  std::vector<double> string(period);
  for (double& value : string) value = noise.next();
  const size_t start = frameAt(pluck.start, sampleRate);
  const size_t length = frameAt(kPluckSeconds, sampleRate);
  for (size_t i = 0; i < length; ++i) {
    const size_t here = i % period;
    const size_t next = (i + 1) % period;
    const double out = string[here];
    // The output was read before this overwrites its slot. The last slot wraps to slot 0, which
    // this pass has already updated; the other slots average values of the previous pass.
    string[here] = kPluckLoss * 0.5 * (string[here] + string[next]);
    addPanned(audio, start + i, kPluckGain * out, pluck.pan);
  }
}

void addKick(StereoAudio& audio, size_t start) {
  const double sampleRate = audio.sampleRate;
  double phase = 0.0;
  for (size_t i = 0; i < frameAt(kKickSeconds, sampleRate); ++i) {
    const double t = static_cast<double>(i) / sampleRate;
    const double frequency =
        kKickEndHz + (kKickStartHz - kKickEndHz) * std::exp(-t / kKickSweepSeconds);
    // The phase is summed step by step because the frequency moves, from 120 Hz through about 73
    // Hz at 0.05 s towards 45 Hz; sin(2 pi f t) with a changing f would give another pitch.
    phase += 2.0 * kPi * frequency / sampleRate;
    addPanned(audio, start + i, std::sin(phase) * std::exp(-t / kKickDecaySeconds), 0.0);
  }
}

void addSnare(StereoAudio& audio, size_t start, Noise& noise) {
  const double sampleRate = audio.sampleRate;
  double previous = 0.0;
  for (size_t i = 0; i < frameAt(kSnareSeconds, sampleRate); ++i) {
    const double t = static_cast<double>(i) / sampleRate;
    const double white = noise.next();
    const double bright = white - previous;  // first difference: the rattle's hiss
    previous = white;
    const double tone = 0.5 * std::sin(2.0 * kPi * kSnareToneHz * t);
    addPanned(audio, start + i, kSnareGain * (bright + tone) * std::exp(-t / kSnareDecaySeconds),
              0.0);
  }
}

void normalisePeak(StereoAudio& audio, double level) {
  float peak = 0.0f;
  for (size_t i = 0; i < audio.frames(); ++i)
    peak = std::max({peak, std::fabs(audio.left[i]), std::fabs(audio.right[i])});
  // Silence has no peak to scale to, and the division below would be by zero.
  if (peak <= 0.0f) return;
  const float scale = static_cast<float>(level / peak);
  for (size_t i = 0; i < audio.frames(); ++i) {
    audio.left[i] *= scale;
    audio.right[i] *= scale;
  }
}

}  // namespace

StereoAudio synthesizeDemoPhrase(double sampleRate) {
  StereoAudio audio;
  audio.sampleRate = sampleRate;
  audio.resize(frameAt(kPhraseSeconds, sampleRate));
  Noise noise;
  for (const Pluck& pluck : kPlucks) addPluck(audio, pluck, noise);
  for (const DrumHit& hit : kDrumHits) {
    const size_t start = frameAt(hit.start, sampleRate);
    if (hit.drum == Drum::Kick)
      addKick(audio, start);
    else
      addSnare(audio, start, noise);
  }
  normalisePeak(audio, kPeakLevel);
  return audio;
}

}  // namespace tyx::render
