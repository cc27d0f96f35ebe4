// The LV2 UI's window at the host's scale: the bundle's own binary, loaded as
// a host loads it, opens its UI in an X window of the test's (on an X server
// of its own) with ui:scaleFactor among the options, and the window takes the
// density the factor asks for, tells the host its size through ui:resize, and
// follows a new factor the host sets while it is open; a host that will not
// resize keeps the window as it was.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "lv2/fake_lv2_host.h"
#include "plugin/lv2/bundle_layout.h"
#include "support/xvfb_server.h"

// After the LV2 headers: Xlib's macros would change their declarations.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;

constexpr double kRate = 44100.0;
constexpr float kNoFactor = 0.0f;

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size& other) const {
    return width == other.width && height == other.height;
  }
};

std::ostream& operator<<(std::ostream& out, const Size& size) {
  return out << size.width << " x " << size.height;
}

constexpr Size k100{875, 171};
constexpr Size k150{1312, 256};
constexpr Size k200{1750, 342};

// The bundle's binary with its plug-in and UI descriptors.
class Bundle {
 public:
  Bundle() {
    const fs::path binary = fs::path(TYX27_LV2_BUNDLE) / tyx::lv2::kBinaryName;
    module_ = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module_) return;
    using PluginEntry = const LV2_Descriptor* (*)(uint32_t);
    using UiEntry = const LV2UI_Descriptor* (*)(uint32_t);
    auto pluginEntry = reinterpret_cast<PluginEntry>(dlsym(module_, "lv2_descriptor"));
    auto uiEntry = reinterpret_cast<UiEntry>(dlsym(module_, "lv2ui_descriptor"));
    if (pluginEntry) plugin = pluginEntry(0);
    if (uiEntry) ui = uiEntry(0);
  }
  ~Bundle() {
    if (module_) dlclose(module_);
  }
  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;

  const LV2_Descriptor* plugin = nullptr;
  const LV2UI_Descriptor* ui = nullptr;

 private:
  void* module_ = nullptr;
};

// A host's side of ui:resize: the sizes the UI asked for, each granted or not.
struct ResizeRecord {
  bool grants = true;
  std::vector<Size> asked;
  static int resize(LV2UI_Feature_Handle handle, int width, int height) {
    auto* record = static_cast<ResizeRecord*>(handle);
    record->asked.push_back({width, height});
    return record->grants ? 0 : 1;
  }
};

void ignoreWrite(LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}

class Lv2UiScale : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = tyx::test::startXvfb();
    if (server_) setenv("DISPLAY", server_->display().c_str(), 1);
    unsetenv("GDK_SCALE");
    // The user's zoom lives in a settings store of the suite's own: none, so
    // the window follows the host.
    const fs::path config =
        fs::temp_directory_path() / ("tyx27-lv2-scale-" + std::to_string(getpid()));
    fs::remove_all(config);
    fs::create_directories(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  }
  static void TearDownTestSuite() { tyx::test::stopXvfb(server_); }

  void SetUp() override {
    if (!server_ || !(display_ = XOpenDisplay(server_->display().c_str())))
      GTEST_SKIP() << "no X server (Xvfb) to test with";
    ASSERT_NE(bundle_.plugin, nullptr) << dlerror();
    ASSERT_NE(bundle_.ui, nullptr);
    parent_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 400, 100, 0, 0, 0);
    XMapWindow(display_, parent_);
    XSync(display_, False);
    plugin_ = bundle_.plugin->instantiate(bundle_.plugin, kRate, "", host_.features(512));
    ASSERT_NE(plugin_, nullptr);
  }
  void TearDown() override {
    closeUi();
    if (plugin_) bundle_.plugin->cleanup(plugin_);
    if (parent_) XDestroyWindow(display_, parent_);
    if (display_) XCloseDisplay(display_);
  }

  // The UI opened with the host's scale factor among its options (none for
  // kNoFactor).
  bool openUi(float factor) {
    factor_ = factor;
    options_.clear();
    if (factor != kNoFactor)
      options_.push_back({LV2_OPTIONS_INSTANCE, 0, host_.urid(LV2_UI__scaleFactor), sizeof(float),
                          host_.urid(LV2_ATOM__Float), &factor_});
    options_.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
    resizeFeature_ = {&resize_, &ResizeRecord::resize};
    features_ = {{LV2_UI__parent, reinterpret_cast<void*>(parent_)},
                 {LV2_INSTANCE_ACCESS_URI, plugin_},
                 {LV2_UI__resize, &resizeFeature_},
                 {LV2_URID__map, host_.map()},
                 {LV2_OPTIONS__options, options_.data()}};
    std::vector<const LV2_Feature*> list;
    for (const LV2_Feature& f : features_) list.push_back(&f);
    list.push_back(nullptr);
    LV2UI_Widget widget = nullptr;
    ui_ = bundle_.ui->instantiate(bundle_.ui, tyx::lv2::kPluginUri, TYX27_LV2_BUNDLE, ignoreWrite,
                                  nullptr, &widget, list.data());
    window_ = Window(reinterpret_cast<uintptr_t>(widget));
    return ui_ != nullptr && window_ != 0;
  }
  void closeUi() {
    if (ui_) bundle_.ui->cleanup(ui_);
    ui_ = nullptr;
  }
  void idle(int times = 3) {
    const auto* idle =
        static_cast<const LV2UI_Idle_Interface*>(bundle_.ui->extension_data(LV2_UI__idleInterface));
    ASSERT_NE(idle, nullptr);
    for (int i = 0; i < times; ++i) idle->idle(ui_);
  }
  uint32_t setFactor(float factor) {
    const auto* options = static_cast<const LV2_Options_Interface*>(
        bundle_.ui->extension_data(LV2_OPTIONS__interface));
    if (!options) return LV2_OPTIONS_ERR_UNKNOWN;
    factor_ = factor;
    LV2_Options_Option set[] = {{LV2_OPTIONS_INSTANCE, 0, host_.urid(LV2_UI__scaleFactor),
                                 sizeof(float), host_.urid(LV2_ATOM__Float), &factor_},
                                {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    return options->set(ui_, set);
  }
  Size windowSize() {
    XSync(display_, False);
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, window_, &a)) return {};
    return {a.width, a.height};
  }

  static tyx::test::XvfbServer* server_;
  Bundle bundle_;
  tyx::test::FakeLv2Host host_;
  Display* display_ = nullptr;
  Window parent_ = 0;
  LV2_Handle plugin_ = nullptr;
  LV2UI_Handle ui_ = nullptr;
  Window window_ = 0;
  float factor_ = 0.0f;
  std::vector<LV2_Options_Option> options_;
  ResizeRecord resize_;
  LV2UI_Resize resizeFeature_{};
  std::vector<LV2_Feature> features_;
};

tyx::test::XvfbServer* Lv2UiScale::server_ = nullptr;

struct FactorCase {
  float factor;
  Size size;
};

TEST_F(Lv2UiScale, TheWindowOpensAtTheDensityOfTheHostsFactorAndTellsTheHostItsSize) {
  // Without a factor the system's scale holds: Xvfb's, 100 %.
  const FactorCase cases[] = {{kNoFactor, k100}, {1.0f, k100}, {1.25f, k150},
                              {1.5f, k150},      {2.0f, k200}, {3.0f, k200}};
  for (const FactorCase& c : cases) {
    SCOPED_TRACE("factor " + std::to_string(c.factor));
    resize_.asked.clear();
    ASSERT_TRUE(openUi(c.factor));
    idle();
    EXPECT_EQ(windowSize(), c.size);
    ASSERT_FALSE(resize_.asked.empty());
    EXPECT_EQ(resize_.asked.front(), c.size) << "the size told at opening";
    EXPECT_EQ(resize_.asked.size(), 1u) << "no second size without a change";
    closeUi();
  }
}

TEST_F(Lv2UiScale, ANewFactorWhileOpenResizesTheWindowThroughTheHost) {
  ASSERT_TRUE(openUi(1.0f));
  idle();
  ASSERT_EQ(windowSize(), k100);
  resize_.asked.clear();
  EXPECT_EQ(setFactor(2.0f), uint32_t(LV2_OPTIONS_SUCCESS));
  idle();
  EXPECT_EQ(windowSize(), k200);
  EXPECT_EQ(resize_.asked, (std::vector<Size>{k200}));
  EXPECT_EQ(setFactor(1.5f), uint32_t(LV2_OPTIONS_SUCCESS));
  idle();
  EXPECT_EQ(windowSize(), k150);
}

TEST_F(Lv2UiScale, AHostThatWillNotResizeKeepsTheWindowAsItWas) {
  ASSERT_TRUE(openUi(1.0f));
  idle();
  resize_.grants = false;
  resize_.asked.clear();
  setFactor(2.0f);
  idle(10);
  EXPECT_EQ(windowSize(), k100);
  EXPECT_EQ(resize_.asked, (std::vector<Size>{k200})) << "asked once, not at every idle";
  // A later factor is asked for again, and taken when the host grants it.
  resize_.grants = true;
  setFactor(1.5f);
  idle();
  EXPECT_EQ(windowSize(), k150);
}

TEST_F(Lv2UiScale, OptionsOtherThanTheFactorAreRefused) {
  ASSERT_TRUE(openUi(kNoFactor));
  const auto* options =
      static_cast<const LV2_Options_Interface*>(bundle_.ui->extension_data(LV2_OPTIONS__interface));
  ASSERT_NE(options, nullptr);
  int32_t block = 256;
  LV2_Options_Option other[] = {{LV2_OPTIONS_INSTANCE, 0, host_.urid(LV2_UI__updateRate),
                                 sizeof(int32_t), host_.urid(LV2_ATOM__Int), &block},
                                {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
  EXPECT_EQ(options->set(ui_, other), uint32_t(LV2_OPTIONS_ERR_BAD_KEY));
  LV2_Options_Option wrongType[] = {{LV2_OPTIONS_INSTANCE, 0, host_.urid(LV2_UI__scaleFactor),
                                     sizeof(int32_t), host_.urid(LV2_ATOM__Int), &block},
                                    {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
  EXPECT_EQ(options->set(ui_, wrongType), uint32_t(LV2_OPTIONS_ERR_BAD_VALUE));
  idle();
  EXPECT_EQ(windowSize(), k100);
}

}  // namespace
