// Every factory preset through the whole effect: a test phrase at -6 dBFS
// (plucked notes, drums, a held chord and a slow sine sweep), then a long tail.
// The output stays finite and audible, peaks no more than 3 dB above the input
// and dies away; presets 1..19 echo at the note times their names give.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "effect/tyx.h"
#include "engine/parameter_ids.h"
#include "presets/factory_presets.h"
#include "presets/preset_test_support.h"
#include "support/test_noise.h"

namespace tyx::test {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 44100;
constexpr int kBlock = 512;
// Ten to the power of -6/20. The output limit below is ten to the power of -3/20, which is 3 dB
// more.
constexpr double kInputPeak = 0.50118723;        // -6 dBFS
constexpr double kOutputPeakLimit = 0.70794578;  // -3 dBFS
constexpr double kSilentRms = 0.01;              // -40 dBFS over the phrase
constexpr double kPhraseSeconds = 8.0;
constexpr double kTailSeconds = 12.0;
constexpr double kTailWindowSeconds = 2.0;
constexpr double kTailDrop = 0.1;  // the last window is 20 dB below the loudest moment

// Both channels have the same length, and frames() relies on it by asking the left one alone.
// resize() also clears whatever was there, unlike the vector function of that name.
struct Stereo {
  std::vector<float> left, right;
  size_t frames() const { return left.size(); }
  void resize(size_t n) {
    left.assign(n, 0.0f);
    right.assign(n, 0.0f);
  }
};

// Cuts off the fraction of a frame: 0.25 s is 11025 frames, while 0.006 s is 264.6 and gives 264.
size_t at(double seconds) {
  return static_cast<size_t>(seconds * kRate);
}

// Noise for the plucks and the snare.
class Noise {
 public:
  double next() { return source_.bipolarDouble(); }

 private:
  // The fixed seed makes the phrase the same on every run. The plucks and the snare draw from one
  // sequence, so changing the order of the calls changes the sound.
  TestNoise source_{0x2545F491u};
};

void addPanned(Stereo& s, size_t frame, double v, double pan) {
  if (frame >= s.frames()) return;
  // Maps pan from -1..1 to a quarter circle, which keeps the power constant. At -1 the angle is 0
  // and the left side gets everything; at 0 both sides get 0.707.
  const double angle = (pan + 1.0) * kPi / 4.0;
  s.left[frame] += static_cast<float>(v * std::cos(angle));
  s.right[frame] += static_cast<float>(v * std::sin(angle));
}

// Karplus-Strong plucks of a small riff, alternating sides.
void addPlucks(Stereo& s, Noise& noise) {
  const double starts[] = {0.0, 0.25, 0.5, 0.75, 1.0, 1.5, 1.75, 2.0, 2.5, 3.0};
  const int notes[] = {57, 60, 64, 67, 69, 67, 64, 62, 60, 57};
  for (int k = 0; k < 10; ++k) {
    // Note 69 is 440 Hz and each 12 notes double it. Note 57 gives 220 Hz and a string of 200
    // samples, rounded from 200.45.
    const double hz = 440.0 * std::pow(2.0, (notes[k] - 69) / 12.0);
    const size_t period = static_cast<size_t>(std::lround(kRate / hz));
    std::vector<double> string(period);
    for (double& v : string) v = noise.next();
    const double pan = k % 2 ? 0.4 : -0.4;
    // A note rings for 1.5 s at most and stops at 3.5 s, where the chord begins. The last one
    // starts at 3.0 s and so gets half a second.
    for (size_t i = 0; i < at(1.5) && at(starts[k]) + i < at(3.5); ++i) {
      const size_t here = i % period, next = (i + 1) % period;
      const double out = string[here];
      // Averaging with the next sample dampens the high tones and the factor 0.996 makes the whole
      // note fade. The old value goes out first, since this line overwrites it.
      string[here] = 0.996 * 0.5 * (string[here] + string[next]);
      addPanned(s, at(starts[k]) + i, out, pan);
    }
  }
}

void addDrums(Stereo& s, Noise& noise) {
  // One beat per second: kicks at 0 and 2 s, snares at 1 and 3 s.
  for (int beat = 0; beat < 4; ++beat) {
    double phase = 0.0;
    for (size_t i = 0; i < at(0.6); ++i) {
      const double t = static_cast<double>(i) / kRate;
      double v;
      if (beat % 2 == 0) {  // kick: a falling sine
        // The pitch falls from 120 towards 45 Hz. As it changes with every sample, the phase is
        // summed up step by step; multiplying the current frequency by t would give the wrong
        // pitch.
        phase += 2.0 * kPi * (45.0 + 75.0 * std::exp(-t / 0.05)) / kRate;
        v = std::sin(phase) * std::exp(-t / 0.15);
      } else {  // snare: noise and a tone
        v = 0.45 * (noise.next() + 0.5 * std::sin(2.0 * kPi * 190.0 * t)) * std::exp(-t / 0.06);
      }
      addPanned(s, at(beat) + i, v, 0.0);
    }
  }
}

// An A minor chord held for 1.5 s: sustained tones find any resonance.
void addChord(Stereo& s) {
  const double hz[] = {220.0, 261.63, 329.63};
  const size_t start = at(3.5), length = at(1.5);
  for (size_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Fades in over 50 ms and out over 100 ms, so that the chord starts and ends without a click.
    // i stays below length, so the unsigned difference cannot wrap.
    const double envelope = std::min(1.0, t / 0.05) * std::min(1.0, (length - i) / (0.1 * kRate));
    double v = 0.0;
    for (double f : hz) v += std::sin(2.0 * kPi * f * t) / 3.0;
    addPanned(s, start + i, 0.9 * envelope * v, 0.0);
  }
}

// A logarithmic sweep from 60 Hz to 6 kHz over 3 s, slightly wider than mono.
void addSweep(Stereo& s) {
  const size_t start = at(5.0), length = at(3.0);
  double phase = 0.0;
  for (size_t i = 0; i < length; ++i) {
    const double x = static_cast<double>(i) / length;
    // x runs from 0 to 1, so the frequency is 60 Hz at the start, 600 Hz halfway and close to 6
    // kHz at the end.
    phase += 2.0 * kPi * 60.0 * std::pow(100.0, x) / kRate;
    const double envelope =
        std::min(1.0, i / (0.02 * kRate)) * std::min(1.0, (length - i) / (0.02 * kRate));
    // Writes without a bounds check, so the buffer must reach at least to 8 s. That is also where
    // the phrase ends and the tail begins.
    s.left[start + i] += static_cast<float>(envelope * std::sin(phase));
    s.right[start + i] += static_cast<float>(envelope * std::sin(phase + 0.3));
  }
}

// The range may reach past the end, and an empty one gives 0. A NaN compares as not larger and is
// passed over, so callers have to test for finite samples separately.
float peakOf(const Stereo& s, size_t from, size_t to) {
  float peak = 0.0f;
  for (size_t i = from; i < to && i < s.frames(); ++i)
    peak = std::max({peak, std::fabs(s.left[i]), std::fabs(s.right[i])});
  return peak;
}

// Built on the first call and then shared by the tests in this process. It lasts 20 s, of which
// the last 12 are silent input.
const Stereo& testPhrase() {
  static const Stereo phrase = [] {
    Stereo s;
    s.resize(at(kPhraseSeconds + kTailSeconds));
    Noise noise;
    addPlucks(s, noise);
    addDrums(s, noise);
    addChord(s);
    addSweep(s);
    // The parts overlap and their sum has no fixed peak, so the level is set once at the end: the
    // loudest sample of either side becomes kInputPeak.
    const float scale = static_cast<float>(kInputPeak / peakOf(s, 0, s.frames()));
    for (size_t i = 0; i < s.frames(); ++i) {
      s.left[i] *= scale;
      s.right[i] *= scale;
    }
    return s;
  }();
  return phrase;
}

Stereo render(Tyx& fx, const Stereo& in) {
  Stereo out;
  out.resize(in.frames());
  for (size_t i = 0; i < in.frames(); i += kBlock) {
    // The last block is shorter. The phrase has 882000 frames, which makes 1722 full blocks and
    // one of 336.
    const VstInt32 n = static_cast<VstInt32>(std::min<size_t>(kBlock, in.frames() - i));
    // The VST 2 call wants pointers that are not const. The phrase is shared between presets, so
    // the effect must not write to its inputs.
    float* inputs[] = {const_cast<float*>(&in.left[i]), const_cast<float*>(&in.right[i])};
    float* outputs[] = {&out.left[i], &out.right[i]};
    fx.processReplacing(inputs, outputs, n);
  }
  return out;
}

// The lower bound keeps silence from becoming minus infinity; it prints as -600 dB.
double dB(double x) {
  return 20.0 * std::log10(std::max(x, 1.0e-30));
}

class PresetRender : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    resetHost();
    fx = makeTyx();
    resumeAt(*fx, static_cast<float>(kRate));
    fx->selectPreset(GetParam());
  }
  ScopedConfigHome settingsHome;
  std::unique_ptr<Tyx> fx;
};

TEST_P(PresetRender, StaysFiniteAudibleWithinTheLevelAndDiesAway) {
  SCOPED_TRACE(kFactoryPresets[GetParam()].name);
  const Stereo out = render(*fx, testPhrase());

  bool finite = true;
  double energy = 0.0;
  for (size_t i = 0; i < out.frames(); ++i) {
    finite = finite && std::isfinite(out.left[i]) && std::isfinite(out.right[i]);
    // Counts the phrase alone, since the long tail would pull the average down and make a good
    // preset look too quiet.
    if (i < at(kPhraseSeconds))
      energy += static_cast<double>(out.left[i]) * out.left[i] +
                static_cast<double>(out.right[i]) * out.right[i];
  }
  // Comes before the level checks and ends the test, because peakOf passes over NaN and could
  // report a harmless peak.
  ASSERT_TRUE(finite);

  const double rms = std::sqrt(energy / (2.0 * static_cast<double>(at(kPhraseSeconds))));
  EXPECT_GT(rms, kSilentRms) << "phrase RMS " << dB(rms) << " dBFS";

  const float peak = peakOf(out, 0, out.frames());
  EXPECT_LE(peak, kOutputPeakLimit) << "peak " << dB(peak) << " dBFS";

  const size_t end = out.frames();
  const size_t window = at(kTailWindowSeconds);
  const float last = peakOf(out, end - window, end);
  const float before = peakOf(out, end - 2 * window, end - window);
  // Compares the last two seconds with the two before them. The small factor allows for a steady
  // rest, and the added constant lets two nearly silent windows pass.
  EXPECT_LE(last, before * 1.001f + 1.0e-7f)
      << "tail grows: " << dB(before) << " then " << dB(last) << " dBFS";
  EXPECT_LE(last, kTailDrop * peak) << "tail " << dB(last) << " dBFS after peak " << dB(peak);
}

// The end of the range is excluded, so this runs presets 0 to 60.
INSTANTIATE_TEST_SUITE_P(Factory, PresetRender, ::testing::Range(0, 61),
                         [](const ::testing::TestParamInfo<int>& info) {
                           std::string name = std::to_string(info.param) + "_";
                           // Test names may hold letters, digits and underscores alone, so the
                           // rest of the preset's name is dropped. The number in front keeps two
                           // names apart that become equal this way.
                           for (const char* c = kFactoryPresets[info.param].name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

// A short tone burst into presets 1..19 at 120 BPM: the first echo of each side
// arrives at its note time, and "Single" stops there while "Feedback" keeps
// repeating. 1 kHz passes every filter these presets use.
constexpr double kBurstHz = 1000.0;
constexpr double kBurstSeconds = 0.006;

// A type of its own, so that these tests get their own range of presets and the level test is not
// run a second time for them.
class NoteEchoes : public PresetRender {};

TEST_P(NoteEchoes, ArriveAtTheNoteTimes) {
  const int p = GetParam();
  SCOPED_TRACE(kFactoryPresets[p].name);
  // At 120 BPM a whole note lasts 2000 ms. A fraction of 3/16 therefore gives 375 ms, and 1/4
  // gives 500 ms.
  const auto noteMs = [this](int num, int den) {
    return kDelayNumerators[stepIndex(fx->getParameter(num), kNumNumerators)] * 2000.0 /
           kDenominators[stepIndex(fx->getParameter(den), kNumDenominators)];
  };
  const double leftMs = noteMs(kDlyLNum, kDlyLDen);
  const double rightMs = noteMs(kDlyRNum, kDlyRDen);
  ASSERT_GT(leftMs, 0.0);

  fx->suspend();  // fades done, smoothers at their targets
  fx->resume();
  Stereo burst;
  burst.resize(at(2.5));
  for (size_t i = 0; i < at(kBurstSeconds); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The window starts and ends at zero, so the burst has no click whose other frequencies could
    // blur the silence checked later.
    const double window = 0.5 - 0.5 * std::cos(2.0 * kPi * t / kBurstSeconds);
    burst.left[i] = burst.right[i] =
        static_cast<float>(kInputPeak * window * std::sin(2.0 * kPi * kBurstHz * t));
  }
  const Stereo out = render(*fx, burst);

  // Searches 11 ms from the expected time: the 6 ms of the burst and 5 ms to spare. There is no
  // bounds check, so the echo has to lie well within the 2.5 s rendered.
  const auto echoAt = [](const std::vector<float>& ch, double ms) {
    const size_t start = at(ms / 1000.0);
    float peak = 0.0f;
    for (size_t i = start; i < start + at(kBurstSeconds + 0.005); ++i)
      peak = std::max(peak, std::fabs(ch[i]));
    return peak;
  };
  EXPECT_GT(echoAt(out.left, leftMs), 0.05f) << "left echo at " << leftMs << " ms";
  EXPECT_GT(echoAt(out.right, rightMs), 0.05f) << "right echo at " << rightMs << " ms";
  // Between the dry burst (and a filter's short ring) and the first echo: nothing.
  const size_t firstEcho = at(std::min(leftMs, rightMs) / 1000.0);
  // Looks from 26 ms, which is 20 ms after the burst ends, to 2 ms before the earlier of the two
  // echoes.
  EXPECT_LT(peakOf(out, at(kBurstSeconds + 0.02), firstEcho - at(0.002)), 1.0e-3f);

  // Starts 60 ms after the later of the two first echoes, so what remains is either silence or a
  // repeat.
  const size_t afterFirstEchoes = at((std::max(leftMs, rightMs) + 60.0) / 1000.0);
  const float later = peakOf(out, afterFirstEchoes, out.frames());
  const bool single = std::string(kFactoryPresets[p].name).find("Single") != std::string::npos;
  if (single)
    EXPECT_LT(later, 1.0e-3f) << "one echo only";
  else
    EXPECT_GT(later, 0.01f) << "repeats";
}

// Runs presets 1 to 19. With no name function given, the tests are numbered from 0, so the one
// ending in /0 is preset 1; the trace shows the preset's name.
INSTANTIATE_TEST_SUITE_P(NoteNamed, NoteEchoes, ::testing::Range(1, 20));

}  // namespace
}  // namespace tyx::test
