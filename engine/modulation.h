#pragma once

#include <algorithm>
#include <array>

#include "engine/flush.h"
#include "engine/random.h"
#include "engine/relaxed.h"

namespace tyx {

// LFO with five waveforms, envelope follower, and their combination into the
// two clock-rate factors and the filter cutoff factor.
class Modulation {
 public:
  enum Wave : int { kSine = 0, kSquare, kTriangle, kSaw, kRandom, kNumWaves };
  enum RateMode : int { kFreeRate = 0, kNoteRate = 1, kNumRateModes };
  static constexpr int kSineTableSize = 1000;

  Modulation();

  // Construction and sample-rate change: phase increment and envelope coefficient.
  // smootherL/H are the processing loop's 30 Hz one-pole coefficients, used by
  // the square and saw waveforms; windowLength is the drive window length N.
  void setSampleRate(float fs, float smootherL, float smootherH, int windowLength);
  void reset();

  // Settings from the parameter setter (any thread; values in 0..1, steps as indices).
  void setWave(int step);
  void setFreeRate(float v);
  void setOffset(float v);
  void setMode(int step);
  void setNumerator(int step);
  void setDenominator(int step);
  void setEnvSpeed(float v);
  void setSensitivity(float v);
  // Note mode: rate from numerator, denominator and tempo (limited to 0.01..15 Hz).
  void tempoSync(float bpm);

  // Block entry: the random waveform's re-sync countdown from the song position.
  void startBlock(bool hasSongPosition, double ppq, float bpm);
  // The envelope follower's settings, for the loop to take once per settings change.
  struct EnvelopeSettings {
    float coeff;
    float gain;
    float decayOverSpan;  // coeff to the power kFlushFreeSpan
  };
  // The longest run of updates whose flushes flushFreeFor can vouch for.
  static constexpr int kFlushFreeSpan = 64;
  EnvelopeSettings envelopeSettings() const;
  // The envelope follower's states, held in locals by the loop for a run of
  // samples (audio thread only).
  struct Envelopes {
    float state[2] = {};
    float mod[2] = {};
  };
  const Envelopes& envelopes() const { return envelopes_; }
  void storeEnvelopes(const Envelopes& envelopes) { envelopes_ = envelopes; }
  // Whether the flush leaves every state of the next kFlushFreeSpan updates (or
  // fewer) unchanged: each update keeps at least coeff times the state (the
  // magnitudes add nothing negative), so it does while the smaller state, times
  // the decay over the span and a factor 2 to spare for rounding, stays at
  // the flush's identity threshold or above.
  static bool flushFreeFor(const Envelopes& envelopes, const EnvelopeSettings& settings) {
    const float smaller = std::min(envelopes.state[0], envelopes.state[1]);
    return smaller * settings.decayOverSpan * 0.5f >= kFlushIdentityFrom;
  }
  // Every sample: envelope follower on the line-input magnitudes before drive.
  // kWithMod false leaves the modulation values out: only step() reads them,
  // and every step follows an update that computes them.
  // kFlush false where flushFreeFor vouched for the update.
  template <bool kWithMod = true, bool kFlush = true>
  static void updateEnvelope(Envelopes& envelopes, float magnitudeL, float magnitudeR, float source,
                             const EnvelopeSettings& settings) {
    followEnvelope<kWithMod, kFlush>(envelopes.state[0], envelopes.mod[0], settings.coeff,
                                     settings.gain, magnitudeL, source);
    followEnvelope<kWithMod, kFlush>(envelopes.state[1], envelopes.mod[1], settings.coeff,
                                     settings.gain, magnitudeR, source);
  }
  // updateEnvelope<false> with the gain already applied to the magnitudes
  // (inputs gain · magnitude), for runs that apply it as vectors.
  template <bool kFlush = true>
  static void updateEnvelopeFromInputs(Envelopes& envelopes, float inputL, float inputR,
                                       const EnvelopeSettings& settings) {
    envelopes.state[0] = followed<kFlush>(envelopes.state[0], settings.coeff, inputL);
    envelopes.state[1] = followed<kFlush>(envelopes.state[1], settings.coeff, inputR);
  }
  // Every sample with Mod On: LFO step and combination.
  void step(const Envelopes& envelopes, float source, float vcoDepth, float filterDepth,
            float& factorL, float& factorR, float& cutoffFactor);
  // The same, with the cutoff factor left as its power of two: the filter
  // needs the factor only while the cutoff it gives stays below its ceiling.
  void stepToCutoffExponent(const Envelopes& envelopes, float source, float vcoDepth,
                            float filterDepth, float& factorL, float& factorR,
                            float& cutoffExponent);
  static float cutoffFactorOf(float cutoffExponent);

  float rateHz() const { return rate_; }
  int mode() const { return mode_; }
  int numeratorIndex() const { return numerator_; }
  int denominatorIndex() const { return denominator_; }
  float envTimeMs() const { return envTimeMs_; }

  // Recursive states, for inspection (channel 0 left, 1 right).
  float envelopeState(int ch) const { return envelopes_.state[ch == 0 ? 0 : 1]; }
  float lfoOutput(int ch) const { return channel(ch).output; }

 private:
  struct Channel {
    float phase = 0.0f;   // radians, within -pi..pi
    float output = 0.0f;  // -1..1
  };

  const Channel& channel(int ch) const { return ch == 0 ? left_ : right_; }
  float incrementFor(float rate) const;
  void setRate(float rate);
  void recomputeEnvelopeCoefficients();
  void placeChannelPhases();
  void applyPendingPlacement();
  float waveValue(int wave, float phase, float output) const;
  void stepRandom(float increment);
  void advancePhases(float increment);
  template <bool kWithMod, bool kFlush>
  static void followEnvelope(float& envelope, float& envelopeMod, float coeff, float gain,
                             float magnitude, float source) {
    envelope = followed<kFlush>(envelope, coeff, gain * magnitude);
    if (kWithMod) envelopeMod = 2.0f * source * (envelope - 0.5f);
  }
  template <bool kFlush>
  static float followed(float envelope, float coeff, float input) {
    const float next = coeff * envelope + input;
    return kFlush ? flushed(next) : next;
  }

  static const float* sharedSineTable();
  const float* sine_;
  Random15 random_;

  // Written by the parameter setter (any thread), read by the audio thread.
  Relaxed<int> wave_{kSine};
  Relaxed<float> rate_{3.0f};
  Relaxed<float> increment_{0.0f};
  Relaxed<float> offset_{0.0f};
  Relaxed<int> mode_{kFreeRate};
  Relaxed<int> numerator_{0};
  Relaxed<int> denominator_{0};
  Relaxed<float> envTimeMs_{100.0f};
  Relaxed<float> envCoeff_{0.0f};
  Relaxed<float> envGainPerWindow_{0.0f};  // (1 - c)/N
  Relaxed<float> sensitivity_{1.0f};
  // Phase placements asked for by the setter; the audio thread carries them out
  // at its next step, so a placement never races with the phase advance.
  Relaxed<unsigned> wavePlacements_{0};
  Relaxed<unsigned> offsetPlacements_{0};
  // Set under the processing lock at a rate change; also read by the setters.
  Relaxed<float> fs_{44100.0f};
  Relaxed<int> windowLength_{4};

  // Audio-thread state.
  unsigned wavePlacementsDone_ = 0;
  unsigned offsetPlacementsDone_ = 0;
  int fsInt_ = 44100;
  float smootherL_ = 0.0f;
  float smootherH_ = 0.0f;
  float inverseWindow_ = 0.25f;
  float masterPhase_ = 0.0f;
  Channel left_;
  Channel right_;
  Envelopes envelopes_;
  float hold_ = 0.0f;
  bool resyncThisBlock_ = false;
  int resyncCountdown_ = 0;
};

}  // namespace tyx
