// processReplacing of the built module, loaded through its entry point like a
// host loads it, for the settings that cost the most or matter the most.
// Reported per stereo frame and as a real-time factor (seconds of audio per
// CPU second).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/parameter_ids.h"
#include "tools/host/host_context.h"
#include "tools/host/plugin_instance.h"

namespace {

using namespace tyx;

constexpr int kBlockSize = 512;
constexpr double kSettleSeconds = 1.0;  // smoothers, fades and the reverb fill up first
constexpr double kNoiseSeconds = 1.0;
constexpr float kNoiseLevel = 0.5f;
constexpr double kSampleRates[] = {44100.0, 96000.0};

struct Setting {
  int index;
  float value;
};

// Step k of n as the editor and the presets write it.
float step(int k, int n) {
  return stepCentre(k, n);
}
const float kOff = step(0, 2);
const float kOn = step(1, 2);

// The plain delay: every optional section off.
std::vector<Setting> allSectionsOff() {
  return {{kVcoOn, kOff}, {kModOn, kOff}, {kFltOn, kOff}, {kDrvOn, kOff}, {kRvbOn, kOff}};
}

std::vector<Setting> with(std::vector<Setting> base, const std::vector<Setting>& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

// Clock at rate 1: manual setting centred, no modulation depth.
const std::vector<Setting> kVcoRate1 = {{kVcoOn, kOn}, {kVcoManual, 0.5f}, {kVcoMod, 0.5f}};

// The fastest clock: the manual setting at the top with full negative depth
// gives 4, a square LFO at -1 doubles it to 8. The two LFO phases sit
// symmetrically about the master phase, so with the widest offset the left
// line runs at 8 and the right at 2; at 0.01 Hz they stay there for seconds.
const std::vector<Setting> kVcoRate8 = {
    {kVcoOn, kOn},       {kVcoManual, 1.0f},    {kVcoMod, 0.0f},
    {kModOn, kOn},       {kModSource, 0.0f},    {kModLfoWave, step(1, 5)},
    {kModLfoRate, 0.0f}, {kModLfoOffset, 1.0f}, {kModLfoMode, step(0, 2)}};

const std::vector<Setting> kFilterInFeedback = {
    {kFltOn, kOn}, {kFltMode, step(1, 3)}, {kFltRes, 0.5f}};
const std::vector<Setting> kDrive = {{kDrvOn, kOn}, {kDrvGain, 0.5f}};
const std::vector<Setting> kModulation = {{kModOn, kOn}, {kVcoMod, 0.75f}, {kFltMod, 0.75f}};
const std::vector<Setting> kSpring = {{kRvbOn, kOn}, {kRvbType, step(0, 2)}, {kRvbAmt, 0.5f}};
const std::vector<Setting> kPlate = {{kRvbOn, kOn}, {kRvbType, step(1, 2)}, {kRvbAmt, 0.5f}};

std::vector<Setting> everySectionOn() {
  std::vector<Setting> settings = kFilterInFeedback;
  for (const auto* part : {&kDrive, &kModulation, &kPlate}) settings = with(settings, *part);
  return with(settings, {{kVcoOn, kOn}});
}

// The plain delay as compared with other plug-ins (with PlateAlone and EverySectionOn).
const std::vector<Setting> kFeedbackHalf = {{kDlyLFb, 0.5f}, {kDlyRFb, 0.5f}};
std::vector<Setting> plainDelayWithFeedback() {
  return with(allSectionsOff(), kFeedbackHalf);
}

// The tail of a fading plug-in before ours: noise far below the smallest normal float.
constexpr float kSubnormalLevel = 1.0e-39f;

struct BenchCase {
  std::string name;
  std::vector<Setting> settings;
  float inputLevel = kNoiseLevel;
};

std::vector<BenchCase> benchCases() {
  return {
      {"DefaultPreset", {}},
      {"DefaultPresetSubnormalInput", {}, kSubnormalLevel},
      {"PlainDelay", allSectionsOff()},
      {"PlainDelayFeedback", plainDelayWithFeedback()},
      {"VcoRate1", with(allSectionsOff(), kVcoRate1)},
      {"VcoRate8", with(allSectionsOff(), kVcoRate8)},
      {"EverySectionOn", everySectionOn()},
      {"FilterAlone", with(allSectionsOff(), kFilterInFeedback)},
      {"DriveAlone", with(allSectionsOff(), kDrive)},
      {"ModulationAlone", with(allSectionsOff(), kModulation)},
      {"SpringAlone", with(allSectionsOff(), kSpring)},
      {"PlateAlone", with(allSectionsOff(), kPlate)},
  };
}

class NoiseSource {
 public:
  NoiseSource(size_t frames, float level) : left_(frames), right_(frames) {
    uint32_t state = 0x12345678u;
    auto next = [&state, level] {
      state = state * 1664525u + 1013904223u;
      return level * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
    };
    for (size_t i = 0; i < frames; ++i) {
      left_[i] = next();
      right_[i] = next();
    }
  }
  // The next block of noise, round and round.
  float** nextBlock() {
    if (position_ + kBlockSize > left_.size()) position_ = 0;
    pointers_[0] = left_.data() + position_;
    pointers_[1] = right_.data() + position_;
    position_ += kBlockSize;
    return pointers_;
  }

 private:
  std::vector<float> left_;
  std::vector<float> right_;
  float* pointers_[2] = {};
  size_t position_ = 0;
};

// TYX27_MODULE names another build's module, for comparisons with one benchmark program.
std::string modulePath() {
  const char* other = std::getenv("TYX27_MODULE");
  return other && *other ? other : TYX27_MODULE_PATH;
}

void processBlocks(host::PluginInstance& plugin, NoiseSource& noise, float** outputs,
                   size_t blocks) {
  for (size_t i = 0; i < blocks; ++i)
    plugin.processReplacing(noise.nextBlock(), outputs, kBlockSize);
}

void processReplacingCost(benchmark::State& state, const BenchCase& bench, double sampleRate) {
  host::HostSettings settings;
  settings.sampleRate = sampleRate;
  settings.blockSize = kBlockSize;
  host::HostContext host(settings);
  std::unique_ptr<host::PluginInstance> plugin;
  try {
    plugin = host::PluginInstance::load(modulePath(), host);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  for (const Setting& setting : bench.settings) plugin->setParameter(setting.index, setting.value);
  plugin->resume();

  NoiseSource noise(static_cast<size_t>(kNoiseSeconds * sampleRate), bench.inputLevel);
  std::vector<float> left(kBlockSize), right(kBlockSize);
  float* outputs[2] = {left.data(), right.data()};
  processBlocks(*plugin, noise, outputs,
                static_cast<size_t>(kSettleSeconds * sampleRate / kBlockSize));

  for (auto _ : state) {
    plugin->processReplacing(noise.nextBlock(), outputs, kBlockSize);
    benchmark::DoNotOptimize(left.data());
    benchmark::ClobberMemory();
  }
  // CPU time per stereo frame (shown with its SI prefix, "ns"), and audio
  // seconds per CPU second.
  state.counters["per_frame"] = benchmark::Counter(
      kBlockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["rt_factor"] =
      benchmark::Counter(kBlockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
  plugin->suspend();
}

void registerBenchmarks() {
  static const std::vector<BenchCase> cases = benchCases();
  for (const BenchCase& bench : cases) {
    for (double rate : kSampleRates) {
      const std::string name =
          "ProcessReplacing/" + bench.name + "/" + std::to_string(static_cast<int>(rate));
      benchmark::RegisterBenchmark(name.c_str(), processReplacingCost, bench, rate);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
