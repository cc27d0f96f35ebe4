#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <utility>
#include <cstdint>
#include <vector>

#include "engine/constants.h"
#include "engine/delay_lines.h"
#include "engine/filter.h"
#include "engine/modulation.h"
#include "engine/parameter_ids.h"
#include "engine/relaxed.h"
#include "engine/reverb.h"
#include "engine/smoothed.h"

namespace tyx {

// What the host told the effect at the start of a block.
struct BlockHostInfo {
  bool rightInputConnected = true;
  bool rightOutputConnected = true;
  bool hasTempo = false;
  double tempo = 120.0;
  bool hasSongPosition = false;
  double songPositionPpq = 0.0;
};

// The engine tells its owner about a tempo change (for the editor's tempo control).
class EngineListener {
 public:
  virtual ~EngineListener() = default;
  virtual void tempoChanged(float bpm) = 0;
};

// Values the engine gave other parameters while it applied one: a line that
// goes to time mode takes the range that holds its time, and a new range
// rescales the time value. The owner keeps them as the parameters' values.
struct ParameterChanges {
  static constexpr int kMaxChanges = 2;
  struct Change {
    int index;
    float value;
  };
  int count = 0;
  Change change[kMaxChanges] = {};
  void add(int index, float value) {
    if (count < kMaxChanges) change[count++] = {index, value};
  }
  const Change* begin() const { return change; }
  const Change* end() const { return change + count; }
};

// Parts of the tempo-sync recalculation, combinable as flags.
enum TempoSyncPart : int {
  kSyncLeftDelay = 1,
  kSyncRightDelay = 2,
  kSyncLfo = 4,
  kSyncAll = kSyncLeftDelay | kSyncRightDelay | kSyncLfo,
};

class Engine {
 public:
  static constexpr int kDefaultMeterLength = 1024;
  static constexpr int kMaxMeterLength = 44100;

  Engine();

  void setListener(EngineListener* listener) { listener_ = listener; }

  // The setter's engine step for indices 0..47: applies the value limited to
  // 0..1 (NaN as 0) and tells which other parameters it gave new values. The
  // caller holds the processing lock for the reverb type.
  ParameterChanges setParameter(int index, float value);

  // Tempo.
  void tempoSync(int parts);
  void setTempoValue(float t);
  float tempoValue() const { return tempoValue_; }
  float bpm() const { return bpm_; }
  // Tempo from the host at resume: limited into 30..400, then every part recalculated.
  void setHostTempoAtResume(double tempo);

  // Life cycle (the caller holds the processing lock).
  void suspend();
  void reset();
  static float acceptedSampleRate(float hostRate);
  static int acceptedMeterLength(int latency);
  bool sampleRateDiffers(float fs) const { return fs != fs_; }
  void changeSampleRate(float fs);  // allocates
  void setMeterLength(int length);  // allocates when the length changes
  void placeReadPositions() { delay_.placeReadPositions(); }

  // One block. outR may be null when the second output is not connected.
  void process(const float* inL, const float* inR, float* outL, float* outR, int frames,
               const BlockHostInfo& host);

  // Editor-side reads (no lock).
  void readMeters(float& left, float& right);
  float sampleRate() const { return fs_; }
  int sampleRateInt() const { return fsInt_; }
  float delayTimeMs(int ch) const { return delay_.timeMs(ch); }
  int delayNumeratorIndex(int ch) const { return delay_.numeratorIndex(ch); }
  int delayDenominatorIndex(int ch) const { return delay_.denominatorIndex(ch); }
  float lfoRateHz() const { return modulation_.rateHz(); }
  int lfoNumeratorIndex() const { return modulation_.numeratorIndex(); }
  int lfoDenominatorIndex() const { return modulation_.denominatorIndex(); }
  int delayBufferLength() const { return delay_.bufferLength(); }
  int meterLength() const { return static_cast<int>(meterL_.size()); }
  int driveWindowLength() const { return drive_.windowLength(); }
  float smoothedCurrent(int which) const { return current_[which]; }
  // Every recursive or stored signal value of the engine and its stages, for
  // tests and diagnostics (not for the audio thread).
  std::vector<float> stateSnapshot() const;

 private:
  // The sections that can be switched off, as bits: the loop is compiled once per combination.
  enum Section : unsigned {
    kSectionFilter = 1,
    kSectionDrive = 2,
    kSectionMod = 4,
    kSectionVco = 8,
    kSectionReverb = 16,
    kSectionCombinations = 32,
  };
  // The settings the loop reads, taken whenever the settings generation moves.
  struct Switches {
    bool filterOn, driveOn, modOn, vcoOn, reverbOn, bypass;
    int filterMode;
    bool reverbOut;
    float feedbackSign[2];
    float outputSign[2];
    Modulation::EnvelopeSettings envelope;
    unsigned sections() const;
  };
  template <unsigned kSections>
  int runChunk(const float* inL, const float* inR, float* outL, float* outR, int begin, int end,
               const Switches& sw, std::uint32_t generation);
  using ChunkRunner = int (Engine::*)(const float*, const float*, float*, float*, int, int,
                                      const Switches&, std::uint32_t);
  template <std::size_t... kIndex>
  static constexpr std::array<ChunkRunner, sizeof...(kIndex)> chunkRunners(
      std::index_sequence<kIndex...>) {
    return {&Engine::runChunk<static_cast<unsigned>(kIndex)>...};
  }

  void applyParameter(int index, float v, ParameterChanges& changes);
  void applyDelaySetting(int index, float v, int step, ParameterChanges& changes);
  void applyLfoSetting(int index, int step);
  static Relaxed<bool> Engine::*const kSwitches[];
  void setSmootherTarget(int which, float target);
  float smootherTarget(int which) const;
  void computeSmootherCoefficients();
  // The smoothed values of this sample (current_, or the settled cycle read in place).
  const float* updateSmoothers(std::uint32_t generation, float guard);
  void catchUpCurrents();
  void currentsChangedFromOutside();
  bool targetsAsInCycle() const;
  struct MeterCursor {
    float* left;
    float* right;
    int length;
    int index;
  };
  // The audio-thread state a run of samples carries from one sample to the
  // next, held in locals for the run: stores into the audio buffers cannot
  // force it to be reloaded. Taken at the start of a run, stored at its end.
  struct RunState {
    MeterCursor meters;
    DelayLines::Cursor lines;
    Drive::Windows drive;
    Modulation::Envelopes envelopes;
    float smoothingGuard, reverbGuard;
    float tapL, tapR;
    float lineInL, lineInR;
    float factorL, factorR, cutoffFactor;
    // The smoothers replay their settled cycle: with the generation fixed for
    // the run, they keep doing so until its end.
    bool replaying;
    int replayHalf;  // the cycle half of the last sample: 1 after a positive guard
    // With the modulation on, the cutoff factor is held as its power of two
    // (cutoffFactor is then not up to date) and evaluated where it is needed.
    float cutoffExponent;
    bool cutoffAsExponent;
  };
  RunState takeRunState();
  void resumeReplay(std::uint32_t generation, RunState& state);
  const float* smoothedValues(std::uint32_t generation, RunState& state);
  void storeRunState(const RunState& state);
  struct MeterPeaks {
    float maxL = 0.0f, minL = 0.0f, maxR = 0.0f, minR = 0.0f;
  };
  void mergeMeterPeaks(const MeterPeaks& peaks);
  void meterRun(MeterCursor& meters, const float* left, const float* right, int frames);
  void meterRunSampleBySample(MeterCursor& meters, const float* left, const float* right,
                              int frames);
  static MeterPeaks peaksReadBack(const MeterCursor& meters, int frames);
  static void writeMeterRings(MeterCursor& meters, const float* left, const float* right,
                              int frames);
  Switches readSwitches() const;
  // Sections whose stages can run over a run of samples at once (the direct
  // path, no modulation, no filter): without the clock or a time-varying
  // filter, the only sample-to-sample link is the feedback tap, and while no
  // sample read in the run is written in it, all taps are known in advance.
  static constexpr bool stageable(unsigned sections) {
    return (sections & (kSectionVco | kSectionMod | kSectionFilter)) == 0;
  }
  static constexpr int kStageFrames = 64;
  static_assert(kStageFrames % 4 == 0, "runs are filled four values at a time");
  static_assert(kStageFrames <= Modulation::kFlushFreeSpan,
                "the envelope's flush check spans a run");
  // The settled smoothers' two alternating value sets, as sequences over a
  // run: sample j of a run reads entry j + phase.
  struct StagedValues {
    float inputGain[kStageFrames + 1], outputGain[kStageFrames + 1], mix[kStageFrames + 1];
    float feedbackL[kStageFrames + 1], feedbackR[kStageFrames + 1];
    float panL[kStageFrames + 1], panR[kStageFrames + 1], driveGain[kStageFrames + 1];
  };
  void fillStagedValues(StagedValues& values) const;
  // What the stages after the wet mix need of each sample of a run: the reverb
  // feeds nothing back into the loop, so it and the output stage run over the
  // run after the per-sample core.
  struct RunTail {
    alignas(16) float cleanL[kStageFrames], cleanR[kStageFrames];  // inputs as taken
    alignas(16) float dryL[kStageFrames], dryR[kStageFrames];
    alignas(16) float wetL[kStageFrames], wetR[kStageFrames];
    alignas(16) float mix[kStageFrames], outputGain[kStageFrames];
  };
  static void cleanRun(const float* inL, const float* inR, int frames, RunTail& tail);
  static void takeInputs(const float* inL, const float* inR, const float* inputGain, int frames,
                         RunTail& tail);
  static void wetOfRun(const float* delayedL, const float* delayedR, const float* mix,
                       const float* dryL, const float* dryR, const Switches& sw, RunTail& tail,
                       int begin, int end);
  template <unsigned kSections>
  void processStaged(const float* inL, const float* inR, int frames, const Switches& sw,
                     const StagedValues& values, RunState& state, RunTail& tail);
  // processStaged's stage steps, in the loop's order.
  struct RunSequences {
    const float* inputGain;
    const float* mix;
    const float* feedbackL;
    const float* feedbackR;
    const float* panL;
    const float* panR;
    const float* driveGain;
  };
  static RunSequences runSequences(const StagedValues& values, int phase);
  template <bool kLimitTaps>
  void delayedAndTapsOfRun(RunState& state, const Switches& sw, int frames, float* scratchL,
                           float* scratchR, const float*& delayedL, const float*& delayedR,
                           float* tapL, float* tapR) const;
  void feedbackMatrixOfRun(const RunState& state, const RunSequences& sequences,
                           const RunTail& tail, const float* tapL, const float* tapR, int frames,
                           float* scratchL, float* scratchR, float*& lineL, float*& lineR) const;
  void driveAndEnvelopesOfRun(RunState& state, const Switches& sw, const float* driveGain,
                              float* lineL, float* lineR, float* magnitudeL, float* magnitudeR,
                              int frames);
  static void envelopesAndWetOfRun(RunState& state, const Switches& sw, const float* mix,
                                   const float* lineL, const float* lineR, const float* delayedL,
                                   const float* delayedR, float* magnitudeL, float* magnitudeR,
                                   RunTail& tail, int frames);
  void commitLinesOfRun(RunState& state, const float* lineL, const float* lineR, int frames) const;
  static void endOfStagedRun(RunState& state, float tapL, float tapR, int frames);
  // With the clock and the modulation on, every sample waits for the loop
  // through the one before: tap, line input, envelope, clock rate, read
  // interpolation, post filter, tap. A step on that loop costs its latency
  // every sample; a step beside it mostly its instructions.
  template <unsigned kSections>
  void processSample(int j, const Switches& sw, std::uint32_t generation, RunState& state,
                     RunTail& tail);
  // processSample's stage steps, in the loop's order.
  static void inputGainStep(const float* current, float cleanL, float cleanR, float& dryL,
                            float& dryR);
  template <unsigned kSections>
  void inputFilterStep(const float* current, const Switches& sw, const RunState& state, float& dryL,
                       float& dryR);
  template <unsigned kSections>
  void feedbackMatrixStep(const float* current, const RunState& state, float dryL, float dryR,
                          float& lineL, float& lineR);
  template <unsigned kSections>
  void driveStep(const float* current, RunState& state, float& lineL, float& lineR,
                 float& magnitudeL, float& magnitudeR);
  template <unsigned kSections>
  void modulationStep(const float* current, const Switches& sw, RunState& state, float magnitudeL,
                      float magnitudeR);
  template <unsigned kSections>
  void delayLinesStep(const float* current, RunState& state, float lineL, float lineR,
                      float& delayedL, float& delayedR);
  template <unsigned kSections>
  void tapsAndWetStep(const Switches& sw, RunState& state, float delayedL, float delayedR,
                      float& wetL, float& wetR);
  static void mixStep(float mix, const Switches& sw, float dryL, float dryR, float& wetL,
                      float& wetR);
  template <unsigned kSections>
  void finishRun(RunTail& tail, const float* mix, const float* outputGain, int frames,
                 float reverbGuard, const Switches& sw, float* outL, float* outR);
  void applyHostTempo(const BlockHostInfo& host);

  EngineListener* listener_ = nullptr;
  // Moved on by every setting written from outside the audio thread, after the
  // write (release). The loop loads it once per sample, or once per run where
  // the stages run over a run of samples at once: while it stands still, the
  // settings it took at the last move still hold, so one load stands for all
  // of them and a change takes effect at the next sample or run.
  std::atomic<std::uint32_t> generation_{0};
  void settingsChanged() { generation_.fetch_add(1, std::memory_order_release); }
  std::uint32_t settingsGeneration() const { return generation_.load(std::memory_order_acquire); }

  float fs_ = kDefaultSampleRate;
  int fsInt_ = static_cast<int>(kDefaultSampleRate);
  Relaxed<float> bpm_{120.0f};
  Relaxed<float> tempoValue_{(120.0f - kMinBpm) / kBpmSpan};

  // Smoothers: targets from the setter, currents moved by the loop.
  float smoothL_ = 0.0f;
  float smoothH_ = 0.0f;
  // Padded to a whole number of four-float vectors; the spare lanes stay 0.
  static constexpr int kSmootherLanes = (kNumSmoothed + 3) / 4 * 4;
  // Kept as bit patterns: the loop compares them with the settled cycle's
  // targets every sample, and integers compare in one instruction.
  Relaxed<std::uint32_t> targetBits_[kNumSmoothed];
  alignas(16) float current_[kSmootherLanes] = {};
  // Once the targets stand still, the currents settle into a cycle of two values
  // (the guard alternates in sign). While the targets keep their bits the cycle
  // is replayed instead of computed: the same values, without the arithmetic.
  alignas(16) float cycle_[2][kSmootherLanes] = {};  // by the guard's sign after the update
  alignas(16) float cycleTarget_[kSmootherLanes] = {};
  int computedInARow_ = 0;  // updates since the currents were last set from outside
  bool smoothersSettled_ = false;
  bool currentsInCycle_ = false;  // current_ lags: the values are in the cycle of the last update
  // The generation at which the targets were last found equal to the cycle's.
  std::uint32_t targetsGeneration_ = 0;
  bool targetsGenerationValid_ = false;
  float smoothingGuard_ = 1.0e-10f;
  float reverbGuard_ = 1.0e-8f;

  // Switch states and signs.
  Relaxed<int> filterMode_{0};
  Relaxed<int> reverbOut_{0};
  Relaxed<bool> bypass_{false};
  Relaxed<bool> filterOn_{false};
  Relaxed<bool> driveOn_{false};
  Relaxed<bool> modOn_{false};
  Relaxed<bool> vcoOn_{true};
  Relaxed<bool> reverbOn_{false};
  Relaxed<float> feedbackSign_[2] = {1.0f, 1.0f};
  Relaxed<float> outputSign_[2] = {1.0f, 1.0f};

  // Input meters: rings as long as the host's output latency.
  std::vector<float> meterL_;
  std::vector<float> meterR_;
  int meterIndex_ = 0;
  Relaxed<float> meterMaxL_{0.0f};
  Relaxed<float> meterMinL_{0.0f};
  Relaxed<float> meterMaxR_{0.0f};
  Relaxed<float> meterMinR_{0.0f};

  // Carried from one sample to the next.
  float tapL_ = 0.0f;
  float tapR_ = 0.0f;
  float lineInL_ = 0.0f;  // last line inputs, for the end-of-block anti-alias fill
  float lineInR_ = 0.0f;
  float factorL_ = 1.0f;
  float factorR_ = 1.0f;
  float cutoffFactor_ = 1.0f;

  DelayLines delay_;
  Modulation modulation_;
  Filter filter_;
  Drive drive_;
  Reverb reverb_;
};

}  // namespace tyx
