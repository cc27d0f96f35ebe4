/*
 * Measures what processReplacing costs by timing it on looped noise. benchmarkPlugin first runs
 * preRoll at real-time pace, then makes the noise, and only then starts the clocks for an unpaced
 * loop. Both phases share one set of block buffers, and the host's sample position runs on from
 * the first to the second without a gap.
 */
#include "tools/render/bench_mode.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>

#include "tools/render/audio_io.h"
#include "tools/render/render_loop.h"

namespace tyx::render {

namespace {

constexpr double kPreRollSeconds = 0.5;
constexpr double kNoiseLoopSeconds = 1.0;  // noise played round and round, made once
constexpr double kNoiseLevel = 0.5;        // -6 dBFS peaks
constexpr double kNanosecondsPerSecond = 1e9;

StereoAudio whiteNoise(double sampleRate, double seconds) {
  StereoAudio noise;
  noise.sampleRate = sampleRate;
  noise.resize(static_cast<size_t>(sampleRate * seconds));
  // The fixed seed makes each run play the same noise. Left and right take alternate values from
  // one sequence, so they are not copies of each other.
  uint32_t state = 0x9E3779B9u;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(kNoiseLevel * (static_cast<double>(state) / 2147483648.0 - 1.0));
  };
  for (size_t i = 0; i < noise.frames(); ++i) {
    noise.left[i] = next();
    noise.right[i] = next();
  }
  return noise;
}

// Silence at the pace of a sound card, so a plug-in settles as it would in a DAW.
void preRoll(host::PluginInstance& plugin, host::HostContext& host, BlockBuffers& buffers) {
  const host::HostSettings& settings = host.settings();
  const StereoAudio silence;
  const auto blockDuration =
      std::chrono::duration<double>(settings.blockSize / settings.sampleRate);
  // Rounds down and adds one: at 44100 Hz with blocks of 512, 22050 / 512 gives 43, so 44 blocks
  // are played. sampleOffset in benchmarkPlugin repeats this sum and must change with it.
  const size_t blocks =
      static_cast<size_t>(kPreRollSeconds * settings.sampleRate / settings.blockSize) + 1;
  const auto begin = std::chrono::steady_clock::now();
  for (size_t block = 0; block < blocks; ++block) {
    buffers.loadInput(silence, 0, static_cast<size_t>(settings.blockSize));
    host.setSamplePosition(static_cast<double>(block * settings.blockSize));
    plugin.processReplacing(buffers.inputs(), buffers.outputs(), settings.blockSize);
    // Deadlines are counted from begin, so one late wake-up does not push back the later ones.
    std::this_thread::sleep_until(begin + (block + 1) * blockDuration);
  }
}

}  // namespace

BenchResult benchmarkPlugin(host::PluginInstance& plugin, host::HostContext& host, double seconds) {
  const host::HostSettings& settings = host.settings();
  const size_t blockSize = static_cast<size_t>(settings.blockSize);
  BlockBuffers buffers(plugin.numInputs(), plugin.numOutputs(), settings.blockSize);
  preRoll(plugin, host, buffers);

  const StereoAudio noise = whiteNoise(settings.sampleRate, kNoiseLoopSeconds);
  const size_t total = static_cast<size_t>(seconds * settings.sampleRate);
  // Only whole blocks of noise are looped: 44100 frames hold 86 blocks of 512, and block 86 starts
  // again at 0. The minimum of 1 keeps the modulo below from dividing by zero.
  const size_t loopBlocks = std::max<size_t>(1, noise.frames() / blockSize);
  const double sampleOffset = static_cast<double>(
      static_cast<size_t>(kPreRollSeconds * settings.sampleRate / blockSize + 1) * blockSize);

  const std::clock_t cpuBegin = std::clock();
  const auto wallBegin = std::chrono::steady_clock::now();
  size_t block = 0;
  for (size_t done = 0; done < total; done += blockSize, ++block) {
    const size_t count = std::min(blockSize, total - done);
    buffers.loadInput(noise, (block % loopBlocks) * blockSize, count);
    host.setSamplePosition(sampleOffset + static_cast<double>(done));
    plugin.processReplacing(buffers.inputs(), buffers.outputs(), static_cast<int>(count));
  }
  const double cpuSeconds = static_cast<double>(std::clock() - cpuBegin) / CLOCKS_PER_SEC;
  const double wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBegin).count();

  BenchResult result;
  // At least 1, so a run of zero length does not divide by zero. As an example, 441000 frames at
  // 44100 Hz in 0.441 CPU seconds give 1000 ns per frame and a factor of about 22.7.
  const double frames = static_cast<double>(std::max<size_t>(total, 1));
  result.nanosecondsPerFrame = cpuSeconds * kNanosecondsPerSecond / frames;
  result.wallNanosecondsPerFrame = wallSeconds * kNanosecondsPerSecond / frames;
  result.realTimeFactor = cpuSeconds > 0.0 ? (frames / settings.sampleRate) / cpuSeconds : 0.0;
  return result;
}

}  // namespace tyx::render
