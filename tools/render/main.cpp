// tyx27-render: a command-line host that plays audio through a VST 2.4
// plug-in library, talking to it only through its entry point and effect record.

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "tools/host/host_context.h"
#include "tools/host/plugin_instance.h"
#include "tools/host/plugin_library.h"
#include "tools/host/tool_error.h"
#include "tools/render/audio_io.h"
#include "tools/render/bench_mode.h"
#include "tools/render/demo_phrase.h"
#include "tools/render/file_checks.h"
#include "tools/render/options.h"
#include "tools/render/output_file.h"
#include "tools/render/plugin_setup.h"
#include "tools/render/progress_bar.h"
#include "tools/render/render_loop.h"
#include "tools/render/screenshot.h"
#include "tools/render/state_file.h"

namespace tyx::render {

namespace {

using host::ToolError;

// Our module beside this program (an installed layout), or one folder up (the build tree).
std::string defaultPluginPath() {
  const std::string folder = host::executableDirectory();
  const std::string name = host::defaultPluginFileName();
  // The folder beside the program is tried first, so it wins when both places hold the module;
  // when neither does, the error names that first path.
  for (const std::string& candidate : {folder + "/" + name, folder + "/../" + name})
    if (host::fileExists(candidate)) return candidate;
  throw ToolError("plug-in file not found: " + folder + "/" + name + " (give --plugin PATH)");
}

// The input file fixes the rate, since nothing here resamples, and --rate takes effect only
// without an input. With one, --rate may repeat the file's rate but not change it: a 48000 Hz file
// passes with --rate 48000 and throws with --rate 44100.
double renderSampleRate(const Options& options, const AudioReader* source) {
  if (!source) return options.sampleRate.value_or(kDefaultSampleRate);
  const double fileRate = source->sampleRate();
  if (fileRate < kMinSampleRate || fileRate > kMaxSampleRate)
    throw ToolError("cannot render " + *options.input + ": its sample rate " +
                    formatNumber(fileRate) + " Hz is outside " + formatNumber(kMinSampleRate) +
                    ".." + formatNumber(kMaxSampleRate) +
                    " Hz, the rates the plug-in runs at; resample it first");
  if (options.sampleRate && *options.sampleRate != fileRate)
    throw ToolError("--rate " + std::to_string(static_cast<long>(*options.sampleRate)) +
                    " differs from the input's " + std::to_string(static_cast<long>(fileRate)) +
                    " Hz; tyx27-render does not resample");
  return fileRate;
}

// Rounds to the nearest frame, so a product that floating point leaves just under a whole number
// loses none. The default tail of 2 s at 44100 Hz gives 88200 frames. Tail and pre-roll come from
// the option parser as 0..3600 s, so the result is not negative.
size_t framesOf(double seconds, double sampleRate) {
  return static_cast<size_t>(std::llround(seconds * sampleRate));
}

void checkControlChangesFit(const Options& options, double sampleRate, size_t frames) {
  for (const ControlChange& change : options.controlChanges) {
    // Frames run from 0 to frames - 1, so a change that falls exactly on the frame count is
    // already too late. The count includes the tail, so a change may lie after the input's last
    // sample.
    if (controlChangeFrame(change, sampleRate) >= frames)
      throw ToolError("--cc at " + formatNumber(change.seconds) +
                      " s lies after the end of the render (" +
                      formatNumber(static_cast<double>(frames) / sampleRate) + " s)");
  }
}

// Every setting, then a suspend and resume, which lets the smoothers arrive at
// once: the first sample already sounds as set, as after a host's pre-roll.
void applyStartState(host::PluginInstance& plugin, const Options& options, double sampleRate,
                     std::optional<std::vector<unsigned char>> state) {
  plugin.resume();
  // A later step can overwrite what an earlier one set, so the order decides which setting wins:
  // the whole state first, single controls last. `state` is filled only when --load-state was
  // given, which makes dereferencing options.loadState valid here.
  if (state) loadState(plugin, std::move(*state), *options.loadState);
  if (options.preset) selectPreset(plugin, findPreset(plugin, *options.preset));
  applyParameters(plugin, options.parameters);
  sendControlChanges(plugin, startingChanges(options.controlChanges, sampleRate));
  plugin.suspend();
  plugin.resume();
}

// The plug-in library counts as an input, so checkOutputsAreSafe also refuses an output that would
// replace the module about to be loaded.
std::vector<RoleFile> inputFiles(const Options& options, const std::string& pluginPath) {
  std::vector<RoleFile> inputs = {{"plug-in", pluginPath}};
  if (options.input) inputs.push_back({"input", *options.input});
  if (options.loadState) inputs.push_back({"--load-state file", *options.loadState});
  return inputs;
}

std::vector<RoleFile> outputFiles(const Options& options) {
  std::vector<RoleFile> outputs;
  // An OUTPUT named together with --bench is not written, so it is left out of the checks too.
  if (rendersAudio(options)) outputs.push_back({"output", *options.output});
  if (options.saveState) outputs.push_back({"--save-state file", *options.saveState});
  if (options.screenshot) outputs.push_back({"--screenshot file", *options.screenshot});
  return outputs;
}

// A file cut short renders what it holds; the user hears how much that is.
void reportShortInput(const AudioReader& source, const std::string& path) {
  if (source.declaredFrames() <= source.frames()) return;
  std::fprintf(stderr,
               "tyx27-render: warning: %s holds %zu frames, fewer than the %zu its header "
               "announces (was it cut short?); rendering the %zu that are there\n",
               path.c_str(), source.frames(), source.declaredFrames(), source.frames());
}

// Compares the frames the render loop got from the reader with the count the reader gave
// beforehand, whereas reportShortInput compares that count with the header. The tail is not part
// of framesExpected.
void reportEarlyEnd(size_t framesRead, size_t framesExpected, const std::string& path) {
  if (framesRead >= framesExpected) return;
  std::fprintf(stderr,
               "tyx27-render: warning: %s ended after %zu of its %zu frames; the rest was "
               "rendered as silence\n",
               path.c_str(), framesRead, framesExpected);
}

void reportClipping(size_t clipped, int fileFormat, const std::string& path) {
  // A float file can hold values beyond -1..1, so only integer samples give a reason to warn.
  if (!isIntegerFormat(fileFormat) || clipped == 0) return;
  std::fprintf(stderr,
               "tyx27-render: %zu samples of %s lay outside -1..1 and were clipped to fit its "
               "%s samples; --format float keeps them\n",
               clipped, path.c_str(), sampleFormatName(fileFormat).c_str());
}

void printBench(host::PluginInstance& plugin, const host::HostSettings& settings, double seconds,
                const BenchResult& result) {
  const std::string name = plugin.effectName();
  std::printf("%s (%s): %g s of white noise at %g Hz in blocks of %d\n",
              name.empty() ? "plug-in" : name.c_str(), plugin.path().c_str(), seconds,
              settings.sampleRate, settings.blockSize);
  std::printf("ns per stereo frame: %.2f (wall clock %.2f)\n", result.nanosecondsPerFrame,
              result.wallNanosecondsPerFrame);
  std::printf("real-time factor: %.1f\n", result.realTimeFactor);
}

int run(const Options& options) {
  // Help comes before the search for the plug-in, which throws when no module is found, so --help
  // works without one.
  if (options.help) {
    std::fputs(usageText(), stdout);
    return 0;
  }
  // Everything the user can get wrong is checked before the plug-in runs.
  const std::string pluginPath =
      options.pluginPath.empty() ? defaultPluginPath() : options.pluginPath;
  checkOutputsAreSafe(inputFiles(options, pluginPath), outputFiles(options));
  if (options.saveState) checkStateTarget(*options.saveState, options.force);
  std::optional<std::vector<unsigned char>> state;
  if (options.loadState) state = readStateFile(*options.loadState);
  std::unique_ptr<AudioReader> source;
  if (options.input) source = std::make_unique<AudioReader>(*options.input);
  const double sampleRate = renderSampleRate(options, source.get());
  StereoAudio demo;
  // The demo stands in for a missing input only if audio is written; for a listing, screenshot or
  // benchmark alone it stays empty.
  if (!source && rendersAudio(options)) demo = synthesizeDemoPhrase(sampleRate);
  const size_t inputFrames = source ? source->frames() : demo.frames();
  // For example, 44100 input frames at 44100 Hz with the default tail give 44100 + 88200 = 132300.
  // The pre-roll is counted apart because its output is dropped.
  const size_t frames = inputFrames + framesOf(options.tailSeconds, sampleRate);
  const size_t prerollFrames = framesOf(options.prerollSeconds, sampleRate);
  // From here on, a set outputFormat means that an audio file is written; the target and the
  // writer are created only then.
  std::optional<int> outputFormat;
  if (rendersAudio(options)) {
    outputFormat =
        chooseOutputFormat(*options.output, options.format,
                           source ? std::optional<int>(source->fileFormat()) : std::nullopt);
    checkControlChangesFit(options, sampleRate, frames);
  }

  host::HostSettings settings;
  settings.sampleRate = sampleRate;
  settings.blockSize = options.blockSize;
  settings.tempo = options.tempo;
  settings.connectedInputs = source ? source->channels() : 2;
  host::HostContext host(settings);
  // The temporary files now, so an output that cannot be written costs no render;
  // each is renamed into place only when every output is complete.
  std::optional<OutputFile> audioTarget;
  std::optional<OutputFile> stateTarget;
  std::optional<OutputFile> screenshotTarget;
  std::unique_ptr<AudioWriter> audioWriter;
  if (outputFormat) {
    audioTarget.emplace(*options.output);
    audioWriter = std::make_unique<AudioWriter>(*audioTarget, sampleRate, *outputFormat, frames);
  }
  if (options.saveState) stateTarget.emplace(*options.saveState);
  if (options.screenshot) screenshotTarget.emplace(*options.screenshot);

  // Declared after the host and the output targets, so it is destroyed before them on every way
  // out of this function, a throw included; the plug-in was given the host and must not outlive
  // it.
  std::unique_ptr<host::PluginInstance> plugin = host::PluginInstance::load(pluginPath, host);
  if (!(plugin->effect().flags & effFlagsCanReplacing))
    throw ToolError(pluginPath + " cannot process replacing");

  applyStartState(*plugin, options, sampleRate, std::move(state));
  // Taken before the render, so the picture shows the starting settings and none of the later
  // control changes.
  if (screenshotTarget)
    writeScreenshot(*plugin, *screenshotTarget, options.zoomPercent, options.screenshotRaw);
  if (options.listParameters) listParameters(*plugin, std::cout);
  if (options.listPresets) listPresets(*plugin, std::cout);
  std::cout.flush();
  if (options.benchSeconds) {
    printBench(*plugin, settings, *options.benchSeconds,
               benchmarkPlugin(*plugin, host, *options.benchSeconds));
  } else if (audioWriter) {
    if (source) reportShortInput(*source, *options.input);
    MemorySource demoSource(demo);
    FrameSource& input = source ? static_cast<FrameSource&>(*source) : demoSource;
    ProgressBar progress(frames, stderrIsTerminal());
    // applyStartState has already sent the changes due at the start, so only the later ones are
    // passed on here.
    const RenderCounts counts = renderThroughPlugin(
        *plugin, host, input, frames, prerollFrames,
        laterChanges(options.controlChanges, sampleRate), *audioWriter, progress);
    audioWriter->finish();
    if (source) reportEarlyEnd(counts.inputFrames, inputFrames, *options.input);
    reportClipping(counts.clippedSamples, *outputFormat, *options.output);
  }
  plugin->suspend();
  // Read only now, so the file gets the state the plug-in ended with, not the one it started with.
  if (stateTarget) saveState(*plugin, *stateTarget);
  // The audio is finished and the state and picture are written before the first commit, so a
  // throw anywhere above leaves existing targets as they were.
  if (audioTarget) audioTarget->commit();
  if (stateTarget) stateTarget->commit();
  if (screenshotTarget) screenshotTarget->commit();
  return 0;
}

}  // namespace

}  // namespace tyx::render

// Our own errors carry a message for the user; anything else gets plain words,
// never a library's name or text for it.
int main(int argc, char** argv) {
  // Also returns the exit code, so each handler is a single return. It takes a plain C string,
  // which lets the out-of-memory handler report without building a std::string.
  const auto fail = [](const char* message) {
    std::fprintf(stderr, "tyx27-render: %s\n", message);
    return 1;
  };
  try {
    // Parsing runs inside the try as well, so a malformed command line ends like a failed render:
    // one line on stderr and exit code 1.
    return tyx::render::run(tyx::render::parseOptions(argc, argv));
  } catch (const tyx::host::ToolError& error) {
    return fail(error.what());
  } catch (const std::bad_alloc&) {
    return fail("out of memory: there is not enough memory for this render");
  } catch (...) {
    return fail("an unexpected error stopped tyx27-render");
  }
}
