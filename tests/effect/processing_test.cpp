// The processing loop as the host drives it: bypass, mono pins, smoothing,
// meters, host tempo, and a block that cannot get the lock.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "effect/tyx.h"
#include "support/test_host.h"
#include "support/test_noise.h"

namespace tyx::test {
namespace {

// Both channels start zero-filled, so a fresh Stereo passed to run() is a block of silence.
struct Stereo {
  explicit Stereo(int n) : left(n), right(n) {}
  std::vector<float> left, right;
};

class ProcessingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetHost();
    fx = makeTyx();
    resumeAt(*fx, 44100.0f);
  }
  Stereo run(const Stereo& in) {
    Stereo out(static_cast<int>(in.left.size()));
    // processReplacing takes pointers to non-const floats for its inputs too, hence the casts. The
    // output has its own buffers, so the input can still be compared afterwards.
    float* inputs[] = {const_cast<float*>(in.left.data()), const_cast<float*>(in.right.data())};
    float* outputs[] = {out.left.data(), out.right.data()};
    fx->processReplacing(inputs, outputs, static_cast<VstInt32>(in.left.size()));
    return out;
  }
  static Stereo noise(int n, unsigned seed = 1) {
    Stereo s(n);
    TestNoise source(seed);
    for (int i = 0; i < n; ++i) {
      s.left[i] = source.half();
      // The right channel is tied to the left by -0.5. Swapped or mixed channels therefore differ
      // from the expected ones, while a given seed keeps the signal repeatable.
      s.right[i] = -0.5f * s.left[i];
    }
    return s;
  }
  std::unique_ptr<Tyx> fx;
};

TEST_F(ProcessingTest, BypassGivesTheInputExactly) {
  fx->setParameter(kMainIn, 1.0f);  // gain 4 must not reach the output
  fx->setParameter(kMainBypass, 1.0f);
  const Stereo in = noise(512);
  const Stereo out = run(in);
  EXPECT_EQ(out.left, in.left);
  EXPECT_EQ(out.right, in.right);
}

TEST_F(ProcessingTest, DryMixIsInputTimesGains) {
  // With Mix at 0 just the dry path is heard. Main In stays at its default, so the test also holds
  // that default to a gain of 1.
  fx->setParameter(kMainMix, 0.0f);
  fx->setParameter(kMainOut, 0.5f);  // 4·0.25 = 1
  fx->setParameter(kVcoOn, 0.0f);
  // Without this pair the gains would glide from their former values during the block, and its
  // first samples would miss the tolerance.
  fx->suspend();  // smoothers at their targets
  fx->resume();
  const Stereo in = noise(256);
  const Stereo out = run(in);
  for (int i = 0; i < 256; ++i) {
    EXPECT_NEAR(out.left[i], in.left[i], 1e-6f) << i;
    EXPECT_NEAR(out.right[i], in.right[i], 1e-6f) << i;
  }
}

TEST_F(ProcessingTest, MonoInputFeedsBothChannels) {
  host().rightInputConnected = false;
  fx->setParameter(kMainBypass, 1.0f);
  Stereo in = noise(128);
  const Stereo out = run(in);
  EXPECT_EQ(out.right, in.left);
}

TEST_F(ProcessingTest, MonoOutputCarriesTheAverage) {
  fx->setParameter(kMainBypass, 1.0f);
  host().rightOutputConnected = false;
  const Stereo in = noise(128);
  Stereo out(128);
  std::vector<float> untouched(128, 7.0f);
  // run() is not used here because it hands over zeroed outputs, which could not show whether the
  // unconnected right buffer was written. With this noise a left sample of 0.4 has -0.2 on the
  // right, so the left output must be 0.1.
  out.right = untouched;
  float* inputs[] = {const_cast<float*>(in.left.data()), const_cast<float*>(in.right.data())};
  float* outputs[] = {out.left.data(), out.right.data()};
  fx->processReplacing(inputs, outputs, 128);
  for (int i = 0; i < 128; ++i)
    EXPECT_FLOAT_EQ(out.left[i], 0.5f * in.right[i] + 0.5f * in.left[i]);
  EXPECT_EQ(out.right, untouched);
}

TEST_F(ProcessingTest, ZeroFramesTouchNothing) {
  float a = 3.0f, b = 4.0f;
  float* inputs[] = {&a, &b};
  float* outputs[] = {&a, &b};
  fx->processReplacing(inputs, outputs, 0);
  EXPECT_EQ(a, 3.0f);
  EXPECT_EQ(b, 4.0f);
}

// A step of Main Out reaches 63 % of the new gain after 1/(2π·30) s at any rate,
// measured on the rendered output.
class SmootherRate : public ProcessingTest, public ::testing::WithParamInterface<float> {};

TEST_P(SmootherRate, TimeConstantIsFiveMilliseconds) {
  const float fs = GetParam();
  resumeAt(*fx, fs);
  fx->setParameter(kMainBypass, 0.0f);
  fx->setParameter(kMainMix, 0.0f);
  fx->setParameter(kVcoOn, 0.0f);
  fx->setParameter(kMainIn, 0.5f);  // gain 1
  fx->setParameter(kMainOut, 0.0f);
  // Settles the gain at 0, so that the change to 0.5 below is a clean step from 0 to 1. The input
  // is a constant 1, which makes each output sample the gain itself.
  fx->suspend();
  fx->resume();
  fx->setParameter(kMainOut, 0.5f);  // gain 1
  // 40 ms is about seven and a half time constants, enough for the last sample to be within 0.02
  // of the target.
  const int n = static_cast<int>(fs * 0.04f);
  Stereo in(n);
  for (float& x : in.left) x = 1.0f;
  in.right = in.left;
  const Stereo out = run(in);
  const float risen = 1.0f - std::exp(-1.0f);
  int samplesTo63 = 0;
  while (samplesTo63 < n && out.left[samplesTo63] < risen) ++samplesTo63;
  // This is 5.305 ms, about 234 samples at 44100 Hz and 509 at 96000 Hz. The tolerance of 1.5
  // covers the crossing being counted in whole samples.
  const double tau = 1.0 / (2.0 * 3.141592653589793 * 30.0);
  EXPECT_NEAR(samplesTo63, tau * fs, 1.5) << "samples to 63 % at " << fs << " Hz";
  EXPECT_NEAR(out.left[n - 1], 1.0f, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Rates, SmootherRate, ::testing::Values(44100.0f, 96000.0f));

TEST_F(ProcessingTest, GainGlidesInsteadOfJumping) {
  fx->setParameter(kMainBypass, 0.0f);
  fx->setParameter(kMainMix, 0.0f);
  fx->setParameter(kVcoOn, 0.0f);
  fx->setParameter(kMainOut, 0.0f);
  fx->suspend();
  fx->resume();
  fx->setParameter(kMainOut, 0.5f);
  Stereo in(2000);
  for (float& x : in.left) x = 1.0f;
  in.right = in.left;
  const Stereo out = run(in);
  const int at63 = static_cast<int>(44100.0f / (2.0f * 3.14159265f * 30.0f));
  EXPECT_NEAR(out.left[at63], 0.632f, 0.02f);
  // The first sample may move by about one 234th of the step, 0.0043. An unsmoothed gain would
  // already give 1 here.
  EXPECT_LT(out.left[0], 0.01f);
  EXPECT_NEAR(out.left[1999], 1.0f, 0.01f);
}

TEST_F(ProcessingTest, MetersAreDelayedByTheRingAndReset) {
  // The host's output latency sets the length of the meter ring, and resume() is where it is taken
  // up.
  host().outputLatency = 64;
  fx->resume();
  ASSERT_EQ(fx->engine().meterLength(), 64);
  fx->setParameter(kMainIn, 0.5f);
  fx->suspend();
  fx->resume();
  Stereo in(64);
  // With a ring of 64 these peaks come out at samples 74 and 84, both in the second block. The
  // meter gives magnitudes, so -0.75 reads as 0.75.
  in.left[10] = 0.5f;
  in.right[20] = -0.75f;
  run(in);
  float l = -1, r = -1;
  fx->readMeters(l, r);
  EXPECT_EQ(l, 0.0f) << "the peak is still in the ring";
  run(Stereo(64));
  fx->readMeters(l, r);
  EXPECT_FLOAT_EQ(l, 0.5f);
  EXPECT_FLOAT_EQ(r, 0.75f);
  // Reading takes the peaks away, so a second read without a block in between gives 0.
  fx->readMeters(l, r);
  EXPECT_EQ(l, 0.0f);
  EXPECT_EQ(r, 0.0f);
}

TEST_F(ProcessingTest, LatencyOutsideItsRangeGivesTheDefaultRing) {
  // The accepted range is 1 to 44100. Values outside it are replaced by 1024, not limited to the
  // nearest end.
  for (VstIntPtr latency : {0, -5, 44101}) {
    host().outputLatency = latency;
    fx->resume();
    EXPECT_EQ(fx->engine().meterLength(), 1024) << latency;
  }
  host().outputLatency = 44100;
  fx->resume();
  EXPECT_EQ(fx->engine().meterLength(), 44100);
}

struct TempoCase {
  double hostTempo;
  float expectedBpm;
};

class HostTempo : public ProcessingTest, public ::testing::WithParamInterface<TempoCase> {};

TEST_P(HostTempo, BlockEntryAcceptsOnly30To400) {
  host().tempoAvailable = true;
  host().tempo = GetParam().hostTempo;
  // The tempo is taken at the start of a block, so 16 silent frames are enough. A tempo outside
  // the range is ignored and leaves the 120 the engine started with; both limits themselves are
  // accepted.
  run(Stereo(16));
  EXPECT_FLOAT_EQ(fx->engine().bpm(), GetParam().expectedBpm);
}

INSTANTIATE_TEST_SUITE_P(Limits, HostTempo,
                         ::testing::Values(TempoCase{29.9, 120.0f}, TempoCase{400.1, 120.0f},
                                           TempoCase{30.0, 30.0f}, TempoCase{400.0, 400.0f},
                                           TempoCase{97.5, 97.5f}));

TEST_F(ProcessingTest, ResumeLimitsTheHostTempo) {
  host().tempoAvailable = true;
  // Unlike the start of a block, resume() limits the tempo instead of ignoring it: 1000 becomes
  // 400, the top of the parameter's range, and 10 becomes 30.
  host().tempo = 1000.0;
  fx->resume();
  EXPECT_FLOAT_EQ(fx->engine().bpm(), 400.0f);
  EXPECT_FLOAT_EQ(fx->getTempoValue(), 1.0f);
  host().tempo = 10.0;
  fx->resume();
  EXPECT_FLOAT_EQ(fx->engine().bpm(), 30.0f);
}

TEST_F(ProcessingTest, SampleRateOutsideItsRangeIsTreatedAs44100) {
  resumeAt(*fx, 96000.0f);
  EXPECT_EQ(fx->engine().sampleRate(), 96000.0f);
  resumeAt(*fx, 1000.0f);
  EXPECT_EQ(fx->engine().sampleRate(), 44100.0f);
  resumeAt(*fx, 250000.0f);
  EXPECT_EQ(fx->engine().sampleRate(), 44100.0f);
}

TEST_F(ProcessingTest, BlockWithoutTheLockPassesInputAndKeepsState) {
  fx->setParameter(kMainIn, 1.0f);
  // The lock has to be held by another thread, since its holder may take it again. It is kept for
  // 1300 ms and the block starts after about 100, so the block has to give up waiting within
  // roughly 1200 ms for the input to pass unchanged.
  std::thread holder([&] {
    fx->processingLock().take(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    fx->processingLock().release();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const Stereo in = noise(64);
  const Stereo out = run(in);
  holder.join();
  EXPECT_EQ(out.left, in.left);
  EXPECT_EQ(out.right, in.right);
  float l = 1, r = 1;
  fx->readMeters(l, r);
  EXPECT_EQ(l, 0.0f);
}

TEST_F(ProcessingTest, LockIsRecursiveForItsHolder) {
  ProcessingLock& lock = fx->processingLock();
  ASSERT_TRUE(lock.take(0));
  ASSERT_TRUE(lock.take(1000));
  // setParameter has to balance its own take. The two releases below then bring the count to zero,
  // and just then can the other thread get the lock within its 100 ms.
  fx->setParameter(kRvbType, 1.0f);  // takes it a third time
  lock.release();
  lock.release();
  bool takenElsewhere = false;
  std::thread other([&] {
    takenElsewhere = lock.take(100);
    if (takenElsewhere) lock.release();
  });
  other.join();
  EXPECT_TRUE(takenElsewhere);
}

TEST_F(ProcessingTest, OddValuesKeepTheOutputFinite) {
  for (int index = 0; index < kNumEngineParams; ++index) {
    for (float v : {7.0f, -3.0f, NAN}) {
      fx->setParameter(index, v);
      // The engine is not reset between values or parameters, so a NaN that settled in a filter or
      // delay state would also spoil later blocks.
      const Stereo out = run(noise(256, static_cast<unsigned>(index + 1)));
      for (float x : out.left) ASSERT_TRUE(std::isfinite(x)) << index << " at " << v;
      for (float x : out.right) ASSERT_TRUE(std::isfinite(x)) << index << " at " << v;
    }
    // Puts a valid value back, so the next parameter is not tested on top of this one's odd
    // setting.
    fx->setParameter(index, 0.5f);
  }
}

TEST_F(ProcessingTest, KeptValueIsTheValueWithinTheUnitRange) {
  fx->setParameter(kMainMix, 0.3f);
  EXPECT_EQ(fx->getParameter(kMainMix), 0.3f);
  fx->setParameter(kMainMix, 7.0f);
  EXPECT_EQ(fx->getParameter(kMainMix), 1.0f);
  fx->setParameter(kFltRes, -3.0f);
  EXPECT_EQ(fx->getParameter(kFltRes), 0.0f);
}

}  // namespace
}  // namespace tyx::test
