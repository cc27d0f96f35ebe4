// The built bundle in real LV2 hosts and tools: lilv reads the descriptions
// as the tables say, lv2ls and lv2info list it, lv2_validate finds nothing,
// lv2apply renders what tyx27-render renders, lilv saves a state to a folder
// that restores into a fresh instance and into jalv, and jalv (against JACK's
// dummy driver) applies a factory preset by its URI.

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "effect/parameter_text.h"
#include "engine/parameter_table.h"
#include "plugin/lv2/bundle_layout.h"
#include "presets/factory_presets.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;
using tyx::test::readTextFile;

// Used for the lilv instances and for the JACK server alike.
constexpr int kRate = 44100;
constexpr int kTimeoutSeconds = 60;
constexpr int kBounce = 18;
// Byte offset in the saved chunk where the current preset's number is read as an int32.
constexpr int kChunkPresetOffset = 12;
// Largest block that LilvRun::render passes to one run call.
constexpr uint32_t kBlock = 256;

std::string presetUri(int index) {
  return tyx::lv2::kPresetUriPrefix + std::to_string(index);
}

// Tries each PATH folder in turn for an executable of that name. An unset PATH becomes an empty
// string, which yields no folders and so false.
bool installed(const char* tool) {
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  std::stringstream folders(path);
  for (std::string folder; std::getline(folders, folder, ':');)
    if (access((folder + "/" + tool).c_str(), X_OK) == 0) return true;
  return false;
}

// A host's URID map, for lilv's instances and states.
class UridMap {
 public:
  UridMap() {
    // A lambda without captures converts to the C callback, so the object travels in the handle.
    // That ties the map to this address, and the object must not be copied or moved while in use.
    map_ = {this, [](LV2_URID_Map_Handle h, const char* uri) {
              return static_cast<UridMap*>(h)->id(uri);
            }};
    unmap_ = {this, [](LV2_URID_Unmap_Handle h, LV2_URID urid) {
                return static_cast<UridMap*>(h)->uri(urid);
              }};
    mapFeature_ = {LV2_URID__map, &map_};
    unmapFeature_ = {LV2_URID__unmap, &unmap_};
  }
  LV2_URID id(const char* uri) {
    auto found = ids_.find(uri);
    if (found != ids_.end()) return found->second;
    uris_.push_back(uri);
    // The URI is appended first, so its number is the new count: the first URI gets 1 and sits at
    // uris_[0].
    return ids_[uri] = static_cast<LV2_URID>(uris_.size());
  }
  const char* uri(LV2_URID urid) const {
    // Zero and numbers not yet given out return null instead of indexing the vector.
    return urid >= 1 && urid <= uris_.size() ? uris_[urid - 1].c_str() : nullptr;
  }
  LV2_URID_Map* map() { return &map_; }
  LV2_URID_Unmap* unmap() { return &unmap_; }
  const LV2_Feature* const* features() { return features_; }

 private:
  std::map<std::string, LV2_URID> ids_;
  std::vector<std::string> uris_;
  LV2_URID_Map map_{};
  LV2_URID_Unmap unmap_{};
  LV2_Feature mapFeature_{};
  LV2_Feature unmapFeature_{};
  const LV2_Feature* features_[3] = {&mapFeature_, &unmapFeature_, nullptr};
};

// Both channels must have the same length; render takes its frame count from the left one.
struct Stereo {
  std::vector<float> left, right;
};

// Gives each test an emptied work folder and a lilv world whose LV2_PATH holds just the built
// bundle. Child tools started by run inherit the same environment, so they look for plug-ins in
// the same place as lilv does here.
class Lv2Hosts : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears what an earlier test or run left, since the folder is shared and the symlink below
    // could not be created over an old one.
    fs::remove_all(work);
    fs::create_directories(work / "lv2");
    fs::create_directory_symlink(TYX27_LV2_BUNDLE, work / "lv2" / tyx::lv2::kBundleName);
    // Must be set before lilv_world_load_all, which searches LV2_PATH when it is called.
    setenv("LV2_PATH", (work / "lv2").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode* uri = lilv_new_uri(world, tyx::lv2::kPluginUri);
    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    lilv_node_free(uri);
    // A fatal failure returns from this SetUp alone; a derived SetUp has to check for it before
    // going on.
    ASSERT_NE(plugin, nullptr) << "lilv finds the bundle on LV2_PATH";
  }
  void TearDown() override {
    // Nodes belong to the world, so they are freed before it.
    for (LilvNode* n : nodes_) lilv_node_free(n);
    nodes_.clear();
    if (world) lilv_world_free(world);
  }

  std::string log(const std::string& step) const { return (work / (step + ".log")).string(); }
  std::string logText(const std::string& step) const { return readTextFile(log(step)); }
  // Returns the tool's exit status, with its output in the log named after the step. Reusing a
  // step name reuses the log path.
  int run(const std::vector<std::string>& argv, const std::string& step,
          const std::string& input = "/dev/null") {
    return tyx::test::runLogged(argv, log(step), kTimeoutSeconds, input);
  }
  // The fixture keeps ownership until TearDown, so a test can create a node inside an expression
  // and must not free it itself.
  LilvNode* node(const char* uri) {
    nodes_.push_back(lilv_new_uri(world, uri));
    return nodes_.back();
  }

  const fs::path work = WORK_DIR;
  LilvWorld* world = nullptr;
  const LilvPlugin* plugin = nullptr;

 private:
  std::vector<LilvNode*> nodes_;
};

// One lilv instance with its ports, run over an input.
class LilvRun {
 public:
  // Port indices 0 to kNumEngineParams - 1 are the parameters in table order, so one index serves
  // both port and table. The ports point into controls_, which means a later write to control(i)
  // is what the next run reads, and this object must stay where it is. All controls start at
  // preset 0. A failed instantiation leaves instance_ null for the test to check.
  LilvRun(const LilvPlugin* plugin, UridMap& urids) : plugin_(plugin) {
    instance_ = lilv_plugin_instantiate(plugin, kRate, urids.features());
    for (int i = 0; i < tyx::kNumEngineParams; ++i) {
      controls_[i] = static_cast<float>(tyx::kFactoryPresets[0].values[i]);
      if (instance_) lilv_instance_connect_port(instance_, i, &controls_[i]);
    }
  }
  ~LilvRun() {
    if (instance_) lilv_instance_free(instance_);
  }
  LilvInstance* instance() { return instance_; }
  float& control(int index) { return controls_[index]; }
  void setPortBySymbol(const char* symbol, float value) {
    for (int i = 0; i < tyx::kNumEngineParams; ++i)
      if (!std::strcmp(tyx::kParameterTable[i].symbol, symbol)) controls_[i] = value;
  }

  Stereo render(const Stereo& input) {
    // Ports take non-const pointers, so the plug-in is given a copy and the caller's input can be
    // rendered again.
    Stereo source = input;
    Stereo out{std::vector<float>(input.left.size()), std::vector<float>(input.left.size())};
    // The audio ports are reconnected for each block to move through the buffers. An input of
    // 20000 frames gives 78 blocks of 256 and a last one of 32. The instance must be activated
    // before this, and the events port is left unconnected, which its connectionOptional property
    // permits.
    for (size_t at = 0; at < input.left.size(); at += kBlock) {
      const uint32_t n = static_cast<uint32_t>(std::min<size_t>(kBlock, input.left.size() - at));
      lilv_instance_connect_port(instance_, tyx::lv2::kAudioInLeft, &source.left[at]);
      lilv_instance_connect_port(instance_, tyx::lv2::kAudioInRight, &source.right[at]);
      lilv_instance_connect_port(instance_, tyx::lv2::kAudioOutLeft, &out.left[at]);
      lilv_instance_connect_port(instance_, tyx::lv2::kAudioOutRight, &out.right[at]);
      lilv_instance_run(instance_, n);
    }
    return out;
  }

  // The effect's whole state as the plug-in saves it.
  std::vector<unsigned char> chunk(UridMap& urids) {
    const auto* state = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance_, LV2_STATE__interface));
    // Cleared first, so a plug-in without the state interface, or one that never stores the chunk
    // key, gives an empty result and not the previous chunk.
    chunk_.clear();
    // Set before save, because store compares each incoming key with it.
    chunkKey_ = urids.id(tyx::lv2::kChunkKeyUri);
    if (state) state->save(lilv_instance_get_handle(instance_), store, this, 0, nullptr);
    return chunk_;
  }

  // Called by lilv while it builds a state, to read each control port. The returned pointer leads
  // into controls_, so it follows later changes. An unknown symbol gives null.
  static const void* portValue(const char* symbol, void* self, uint32_t* size, uint32_t* type) {
    auto* run = static_cast<LilvRun*>(self);
    for (int i = 0; i < tyx::kNumEngineParams; ++i) {
      // strcmp is nonzero for a different symbol, so this skips the rows that do not match.
      if (std::strcmp(tyx::kParameterTable[i].symbol, symbol)) continue;
      *size = sizeof(float);
      *type = run->floatType_;
      return &run->controls_[i];
    }
    return nullptr;
  }
  // The counterpart of portValue: lilv calls it on restore for each port value in the state, and
  // the value lands in controls_, where the connected port reads it. The type is not looked at,
  // only that the size is that of a float.
  static void setPortValue(const char* symbol, void* self, const void* value, uint32_t size,
                           uint32_t) {
    float v = 0.0f;
    if (size == sizeof v) std::memcpy(&v, value, sizeof v);
    static_cast<LilvRun*>(self)->setPortBySymbol(symbol, v);
  }
  // Call this before saving a state, since portValue reports this id as the type of every control.
  void setFloatType(LV2_URID type) { floatType_ = type; }

 private:
  static LV2_State_Status store(LV2_State_Handle handle, uint32_t key, const void* value,
                                size_t size, uint32_t, uint32_t) {
    auto* run = static_cast<LilvRun*>(handle);
    if (key == run->chunkKey_) {
      const auto* bytes = static_cast<const unsigned char*>(value);
      run->chunk_.assign(bytes, bytes + size);
    }
    // Other keys are accepted and dropped, so the plug-in's save runs to its end.
    return LV2_STATE_SUCCESS;
  }

  const LilvPlugin* plugin_;
  LilvInstance* instance_ = nullptr;
  float controls_[tyx::kNumEngineParams] = {};
  std::vector<unsigned char> chunk_;
  LV2_URID chunkKey_ = 0;
  LV2_URID floatType_ = 0;
};

// An impulse on the left and a sine on the right, then silence for the last two thirds, where
// delay and reverb tails show. With 20000 frames the sine covers 100 to 6665, at about 351 Hz for
// 44100 frames a second. At least one frame is needed.
Stereo testInput(int frames) {
  Stereo input{std::vector<float>(frames), std::vector<float>(frames)};
  input.left[0] = 0.9f;
  for (int i = 100; i < frames / 3; ++i) input.right[i] = 0.3f * std::sin(0.05f * i);
  return input;
}

// What lilv reads from the bundle is the parameter table and the factory table.
TEST_F(Lv2Hosts, LilvReadsTheTablesPortsTheirStepsAndThePresets) {
  // Fatal, because the loop below looks ports up by index.
  ASSERT_EQ(lilv_plugin_get_num_ports(plugin), uint32_t(tyx::lv2::kNumPorts));
  LilvNode* control = node(LV2_CORE__ControlPort);
  LilvNode* enumeration = node(LV2_CORE__enumeration);
  for (int i = 0; i < tyx::kNumEngineParams; ++i) {
    const tyx::ParameterRow& row = tyx::kParameterTable[i];
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
    ASSERT_TRUE(lilv_port_is_a(plugin, port, control));
    EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), row.symbol);
    LilvNode* name = lilv_port_get_name(plugin, port);
    EXPECT_STREQ(lilv_node_as_string(name), row.name);
    lilv_node_free(name);
    LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
    lilv_port_get_range(plugin, port, &def, &min, &max);
    // Compared exactly: the decimal text in the bundle must parse to the same float as the table's
    // value.
    EXPECT_EQ(lilv_node_as_float(def), static_cast<float>(tyx::kFactoryPresets[0].values[i]))
        << row.name << ": a new instance plays preset 0";
    EXPECT_EQ(lilv_node_as_float(min), 0.0f);
    EXPECT_EQ(lilv_node_as_float(max), 1.0f);
    lilv_node_free(def);
    lilv_node_free(min);
    lilv_node_free(max);
    EXPECT_EQ(lilv_port_has_property(plugin, port, enumeration), row.steps > 0) << row.name;
    LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
    std::map<float, std::string> labels;
    LILV_FOREACH(scale_points, p, points) {
      const LilvScalePoint* point = lilv_scale_points_get(points, p);
      // Keyed by value, so two scale points with the same value collapse into one and the count
      // check below fails.
      labels[lilv_node_as_float(lilv_scale_point_get_value(point))] =
          lilv_node_as_string(lilv_scale_point_get_label(point));
    }
    lilv_scale_points_free(points);
    ASSERT_EQ(labels.size(), size_t(row.steps)) << row.name;
    for (int step = 0; step < row.steps; ++step) {
      // Each label is expected at the middle of its step: four steps give 0.125, 0.375, 0.625 and
      // 0.875. The lookup needs the exact float, and a missing value compares as an empty label.
      const float centre = (step + 0.5f) / row.steps;
      char text[tyx::kTextBufferSize] = {};
      tyx::parameterDisplay(i, centre, tyx::DisplayContext{}, text);
      EXPECT_EQ(labels[centre], text) << row.name << " step " << step;
    }
  }
  const LilvPort* events = lilv_plugin_get_port_by_index(plugin, tyx::lv2::kEventsIn);
  EXPECT_TRUE(lilv_port_has_property(plugin, events, node(LV2_CORE__connectionOptional)));

  LilvNodes* presets = lilv_plugin_get_related(plugin, node(LV2_PRESETS__Preset));
  EXPECT_EQ(lilv_nodes_size(presets), unsigned(tyx::kNumFactoryPresets));
  LilvNode* label = node(LILV_NS_RDFS "label");
  for (int i = 0; i < tyx::kNumFactoryPresets; ++i) {
    LilvNode* preset = lilv_new_uri(world, presetUri(i).c_str());
    // Loads the preset's own data first, so that its label can be found in the world.
    lilv_world_load_resource(world, preset);
    LilvNode* name = lilv_world_get(world, preset, label, nullptr);
    ASSERT_NE(name, nullptr) << presetUri(i);
    EXPECT_STREQ(lilv_node_as_string(name), tyx::kFactoryPresets[i].name);
    lilv_node_free(name);
    lilv_node_free(preset);
  }
  lilv_nodes_free(presets);

  LilvUIs* uis = lilv_plugin_get_uis(plugin);
  ASSERT_EQ(lilv_uis_size(uis), 1u);
  const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
  EXPECT_STREQ(lilv_node_as_uri(lilv_ui_get_uri(ui)), tyx::lv2::kUiUri);
  EXPECT_TRUE(lilv_ui_is_a(ui, node(LV2_UI__X11UI)));
  // The user interface's data is likewise loaded before its required features are asked for.
  lilv_world_load_resource(world, lilv_ui_get_uri(ui));
  LilvNodes* required =
      lilv_world_find_nodes(world, lilv_ui_get_uri(ui), node(LV2_CORE__requiredFeature), nullptr);
  EXPECT_TRUE(lilv_nodes_contains(required, node("http://lv2plug.in/ns/ext/instance-access")))
      << "a host without instance access shows its own controls";
  lilv_nodes_free(required);
  lilv_uis_free(uis);
}

TEST_F(Lv2Hosts, Lv2lsAndLv2infoListItWithPortsPresetsAndUi) {
  if (!installed("lv2ls")) GTEST_SKIP() << "lilv-utils is not installed";
  ASSERT_EQ(run({"lv2ls"}, "lv2ls"), 0) << logText("lv2ls");
  EXPECT_NE(logText("lv2ls").find(tyx::lv2::kPluginUri), std::string::npos) << logText("lv2ls");
  ASSERT_EQ(run({"lv2info", tyx::lv2::kPluginUri}, "lv2info"), 0) << logText("lv2info");
  const std::string info = logText("lv2info");
  for (const std::string& expected :
       {std::string("Name:              Tyx 27"), std::string(tyx::lv2::kUiUri),
        std::string("X11UI"), std::string("Symbol:      dly_l_fb_inv"),
        std::string("Scale Points:"), std::string("Symbol:      events"),
        std::string(tyx::kFactoryPresets[60].name)})
    EXPECT_NE(info.find(expected), std::string::npos) << expected << "\n" << info;
  size_t ports = 0;
  // Counts port headings by resuming one character after each match, so the listing must show as
  // many ports as the layout declares.
  for (size_t at = info.find("\tPort "); at != std::string::npos; at = info.find("\tPort ", at + 1))
    ++ports;
  EXPECT_EQ(ports, size_t(tyx::lv2::kNumPorts));
}

TEST_F(Lv2Hosts, Lv2ValidateFindsNoErrorAndNoWarning) {
  if (!installed("lv2_validate") || !installed("sord_validate"))
    GTEST_SKIP() << "lv2-dev or sordi is not installed";
  std::vector<std::string> argv = {"lv2_validate"};
  for (const auto& entry : fs::directory_iterator(TYX27_LV2_BUNDLE))
    if (entry.path().extension() == ".ttl") argv.push_back(entry.path().string());
  // The command name and the bundle's four .ttl files. Adding or removing such a file means
  // changing this number.
  ASSERT_EQ(argv.size(), 5u);
  EXPECT_EQ(run(argv, "validate"), 0) << logText("validate");
  // The report is read as well as the exit status, so that a warning also fails the test.
  const std::string report = logText("validate");
  EXPECT_NE(report.find("Found 0 errors"), std::string::npos) << report;
  EXPECT_EQ(report.find("warning"), std::string::npos) << report;
  EXPECT_EQ(report.find("error:"), std::string::npos) << report;
}

// Reads interleaved samples as floats. Returns false for a file that cannot be opened and for one
// that is not stereo.
bool readSamples(const fs::path& path, std::vector<float>& samples) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return false;
  samples.assign(static_cast<size_t>(info.frames * info.channels), 0.0f);
  sf_readf_float(file, samples.data(), info.frames);
  sf_close(file);
  return info.channels == 2;
}

TEST_F(Lv2Hosts, Lv2applyRendersWhatTyx27RenderRendersWithTheSameSettings) {
  if (!installed("lv2apply")) GTEST_SKIP() << "lilv-utils is not installed";
  const std::string input = (work / "in.wav").string();
  // SetUp emptied the folder, so in.wav has to come from this first, bypassed run. Both programs
  // then process that same file, and it also serves as the dry signal for the last check.
  ASSERT_EQ(run({TYX27_RENDER_PATH, "--param", "Main Bypass=1", "--tail", "0", "--format", "float",
                 input},
                "dry"),
            0)
      << logText("dry");
  // Each setting carries both spellings, the display name for tyx27-render and the port symbol for
  // lv2apply, with one value text so that both parse the same digits.
  const struct {
    const char* name;
    const char* symbol;
    const char* value;
  } settings[] = {{"DlyL Fb", "dly_l_fb", "0.45"},
                  {"DlyR Range", "dly_r_range", "0.5"},
                  {"Flt On", "flt_on", "0.75"},
                  {"Rvb On", "rvb_on", "0.75"},
                  {"Main Mix", "main_mix", "0.6"}};
  std::vector<std::string> ours = {TYX27_RENDER_PATH, "--tail", "0", "--format", "float"};
  std::vector<std::string> theirs = {"lv2apply", "-i", input, "-o", (work / "lv2.wav").string()};
  for (const auto& s : settings) {
    ours.insert(ours.end(), {"--param", std::string(s.name) + "=" + s.value});
    theirs.insert(theirs.end(), {"-c", s.symbol, s.value});
  }
  ours.insert(ours.end(), {input, (work / "ours.wav").string()});
  theirs.push_back(tyx::lv2::kPluginUri);
  ASSERT_EQ(run(ours, "ours"), 0) << logText("ours");
  ASSERT_EQ(run(theirs, "lv2apply"), 0) << logText("lv2apply");

  std::vector<float> a, b, dry;
  ASSERT_TRUE(readSamples(work / "ours.wav", a));
  ASSERT_TRUE(readSamples(work / "lv2.wav", b));
  ASSERT_TRUE(readSamples(input, dry));
  // Checked first so that a length mismatch is reported as sizes and not as a plain inequality.
  ASSERT_EQ(a.size(), b.size());
  EXPECT_TRUE(a == b) << "lv2apply runs one frame at a time; the samples are the same";
  // Without this, two programs that both ignored their settings would still agree and pass.
  EXPECT_FALSE(a == dry) << "the settings made a difference";
}

// A state saved by lilv into a folder, as hosts keep it.
void saveState(LilvWorld* world, const LilvPlugin* plugin, UridMap& urids, LilvRun& run,
               const fs::path& folder) {
  // lilv collects the control ports through portValue and the rest through the plug-in's own save,
  // so the state holds both. The run needs its float type set by now.
  LilvState* state = lilv_state_new_from_instance(
      plugin, run.instance(), urids.map(), nullptr, nullptr, nullptr, folder.c_str(),
      LilvRun::portValue, &run, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
  // This returns from the helper alone, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(lilv_state_save(world, urids.map(), urids.unmap(), state, nullptr, folder.c_str(),
                            "state.ttl"),
            0);
  lilv_state_free(state);
}

// A source instance set away from the defaults, with a learned controller.
void prepareSource(LilvRun& source, UridMap& urids, const Stereo& input) {
  source.setFloatType(urids.id(LV2_ATOM__Float));
  source.control(tyx::kMainMix) = 0.3f;
  source.control(tyx::kDlyLFb) = 0.55f;
  source.control(tyx::kRvbOn) = 0.75f;
  lilv_instance_activate(source.instance());
  // The plug-in reads its control ports while running, so a render is needed for the new values to
  // reach the effect before its state is saved.
  source.render(input);
}

TEST_F(Lv2Hosts, AStateSavedToAFolderRestoresIntoAFreshInstance) {
  UridMap urids;
  const Stereo input = testInput(20000);
  LilvRun source(plugin, urids);
  ASSERT_NE(source.instance(), nullptr);
  prepareSource(source, urids, input);
  const fs::path folder = work / "saved";
  ASSERT_NO_FATAL_FAILURE(saveState(world, plugin, urids, source, folder));

  LilvState* state =
      lilv_state_new_from_file(world, urids.map(), nullptr, (folder / "state.ttl").c_str());
  ASSERT_NE(state, nullptr);
  LilvRun target(plugin, urids);
  // Restores the plug-in's own state into the instance and passes the port values to setPortValue,
  // so target ends with both.
  lilv_state_restore(state, target.instance(), LilvRun::setPortValue, &target, 0, nullptr);
  lilv_state_free(state);
  EXPECT_FLOAT_EQ(target.control(tyx::kMainMix), 0.3f) << "the ports come back too";
  // Compared before target has run a block, so the match comes from the restore itself and not
  // from port values picked up while rendering.
  EXPECT_EQ(target.chunk(urids), source.chunk(urids));
  EXPECT_EQ(target.chunk(urids).size(), 13400u);

  // Both suspended and resumed, as a host does when it starts playing again.
  lilv_instance_activate(target.instance());
  // The source has already played and may still hold delay or reverb tails, while the target has
  // not. Putting both through the same deactivate and activate lets them start alike; the target
  // was activated just above so that its deactivate has a partner.
  for (LilvRun* run : {&source, &target}) {
    lilv_instance_deactivate(run->instance());
    lilv_instance_activate(run->instance());
  }
  const Stereo a = source.render(input), b = target.render(input);
  // Sample for sample, with no tolerance: any setting lost in the state would show here.
  EXPECT_TRUE(a.left == b.left && a.right == b.right);
}

TEST_F(Lv2Hosts, AFactoryPresetLoadedThroughLilvSelectsThatPreset) {
  UridMap urids;
  LilvRun run(plugin, urids);
  LilvNode* uri = lilv_new_uri(world, presetUri(kBounce).c_str());
  lilv_world_load_resource(world, uri);
  LilvState* preset = lilv_state_new_from_world(world, urids.map(), uri);
  lilv_node_free(uri);
  ASSERT_NE(preset, nullptr);
  EXPECT_STREQ(lilv_state_get_label(preset), tyx::kFactoryPresets[kBounce].name);
  lilv_state_restore(preset, run.instance(), LilvRun::setPortValue, &run, 0, nullptr);
  lilv_state_free(preset);
  // The instance is never run, so these values can only have come from the restore through
  // setPortValue.
  for (int i = 0; i < tyx::kNumEngineParams; ++i)
    EXPECT_EQ(run.control(i), static_cast<float>(tyx::kFactoryPresets[kBounce].values[i]));
  const std::vector<unsigned char> chunk = run.chunk(urids);
  ASSERT_EQ(chunk.size(), 13400u);
  int32_t current = 0;
  // Copies bytes 12 to 15 in the machine's own byte order; memcpy avoids reading an int through a
  // byte pointer.
  std::memcpy(&current, chunk.data() + kChunkPresetOffset, sizeof current);
  EXPECT_EQ(current, kBounce) << "the preset is the effect's current preset";
}

// jalv against a JACK server of the test's own on the dummy driver.
class Jalv : public Lv2Hosts {
 protected:
  void SetUp() override {
    Lv2Hosts::SetUp();
    // The assertion in the base SetUp only left that function, so without this check a server
    // would be started for a fixture that has no plug-in.
    if (HasFatalFailure()) return;
    if (!installed("jalv") || !installed("jackd") || !installed("jack_lsp"))
      GTEST_SKIP() << "jalv or jackd2 is not installed";
    // The process id keeps test processes running side by side from sharing a server name.
    const std::string server = "tyx27-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    // Keeps clients from launching a server themselves, so jack_lsp succeeds only once the jackd
    // started below answers.
    setenv("JACK_NO_START_SERVER", "1", 1);
    ASSERT_TRUE(jack.start({"jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r",
                            std::to_string(kRate), "-p", "512"},
                           log("jackd")));
    // Starting is not the same as being ready, so jack_lsp is tried up to 50 times, 100 ms apart:
    // about 5 seconds of waiting plus the time of the calls.
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (run({"jack_lsp"}, "jack_lsp") == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    FAIL() << "jackd did not come up\n" << logText("jackd");
  }
  void TearDown() override {
    // The server goes before the base class frees the world.
    jack.stop();
    Lv2Hosts::TearDown();
  }

  // jalv's console given these commands one by one, a little apart, as a user
  // types them (its audio thread takes a preset's values between two); it ends
  // with its input.
  std::string jalv(const std::vector<std::string>& options,
                   const std::vector<std::string>& commands) {
    // For the single command controls this builds (sleep 0.5; echo 'controls'; sleep 0.5) | jalv,
    // followed by the options and the plug-in's URI. Options and commands stand in single quotes,
    // so they must not contain one.
    std::string script = "(sleep 0.5";
    for (const std::string& command : commands) script += "; echo '" + command + "'; sleep 0.5";
    script += ") | jalv";
    for (const std::string& option : options) script += " '" + option + "'";
    script += " " + std::string(tyx::lv2::kPluginUri);
    // A pipeline's status is that of its last command, so this checks jalv and not the subshell
    // feeding it.
    EXPECT_EQ(run({"sh", "-c", script}, "jalv"), 0) << logText("jalv");
    return logText("jalv");
  }

  tyx::test::BackgroundProcess jack;
};

// "symbol = value" lines jalv prints after the last command's marker.
std::map<std::string, float> controlsAfter(const std::string& text, size_t from) {
  std::map<std::string, float> values;
  std::istringstream lines(text.substr(from));
  for (std::string line; std::getline(lines, line);) {
    // jalv's prompt can stand before the first value of a listing: "> main_in = 0.5" is read as
    // "main_in = 0.5".
    if (line.rfind("> ", 0) == 0) line = line.substr(2);
    char symbol[64] = {};
    float value = 0.0f;
    // At most 63 characters are read, leaving room for the terminator in symbol. Only lines that
    // yield both a symbol and a number count; if a symbol appears twice, the later value wins.
    if (std::sscanf(line.c_str(), "%63[a-z_] = %f", symbol, &value) == 2) values[symbol] = value;
  }
  return values;
}

// jalv's console finds a preset by URI among those it listed.
TEST_F(Jalv, AppliesAFactoryPresetByItsUriFromTheConsole) {
  const std::string out = jalv({}, {"presets", "preset " + presetUri(kBounce), "controls"});
  // Values may be printed more than once, for instance when the preset is applied, so the search
  // runs from the end to find the last listing. It relies on main_in being the first control
  // listed; the size check below fails if others came before it.
  const size_t marker = out.rfind("main_in = ");
  ASSERT_NE(marker, std::string::npos) << out;
  const std::map<std::string, float> controls = controlsAfter(out, marker);
  ASSERT_EQ(controls.size(), size_t(tyx::kNumEngineParams)) << out;
  for (int i = 0; i < tyx::kNumEngineParams; ++i)
    EXPECT_NEAR(controls.at(tyx::kParameterTable[i].symbol),
                tyx::kFactoryPresets[kBounce].values[i], 1e-6)
        << tyx::kParameterTable[i].symbol;
}

TEST_F(Jalv, LoadsAStateFolderSavedThroughLilv) {
  UridMap urids;
  LilvRun source(plugin, urids);
  prepareSource(source, urids, testInput(4000));
  ASSERT_NO_FATAL_FAILURE(saveState(world, plugin, urids, source, work / "saved"));
  // Here the state is loaded by jalv in its own process from the folder, so nothing but the saved
  // files links it to the source instance.
  const std::string out = jalv({"-l", (work / "saved").string()}, {"controls"});
  // Looked for in the output so that a failed load is reported as such, ahead of the value checks.
  EXPECT_EQ(out.find("Failed to load state"), std::string::npos) << out;
  const size_t marker = out.rfind("main_in = ");
  ASSERT_NE(marker, std::string::npos) << out;
  const std::map<std::string, float> controls = controlsAfter(out, marker);
  EXPECT_NEAR(controls.at("main_mix"), 0.3, 1e-6) << out;
  EXPECT_NEAR(controls.at("dly_l_fb"), 0.55, 1e-6) << out;
}

}  // namespace
