/*
 * Turns the command line into an Options record and supplies the help text and number format that
 * go with it. parseOptions walks the arguments once: options go through applyOption to a handler
 * found by name in one of two tables, and everything else is collected as a file name. The
 * handlers use the small text parsers, which throw a ToolError at the first malformed value, so a
 * returned record holds only values that passed their checks. File names are assigned after the
 * walk, because whether an output is required depends on the options seen. No file is opened here.
 */
#include "tools/render/options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

#include "tools/host/tool_error.h"

namespace tyx::render {

using host::ToolError;

namespace {

constexpr int kMaxBlockSize = 65536;
constexpr int kMaxMidiData = 127;
constexpr double kMaxSeconds = 3600.0;  // an hour of tail or benchmark is plenty
constexpr double kMinBenchSeconds = 0.001;

// strtod stops at the first character it cannot use, so the end must be the terminator: "44100Hz"
// is refused. Empty text needs its own test, because there the end is the terminator too. strtod
// accepts "inf" and "nan", which isfinite then refuses, and errno is cleared first because a
// success does not reset it.
double parseNumber(const std::string& text, const std::string& what) {
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != 0 || errno == ERANGE || !std::isfinite(value))
    throw ToolError(what + ": '" + text + "' is not a number");
  return value;
}

// `unit` follows the range in the error, e.g. "Hz, the rates the plug-in runs at".
double parseInRange(const std::string& text, const std::string& what, double low, double high,
                    const std::string& unit = "") {
  // Both bounds are allowed values. A NaN would slip through the two comparisons below, as each is
  // false for it; parseNumber has already refused it.
  const double value = parseNumber(text, what);
  if (value < low || value > high)
    throw ToolError(what + ": " + text + " is outside " + formatNumber(low) + ".." +
                    formatNumber(high) + (unit.empty() ? "" : " " + unit));
  return value;
}

// Reads base 10 only, so "010" is ten, and "1.5" is refused because strtol stops at the point. The
// range is tested on the long, before the cast, so a value too large for an int cannot wrap into
// the range.
int parseInteger(const std::string& text, const std::string& what, int low, int high) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || errno == ERANGE)
    throw ToolError(what + ": '" + text + "' is not a whole number");
  if (value < low || value > high)
    throw ToolError(what + ": " + text + " is outside " + std::to_string(low) + ".." +
                    std::to_string(high));
  return static_cast<int>(value);
}

// NAME=VALUE; the name may itself contain '=' only before the last one.
ParameterSetting parseParameter(const std::string& text) {
  // Splitting at the last '=' keeps earlier ones in the name: "A=B=0.5" sets "A=B" to 0.5. A
  // position of 0 means an empty name and is refused; an empty value fails later in parseNumber.
  const size_t equals = text.rfind('=');
  if (equals == std::string::npos || equals == 0)
    throw ToolError("--param: expected NAME=VALUE, got '" + text + "'");
  ParameterSetting setting;
  setting.parameter = text.substr(0, equals);
  const std::string what = "--param " + setting.parameter;
  setting.value = static_cast<float>(parseInRange(text.substr(equals + 1), what, 0.0, 1.0));
  return setting;
}

// CONTROLLER=VALUE@SECONDS
ControlChange parseControlChange(const std::string& text) {
  const size_t equals = text.find('=');
  const size_t at = text.find('@');
  if (equals == std::string::npos || at == std::string::npos || at < equals)
    throw ToolError("--cc: expected CONTROLLER=VALUE@SECONDS, got '" + text + "'");
  ControlChange change;
  change.controller = parseInteger(text.substr(0, equals), "--cc controller", 0, kMaxMidiData);
  change.value =
      parseInteger(text.substr(equals + 1, at - equals - 1), "--cc value", 0, kMaxMidiData);
  change.seconds = parseNumber(text.substr(at + 1), "--cc time");
  // Only the lower bound can be checked here; the upper one depends on the length of the render,
  // which checkControlChangesFit knows.
  if (change.seconds < 0.0) throw ToolError("--cc time: " + text.substr(at + 1) + " is negative");
  return change;
}

SampleFormat parseFormat(const std::string& text) {
  if (text == "float") return SampleFormat::Float;
  if (text == "input") return SampleFormat::Input;
  throw ToolError("--format: expected 'float' or 'input', got '" + text + "'");
}

using ValueHandler = std::function<void(Options&, const std::string&)>;
using FlagHandler = std::function<void(Options&)>;

// Options that take a value, by name; the table is built at the first call and then reused.
// --param and --cc append, so they can be repeated in order, while a repeated option of the other
// kinds overwrites the earlier value. A new option needs an entry here and a line in usageText if
// users should see it.
const std::map<std::string, ValueHandler>& valueOptions() {
  static const std::map<std::string, ValueHandler> table = {
      {"--param",
       [](Options& o, const std::string& v) { o.parameters.push_back(parseParameter(v)); }},
      {"--cc",
       [](Options& o, const std::string& v) { o.controlChanges.push_back(parseControlChange(v)); }},
      {"--rate",
       [](Options& o, const std::string& v) {
         o.sampleRate = parseInRange(v, "--rate", kMinSampleRate, kMaxSampleRate,
                                     "Hz, the rates the plug-in runs at");
       }},
      {"--block",
       [](Options& o, const std::string& v) {
         o.blockSize = parseInteger(v, "--block", 1, kMaxBlockSize);
       }},
      {"--tempo",
       [](Options& o, const std::string& v) {
         o.tempo =
             parseInRange(v, "--tempo", kMinBpm, kMaxBpm, "BPM, the tempos the plug-in follows");
       }},
      {"--tail",
       [](Options& o, const std::string& v) {
         o.tailSeconds = parseInRange(v, "--tail", 0.0, kMaxSeconds);
       }},
      {"--preroll",
       [](Options& o, const std::string& v) {
         o.prerollSeconds = parseInRange(v, "--preroll", 0.0, kMaxSeconds);
       }},
      {"--format", [](Options& o, const std::string& v) { o.format = parseFormat(v); }},
      {"--plugin", [](Options& o, const std::string& v) { o.pluginPath = v; }},
      {"--preset", [](Options& o, const std::string& v) { o.preset = v; }},
      {"--load-state", [](Options& o, const std::string& v) { o.loadState = v; }},
      {"--save-state", [](Options& o, const std::string& v) { o.saveState = v; }},
      {"--screenshot", [](Options& o, const std::string& v) { o.screenshot = v; }},
      {"--zoom",
       [](Options& o, const std::string& v) {
         // The range check alone would let 125 through, so the three allowed steps are tested
         // after it.
         o.zoomPercent = parseInteger(v, "--zoom", 100, 200);
         if (o.zoomPercent != 100 && o.zoomPercent != 150 && o.zoomPercent != 200)
           throw ToolError("--zoom: " + v + " is no zoom of the window (100, 150 or 200)");
       }},
      // Not in the help: the reference pixels of the Windows window test.
      {"--screenshot-raw",
       [](Options& o, const std::string& v) {
         // Shares the path with --screenshot, so a run writes one picture at most; the flag
         // selects the raw form.
         o.screenshot = v;
         o.screenshotRaw = true;
       }},
      {"--bench",
       [](Options& o, const std::string& v) {
         o.benchSeconds = parseInRange(v, "--bench", kMinBenchSeconds, kMaxSeconds);
       }},
  };
  return table;
}

// Kept apart from valueOptions because the table an option is found in tells applyOption whether
// the following argument belongs to it.
const std::map<std::string, FlagHandler>& flagOptions() {
  static const std::map<std::string, FlagHandler> table = {
      {"--list-params", [](Options& o) { o.listParameters = true; }},
      {"--list-presets", [](Options& o) { o.listPresets = true; }},
      {"--force", [](Options& o) { o.force = true; }},
      {"--help", [](Options& o) { o.help = true; }},
      {"-h", [](Options& o) { o.help = true; }},
  };
  return table;
}

// Options that give a run something to do without an audio file. --load-state, --preset and
// --param are not among them: alone they change only how a render sounds, so an output is still
// required.
bool needsNoOutput(const Options& options) {
  return options.help || options.listParameters || options.listPresets || options.saveState ||
         options.screenshot || options.benchSeconds;
}

// A single name is the output, not the input: "tyx27-render out.wav" renders the demo into
// out.wav. Must run after all options are read, since needsNoOutput looks at them.
void assignPositionals(Options& options, const std::vector<std::string>& positionals) {
  if (positionals.size() > 2) throw ToolError("too many file names: expected [INPUT] OUTPUT");
  if (positionals.size() == 2) {
    options.input = positionals[0];
    options.output = positionals[1];
  } else if (positionals.size() == 1) {
    options.output = positionals[0];
  } else if (!needsNoOutput(options)) {
    throw ToolError("no output file given (try --help)");
  }
}

struct SplitOption {
  std::string name;
  std::optional<std::string> value;  // given as --name=value
};

// Splits at the first '=', so "--param=Gain=0.5" gives "--param" and "Gain=0.5", leaving the
// second '=' to parseParameter. "--preset=" gives an empty value, which differs from none. A short
// form such as "-h=1" stays whole and ends as an unknown option.
SplitOption splitOption(const std::string& argument) {
  const size_t equals = argument.find('=');
  if (argument.rfind("--", 0) != 0 || equals == std::string::npos) return {argument, std::nullopt};
  return {argument.substr(0, equals), argument.substr(equals + 1)};
}

// Applies argv[i] (and its value); returns the index of the last argument used.
int applyOption(Options& options, int argc, char** argv, int i) {
  const SplitOption option = splitOption(argv[i]);
  if (auto flag = flagOptions().find(option.name); flag != flagOptions().end()) {
    if (option.value) throw ToolError(option.name + " takes no value");
    flag->second(options);
    return i;
  }
  auto handler = valueOptions().find(option.name);
  if (handler == valueOptions().end())
    throw ToolError("unknown option " + option.name + " (try --help)");
  if (option.value) {
    handler->second(options, *option.value);
    return i;
  }
  // The next argument is taken as the value even when it starts with a dash, so "--tail -1" gets
  // the range error instead of being read as an option.
  if (i + 1 >= argc) throw ToolError(option.name + " needs a value");
  handler->second(options, argv[i + 1]);
  // Points at the value, so the ++i in parseOptions moves on to the argument after it.
  return i + 1;
}

}  // namespace

std::string formatNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g", value);
  return text;
}

Options parseOptions(int argc, char** argv) {
  Options options;
  std::vector<std::string> positionals;
  bool onlyFiles = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // A lone "-" and an empty argument count as file names, as does everything after "--".
    if (onlyFiles || argument.size() < 2 || argument[0] != '-') {
      positionals.push_back(argument);
    } else if (argument == "--") {
      onlyFiles = true;
    } else {
      i = applyOption(options, argc, argv, i);
    }
  }
  assignPositionals(options, positionals);
  return options;
}

// --bench and --help win over a given OUTPUT. run relies on this one test for the output check,
// the demo and the audio target, so they agree on whether a file is written.
bool rendersAudio(const Options& options) {
  return options.output.has_value() && !options.benchSeconds && !options.help;
}

// The ranges and defaults are typed out in the text, so a change to the constants or to the
// defaults in Options must be repeated here by hand.
const char* usageText() {
  return "usage: tyx27-render [OPTIONS] [INPUT] OUTPUT\n"
         "Renders INPUT (WAV, FLAC, AIFF, OGG; mono or stereo) through a VST 2.4 plug-in into\n"
         "the stereo file OUTPUT. Without INPUT it renders a built-in demo phrase.\n"
         "\n"
         "  --plugin PATH           plug-in library (default: Tyx27 beside this program)\n"
         "  --param NAME=VALUE      set a parameter (name or index) to a value 0..1; repeatable\n"
         "  --preset NAME|INDEX     start from a preset\n"
         "  --load-state FILE       restore a state saved by --save-state (the chunk a DAW\n"
         "                          stores: 13400 bytes; any other file is refused)\n"
         "  --save-state FILE       save the plug-in state after the render; an existing\n"
         "                          FILE must be such a state\n"
         "  --force                 let --save-state replace a file that is no state\n"
         "  --screenshot FILE.png   picture of the editor window in the state the other\n"
         "                          options set\n"
         "  --zoom 100|150|200      the screenshot's zoom (default 100)\n"
         "  --cc CTRL=VALUE@SECONDS send a MIDI control change on channel 1; repeatable\n"
         "  --tempo BPM             host tempo (30..400) and a running song position\n"
         "  --rate HZ               sample rate of the demo and of --bench (4096..200000,\n"
         "                          default 44100)\n"
         "  --block FRAMES          block size (default 512)\n"
         "  --tail SECONDS          silence rendered after the input (default 2)\n"
         "  --preroll SECONDS       silence rendered before the input and dropped, as hosts do\n"
         "  --format float|input    output samples: float or the input's format\n"
         "  --list-params           print index, name, label, display text and value\n"
         "  --list-presets          print index and name of every preset\n"
         "  --bench SECONDS         time that much white noise through the plug-in; no file\n"
         "\n"
         "Settings apply in this order: state, preset, parameters, control changes at 0 s;\n"
         "then the plug-in is suspended and resumed, so the first sample sounds as set.\n"
         "Files stream through in blocks, so a file of any length renders in little memory.\n"
         "Each output is written to a temporary file and renamed over its target, so a\n"
         "failed render leaves no partial file; an existing target keeps its permissions\n"
         "and owner, a link keeps pointing to it, and a folder, pipe, device or socket is\n"
         "never replaced. An input shorter than its header says renders what it holds,\n"
         "with a warning.\n";
}

}  // namespace tyx::render
