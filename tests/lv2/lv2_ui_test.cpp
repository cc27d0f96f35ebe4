// The LV2 UI in a host that embeds X11 UIs: jalv's GTK program (through suil)
// on an X server and a JACK server of the test's own shows the editor with the
// pixels the VST editor draws of itself, a knob dragged with real X input
// moves the host's control port, and the zoom menu grows the window through
// the host's ui:resize to the picture the VST editor draws at 200 %.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "plugin/lv2/bundle_layout.h"
#include "support/child_process.h"
#include "support/x11_user.h"
#include "support/xvfb_server.h"

namespace {

namespace fs = std::filesystem;
using tyx::test::readTextFile;

constexpr int kWidth = 875;
constexpr int kHeight = 171;
constexpr int kWidth200 = 1750;
constexpr int kHeight200 = 342;
constexpr int kScreenWidth = 1920;  // room for the window at 200 %
constexpr int kScreenHeight = 1280;
constexpr int kBackgroundX = 20;  // beside the meters: no control, not the logo
constexpr int kBackgroundY = 100;
constexpr int kZoomMenuRows = 4;  // Zoom 100 %, 150 %, 200 %, Follow the system
constexpr int kZoom200Row = 2;
constexpr int kMixKnobX = 737;  // the mix knob's centre in the window
constexpr int kMixKnobY = 47;
constexpr int kWaitSteps = 200;
constexpr auto kWaitStep = std::chrono::milliseconds(50);

bool installed(const char* path) {
  return access(path, X_OK) == 0;
}

class Lv2Ui : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"/usr/bin/jalv.gtk3", "/usr/bin/jackd", "/usr/bin/jack_lsp"})
      if (!installed(tool)) GTEST_SKIP() << tool << " is not installed (jalv, jackd2)";
    if (tyx::test::findXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
    fs::remove_all(work);
    fs::create_directories(work / "lv2");
    fs::create_directory_symlink(TYX27_LV2_BUNDLE, work / "lv2" / tyx::lv2::kBundleName);
    setenv("LV2_PATH", (work / "lv2").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    ASSERT_TRUE(xvfb.start(24, kScreenWidth, kScreenHeight));
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    const std::string server = "tyx27-ui-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    ASSERT_TRUE(jack.start(
        {"jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", "44100", "-p", "512"},
        log("jackd")));
    bool up = false;
    for (int i = 0; i < kWaitSteps && !up; ++i) {
      up = tyx::test::runLogged({"jack_lsp"}, log("jack_lsp"), 10) == 0;
      if (!up) std::this_thread::sleep_for(kWaitStep);
    }
    ASSERT_TRUE(up) << readTextFile(log("jackd"));
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // The pointer away from where the window opens: the display shows the tempo.
    XTestFakeMotionEvent(display, DefaultScreen(display), 1020, 760, 0);
    XSync(display, False);
  }
  void TearDown() override {
    host.stop();
    jack.stop();
    if (display) XCloseDisplay(display);
    xvfb.stop();
  }

  std::string log(const std::string& step) const { return (work / (step + ".log")).string(); }

  Window waitForEditor(int width = kWidth, int height = kHeight) {
    return user().waitForSize(width, height);
  }
  tyx::test::X11User user() const { return tyx::test::X11User(display); }

  // The VST editor's own picture of the same state, drawn without a display.
  std::vector<uint32_t> vstPicture(const std::string& zoom = "100") {
    const std::string file = (work / "vst.rgba").string();
    EXPECT_EQ(tyx::test::runLogged({TYX27_RENDER_PATH, "--screenshot-raw", file, "--zoom", zoom},
                                   log("shot"), 60),
              0)
        << readTextFile(log("shot"));
    const std::string rgba = readTextFile(file);
    std::vector<uint32_t> pixels;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
      pixels.push_back(uint32_t(uint8_t(rgba[i])) << 16 | uint32_t(uint8_t(rgba[i + 1])) << 8 |
                       uint8_t(rgba[i + 2]));
    return pixels;
  }

  void moveTo(Window window, int x, int y) { user().moveTo(window, x, y); }
  void button(bool down) { user().button(down); }

  // Looks at the window until it shows the picture; the count of pixels that
  // still differ.
  size_t waitForPicture(Window window, const std::vector<uint32_t>& drawn, int width, int height) {
    size_t differing = drawn.size();
    for (int i = 0; i < kWaitSteps && differing != 0; ++i) {
      const std::vector<uint32_t> shown = user().capture(window, width, height);
      if (shown.size() != drawn.size()) return drawn.size();
      differing = 0;
      for (size_t p = 0; p < drawn.size(); ++p) differing += drawn[p] != shown[p];
      if (differing) std::this_thread::sleep_for(kWaitStep);
    }
    return differing;
  }

  // The open pop-up menu: the one viewable override-redirect window.
  bool findPopup(XWindowAttributes& found) {
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    bool any = false;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &up, &children, &count))
      for (unsigned i = 0; i < count && !any; ++i)
        any = XGetWindowAttributes(display, children[i], &found) && found.override_redirect &&
              found.map_state == IsViewable;
    if (children) XFree(children);
    return any;
  }

  // Typed into a dialog: lower-case letters, digits and slashes only.
  static std::string savedStateFolder() {
    return "/tmp/tyx27ui" + std::to_string(getpid()) + "/state";
  }

  const fs::path work = WORK_DIR;
  tyx::test::XvfbServer xvfb;
  tyx::test::BackgroundProcess jack;
  tyx::test::BackgroundProcess host;
  Display* display = nullptr;
};

TEST_F(Lv2Ui, JalvEmbedsTheEditorWithItsOwnPixelsAndAKnobDragMovesTheControlPort) {
  ASSERT_TRUE(host.start({"jalv.gtk3", tyx::lv2::kPluginUri}, log("jalv")));
  const Window editor = waitForEditor();
  ASSERT_NE(editor, Window(0)) << "no editor window in jalv\n" << readTextFile(log("jalv"));

  // The window is drawn at the host's idle calls: on a loaded machine the
  // first picture may come late, so the window is looked at until it matches.
  const std::vector<uint32_t> drawn = vstPicture();
  ASSERT_EQ(drawn.size(), size_t(kWidth) * kHeight);
  const size_t differing = waitForPicture(editor, drawn, kWidth, kHeight);
  user().shoot("opened");
  EXPECT_EQ(differing, 0u) << "the window in jalv shows what the VST editor draws";

  // 50 pixels up on the mix knob: from 0.5 to 0.75 of its range.
  moveTo(editor, kMixKnobX, kMixKnobY);
  button(true);
  for (int step = 1; step <= 5; ++step) moveTo(editor, kMixKnobX, kMixKnobY - 10 * step);
  button(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // The host's own record of its ports: jalv saves its state (File, Save:
  // Ctrl+S, a folder typed into its dialog).
  const std::string saved = savedStateFolder();
  fs::remove_all(fs::path(saved).parent_path());
  fs::create_directories(fs::path(saved).parent_path());
  moveTo(user().topLevelOf(editor), 20, 5);
  user().keys({"Control_L+s"});
  const Window dialog = user().waitForTitled("Save State");
  ASSERT_NE(dialog, Window(0)) << "jalv opened no save dialog\n" << readTextFile(log("jalv"));
  XWindowAttributes placed;
  XGetWindowAttributes(display, dialog, &placed);
  moveTo(dialog, placed.width / 2, placed.height / 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the dialog takes the keys
  std::vector<std::string> typed;
  for (char c : saved) typed.push_back(c == '/' ? "slash" : std::string(1, c));
  user().shoot("dialog");
  user().keys(typed);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  user().shoot("typed");
  // A Return may only close the entry's completion: Return again each second
  // until the state is there.
  std::string state;
  for (int i = 0; i < kWaitSteps && state.empty(); ++i) {
    if (i % 20 == 0) user().keys({"Return"});
    state = readTextFile(saved + "/state.ttl");
    if (state.empty()) std::this_thread::sleep_for(kWaitStep);
  }
  ASSERT_FALSE(state.empty()) << "jalv saved no state\n" << readTextFile(log("jalv"));
  const size_t at = state.find("\"main_mix\"");
  ASSERT_NE(at, std::string::npos) << state;
  const size_t value = state.find("pset:value", at);
  ASSERT_NE(value, std::string::npos) << state;
  EXPECT_NEAR(std::atof(state.c_str() + value + 10), 0.75, 0.006)
      << "the drag moved jalv's control port";
  fs::remove_all(fs::path(saved).parent_path());
}

// The zoom menu on the panel's background: "Zoom 200 %" asks jalv (through
// suil's ui:resize) for the larger window, which then shows the VST editor's
// own 200 % picture.
TEST_F(Lv2Ui, TheZoomMenuGrowsTheWindowInJalvToTheEditorsOwnPictureAt200) {
  const std::vector<uint32_t> drawn = vstPicture("200");
  ASSERT_EQ(drawn.size(), size_t(kWidth200) * kHeight200);
  ASSERT_TRUE(host.start({"jalv.gtk3", tyx::lv2::kPluginUri}, log("jalv")));
  const Window editor = waitForEditor();
  ASSERT_NE(editor, Window(0)) << "no editor window in jalv\n" << readTextFile(log("jalv"));

  moveTo(editor, kBackgroundX, kBackgroundY);
  XTestFakeButtonEvent(display, 3, True, 0);
  XTestFakeButtonEvent(display, 3, False, 0);
  XSync(display, False);
  XWindowAttributes menu;
  bool open = false;
  for (int i = 0; i < kWaitSteps && !open; ++i) {
    open = findPopup(menu);
    if (!open) std::this_thread::sleep_for(kWaitStep);
  }
  ASSERT_TRUE(open) << "no zoom menu";
  user().shoot("zoom-menu");
  const int rowHeight = menu.height / kZoomMenuRows;
  XTestFakeMotionEvent(display, DefaultScreen(display), menu.x + menu.width / 2,
                       menu.y + kZoom200Row * rowHeight + rowHeight / 2, 0);
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  button(true);
  button(false);

  const Window zoomed = waitForEditor(kWidth200, kHeight200);
  ASSERT_NE(zoomed, Window(0)) << "the window did not grow\n" << readTextFile(log("jalv"));
  // The pointer away, so that the display shows the tempo as in the picture.
  XTestFakeMotionEvent(display, DefaultScreen(display), kScreenWidth - 4, kScreenHeight - 4, 0);
  XSync(display, False);
  const size_t differing = waitForPicture(zoomed, drawn, kWidth200, kHeight200);
  user().shoot("zoomed");
  EXPECT_EQ(differing, 0u) << "the window in jalv shows what the VST editor draws at 200 %";
  EXPECT_EQ(readTextFile((work / "config" / "Vantrel" / "Tyx27" / "Zoom").string()), "200")
      << "the choice is kept";
}

}  // namespace
