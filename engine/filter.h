#pragma once

#include "engine/constants.h"
#include "engine/relaxed.h"

namespace tyx {

// Two-pass Chamberlin state-variable filter with a saturating band state.
class Filter {
 public:
  enum Type : int { kLowPass = 0, kBandPass, kHighPass, kNumTypes };

  void setSampleRate(float fs);  // cutoff ceiling
  void reset();
  void setType(int step);  // 0 LPF, 1 BPF, 2 HPF
  // Once per sample while the filter is on.
  void computeCoefficients(float cutoffHz, float resonance, float cutoffFactor);
  // The same with the factor given as its power of two, which is evaluated
  // only where the cutoff stays below the ceiling.
  void computeCoefficientsForExponent(float cutoffHz, float resonance, float cutoffExponent);
  // Filters both channels; flushBand in the input position.
  void process(float& left, float& right, bool flushBand);
  float ceilingHz() const { return ceiling_; }

  // Coefficients and states, for inspection (channel 0 left, 1 right).
  float frequencyCoefficient() const { return f_; }
  float damping() const { return q_; }
  float lowState(int ch) const { return low_[ch == 0 ? 0 : 1]; }
  float bandState(int ch) const { return band_[ch == 0 ? 0 : 1]; }

 private:
  void setCoefficients(float fc, float resonance);
  template <int kType>
  void processType(float& left, float& right, bool flushBand);
  template <int kType, bool kFlushBand>
  void processPair(float& left, float& right);

  Relaxed<int> type_{kLowPass};
  float fs_ = 44100.0f;
  float ceiling_ = 44100.0f / 2.75f;
  float f_ = 0.0f;                                // frequency coefficient F
  float q_ = 0.0f;                                // damping, already limited to q_max
  double radiansPerHz_ = kTwoPiDouble / 44100.0;  // 2 pi / fs
  // The cutoff F and the resonance q were last computed from: while they keep
  // their bits the sine and the roots are not evaluated again.
  float lastFc_ = 0.0f;
  float lastResonance_ = 0.0f;
  float damping_ = 0.0f;  // q before the limit that depends on F
  // From this power of two up, any cutoff factor takes the cutoff at
  // ceilingCutoff_ to the ceiling or past it (NaN: no such exponent).
  float ceilingExponent_ = 0.0f;
  float ceilingCutoff_ = 0.0f;
  bool ceilingExponentValid_ = false;
  bool frequencyValid_ = false;
  bool dampingValid_ = false;
  // Left and right in the two low lanes (the upper two stay 0).
  alignas(16) float low_[4] = {};
  alignas(16) float band_[4] = {};
};

// Level-dependent gain on the line inputs from the mean magnitude of a short window.
class Drive {
 public:
  static constexpr int kMaxWindow = 16;
  static constexpr int kChannels = 2;
  // The windows' running sums and their one shared position (both advance
  // together). The loop holds them in locals for a run of samples (audio thread only).
  struct Windows {
    alignas(16) float sum[4] = {};  // left and right in the two low lanes
    int position = 0;
  };
  static int windowLengthFor(int fsInt);
  void setWindowLength(int n);  // positions back to the start
  void reset();                 // entries and sums zeroed, positions kept
  void recomputeSums();         // block entry: exact sums
  void updateWindows(Windows& windows, float magnitudeL, float magnitudeR, float gain);
  // A run of samples whose gain nobody reads: the windows take the run's last
  // entries and their sums are computed afresh, as at a block's entry.
  void skipWindows(Windows& windows, const float* magnitudeL, const float* magnitudeR,
                   const float* gain, int frames);
  void apply(const Windows& windows, float& left, float& right) const;
  const Windows& windows() const { return windows_; }
  void storeWindows(const Windows& windows) { windows_ = windows; }
  int windowLength() const { return n_; }

  // Running sum of a window, for inspection (channel 0 left, 1 right).
  float windowSum(int ch) const { return windows_.sum[ch == 0 ? 0 : 1]; }

 private:
  float exactSum(int ch) const;

  // By position, left and right in the two low lanes, so both windows move as one vector.
  alignas(16) float entries_[kMaxWindow][4] = {};
  Windows windows_;
  int n_ = 4;
  // In all four lanes, so the per-sample gain loads them as they are.
  alignas(16) float limitSum_[4] = {8.0f, 8.0f, 8.0f, 8.0f};  // 2N: above it the gain is N/S
  alignas(16) float quarterPerWindow_[4] = {0.0625f, 0.0625f, 0.0625f, 0.0625f};  // 0.25/N
};

}  // namespace tyx
