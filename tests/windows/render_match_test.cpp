// The demo rendered by tyx27-render.exe through Tyx27.dll under Wine against the
// same render by the Linux build through Tyx27.so (both made by the tests that
// set up this one). The builds share their arithmetic; only the maths
// libraries' last bits may differ.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/render/audio_io.h"

namespace {

using tyx::render::AudioReader;
using tyx::render::StereoAudio;

constexpr double kTolerance = 1e-4;
// Far below any sound, far above rounding: a render this quiet has gone wrong.
constexpr double kSilenceRms = 1e-3;

double rms(const std::vector<float>& samples) {
  double sum = 0.0;
  for (float s : samples) sum += static_cast<double>(s) * s;
  return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

struct Difference {
  double largest = 0.0;
  size_t frame = 0;
};

StereoAudio readWhole(const char* path) {
  AudioReader reader(path);
  StereoAudio audio;
  audio.sampleRate = reader.sampleRate();
  audio.resize(reader.frames());
  audio.left.resize(reader.read(audio.left.data(), audio.right.data(), reader.frames()));
  audio.right.resize(audio.left.size());
  return audio;
}

Difference largestDifference(const std::vector<float>& a, const std::vector<float>& b) {
  Difference difference;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const double d = std::fabs(static_cast<double>(a[i]) - b[i]);
    if (d > difference.largest) difference = {d, i};
  }
  return difference;
}

TEST(RenderUnderWine, MatchesTheLinuxRenderSampleForSample) {
  const StereoAudio onLinux = readWhole(LINUX_RENDER_FILE);
  const StereoAudio underWine = readWhole(WINDOWS_RENDER_FILE);

  ASSERT_EQ(underWine.sampleRate, onLinux.sampleRate);
  ASSERT_EQ(underWine.frames(), onLinux.frames());
  ASSERT_GT(rms(onLinux.left), kSilenceRms);
  ASSERT_GT(rms(onLinux.right), kSilenceRms);

  const Difference left = largestDifference(underWine.left, onLinux.left);
  const Difference right = largestDifference(underWine.right, onLinux.right);
  std::printf("largest difference: left %.3g at frame %zu, right %.3g at frame %zu\n", left.largest,
              left.frame, right.largest, right.frame);
  EXPECT_LE(left.largest, kTolerance) << "left channel, frame " << left.frame;
  EXPECT_LE(right.largest, kTolerance) << "right channel, frame " << right.frame;
}

}  // namespace
