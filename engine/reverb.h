#pragma once

#include <memory>
#include <vector>

#include "engine/relaxed.h"

namespace tyx {

// Spring and plate reverb on sixteen power-of-two rings in three banks.
class Reverb {
 public:
  enum Type : int { kSpring = 0, kPlate = 1 };

  // Ring order: bank A (A0..A5, spring only), bank B (B0..B5), bank C (C0..C3).
  static constexpr int kBankA = 0;
  static constexpr int kBankB = 6;
  static constexpr int kBankC = 12;
  static constexpr int kLineCount = 16;

  struct Damping {
    float k0;
    float k1;
    float k;  // tap low-pass coefficient
  };

  Reverb();  // 44100 Hz, "spring", damping 0.1, amount 0
  // Mask chosen for fs, rings allocated anew (zeroed), the current type placed for fs.
  void setSampleRate(float fs);
  void reset();  // rings, tap states and band-pass states zeroed; indices kept
  // Under the processing lock: indices placed, scale, band-pass and damping for the type.
  // The rings keep their content, so the old type's tail decays through the new one.
  void setType(int step);
  void setDamping(float v);  // any thread
  void setAmount(float v);   // any thread
  // One sample; the inputs already carry the reverb guard.
  void process(float xL, float xR, float& outL, float& outR);
  // A run of samples, inputs with the guard as above; the settings are read
  // once for the run.
  void processRun(const float* xL, const float* xR, float* outL, float* outR, int frames);
  int type() const { return type_; }

  // Inspection, for tests and diagnostics (not for the audio thread).
  int ringSize() const { return static_cast<int>(mask_) + 1; }
  int lineLength(int line) const { return static_cast<int>(length_[line]); }
  Damping damping() const { return {k0_, k1_, k_}; }
  std::vector<float> stateSnapshot() const;  // ring contents, tap and band-pass states

 private:
  struct BandPassState {
    float x1 = 0.0f;
    float x2 = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;
  };
  static constexpr int kTapCount = 6;
  // Spans run stage by stage over at most this many samples.
  static constexpr int kSpanFrames = 64;

  // The state a run carries from sample to sample, held in locals: the ring
  // stores cannot force it to be reloaded.
  struct Run {
    unsigned write;
    unsigned mask;
    float tap[kTapCount];
    BandPassState bandL, bandR;
    float b0, b2, a1, a2;
    float k0, k1, k;
    double amount, gain;
  };
  Run startRun() const;
  void endRun(const Run& run);
  void processSample(Run& run, int type, float xL, float xR, float& outL, float& outR) const;
  int plateSpanLength(const Run& run, int frames) const;
  struct PlateSpanStages;  // runPlateSpan's stage steps
  void runPlateSpan(Run& run, const float* xL, const float* xR, float* outL, float* outR,
                    int n) const;
  void allocateRings();
  void placeIndices();
  void computeBandPass();
  void computeDamping();
  unsigned readIndex(const Run& run, int line) const {
    return (run.write - length_[line]) & run.mask;
  }
  static float bandPass(const Run& run, BandPassState& st, float u);
  void runSpring(Run& run, float x, float& uL, float& uR) const;
  void runPlate(Run& run, float x, float& uL, float& uR) const;

  float fs_ = 44100.0f;
  unsigned mask_ = 32767;
  std::unique_ptr<float[]> storage_;  // the sixteen rings, padded apart
  float* ring_[kLineCount] = {};
  // All banks advance together, so one write index serves them all; each read
  // index trails it by its line's length.
  unsigned write_ = 0;
  unsigned length_[kLineCount] = {};
  // The shortest line of the current type: a span no longer than it reads
  // nothing it writes itself.
  unsigned shortestLine_ = 1;

  float tap_[kTapCount] = {};
  BandPassState bandL_;
  BandPassState bandR_;
  float b0_ = 0.0f;
  float b2_ = 0.0f;
  float a1_ = 0.0f;
  float a2_ = 0.0f;
  float scale_ = 0.0f;

  Relaxed<int> type_{kSpring};
  Relaxed<float> dampingValue_{0.0f};  // set by the constructor
  Relaxed<float> k0_{0.0f};
  Relaxed<float> k1_{0.0f};
  Relaxed<float> k_{0.0f};
  Relaxed<float> amount_{0.0f};
};

}  // namespace tyx
