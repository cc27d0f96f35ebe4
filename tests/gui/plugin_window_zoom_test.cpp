// The editor at 150 % and 200 % in a host of ours under Xvfb: the density
// reached from the host's factor, the user's stored choice and the display's
// Xft.dpi; real input in device pixels doing what it does at 100 %; the
// window's pixels as the plug-in draws them at that density; the zoom menu on
// the background resizing the window through a host that grants it and not
// through one that refuses.

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/parameter_ids.h"
#include "gui/plugin_window_fixture.h"

namespace {

using namespace plugin_window;

constexpr float kHostScaleFactor200 = 2.0f;
// The device size of the 875 × 171 window by the rounding rule (halves down).
struct WindowSize {
  int width, height;
};
constexpr WindowSize kSize150{1312, 256};
constexpr WindowSize kSize200{1750, 342};

// Points of the 100 % window.
struct Point {
  double x, y;
};
constexpr Point kMixKnob{737, 47};
// The left delay's mode switch, {87, 25, 114, 38}: two positions side by side.
constexpr Point kLeftModeSwitchLeftHalf{93, 31};
constexpr Point kLeftModeSwitchRightHalf{108, 31};
constexpr Point kPresetMenuSymbol{328, 163};
constexpr Point kBackground{20, 100};  // beside the meters: no control, not the logo
constexpr Point kLogo{330, 63};
// The preset list's rectangle, under which its pop-up opens.
constexpr double kPresetListLeft = 322;
constexpr double kPresetListBottom = 169;
// A knob covers its range in this many window units of drag.
constexpr double kKnobRangeUnits = 200;
constexpr int kPresetRows = 16;
constexpr int kPresetColumns = 4;  // 61 entries
constexpr int kChosenPreset = 12;
// The zoom menu's entries, top to bottom.
constexpr int kZoomMenuRows = 4;
constexpr int kZoom200Row = 2;

int device(double v, double scale) {
  return int(std::ceil(v * scale - 0.5));
}

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void makeFolders(const std::string& path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    mkdir(path.substr(0, at).c_str(), 0700);
  mkdir(path.c_str(), 0700);
}

// Where the window's density comes from in a case.
enum class Source { kHostFactor, kStoredChoice, kXftDpi };

struct ZoomCase {
  const char* name;
  Source source;
  double value;  // the host's factor, the stored percent or the dots per inch
  double scale;  // the density that follows
  WindowSize size;
};

const ZoomCase kZoomCases[] = {
    {"HostFactor2", Source::kHostFactor, 2.0, 2.0, kSize200},
    {"HostFactor125", Source::kHostFactor, 1.25, 1.5, kSize150},
    {"StoredChoice200", Source::kStoredChoice, 200, 2.0, kSize200},
    {"XftDpi192", Source::kXftDpi, 192, 2.0, kSize200},
};

class ZoomedWindow : public PluginWindowTest, public ::testing::WithParamInterface<ZoomCase> {
 protected:
  void beforeLoading() override {
    const ZoomCase& c = GetParam();
    if (c.source == Source::kStoredChoice) {
      makeFolders(configHome->storeFolder());
      std::ofstream(configHome->valueFile("Zoom")) << int(c.value);
    }
    if (c.source == Source::kXftDpi) {
      const std::string resources = "Xft.dpi:\t" + std::to_string(int(c.value)) + "\n";
      XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                      int(resources.size()));
      XSync(display, False);
    }
  }
  // The host's factor goes before effEditOpen, as hosts send it.
  bool open() {
    const ZoomCase& c = GetParam();
    if (c.source == Source::kHostFactor)
      dispatch(effVendorSpecific, tyx::kHostScaleVendor, tyx::kHostScaleRequest, nullptr,
               float(c.value));
    return openEditor(c.size.width, c.size.height);
  }
  int at(double v) const { return device(v, GetParam().scale); }
};

TEST_P(ZoomedWindow, OpensAtItsDensityAndShowsWhatThePluginDrawsThere) {
  const ZoomCase& c = GetParam();
  const int percent = int(c.scale * 100);
  // Drawn by a frame of the plug-in's own before the window opens.
  const Picture drawn = headlessRender(percent);
  ASSERT_EQ(drawn.width, c.size.width);
  ASSERT_EQ(drawn.height, c.size.height);
  ASSERT_TRUE(open());
  int width = 0, height = 0;
  ASSERT_TRUE(editorWindowSize(width, height));
  EXPECT_EQ(width, c.size.width);
  EXPECT_EQ(height, c.size.height);
  moveTo(at(kBackground.x), at(kBackground.y));  // the display shows the tempo
  idleFor(100);
  const Picture shown = capture();
  keepScreenshot(shown, (std::string("x11-window-") + c.name).c_str());
  ASSERT_EQ(shown.pixels.size(), drawn.pixels.size());
  EXPECT_EQ(differingPixels(drawn, shown), 0u);
}

TEST_P(ZoomedWindow, AKnobDragCoversItsRangeInScaledDevicePixels) {
  ASSERT_TRUE(open());
  effect->setParameter(effect, tyx::kMainMix, 0.5f);
  idleFor(50);
  // A quarter of the range: 50 window units, 100 device pixels at 200 %.
  const int distance = device(kKnobRangeUnits / 4, GetParam().scale);
  dragUp(at(kMixKnob.x), at(kMixKnob.y), distance);
  EXPECT_NEAR(parameter(tyx::kMainMix), 0.75f, 0.006f) << distance << " device pixels";
  ASSERT_GE(g_host.edits.size(), 2u);
  EXPECT_EQ(g_host.edits.front(), "begin 2");
  EXPECT_EQ(g_host.edits.back(), "end 2");
}

TEST_P(ZoomedWindow, AClickInTheRightHalfOfATwoWaySwitchSelectsIt) {
  ASSERT_TRUE(open());
  // Two steps: the first below 0.5 (the preset's 0.25), the second the switch's 1.
  ASSERT_LT(parameter(tyx::kDlyLMode), 0.5f);
  clickAt(at(kLeftModeSwitchRightHalf.x), at(kLeftModeSwitchRightHalf.y));
  EXPECT_FLOAT_EQ(parameter(tyx::kDlyLMode), 1.0f);
  clickAt(at(kLeftModeSwitchLeftHalf.x), at(kLeftModeSwitchLeftHalf.y));
  EXPECT_FLOAT_EQ(parameter(tyx::kDlyLMode), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Sources, ZoomedWindow, ::testing::ValuesIn(kZoomCases),
                         [](const ::testing::TestParamInfo<ZoomCase>& info) {
                           return std::string(info.param.name);
                         });

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

class ZoomPopup : public PluginWindowTest {
 protected:
  // The preset list's pop-up opened with a click on its symbol; false when
  // none opened.
  bool openPresetPopup(double scale, ScreenRect& popup) {
    clickAt(device(kPresetMenuSymbol.x, scale), device(kPresetMenuSymbol.y, scale));
    return findPopup(popup.x, popup.y, popup.width, popup.height);
  }
};

TEST_F(ZoomPopup, ThePresetListOpensBelowTheListWithEntriesTwiceAsLargeAt200) {
  ScreenRect at100;
  ASSERT_TRUE(openEditor());
  ASSERT_TRUE(openPresetPopup(1.0, at100));
  key(XK_Escape);
  dispatch(effEditClose);

  dispatch(effVendorSpecific, tyx::kHostScaleVendor, tyx::kHostScaleRequest, nullptr,
           kHostScaleFactor200);
  ASSERT_TRUE(openEditor(kSize200.width, kSize200.height));
  ScreenRect at200;
  ASSERT_TRUE(openPresetPopup(2.0, at200));
  EXPECT_EQ(at200.x, kWindowX + device(kPresetListLeft, 2.0));
  EXPECT_EQ(at200.y, kWindowY + device(kPresetListBottom, 2.0));
  EXPECT_EQ(at200.width, 2 * at100.width);
  EXPECT_EQ(at200.height, 2 * at100.height);

  // Entry 12: the first column's 13th row, at twice the row height.
  const int rowHeight = at200.height / kPresetRows;
  const int columnWidth = at200.width / kPresetColumns;
  XTestFakeMotionEvent(display, DefaultScreen(display), at200.x + columnWidth / 2,
                       at200.y + kChosenPreset * rowHeight + rowHeight / 2, 0);
  XSync(display, False);
  idleFor(50);
  press();
  release();
  EXPECT_FALSE(findPopup(at200.x, at200.y, at200.width, at200.height));
  EXPECT_EQ(currentPreset(), kChosenPreset);
}

TEST_F(ZoomPopup, ARightClickOnTheLogoOrAControlOpensNoZoomMenu) {
  ASSERT_TRUE(openEditor());
  ScreenRect popup;
  for (const Point& p : {kLogo, kMixKnob}) {
    clickAt(int(p.x), int(p.y), kRightButton);
    EXPECT_FALSE(findPopup(popup.x, popup.y, popup.width, popup.height)) << p.x << ", " << p.y;
  }
  clickAt(int(kBackground.x), int(kBackground.y), kRightButton);
  EXPECT_TRUE(findPopup(popup.x, popup.y, popup.width, popup.height));
}

// The zoom menu, chosen through a host that answers sizeWindow as the case says.
class ZoomMenu : public PluginWindowTest, public ::testing::WithParamInterface<SizeWindowAnswer> {
 protected:
  void SetUp() override {
    PluginWindowTest::SetUp();
    g_host.sizeWindow = GetParam();
  }
  // A right click on the background, then the entry "Zoom 200 %".
  void choose200() {
    clickAt(int(kBackground.x), int(kBackground.y), kRightButton);
    ScreenRect menu;
    ASSERT_TRUE(findPopup(menu.x, menu.y, menu.width, menu.height)) << "no zoom menu";
    keepScreenshot(captureScreen(kWindowX, kWindowY, kWidth, menu.y + menu.height - kWindowY + 20),
                   "x11-zoom-menu-open");
    const int rowHeight = menu.height / kZoomMenuRows;
    XTestFakeMotionEvent(display, DefaultScreen(display), menu.x + menu.width / 2,
                         menu.y + kZoom200Row * rowHeight + rowHeight / 2, 0);
    XSync(display, False);
    idleFor(50);
    press();
    release();
    idleFor(100);
    EXPECT_FALSE(findPopup(menu.x, menu.y, menu.width, menu.height));
  }
};

TEST_P(ZoomMenu, Zoom200ResizesTheWindowOnlyThroughAHostThatGrantsIt) {
  const bool granted = GetParam() == SizeWindowAnswer::kGranted;
  const Picture drawn200 = headlessRender(200);
  const Picture drawn100 = headlessRender(100);
  ASSERT_TRUE(openEditor());
  choose200();
  const WindowSize expected = granted ? kSize200 : WindowSize{kWidth, kHeight};
  const double scale = granted ? 2.0 : 1.0;
  if (GetParam() == SizeWindowAnswer::kUnknown) {
    EXPECT_TRUE(g_host.sizeRequests.empty()) << "asked a host that cannot size the window";
  } else {
    ASSERT_EQ(g_host.sizeRequests.size(), 1u) << "asked once, not at every idle";
    EXPECT_EQ(g_host.sizeRequests[0], std::make_pair(kSize200.width, kSize200.height));
  }
  int width = 0, height = 0;
  ASSERT_TRUE(editorWindowSize(width, height));
  EXPECT_EQ(width, expected.width);
  EXPECT_EQ(height, expected.height);
  ASSERT_TRUE(editorRect(width, height));
  EXPECT_EQ(width, expected.width);
  EXPECT_EQ(height, expected.height);
  EXPECT_EQ(fileText(configHome->valueFile("Zoom")), "200") << "the choice is kept";

  moveTo(device(kBackground.x, scale), device(kBackground.y, scale));
  idleFor(100);
  const Picture shown = capture();
  keepScreenshot(shown, granted ? "x11-zoom-menu-granted" : "x11-zoom-menu-refused");
  const Picture& drawn = granted ? drawn200 : drawn100;
  ASSERT_EQ(shown.pixels.size(), drawn.pixels.size());
  EXPECT_EQ(differingPixels(drawn, shown), 0u) << "the whole panel at the zoom the size fits";

  // Input follows the density the window has.
  effect->setParameter(effect, tyx::kMainMix, 0.5f);
  idleFor(50);
  dragUp(device(kMixKnob.x, scale), device(kMixKnob.y, scale), device(kKnobRangeUnits / 4, scale));
  EXPECT_NEAR(parameter(tyx::kMainMix), 0.75f, 0.006f);
}

TEST_P(ZoomMenu, AHostFactorSentWhileOpenResizesOnlyThroughAHostThatGrantsIt) {
  ASSERT_TRUE(openEditor());
  dispatch(effVendorSpecific, tyx::kHostScaleVendor, tyx::kHostScaleRequest, nullptr,
           kHostScaleFactor200);
  idleFor(100);
  const bool granted = GetParam() == SizeWindowAnswer::kGranted;
  int width = 0, height = 0;
  ASSERT_TRUE(editorWindowSize(width, height));
  EXPECT_EQ(width, granted ? kSize200.width : kWidth);
  EXPECT_EQ(height, granted ? kSize200.height : kHeight);
}

INSTANTIATE_TEST_SUITE_P(Hosts, ZoomMenu,
                         ::testing::Values(SizeWindowAnswer::kGranted, SizeWindowAnswer::kRefused,
                                           SizeWindowAnswer::kUnknown),
                         [](const ::testing::TestParamInfo<SizeWindowAnswer>& info) {
                           switch (info.param) {
                             case SizeWindowAnswer::kGranted:
                               return std::string("Grants");
                             case SizeWindowAnswer::kRefused:
                               return std::string("Refuses");
                             default:
                               return std::string("CannotSizeWindows");
                           }
                         });

}  // namespace
