#pragma once

#include <vector>

#include "engine/parameter_ids.h"
#include "engine/relaxed.h"

namespace tyx {

// The two delay lines with their time settings, time-change fades, feedback
// matrix, VCO clock and anti-alias filter.
class DelayLines {
 public:
  static constexpr int kChannels = 2;
  static constexpr int kHistory = 4;  // points of the cubic interpolation
  // The VCO clock never leaves this span, so a sample holds at most eight ticks.
  static constexpr float kMinClockRate = 0.125f;
  static constexpr float kMaxClockRate = 8.0f;

  // Range changes and the switch to time mode choose a new time value (and
  // range) themselves; timeValue and rangeIndex tell which.
  DelayLines();

  // Construction and resume with a new rate: fade factor, anti-alias filter,
  // buffers allocated anew, write positions at the start, read positions placed,
  // fade flags cleared. Allocates. fs is a rate the engine accepts (4096..200000).
  void setSampleRate(float fs);
  // Signal state cleared: buffers, histories, anti-alias states; clock rates 1, phases 0.
  void reset();
  // Suspend's part before the reset: fade gains 1, flags cleared, read positions placed.
  void prepareSuspend();
  void placeReadPositions();

  // Per sample, in the order the processing loop calls them.
  void antiAlias(float& left, float& right);
  // kOnChain: the products flushed with a predicted compare, for the per-sample
  // loop, where they lie on the feedback chain; the plain flush runs as vectors.
  template <bool kOnChain = false>
  void addFeedback(float& left, float& right, float tapL, float tapR, float levelL, float levelR,
                   float panL, float panR) const;
  // Without the clock: the write histories take the last line inputs of the
  // direct path's `samples` writes, as if each had been pushed.
  void historiesFromLastWrites(int samples);

  // The lines' audio-thread positions, fade gains and clock states, held in
  // locals for a run of samples so that the buffer writes cannot force them to
  // be reloaded. Taken and stored back by the audio thread only.
  // Both lines' clocks, left and right in the two low lanes of each row (the
  // upper lanes hold rate 1 and zeros), so the two clocks run as one vector.
  struct Clocks {
    alignas(16) float rate[4];
    alignas(16) float phase[4];
    alignas(16) float writeHistory[kHistory][4];  // oldest first
    alignas(16) float readHistory[kHistory][4];   // oldest first
  };
  struct Cursor {
    float* buffer[kChannels];
    int writePos[kChannels];
    int readPos[kChannels];
    float fadeGain[kChannels];
    Clocks clocks;
  };
  Cursor cursor();
  void storeCursor(const Cursor& cursor);
  void runDirect(Cursor& cursor, float inL, float inR, float& outL, float& outR) const;
  void pushHistories(Cursor& cursor, float left, float right) const;
  // The line inputs are taken from the write histories that pushHistories filled.
  void runVco(Cursor& cursor, float factorL, float factorR, float depth, float& outL, float& outR);
  void applyFades(Cursor& cursor, float& left, float& right);
  // The direct path over a run of samples at once: possible while no fade is
  // under way and no sample read in the run is written in it. blockReach is
  // the longest such run (0 when a fade moves the gains). Reads come before
  // writes, as they do sample by sample for every distance of at least the run.
  int blockReach(const Cursor& cursor) const;
  // A line's reads of the run: in the ring itself where they do not wrap, else
  // copied into `scratch`. Advances the read position.
  const float* readSpan(Cursor& cursor, int ch, float* scratch, int frames) const;
  // Where the run's line inputs go: the ring itself where they do not wrap,
  // else `scratch`, which commitWrite then copies into the ring. commitWrite
  // advances the write position.
  float* writeSpan(const Cursor& cursor, int ch, float* scratch, int frames) const;
  void commitWrite(Cursor& cursor, int ch, const float* span, int frames) const;
  // addFeedback over a run of samples, from the inputs `inL`, `inR` into `left`, `right`.
  void addFeedbackRun(const float* inL, const float* inR, float* left, float* right,
                      const float* tapL, const float* tapR, const float* levelL,
                      const float* levelR, const float* panL, const float* panR, int frames) const;
  // End of a block with the VCO off: anti-alias states follow the last line inputs.
  void fillAntiAliasStates(float lastL, float lastR);

  // Settings from the parameter setter (any thread). Values are already in 0..1.
  void setManual(float v);
  void setMode(int ch, int step, float bpm);
  void setRange(int ch, int step, float bpm);
  void setTimeValue(int ch, float v);
  void setNumerator(int ch, int step);
  void setDenominator(int ch, int step);
  // Note mode: the time follows numerator, denominator and tempo (with a fade).
  void tempoSync(int ch, float bpm);

  float timeMs(int ch) const { return chan_[ch].timeMs; }
  float timeValue(int ch) const { return chan_[ch].timeValue; }
  int mode(int ch) const { return chan_[ch].mode; }
  int numeratorIndex(int ch) const { return chan_[ch].numerator; }
  int denominatorIndex(int ch) const { return chan_[ch].denominator; }
  int rangeIndex(int ch) const { return chan_[ch].range; }
  int bufferLength() const { return bufferLength_; }

  // Inspection, for tests and diagnostics (not for the audio thread): both
  // buffers, the clock and interpolation histories and the anti-alias states.
  std::vector<float> stateSnapshot() const;

 private:
  // One second-order section's previous two inputs and outputs, left and right
  // in the two low lanes (the upper two stay 0), so both channels run as one vector.
  struct SectionLanes {
    alignas(16) float x1[4] = {};
    alignas(16) float x2[4] = {};
    alignas(16) float y1[4] = {};
    alignas(16) float y2[4] = {};
  };

  struct Channel {
    // Settings, written by the parameter setter on any thread.
    Relaxed<float> timeMs{2000.0f};
    Relaxed<float> timeValue{0.4f};
    Relaxed<int> mode{0};
    Relaxed<int> range{2};
    Relaxed<int> numerator{0};
    Relaxed<int> denominator{0};
    Relaxed<bool> fading{false};  // raised by a new time, cleared at the jump

    // Audio-thread state.
    std::vector<float> buffer;
    int writePos = 0;
    int readPos = 0;
    float fadeGain = 1.0f;
    float clockRate = 1.0f;
    float clockPhase = 0.0f;
    float writeHistory[kHistory] = {};  // oldest first
    float readHistory[kHistory] = {};   // oldest first
  };

  void designAntiAlias(float fs);
  static constexpr int kAntiAliasSections = 2;
  float clockLine(Clocks& clocks, int ch, float* buffer, float rate, int& writePos,
                  int& readPos) const;
  float fadeGain(Channel& c, float gain, int writePos, int& readPos);
  void updateManualRate(float depth);
  void clockRates(float factorL, float factorR, float depth, float& rateL, float& rateR);
  int next(int pos) const { return pos + 1 >= bufferLength_ ? 0 : pos + 1; }
  void copyFromRing(const float* ring, int& pos, float* to, int frames) const;
  void copyIntoRing(float* ring, int& pos, const float* from, int frames) const;
  int distanceFor(float ms) const;
  void placeReadPosition(Channel& c);
  int placedReadPosition(const Channel& c, int writePos) const;
  void startTimeChange(Channel& c, float ms);
  void keepTimeChooseRange(int ch);
  Channel chan_[kChannels];
  SectionLanes antiAlias_[kAntiAliasSections];
  Relaxed<float> manual_{0.0f};  // bipolar -1..1, not smoothed
  float manualExponent_ = 0.0f;  // last (1 - depth) * manual and its power of two
  float manualRate_ = 1.0f;
  float fs_ = 44100.0f;
  int bufferLength_ = 0;
  float fadeFactor_ = 1.0f;
  // Anti-alias coefficients, shared by both channels and both sections.
  float b0_ = 1.0f;
  float b1_ = 0.0f;
  float b2_ = 0.0f;
  float a1_ = 0.0f;
  float a2_ = 0.0f;
  // The same, each in all four lanes, so the per-sample filter loads them as they are.
  alignas(16) float b0Lanes_[4] = {}, b1Lanes_[4] = {}, b2Lanes_[4] = {};
  alignas(16) float a1Lanes_[4] = {}, a2Lanes_[4] = {};
};

}  // namespace tyx
