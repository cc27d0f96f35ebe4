/*
 * Drives the two-channel delay lines sample by sample, without a host or the rest of the effect.
 * Harness takes the place of the processing loop: a step adds the previous taps to the input,
 * writes the sum, reads the lines by the direct or the VCO path, applies the fades and keeps the
 * result as the next taps. Most tests set a time, call settle() so that it applies without a fade,
 * then send a click or pulse and check where it returns. Fade tests change a setting after
 * settling and follow the gain instead.
 */
#include "engine/delay_lines.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/parameter_ids.h"

namespace tyx {
namespace {

// A whole note lasts 240000 / bpm milliseconds, so 2000 ms at this tempo, and 3/16 lasts 375 ms.
constexpr float kBpm = 120.0f;
constexpr int kLeft = 0;
constexpr int kRight = 1;
// The range constants index kDelayRangeMs; the number in each name is the time in milliseconds
// that a time value of 1 gives in that range.
constexpr int kRange100 = 0;
constexpr int kRange1000 = 1;
constexpr int kRange5000 = 2;
// The feedback flush leaves a residue far below any audible level.
constexpr float kSilence = 1.0e-20f;

struct Frame {
  float left = 0.0f;
  float right = 0.0f;
};

// The delay part of one processing-loop iteration: feedback, histories, the
// lines, the fades and the taps, with the polarity the loop applies.
struct Harness {
  DelayLines lines;
  // The output of the previous step with the polarity applied. It reaches the line inputs one
  // sample after it was read, which is where the extra sample per repeat in the echo tests comes
  // from.
  float tapL = 0.0f, tapR = 0.0f;
  float levelL = 0.0f, levelR = 0.0f;
  // A pan of 0 sends a line's feedback to the left line and 1 sends it to the right.
  float panL = 0.0f, panR = 1.0f;  // each line feeds itself
  float signL = 1.0f, signR = 1.0f;
  bool vco = false;
  // Used on the VCO path only. The direct path moves one position per sample whatever these hold.
  float factorL = 1.0f, factorR = 1.0f, depth = 0.0f;

  void setTime(int ch, int range, float value) {
    // The range has to come first, because setRange keeps the milliseconds and recomputes the
    // value. Starting in the 5000 ms range, a value of 0.37 set first would mean 1850 ms, and the
    // change to the 100 ms range would then cut it to 100 ms instead of the intended 37.
    lines.setRange(ch, range, kBpm);
    lines.setTimeValue(ch, value);
  }
  // What suspend does to the lines: fades done, read positions placed, signal cleared.
  void settle() {
    // prepareSuspend ends a running fade at its new distance and reset clears the stored signal.
    // The harness's own taps go too, or one old sample would still be fed back on the next step.
    lines.prepareSuspend();
    lines.reset();
    tapL = tapR = 0.0f;
  }
  Frame step(float inL, float inR) {
    float l = inL, r = inR;
    // Feedback is added before the histories are written, so what is stored is input plus
    // feedback, and a distance of 0 reads back the sample written in this same step.
    lines.addFeedback(l, r, tapL, tapR, levelL, levelR, panL, panR);
    DelayLines::Cursor cursor = lines.cursor();
    lines.pushHistories(cursor, l, r);
    Frame out;
    if (vco) {
      lines.runVco(cursor, factorL, factorR, depth, out.left, out.right);
    } else {
      lines.runDirect(cursor, l, r, out.left, out.right);
    }
    lines.applyFades(cursor, out.left, out.right);
    // The cursor is a local copy that the calls above move on. Without storing it, the next step
    // would start again from the old positions.
    lines.storeCursor(cursor);
    // The sign affects just what is fed back. The returned frame keeps the polarity it was read
    // with, so an inverted line shows its first echo upright.
    tapL = out.left * signL;
    tapR = out.right * signR;
    return out;
  }
  // The loop's calls one at a time, each on the cursor as the loop holds it.
  void pushHistories(float left, float right) {
    DelayLines::Cursor cursor = lines.cursor();
    lines.pushHistories(cursor, left, right);
    lines.storeCursor(cursor);
  }
  void runDirect(float inL, float inR, float& outL, float& outR) {
    DelayLines::Cursor cursor = lines.cursor();
    lines.runDirect(cursor, inL, inR, outL, outR);
    lines.storeCursor(cursor);
  }
  // Given 1.0 on both channels, this returns the fade gains themselves and moves the fades on by
  // one sample. The fade tests rely on that.
  void applyFades(float& left, float& right) {
    DelayLines::Cursor cursor = lines.cursor();
    lines.applyFades(cursor, left, right);
    lines.storeCursor(cursor);
  }
  // A unit click at sample 0 on the chosen channels, then silence.
  std::vector<Frame> click(size_t samples, bool left = true, bool right = false) {
    // The lines are not cleared first, so the frames returned may still hold echoes of what an
    // earlier call sent.
    std::vector<Frame> out(samples);
    for (size_t i = 0; i < samples; ++i) {
      const float x = i == 0 ? 1.0f : 0.0f;
      out[i] = step(left ? x : 0.0f, right ? x : 0.0f);
    }
    return out;
  }
};

// A smooth pulse that a clock as slow as 1/8 still samples faithfully.
constexpr int kPulseLength = 64;
constexpr int kPulsePeak = kPulseLength / 2;
float pulse(int i) {
  if (i < 0 || i >= kPulseLength) return 0.0f;
  // A raised cosine: 0 at sample 0, 1 at sample 32 and back to 0 at 64. At a rate of 1/8 there is
  // a tick every eight samples, which still puts about eight points on the pulse, where a
  // single-sample click could fall between two ticks.
  return 0.5f - 0.5f * std::cos(6.2831855f * static_cast<float>(i) / kPulseLength);
}

std::vector<Frame> runPulse(Harness& h, size_t samples) {
  std::vector<Frame> out(samples);
  for (size_t i = 0; i < samples; ++i) out[i] = h.step(pulse(static_cast<int>(i)), 0.0f);
  return out;
}

int loudestLeft(const std::vector<Frame>& out) {
  int best = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    // The strict comparison keeps the earliest sample when several are equally loud.
    if (std::fabs(out[i].left) > std::fabs(out[best].left)) best = static_cast<int>(i);
  }
  return best;
}

// Direct path: echo positions ------------------------------------------------

// Distance 0 reads the sample just written.
struct EchoCase {
  float fs;
  int range;
  float value;
  // Truncated, not rounded: 37 ms at 44100 Hz is 1631.7 samples and reads at 1631.
  int distance;  // trunc(ms * fs / 1000)
};

class DelayLinesEcho : public ::testing::TestWithParam<EchoCase> {};

TEST_P(DelayLinesEcho, ClickRepeatsEveryDistancePlusOneScaledByFeedback) {
  const EchoCase& c = GetParam();
  Harness h;
  h.lines.setSampleRate(c.fs);
  h.setTime(kLeft, c.range, c.value);
  h.settle();
  h.levelL = 0.5f;
  EXPECT_FLOAT_EQ(h.lines.timeMs(kLeft), c.value * kDelayRangeMs[c.range]);

  const size_t d = static_cast<size_t>(c.distance);
  // Taps join the line inputs one sample after they are read.
  const size_t echoes[] = {d, 2 * d + 1, 3 * d + 2};
  // Each repeat passes the 0.5 feedback once more. With a distance of 1631 the echoes fall at
  // samples 1631, 3263 and 4895; with a distance of 0 they fall at 0, 1 and 2. The run of 3d + 3
  // samples ends exactly on the third one.
  const float gains[] = {1.0f, 0.5f, 0.25f};
  const std::vector<Frame> out = h.click(3 * d + 3);
  size_t next = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    if (next < 3 && i == echoes[next]) {
      EXPECT_FLOAT_EQ(out[i].left, gains[next]) << "echo " << next;
      ++next;
    } else {
      // Compared with a tolerance rather than with zero, because the feedback flush leaves its
      // tiny residue in the lines.
      ASSERT_NEAR(out[i].left, 0.0f, kSilence) << "sample " << i;
    }
    ASSERT_NEAR(out[i].right, 0.0f, kSilence) << "sample " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(TimesRangesRates, DelayLinesEcho,
                         ::testing::Values(EchoCase{44100.0f, kRange100, 0.37f, 1631},
                                           EchoCase{44100.0f, kRange100, 0.0f, 0},
                                           EchoCase{44100.0f, kRange1000, 0.25f, 11025},
                                           EchoCase{44100.0f, kRange5000, 0.4f, 88200},
                                           EchoCase{44100.0f, kRange5000, 1.0f, 220500},
                                           EchoCase{48000.0f, kRange100, 0.37f, 1776},
                                           EchoCase{48000.0f, kRange100, 1.0f, 4800},
                                           EchoCase{48000.0f, kRange1000, 0.25f, 12000},
                                           EchoCase{48000.0f, kRange5000, 1.0f, 240000}));

TEST(DelayLines, ConstructionHoldsTwoSecondsAt44100) {
  Harness h;
  // Five seconds at 44100 Hz are 220500 samples, and one more entry is needed because the longest
  // distance counts back from the sample just written.
  EXPECT_EQ(h.lines.bufferLength(), 220501);
  for (int ch : {kLeft, kRight}) {
    EXPECT_FLOAT_EQ(h.lines.timeMs(ch), 2000.0f);
    EXPECT_FLOAT_EQ(h.lines.timeValue(ch), 0.4f);
    EXPECT_EQ(h.lines.rangeIndex(ch), kRange5000);
    EXPECT_EQ(h.lines.mode(ch), kTimeMode);
  }
  // No settle() here: a newly built object must already read at 88200, two seconds back, and
  // without a fade.
  const std::vector<Frame> out = h.click(88201, true, true);
  EXPECT_EQ(out[88200].left, 1.0f);
  EXPECT_EQ(out[88200].right, 1.0f);
  EXPECT_NEAR(out[88199].left, 0.0f, kSilence);
}

// Feedback matrix -------------------------------------------------------------

struct RouteCase {
  // The taps are scaled by their levels first, then split: pan goes to the right line and 1 - pan
  // to the left. With both pans at 0.5 each line gets 0.5 * 0.5 + 0.25 * 0.5 = 0.375.
  float panL, panR, tapL, tapR;
  float toL, toR;  // added to the line inputs
};

class DelayLinesRouting : public ::testing::TestWithParam<RouteCase> {};

TEST_P(DelayLinesRouting, PansSplitTheScaledTaps) {
  const RouteCase& c = GetParam();
  const DelayLines lines;
  // Starting from values other than zero shows that the feedback is added to the inputs and does
  // not replace them.
  float left = 0.125f, right = -0.125f;
  lines.addFeedback(left, right, c.tapL, c.tapR, 0.5f, 0.25f, c.panL, c.panR);
  EXPECT_FLOAT_EQ(left, 0.125f + c.toL);
  EXPECT_FLOAT_EQ(right, -0.125f + c.toR);
}

// Levels 0.5 (left) and 0.25 (right).
INSTANTIATE_TEST_SUITE_P(
    Pans, DelayLinesRouting,
    ::testing::Values(RouteCase{0.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.25f},     // each keeps its own
                      RouteCase{1.0f, 0.0f, 1.0f, 1.0f, 0.25f, 0.5f},     // cross-feed
                      RouteCase{0.0f, 0.0f, 1.0f, 1.0f, 0.75f, 0.0f},     // all into the left
                      RouteCase{1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.75f},     // all into the right
                      RouteCase{0.5f, 0.5f, 1.0f, 1.0f, 0.375f, 0.375f},  // centre
                      RouteCase{0.0f, 1.0f, -1.0f, 2.0f, -0.5f, 0.5f}));  // inverted left tap

TEST(DelayLines, FeedbackKeepsDenormalProductsOutOfTheLines) {
  const DelayLines lines;
  float zeroL = 0.0f, zeroR = 0.0f;
  // The reference is what a zero product leaves behind, since the flush need not give exactly 0.
  // The product of 1e-40 below lies under the smallest normal float, about 1.2e-38, and has to end
  // up with the same bits as this.
  lines.addFeedback(zeroL, zeroR, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  // 1e-20 * 1e-20 is subnormal in float; it ends up as what a zero product gives.
  float left = 0.0f, right = 0.0f;
  lines.addFeedback(left, right, 1.0e-20f, -1.0e-20f, 1.0e-20f, 1.0e-20f, 0.0f, 1.0f);
  EXPECT_EQ(left, zeroL);
  EXPECT_EQ(right, zeroR);
  EXPECT_NE(std::fpclassify(left), FP_SUBNORMAL);
  EXPECT_LT(std::fabs(left), kSilence);
}

// The run form gives the bits of the per-sample form for every mix of product
// sizes: large ones, ones near the flush's identity threshold, tiny and zero
// ones, in runs whose length is and is not a multiple of four.
TEST(DelayLines, FeedbackOverARunAsSampleBySample) {
  const DelayLines lines;
  const float magnitudes[] = {0.7f, 3.0e-11f, 6.0e-11f, 1.0e-20f, 0.0f, 1.0e-3f, 5.9e-11f};
  constexpr int kFrames = 61;
  float tapL[kFrames], tapR[kFrames], levelL[kFrames], levelR[kFrames];
  float panL[kFrames], panR[kFrames], runL[kFrames], runR[kFrames];
  // The patterns repeat with different periods, so large, borderline and tiny products meet varied
  // pans, levels and inputs, also within one group of four.
  for (int j = 0; j < kFrames; ++j) {
    tapL[j] = magnitudes[j % 7] * (j % 3 == 0 ? -1.0f : 1.0f);
    tapR[j] = magnitudes[(j / 2) % 7];
    levelL[j] = 0.3f + 0.01f * static_cast<float>(j);
    levelR[j] = 0.9f - 0.01f * static_cast<float>(j);
    panL[j] = static_cast<float>(j % 5) / 4.0f;
    panR[j] = 1.0f - static_cast<float>(j % 4) / 3.0f;
    runL[j] = 0.1f * static_cast<float>(j % 9);
    runR[j] = -0.05f * static_cast<float>(j % 11);
  }
  // 61 is fifteen groups of four and one left over, 60 leaves none, 4 is a single group and 3 has
  // no full group at all.
  for (int frames : {kFrames, 60, 4, 3}) {
    float left[kFrames], right[kFrames];
    lines.addFeedbackRun(runL, runR, left, right, tapL, tapR, levelL, levelR, panL, panR, frames);
    for (int j = 0; j < frames; ++j) {
      float l = runL[j], r = runR[j];
      lines.addFeedback(l, r, tapL[j], tapR[j], levelL[j], levelR[j], panL[j], panR[j]);
      // The sign is checked separately because -0 and +0 compare equal, and the two forms have to
      // agree in that bit too.
      ASSERT_EQ(std::signbit(left[j]), std::signbit(l)) << frames << " frames, sample " << j;
      ASSERT_EQ(left[j], l) << frames << " frames, sample " << j;
      ASSERT_EQ(right[j], r) << frames << " frames, sample " << j;
    }
  }
}

TEST(DelayLines, CrossFeedPingPongsWithInvertedLeftFeedback) {
  Harness h;
  h.setTime(kLeft, kRange100, 1.0f);   // 4410 samples
  h.setTime(kRight, kRange100, 0.5f);  // 2205 samples
  h.settle();
  h.levelL = h.levelR = 0.5f;
  h.panL = 1.0f;  // left feedback into the right line
  h.panR = 0.0f;  // right feedback into the left line
  h.signL = -1.0f;

  const std::vector<Frame> out = h.click(11030);
  for (size_t i = 0; i < out.size(); ++i) {
    // The click leaves the left line at 4410, enters the right one at 4411 as -0.5 and leaves it
    // 2205 samples later, at 6616. Half of that enters the left line at 6617 and comes out at
    // 11027 as -0.25. The inversion acts once, on the left line's feedback. The run ends before a
    // further echo is due.
    const float left = i == 4410 ? 1.0f : (i == 11027 ? -0.25f : 0.0f);
    const float right = i == 4411 + 2205 ? -0.5f : 0.0f;
    ASSERT_NEAR(out[i].left, left, kSilence) << "sample " << i;
    ASSERT_NEAR(out[i].right, right, kSilence) << "sample " << i;
  }
}

// Time settings ----------------------------------------------------------------

TEST(DelayLines, RangeChangeKeepsMillisecondsWhereTheRangeHoldsThem) {
  for (int ch : {kLeft, kRight}) {
    Harness h;
    EXPECT_FLOAT_EQ(h.lines.timeMs(ch), 2000.0f);
    // 2000 ms do not fit into this range, so the time is cut to 100 ms and the value becomes 1.
    // The former time is not remembered: going back to the 5000 ms range keeps 100 ms, which is a
    // value of 0.02.
    h.lines.setRange(ch, kRange100, kBpm);
    EXPECT_FLOAT_EQ(h.lines.timeValue(ch), 1.0f);
    EXPECT_FLOAT_EQ(h.lines.timeMs(ch), 100.0f);

    h.lines.setRange(ch, kRange5000, kBpm);
    EXPECT_FLOAT_EQ(h.lines.timeValue(ch), 0.02f);
    EXPECT_FLOAT_EQ(h.lines.timeMs(ch), 100.0f);
    EXPECT_EQ(h.lines.rangeIndex(ch), kRange5000);

    const int other = 1 - ch;
    EXPECT_FLOAT_EQ(h.lines.timeMs(other), 2000.0f);
    EXPECT_FLOAT_EQ(h.lines.timeValue(other), 0.4f);
  }
}

TEST(DelayLines, TimeValueScalesWithTheRange) {
  Harness h;
  h.setTime(kLeft, kRange1000, 0.3f);
  EXPECT_FLOAT_EQ(h.lines.timeMs(kLeft), 300.0f);
  h.lines.setTimeValue(kLeft, 0.75f);
  EXPECT_FLOAT_EQ(h.lines.timeMs(kLeft), 750.0f);
}

struct NoteCase {
  int numerator;    // index into 1, 3, 5, 7, 9
  int denominator;  // index into 1, 2, 3, 4, 6, 8, 12, 16, ...
  float bpm;
  float ms;
};

class DelayLinesNoteTime : public ::testing::TestWithParam<NoteCase> {};

TEST_P(DelayLinesNoteTime, FollowsNoteValueAndTempo) {
  // The time is numerator * 240000 / (denominator * bpm), at most 5000 ms. 5/96 at 400 gives 31.25
  // ms, while 9/1 at 30 would be 72000 ms and is held at 5000.
  const NoteCase& c = GetParam();
  for (int ch : {kLeft, kRight}) {
    Harness h;
    h.lines.setNumerator(ch, c.numerator);
    h.lines.setDenominator(ch, c.denominator);
    EXPECT_FLOAT_EQ(h.lines.timeMs(ch), 2000.0f) << "numerator and denominator only store";
    // The stored note value takes effect here, so the setters have to come before the switch, or a
    // tempoSync after it.
    h.lines.setMode(ch, kNoteMode, c.bpm);
    EXPECT_NEAR(h.lines.timeMs(ch), c.ms, c.ms * 1e-6f);
    // The time value is ignored in note mode.
    h.lines.setTimeValue(ch, 0.9f);
    EXPECT_NEAR(h.lines.timeMs(ch), c.ms, c.ms * 1e-6f);
    EXPECT_FLOAT_EQ(h.lines.timeMs(1 - ch), 2000.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Notes, DelayLinesNoteTime,
                         ::testing::Values(NoteCase{1, 7, 120.0f, 375.0f},   // 3/16
                                           NoteCase{4, 0, 30.0f, 5000.0f},   // 9/1, not 72000
                                           NoteCase{0, 3, 120.0f, 500.0f},   // 1/4
                                           NoteCase{2, 12, 400.0f, 31.25f},  // 5/96
                                           NoteCase{3, 5, 97.0f,
                                                    7.0f * 240000.0f / (8.0f * 97.0f)}));

TEST(DelayLines, TempoSyncRecomputesOnlyInNoteMode) {
  Harness h;
  h.lines.setNumerator(kLeft, 1);    // 3
  h.lines.setDenominator(kLeft, 7);  // 16
  h.lines.setNumerator(kRight, 1);
  h.lines.setDenominator(kRight, 7);
  // Just the left line enters note mode, though both have the same note value. At 60 bpm 3/16
  // doubles to 750 ms on the left, while the right keeps its 2000 ms.
  h.lines.setMode(kLeft, kNoteMode, kBpm);
  h.lines.tempoSync(kLeft, 60.0f);
  h.lines.tempoSync(kRight, 60.0f);
  EXPECT_FLOAT_EQ(h.lines.timeMs(kLeft), 750.0f);
  EXPECT_FLOAT_EQ(h.lines.timeMs(kRight), 2000.0f);
}

TEST(DelayLines, RangeChangeInNoteModeKeepsTheNoteTime) {
  Harness h;
  h.lines.setNumerator(kLeft, 1);
  h.lines.setDenominator(kLeft, 7);
  h.lines.setMode(kLeft, kNoteMode, kBpm);
  // In note mode the range is stored but does not limit the time: 375 ms stay although the chosen
  // range ends at 100.
  h.lines.setRange(kLeft, kRange100, kBpm);
  EXPECT_FLOAT_EQ(h.lines.timeMs(kLeft), 375.0f);
  EXPECT_EQ(h.lines.rangeIndex(kLeft), kRange100);
}

struct TimeModeCase {
  int numerator, denominator;
  float bpm;
  float ms;
  int range;
  float value;
};

class DelayLinesTimeMode : public ::testing::TestWithParam<TimeModeCase> {};

TEST_P(DelayLinesTimeMode, KeepsMillisecondsInSmallestRangeThatHoldsThem) {
  const TimeModeCase& c = GetParam();
  for (int ch : {kLeft, kRight}) {
    Harness h;
    h.lines.setNumerator(ch, c.numerator);
    h.lines.setDenominator(ch, c.denominator);
    h.lines.setMode(ch, kNoteMode, c.bpm);
    // Ends the fade that entering note mode started. Without it the gain check below would see
    // that fade and could not tell whether the switch back starts one.
    h.settle();
    ASSERT_FLOAT_EQ(h.lines.timeMs(ch), c.ms);

    h.lines.setMode(ch, kTimeMode, c.bpm);
    // The limit of a range belongs to it: 100 ms select the 100 ms range with a value of 1, while
    // 1250 ms need the 5000 ms range with 0.25. Range and value are both rewritten, so the heard
    // time does not change.
    EXPECT_FLOAT_EQ(h.lines.timeMs(ch), c.ms);
    EXPECT_EQ(h.lines.rangeIndex(ch), c.range);
    EXPECT_FLOAT_EQ(h.lines.timeValue(ch), c.value);
    float l = 1.0f, r = 1.0f;
    h.applyFades(l, r);
    EXPECT_EQ(ch == kLeft ? l : r, 1.0f) << "switching to time mode does not fade";
    // From here the time value drives the time in the chosen range.
    h.lines.setTimeValue(ch, 0.5f);
    EXPECT_FLOAT_EQ(h.lines.timeMs(ch), 0.5f * kDelayRangeMs[c.range]);
  }
}

INSTANTIATE_TEST_SUITE_P(NoteTimes, DelayLinesTimeMode,
                         ::testing::Values(TimeModeCase{1, 7, 120.0f, 375.0f, kRange1000, 0.375f},
                                           TimeModeCase{4, 0, 30.0f, 5000.0f, kRange5000, 1.0f},
                                           TimeModeCase{0, 0, 240.0f, 1000.0f, kRange1000, 1.0f},
                                           TimeModeCase{0, 8, 100.0f, 100.0f, kRange100, 1.0f},
                                           TimeModeCase{0, 9, 120.0f, 62.5f, kRange100, 0.625f},
                                           TimeModeCase{2, 5, 120.0f, 1250.0f, kRange5000, 0.25f}));

TEST(DelayLines, StepsAndOddValuesStayInsideTheTables) {
  Harness h;
  h.lines.setRange(kLeft, 7, kBpm);
  EXPECT_EQ(h.lines.rangeIndex(kLeft), kRange5000);
  h.lines.setNumerator(kLeft, 99);
  h.lines.setDenominator(kLeft, -3);
  EXPECT_EQ(h.lines.numeratorIndex(kLeft), kNumNumerators - 1);
  EXPECT_EQ(h.lines.denominatorIndex(kLeft), 0);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float v : {7.0f, -2.0f, nan}) {
    h.lines.setTimeValue(kLeft, v);
    EXPECT_GE(h.lines.timeMs(kLeft), 0.0f) << v;
    EXPECT_LE(h.lines.timeMs(kLeft), 5000.0f) << v;
  }
  h.lines.setMode(kLeft, kNoteMode, kBpm);
  // Each of these would spoil a plain division by the tempo: zero has no quotient, a negative
  // tempo gives a negative time, 1e-30 a huge one, and NaN passes through ordinary comparisons.
  for (float bpm : {0.0f, -50.0f, nan, 1.0e-30f}) {
    h.lines.tempoSync(kLeft, bpm);
    EXPECT_GE(h.lines.timeMs(kLeft), 0.0f) << bpm;
    EXPECT_LE(h.lines.timeMs(kLeft), 5000.0f) << bpm;
    h.settle();
    // Running some samples makes the lines use the resulting distance, so a position outside the
    // buffer would show up here and not just in timeMs.
    h.click(16);  // read positions are used
  }
}

// Time-change fade ------------------------------------------------------------

// Follows a fade on the left line fed with a sample counter, so the delayed
// value tells the read distance at every sample.
struct FadeTrace {
  std::vector<float> gain;
  std::vector<int> distance;
  std::vector<float> rightGain;
};

FadeTrace traceFade(Harness& h, int warmup, int samples, const std::function<void(int)>& changeAt) {
  FadeTrace t;
  for (int i = 0; i < warmup + samples; ++i) {
    if (i >= warmup) changeAt(i - warmup);
    // Counting from 1 keeps the written values apart from the zeros of an empty line. If sample
    // 30000 is written and 7950 is read, the distance is 22050. The warm-up has to be longer than
    // the distance, or the reads would still find zeros.
    const float counter = static_cast<float>(i + 1);
    float delayedL, delayedR;
    h.pushHistories(counter, 0.0f);
    h.runDirect(counter, 0.0f, delayedL, delayedR);
    // Ones go through the fades separately from the counter, so the trace has the gain and the
    // unfaded read distance side by side.
    float gainL = 1.0f, gainR = 1.0f;
    h.applyFades(gainL, gainR);
    if (i >= warmup) {
      t.gain.push_back(gainL);
      t.rightGain.push_back(gainR);
      t.distance.push_back(static_cast<int>(counter - delayedL));
    }
  }
  return t;
}

int firstIndexWhere(const std::vector<int>& v, int from, const std::function<bool(int)>& pred) {
  for (size_t i = static_cast<size_t>(from); i < v.size(); ++i) {
    if (pred(v[i])) return static_cast<int>(i);
  }
  // Without a match the result is -1, which the caller has to check before using it as an index.
  return -1;
}

class DelayLinesFade : public ::testing::TestWithParam<float> {};

TEST_P(DelayLinesFade, FadesOutJumpsAndFadesBackOverATenthOfASecondEach) {
  const float fs = GetParam();
  const int tenth = static_cast<int>(fs / 10.0f);
  Harness h;
  h.lines.setSampleRate(fs);
  h.setTime(kLeft, kRange1000, 0.5f);
  h.settle();
  const int oldDistance = static_cast<int>(fs / 2.0f);
  const int newDistance = static_cast<int>(fs / 4.0f);

  // Three tenths of a second hold the fade-out, the fade-in and a tenth to spare. The change is
  // made before the first recorded sample is processed.
  const FadeTrace t = traceFade(h, oldDistance + 10, 3 * tenth, [&h](int i) {
    if (i == 0) h.lines.setTimeValue(kLeft, 0.25f);
  });

  const int jump = firstIndexWhere(t.distance, 0, [&](int d) { return d != oldDistance; });
  ASSERT_GT(jump, 0);
  EXPECT_NEAR(jump, tenth, 2);
  EXPECT_EQ(t.distance[jump], newDistance);
  // The distance may change just after the gain has fallen to 0.001 or below, so the jump is not
  // heard. The sample before must still be above that, which shows the fade does not linger at the
  // bottom.
  EXPECT_LE(t.gain[jump - 1], 0.001f);
  EXPECT_GT(t.gain[jump - 2], 0.001f);
  for (int i = 1; i < jump; ++i) ASSERT_LT(t.gain[i], t.gain[i - 1]) << i;
  int restored = -1;
  for (size_t i = static_cast<size_t>(jump); i < t.gain.size(); ++i) {
    ASSERT_EQ(t.distance[i], newDistance) << i;
    ASSERT_GE(t.gain[i], t.gain[i - 1]) << i;
    if (restored < 0 && t.gain[i] == 1.0f) restored = static_cast<int>(i);
  }
  // The fade-in is counted from the quietest sample, the one before the jump. It has to reach
  // exactly 1, since the search compares for equality.
  EXPECT_NEAR(restored - (jump - 1), tenth, 2);
  for (float g : t.rightGain) ASSERT_EQ(g, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Rates, DelayLinesFade, ::testing::Values(44100.0f, 48000.0f, 96000.0f));

TEST(DelayLines, TwoChangesFiftyMillisecondsApartGiveOneFade) {
  Harness h;
  h.setTime(kLeft, kRange1000, 0.5f);  // 22050
  h.settle();
  // The second change comes 2205 samples in, halfway through a fade-out of 4410. It replaces the
  // target without restarting the fade, so the reads go straight from 22050 to 4410 and the
  // distance for 0.25, 11025, is not used.
  const FadeTrace t = traceFade(h, 22060, 13230, [&h](int i) {
    if (i == 0) h.lines.setTimeValue(kLeft, 0.25f);
    if (i == 2205) h.lines.setTimeValue(kLeft, 0.1f);
  });

  int jumps = 0;
  for (size_t i = 1; i < t.distance.size(); ++i) jumps += t.distance[i] != t.distance[i - 1];
  EXPECT_EQ(jumps, 1);
  EXPECT_EQ(t.distance.back(), 4410);
  const int jump = firstIndexWhere(t.distance, 0, [](int d) { return d != 22050; });
  EXPECT_NEAR(jump, 4410, 2) << "the second change continues the first fade-out";
  for (int i = 1; i < jump; ++i) ASSERT_LT(t.gain[i], t.gain[i - 1]) << i;
  for (size_t i = static_cast<size_t>(jump); i < t.gain.size(); ++i) {
    ASSERT_GE(t.gain[i], t.gain[i - 1]) << i;
  }
  EXPECT_EQ(t.gain.back(), 1.0f);
}

struct FadeStartCase {
  const char* what;
  int mode;  // of the left line before the action
  std::function<void(DelayLines&)> action;
  bool fades;
};

class DelayLinesFadeStart : public ::testing::TestWithParam<FadeStartCase> {};

TEST_P(DelayLinesFadeStart, OnlyNewTimesFade) {
  const FadeStartCase& c = GetParam();
  Harness h;
  h.lines.setMode(kLeft, c.mode, kBpm);
  // Entering note mode starts a fade of its own. It has to be over before the action, so that a
  // gain below 1 after one sample can come from nothing else.
  h.settle();
  c.action(h.lines);
  float l = 1.0f, r = 1.0f;
  h.applyFades(l, r);
  EXPECT_EQ(l < 1.0f, c.fades) << c.what;
  EXPECT_EQ(r, 1.0f) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, DelayLinesFadeStart,
    ::testing::Values(
        FadeStartCase{"same time value", kTimeMode,
                      [](DelayLines& d) { d.setTimeValue(kLeft, 0.4f); }, true},
        FadeStartCase{"range in time mode", kTimeMode,
                      [](DelayLines& d) { d.setRange(kLeft, kRange1000, kBpm); }, true},
        FadeStartCase{"range in note mode", kNoteMode,
                      [](DelayLines& d) { d.setRange(kLeft, kRange1000, kBpm); }, true},
        FadeStartCase{"switch to note mode", kTimeMode,
                      [](DelayLines& d) { d.setMode(kLeft, kNoteMode, kBpm); }, true},
        FadeStartCase{"tempo in note mode", kNoteMode,
                      [](DelayLines& d) { d.tempoSync(kLeft, 90.0f); }, true},
        FadeStartCase{"tempo in time mode", kTimeMode,
                      [](DelayLines& d) { d.tempoSync(kLeft, 90.0f); }, false},
        FadeStartCase{"switch to time mode", kNoteMode,
                      [](DelayLines& d) { d.setMode(kLeft, kTimeMode, kBpm); }, false},
        FadeStartCase{"time value in note mode", kNoteMode,
                      [](DelayLines& d) { d.setTimeValue(kLeft, 0.9f); }, false},
        FadeStartCase{"numerator only", kNoteMode, [](DelayLines& d) { d.setNumerator(kLeft, 3); },
                      false}));

// Life cycle ------------------------------------------------------------------

TEST(DelayLines, PrepareSuspendEndsTheFadeAtTheNewDistance) {
  Harness h;
  h.setTime(kLeft, kRange1000, 0.5f);
  h.settle();
  h.click(100);
  h.lines.setTimeValue(kLeft, 0.1f);  // 4410
  h.click(100);
  // The fade is 100 samples into a fade-out of about 4410. Settling must jump to the new distance
  // of 4410 at once and clear both earlier clicks, so the next click returns at full level.
  h.settle();
  const std::vector<Frame> out = h.click(4411);
  EXPECT_EQ(out[4410].left, 1.0f);
  EXPECT_NEAR(out[4409].left, 0.0f, kSilence);
}

TEST(DelayLines, ResetClearsTheSignalAndKeepsTimesAndDistances) {
  Harness h;
  h.setTime(kLeft, kRange100, 1.0f);  // 4410
  h.settle();
  h.click(1000);
  // Called without prepareSuspend, so nothing but the signal may change. The first click, already
  // 1000 samples old, would otherwise come out at 3410 of the next run.
  h.lines.reset();
  EXPECT_FLOAT_EQ(h.lines.timeMs(kLeft), 100.0f);
  std::vector<Frame> out = h.click(4411);
  // The old click never comes back; the new one arrives at the same distance.
  for (int i = 0; i < 4410; ++i) ASSERT_NEAR(out[i].left, 0.0f, kSilence) << i;
  EXPECT_EQ(out[4410].left, 1.0f);
}

struct RateCase {
  float fs;
  int bufferLength;
};

class DelayLinesRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(DelayLinesRate, BuffersHoldFiveSecondsAndTimesStay) {
  const RateCase& c = GetParam();
  Harness h;
  h.lines.setSampleRate(c.fs);
  EXPECT_EQ(h.lines.bufferLength(), c.bufferLength);
  EXPECT_FLOAT_EQ(h.lines.timeMs(kLeft), 2000.0f);
  const int distance = static_cast<int>(2.0 * static_cast<double>(c.fs));
  // The new rate has to place the read positions by itself, as no settle() follows it: the two
  // seconds kept from construction are found at twice the rate, with no fade.
  const std::vector<Frame> out = h.click(static_cast<size_t>(distance) + 1, false, true);
  EXPECT_EQ(out[distance].right, 1.0f);
  EXPECT_NEAR(out[distance - 1].right, 0.0f, kSilence);
}

INSTANTIATE_TEST_SUITE_P(Rates, DelayLinesRate,
                         ::testing::Values(RateCase{44100.0f, 220501}, RateCase{48000.0f, 240001},
                                           RateCase{96000.0f, 480001},
                                           RateCase{192000.0f, 960001}));

class DelayLinesOddRate : public ::testing::TestWithParam<float> {};

TEST_P(DelayLinesOddRate, FiveSecondsFitInTheBuffer) {
  const float fs = GetParam();
  // The fraction of the rate adds up over five seconds: 44100.7 Hz need a distance of 220503,
  // while five times the truncated rate is 220500. A buffer sized from the truncated rate with one
  // extra entry would be too short.
  const int longest = static_cast<int>(5.0 * static_cast<double>(fs));
  ASSERT_GT(longest, 5 * static_cast<int>(fs)) << "the case must need the extra entries";
  Harness h;
  h.lines.setSampleRate(fs);
  EXPECT_GT(h.lines.bufferLength(), longest);
  h.setTime(kLeft, kRange5000, 1.0f);
  h.settle();
  const std::vector<Frame> out = h.click(static_cast<size_t>(longest) + 2);
  // A read that wrapped around a short buffer would bring the click early, so its exact sample and
  // both neighbours are checked.
  EXPECT_EQ(out[longest].left, 1.0f);
  EXPECT_NEAR(out[longest - 1].left, 0.0f, kSilence);
  EXPECT_NEAR(out[longest + 1].left, 0.0f, kSilence);
}

INSTANTIATE_TEST_SUITE_P(Rates, DelayLinesOddRate, ::testing::Values(44100.7f, 48000.9f, 88200.3f));

// Anti-alias filter -------------------------------------------------------------

// Amplitude of the left response to a unit sine, after the filter has settled.
double sineGain(DelayLines& lines, float fs, double hz) {
  const double w = 2.0 * 3.141592653589793 * hz / fs;
  // The first 4000 samples let the filter's start-up die away and are left out of the sums.
  const int settle = 4000, measure = 40000;
  double sumSin = 0.0, sumCos = 0.0;
  for (int i = 0; i < settle + measure; ++i) {
    float l = static_cast<float>(std::sin(w * i)), r = 0.0f;
    lines.antiAlias(l, r);
    if (i >= settle) {
      sumSin += l * std::sin(w * i);
      sumCos += l * std::cos(w * i);
    }
  }
  // Correlating with both sine and cosine gives the amplitude whatever the filter's phase shift.
  // For an amplitude of 0.5 the root comes to about 0.5 * 40000 / 2 = 10000, and 2 * 10000 / 40000
  // is 0.5 again.
  return 2.0 * std::sqrt(sumSin * sumSin + sumCos * sumCos) / measure;
}

struct CutoffCase {
  float fs;
  double cutoffHz;
};

class DelayLinesAntiAlias : public ::testing::TestWithParam<CutoffCase> {};

TEST_P(DelayLinesAntiAlias, TwoButterworthSectionsHalveTheCutoffAndPassDc) {
  const CutoffCase& c = GetParam();
  DelayLines lines;
  lines.setSampleRate(c.fs);
  // A second-order Butterworth section passes 0.707 of the amplitude at its cutoff, so two in a
  // row pass 0.5. The cases put the cutoff at 14000 Hz, or at 0.45 of the rate where 14000 would
  // lie above half the rate: 9922.5 Hz at 22050.
  EXPECT_NEAR(sineGain(lines, c.fs, c.cutoffHz), 0.5, 0.01);
  lines.reset();
  EXPECT_LT(sineGain(lines, c.fs, 0.49 * c.fs), 0.1);

  lines.reset();
  float l = 0.0f, r = 0.0f;
  for (int i = 0; i < 2000; ++i) {
    // antiAlias works in place, so the input has to be set again for each sample, or the filter
    // would be fed its own output.
    l = r = 1.0f;
    lines.antiAlias(l, r);
  }
  EXPECT_NEAR(l, 1.0f, 1e-4f);
  EXPECT_NEAR(r, 1.0f, 1e-4f);
}

TEST_P(DelayLinesAntiAlias, ImpulseResponseDiesAway) {
  const CutoffCase& c = GetParam();
  DelayLines lines;
  lines.setSampleRate(c.fs);
  float peak = 0.0f, tail = 0.0f;
  for (int i = 0; i < 4000; ++i) {
    float l = i == 0 ? 1.0f : 0.0f, r = l;
    lines.antiAlias(l, r);
    ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << i;
    peak = std::max(peak, std::fabs(l));
    // The last quarter of the run must be practically silent. A pole on or outside the unit circle
    // would keep ringing or grow.
    if (i >= 3000) tail = std::max(tail, std::fabs(l) + std::fabs(r));
  }
  EXPECT_LT(peak, 2.0f);
  EXPECT_LT(tail, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Rates, DelayLinesAntiAlias,
                         ::testing::Values(CutoffCase{44100.0f, 14000.0},
                                           CutoffCase{48000.0f, 14000.0},
                                           CutoffCase{96000.0f, 14000.0},
                                           CutoffCase{22050.0f, 0.45 * 22050.0},
                                           CutoffCase{8000.0f, 0.45 * 8000.0}));

TEST(DelayLines, FilledAntiAliasStatesContinueTheLastInputWithoutAStep) {
  DelayLines lines;
  // The states are set as if these inputs had been held for a long time, so the very first output
  // already equals the input. From empty states the filter would climb from near zero, which is
  // heard as a click.
  lines.fillAntiAliasStates(0.7f, -0.3f);
  for (int i = 0; i < 50; ++i) {
    float l = 0.7f, r = -0.3f;
    lines.antiAlias(l, r);
    ASSERT_NEAR(l, 0.7f, 1e-5f) << i;
    ASSERT_NEAR(r, -0.3f, 1e-5f) << i;
  }
}

// VCO clock ---------------------------------------------------------------------

struct ClockCase {
  float manual;  // Vco Manual, 0..1
  float depth;   // -1..1
  float factor;
  // The rows agree with 2^((2 * manual - 1) * (1 - depth)) * factor, held between 1/8 and 8.
  // Manual 1 with depth -1 gives 4, and a factor of 2 makes that 8; at depth 1 the exponent is 0
  // and the factor alone remains.
  float rate;
};

class DelayLinesVco : public ::testing::TestWithParam<ClockCase> {};

TEST_P(DelayLinesVco, DelayIsTheDistanceDividedByTheRate) {
  const ClockCase& c = GetParam();
  Harness h;
  h.setTime(kLeft, kRange100, 1.0f);  // 4410 ticks
  h.settle();
  h.vco = true;
  h.lines.setManual(c.manual);
  h.depth = c.depth;
  h.factorL = c.factor;
  // The distance counts ticks of the clock, so the delay in samples shrinks as the rate grows: the
  // peak is due near 32 + 4410 / 8 = 583 at rate 8, and near 35312 at rate 1/8.
  const double expected = kPulsePeak + 4410.0 / c.rate;
  const std::vector<Frame> out = runPulse(h, static_cast<size_t>(expected) + 100);
  const int peak = loudestLeft(out);
  // A sample of write lag and one to two ticks of read lag come on top.
  EXPECT_NEAR(peak, expected, 2.0 + 3.0 / c.rate);
  EXPECT_NEAR(out[peak].left, 1.0f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, DelayLinesVco,
    ::testing::Values(ClockCase{0.5f, 0.0f, 1.0f, 1.0f}, ClockCase{1.0f, 0.0f, 1.0f, 2.0f},
                      ClockCase{0.0f, 0.0f, 1.0f, 0.5f}, ClockCase{1.0f, -1.0f, 1.0f, 4.0f},
                      ClockCase{0.0f, -1.0f, 1.0f, 0.25f},
                      ClockCase{1.0f, -1.0f, 2.0f, 8.0f},    // eight ticks a sample
                      ClockCase{0.0f, -1.0f, 0.5f, 0.125f},  // a tick every eight samples
                      ClockCase{0.0f, 1.0f, 1.0f, 1.0f},     // full depth: manual has no say
                      ClockCase{1.0f, 1.0f, 3.0f, 3.0f},
                      ClockCase{1.0f, 0.0f, 100.0f, 8.0f},  // limited
                      ClockCase{0.0f, 0.0f, 0.001f, 0.125f}));

TEST(DelayLines, VcoAtDoubleRateHalvesASecondLine) {
  Harness h;
  h.setTime(kLeft, kRange1000, 1.0f);  // 1000 ms
  h.settle();
  h.vco = true;
  h.lines.setManual(1.0f);
  const std::vector<Frame> out = h.click(23000);
  // 44100 ticks at two a sample take 22050 samples.
  EXPECT_NEAR(loudestLeft(out), 22050, 4);  // about 500 ms
}

TEST(DelayLines, VcoSurvivesAnUnusableFactor) {
  Harness h;
  h.setTime(kLeft, kRange100, 1.0f);
  h.settle();
  h.vco = true;
  h.factorL = std::numeric_limits<float>::quiet_NaN();  // held at the slowest rate
  const std::vector<Frame> out = runPulse(h, 36000);
  for (const Frame& f : out) ASSERT_TRUE(std::isfinite(f.left));
  // At the slowest rate, 1/8, the 4410 ticks take 35280 samples and the peak is due at 35312, so
  // the run of 36000 is long enough to hold it.
  EXPECT_NEAR(loudestLeft(out), kPulsePeak + 8 * 4410, 30);
}

TEST(DelayLines, SuddenRateRiseDoesNotExtrapolateTheReads) {
  // At 1/8 a tick falls every eighth sample; try the jump at each point between ticks.
  for (int offset = 0; offset < 8; ++offset) {
    Harness h;
    h.setTime(kLeft, kRange100, 1.0f);
    h.settle();
    h.vco = true;
    h.depth = -1.0f;
    h.lines.setManual(0.0f);
    h.factorL = 0.5f;  // rate 1/8
    // 40000 samples at 1/8 make about 5000 ticks, more than the 4410 of the line, so the sine is
    // already coming out when the rate jumps. The offset moves the jump to another place between
    // two ticks.
    for (int i = 0; i < 40000 + offset; ++i) h.step(std::sin(0.05f * static_cast<float>(i)), 0.0f);
    h.lines.setManual(1.0f);
    h.factorL = 2.0f;  // rate 8 from one sample to the next
    float peak = 0.0f;
    for (int i = 0; i < 2000; ++i) peak = std::max(peak, std::fabs(h.step(0.0f, 0.0f).left));
    // The sine has an amplitude of 1. A read position carried past the newest tick by the 64 times
    // faster clock would overshoot it, and 1.5 leaves room for ordinary ripple but not for that.
    EXPECT_LT(peak, 1.5f) << "offset " << offset;
  }
}

TEST(DelayLines, SwitchingBetweenPathsKeepsTheEchoes) {
  for (bool vcoFirst : {false, true}) {
    Harness h;
    h.setTime(kLeft, kRange100, 1.0f);  // 4410
    h.settle();
    h.vco = vcoFirst;
    std::vector<Frame> out = h.click(2000);
    // The click is still in the line at this point, 2410 samples short of its output. Both paths
    // have to write what the other one reads, and as the VCO is left at its starting settings the
    // echo is expected at 4410 either way.
    h.vco = !vcoFirst;
    for (int i = 0; i < 3000; ++i) out.push_back(h.step(0.0f, 0.0f));
    EXPECT_NEAR(loudestLeft(out), 4410, 3) << "vco first " << vcoFirst;
    EXPECT_GT(std::fabs(out[loudestLeft(out)].left), 0.5f);
  }
}

TEST(DelayLines, VcoTimeChangeJumpsByTheSameDistanceInTicks) {
  Harness h;
  h.setTime(kLeft, kRange100, 1.0f);
  h.settle();
  h.vco = true;
  h.lines.setManual(1.0f);  // rate 2
  h.click(100);
  h.lines.setTimeValue(kLeft, 0.5f);  // 2205 ticks, about 1102 samples
  // This also lets the echoes of the earlier clicks run out. The feedback levels are 0, so the
  // next run holds just its own echo, at 2205 / 2, about 1102 samples.
  h.click(10000);                     // fade out and in
  const std::vector<Frame> out = h.click(2000);
  EXPECT_NEAR(loudestLeft(out), 1102, 4);
}

}  // namespace
}  // namespace tyx
