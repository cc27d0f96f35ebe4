#pragma once

// The command line of tyx27-render.

#include <optional>
#include <string>
#include <vector>

// The rates and tempos the plug-in runs at; anything else is refused.
#include "engine/constants.h"
#include "engine/parameter_ids.h"

namespace tyx::render {

struct ParameterSetting {
  std::string parameter;  // a name as the plug-in reports it, or an index
  float value = 0.0f;     // normalised
};

struct ControlChange {
  int controller = 0;  // 0..127
  int value = 0;       // 0..127
  double seconds = 0.0;
};

enum class SampleFormat { Input, Float };

struct Options {
  std::optional<std::string> input;  // none: the built-in demo phrase
  std::optional<std::string> output;
  std::string pluginPath;  // empty: our module beside the executable
  std::vector<ParameterSetting> parameters;
  std::vector<ControlChange> controlChanges;
  std::optional<double> sampleRate;
  int blockSize = 512;
  std::optional<double> tempo;
  double tailSeconds = 2.0;
  double prerollSeconds = 0.0;         // silence rendered first and dropped
  std::optional<SampleFormat> format;  // none: the input's format, float for the demo
  std::optional<std::string> preset;   // a name or an index
  std::optional<std::string> loadState;
  std::optional<std::string> saveState;
  bool force = false;                     // --save-state may replace a file that is no state
  std::optional<std::string> screenshot;  // a PNG of the editor window
  bool screenshotRaw = false;             // the same pixels as bare RGBA bytes (tests)
  int zoomPercent = 100;                  // the screenshot's density: 100, 150 or 200
  std::optional<double> benchSeconds;
  bool listParameters = false;
  bool listPresets = false;
  bool help = false;
};

// Throws host::ToolError with a one-line message for anything malformed.
Options parseOptions(int argc, char** argv);

// True when the options ask for an audio file to be written.
bool rendersAudio(const Options& options);

const char* usageText();

// A number as the tool's messages write it (%g).
std::string formatNumber(double value);

}  // namespace tyx::render
