// Writes the LV2 bundle's descriptions at build time, from the one parameter
// table, the parameters' own texts and the factory presets:
//   tyx27-lv2-descriptions BUNDLE_FOLDER

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "effect/parameter_text.h"
#include "engine/parameter_table.h"
#include "plugin/lv2/bundle_layout.h"
#include "presets/factory_presets.h"

namespace {

using namespace tyx;
using namespace tyx::lv2;

// Turtle prefixes hold for one document only, so each of the four descriptions starts with this
// block.
constexpr char kPrefixes[] =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix time: <http://lv2plug.in/ns/ext/time#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";
constexpr char kProjectUri[] = "urn:vantrel:tyx27:project";
// This URI and the next already carry their angle brackets and go into the text without uri().
constexpr char kInstanceAccess[] = "<http://lv2plug.in/ns/ext/instance-access>";
constexpr char kMaxBlockLength[] = "<http://lv2plug.in/ns/ext/buf-size#maxBlockLength>";

std::string uri(const std::string& text) {
  return "<" + text + ">";
}

std::string presetUri(int index) {
  // The manifest and the presets file both name a preset through this function, which keeps the
  // two entries about the same subject.
  return uri(kPresetUriPrefix + std::to_string(index));
}

// A Turtle string literal.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // A quote or backslash gets a backslash in front, so 2" is written as "2\"" and does not end
    // the literal early.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The shortest decimal that reads back as the same float, always with a point,
// so Turtle takes it as a decimal number.
std::string decimal(float value) {
  char text[32] = {};
  // Nine significant digits are enough to tell any two floats apart, so the loop ends with an
  // exact text at the latest there. For 0.25 one digit gives 0.2, which reads back as another
  // value, and two digits give 0.25, which ends the search.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  std::string out = text;
  // A whole number such as 1 prints without a point and would be a Turtle integer, so it becomes
  // 1.0. A text with a point or an exponent stays as it is.
  if (out.find_first_of(".e") == std::string::npos) out += ".0";
  return out;
}

// What a new instance plays: the first factory preset.
float defaultValue(int index) {
  return static_cast<float>(kFactoryPresets[0].values[index]);
}

// The step's own text, as the host's parameter display shows it.
std::string stepText(int index, int step) {
  char text[kTextBufferSize] = {};
  // The text is asked for at the step's centre, the same value scalePoints() writes beside it, so
  // label and value describe the same step.
  const float centre =
      static_cast<float>(preset_values::centre(step, kParameterTable[index].steps));
  parameterDisplay(index, centre, DisplayContext{}, text);
  return text;
}

std::string scalePoints(int index) {
  std::string out;
  const int steps = kParameterTable[index].steps;
  for (int step = 0; step < steps; ++step) {
    const float centre = static_cast<float>(preset_values::centre(step, steps));
    // The separator goes before each entry but the first, so the list has no trailing comma, which
    // Turtle would not accept here.
    out += std::string(step ? " , " : "") + "[\n            rdfs:label " +
           quoted(stepText(index, step)) + " ;\n            rdf:value " + decimal(centre) +
           "\n        ]";
  }
  return out;
}

std::string parameterPort(int index) {
  const ParameterRow& row = kParameterTable[index];
  std::ostringstream out;
  // The port index is the parameter index. The UI relies on this when it passes a parameter's
  // index to the host as the port number, so the two numberings must stay the same.
  out << "[\n        a lv2:InputPort , lv2:ControlPort ;\n        lv2:index " << index
      << " ;\n        lv2:symbol " << quoted(row.symbol) << " ;\n        lv2:name "
      << quoted(row.name) << " ;\n        lv2:default " << decimal(defaultValue(index))
      << " ;\n        lv2:minimum 0.0 ;\n        lv2:maximum 1.0";
  // Stepped parameters, switches too: as choices at their step centres (a
  // switch's off is 0.25, which lv2:toggled would read as on).
  if (row.steps > 0)
    out << " ;\n        lv2:portProperty lv2:enumeration ;\n        lv2:scalePoint "
        << scalePoints(index);
  // The node is left without a separator or full stop; pluginDescription() adds what follows it.
  out << "\n    ]";
  return out.str();
}

std::string audioPort(const FixedPort& port) {
  // The direction comes from the index alone, so the audio inputs must be numbered below
  // kAudioOutLeft and the outputs from there on.
  const bool input = port.index < kAudioOutLeft;
  std::ostringstream out;
  out << "[\n        a lv2:" << (input ? "InputPort" : "OutputPort")
      << " , lv2:AudioPort ;\n        lv2:index " << port.index << " ;\n        lv2:symbol "
      << quoted(port.symbol) << " ;\n        lv2:name " << quoted(port.name) << "\n    ]";
  return out.str();
}

// Optional, so that hosts that connect only audio and control ports run us too.
std::string eventsPort() {
  std::ostringstream out;
  out << "[\n        a lv2:InputPort , atom:AtomPort ;\n        atom:bufferType atom:Sequence ;\n"
      << "        atom:supports midi:MidiEvent , time:Position ;\n"
      << "        lv2:designation lv2:control ;\n"
      << "        lv2:portProperty lv2:connectionOptional ;\n        lv2:index "
      << kEventsPort.index << " ;\n        lv2:symbol " << quoted(kEventsPort.symbol)
      << " ;\n        lv2:name " << quoted(kEventsPort.name) << "\n    ]";
  return out.str();
}

std::string manifest() {
  std::ostringstream out;
  out << kPrefixes;
  // A host reads the manifest first to find out what the bundle holds, so entries stay short and
  // rdfs:seeAlso names the file with the rest. The plug-in and its UI are in the same binary.
  out << uri(kPluginUri) << "\n    a lv2:Plugin ;\n    lv2:binary " << uri(kBinaryName)
      << " ;\n    rdfs:seeAlso " << uri(kPluginFile) << " .\n\n";
  out << uri(kUiUri) << "\n    a ui:X11UI ;\n    ui:binary " << uri(kBinaryName)
      << " ;\n    rdfs:seeAlso " << uri(kUiFile) << " .\n";
  // Each preset is announced here by URI and label; its values are in the presets file, so a host
  // can list the presets without reading them.
  for (int i = 0; i < kNumFactoryPresets; ++i) {
    out << "\n"
        << presetUri(i) << "\n    a pset:Preset ;\n    lv2:appliesTo " << uri(kPluginUri)
        << " ;\n    rdfs:label " << quoted(kFactoryPresets[i].name) << " ;\n    rdfs:seeAlso "
        << uri(kPresetsFile) << " .\n";
  }
  return out.str();
}

std::string pluginDescription() {
  std::ostringstream out;
  out << kPrefixes;
  // Type, URI and binary must agree with the manifest's entry; both take the URI from kPluginUri.
  out << uri(kPluginUri) << "\n    a lv2:Plugin , lv2:DelayPlugin ;\n"
      << "    doap:name \"Tyx 27\" ;\n"
      << "    lv2:project " << uri(kProjectUri) << " ;\n"
      << "    rdfs:comment \"A clocked stereo delay: two delay lines, a VCO clock, an LFO and an "
         "envelope follower, a filter, drive and a spring or plate reverb.\" ;\n"
      << "    lv2:minorVersion 0 ;\n    lv2:microVersion 1 ;\n"
      << "    lv2:optionalFeature urid:map , opts:options ;\n"
      << "    opts:supportedOption " << kMaxBlockLength << " ;\n"
      << "    lv2:extensionData state:interface ;\n"
      << "    ui:ui " << uri(kUiUri) << " ;\n    lv2:port ";
  // Each parameter and audio port is followed by a comma, and the events port closes the list with
  // a full stop, so it has to be written last.
  for (int i = 0; i < kNumEngineParams; ++i) out << parameterPort(i) << " , ";
  for (const FixedPort& port : kAudioPorts) out << audioPort(port) << " , ";
  out << eventsPort() << " .\n\n";
  // The project is a node of its own, which the plug-in's lv2:project refers to by the same URI.
  out << uri(kProjectUri) << "\n    a doap:Project ;\n    doap:name \"Tyx 27\" ;\n"
      << "    doap:maintainer [\n        a foaf:Person ;\n        foaf:name \"Vantrel\"\n    ] "
         ".\n\n";
  // The state's two properties.
  out << uri(kChunkKeyUri) << "\n    a rdf:Property ;\n    rdfs:label \"state chunk\" ;\n"
      << "    rdfs:comment \"The effect's whole state: every preset, the current one and the "
         "controller assignment.\" .\n\n";
  out << uri(kPresetIndexKeyUri) << "\n    a rdf:Property ;\n    rdfs:label \"factory preset\" ;\n"
      << "    rdfs:comment \"The index of the factory preset a preset selects.\" ;\n"
      << "    rdfs:range xsd:int .\n";
  return out.str();
}

// The panel needs the effect itself: without instance access a host shows its
// own controls instead.
std::string uiDescription() {
  std::ostringstream out;
  out << kPrefixes;
  out << uri(kUiUri) << "\n    a ui:X11UI ;\n"
      << "    lv2:requiredFeature ui:parent , " << kInstanceAccess << " ;\n"
      << "    lv2:optionalFeature ui:resize , ui:touch , ui:idleInterface , ui:noUserResize , "
         "urid:map , opts:options ;\n"
      << "    opts:supportedOption ui:scaleFactor ;\n"
      << "    lv2:extensionData ui:idleInterface , opts:interface .\n";
  return out.str();
}

// Each preset: its 48 port values, and its index, so that loading it selects
// that preset in the effect (name and current preset too).
std::string presetDescriptions() {
  std::ostringstream out;
  out << kPrefixes;
  for (int i = 0; i < kNumFactoryPresets; ++i) {
    // The preset's index is stored as state under the key declared in the plug-in's description,
    // written as a bare Turtle integer.
    out << presetUri(i) << "\n    a pset:Preset ;\n    lv2:appliesTo " << uri(kPluginUri)
        << " ;\n    rdfs:label " << quoted(kFactoryPresets[i].name)
        << " ;\n    state:state [\n        " << uri(kPresetIndexKeyUri) << " " << i
        << "\n    ] ;\n    lv2:port ";
    // Ports are named by symbol here, not by index, so the symbols must be those parameterPort()
    // wrote; both come from kParameterTable. The values of preset 0 are also the ports' defaults.
    for (int p = 0; p < kNumEngineParams; ++p) {
      out << (p ? " , " : "") << "[\n        lv2:symbol " << quoted(kParameterTable[p].symbol)
          << " ;\n        pset:value " << decimal(static_cast<float>(kFactoryPresets[i].values[p]))
          << "\n    ]";
    }
    out << " .\n\n";
  }
  return out.str();
}

bool writeFile(const std::string& folder, const char* name, const std::string& text) {
  // Binary mode keeps the line ends as written on each platform, and truncation replaces what an
  // earlier build left.
  std::ofstream file(folder + "/" + name, std::ios::binary | std::ios::trunc);
  file << text;
  // Closed before the test, because buffered text may reach the disk only now and a full disk
  // would show up here. A file that could not be opened fails the same test.
  file.close();
  if (!file)
    std::fprintf(stderr, "tyx27-lv2-descriptions: cannot write %s/%s\n", folder.c_str(), name);
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 means wrong usage, 1 that a file could not be written and 0 that all four were, so
  // a build step can stop on failure.
  if (argc != 2) {
    std::fprintf(stderr, "usage: tyx27-lv2-descriptions BUNDLE_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  // The chain stops at the first file that fails; those written before it stay in the folder.
  const bool written = writeFile(folder, kManifestFile, manifest()) &&
                       writeFile(folder, kPluginFile, pluginDescription()) &&
                       writeFile(folder, kUiFile, uiDescription()) &&
                       writeFile(folder, kPresetsFile, presetDescriptions());
  return written ? 0 : 1;
}
