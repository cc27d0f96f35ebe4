// The LV2 UI in Ardour's own window, used as a musician uses it. Ardour 7's GUI,
// on an X server of the test's own with the dummy audio backend, opens a
// session whose track carries the plug-in, with the Main Mix automation in
// Touch and kept in music time (Ardour's default). The plug-in's window is
// opened with a double click on its entry in the mixer strip, and the mix knob
// is dragged with XTest, first with the transport stopped, then while it rolls.
// Ardour must stay alive and the session it saves must hold the gestures in
// that automation list. (Ardour runs LV2 UIs on its GUI thread, which has its
// tempo map; the same drag in the VST editor, which Ardour runs on a thread of
// its own, kills Ardour 7.3 inside its tempo map.)

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/lv2/bundle_layout.h"
#include "support/ardour_session.h"
#include "support/child_process.h"
#include "support/x11_user.h"
#include "support/xvfb_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tyx::test::readTextFile;
using tyx::test::waitUntil;

constexpr int kRate = 48000;
constexpr const char* kSession = "tyx-ui";
constexpr const char* kMixSymbol = "main_mix";
constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1000;
constexpr int kEditorWidth = 875;
constexpr int kEditorHeight = 171;
constexpr int kMixKnobX = 737;  // the mix knob's centre in the editor
constexpr int kMixKnobY = 47;
// Five moves of ten pixels: a quarter of the knob's range.
constexpr int kDragMoves = 5;
constexpr int kDragMove = 10;
constexpr double kStartMix = 0.5;
constexpr double kRaisedMix = 0.75;
constexpr double kMixTolerance = 0.006;
constexpr auto kArdourStart = 90s;  // a loaded machine; about 5 s on an idle one
constexpr auto kWindowWait = 15s;
constexpr auto kSaveWait = 20s;
constexpr auto kSaveRetry = 2s;
constexpr int kOpenAttempts = 3;
// The transport's part of Ardour's toolbar (buttons and clocks): it changes
// while the transport rolls and stands still while it is stopped.
constexpr int kTransportTop = 20;
constexpr int kTransportHeight = 60;
constexpr int kTransportWidth = 800;
constexpr auto kSteadyFor = 400ms;
// A plug-in's entry in the mixer strip's processor box: a dark red bar the
// width of the strip, wider than any round button of the same colour.
constexpr int kEntryRun = 60;

// One point of an automation list as Ardour saves it: "b<ticks> <value>" in
// music time, "a<superclock> <value>" in audio time.
struct AutomationEvent {
  char domain = 0;
  int64_t time = 0;
  double value = 0.0;
};

std::string attribute(const std::string& element, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const size_t at = element.find(key);
  if (at == std::string::npos) return "";
  const size_t begin = at + key.size();
  return element.substr(begin, element.find('"', begin) - begin);
}

// The start tag of the first element named tag that has this attribute value.
std::string startTag(const std::string& xml, const std::string& tag, const std::string& name,
                     const std::string& value) {
  for (size_t at = xml.find("<" + tag + " "); at != std::string::npos;
       at = xml.find("<" + tag + " ", at + 1)) {
    const std::string element = xml.substr(at, xml.find('>', at) - at + 1);
    if (attribute(element, name) == value) return element;
  }
  return "";
}

// Ardour's automation id of the plug-in's control with this port symbol.
std::string automationId(const std::string& session, const std::string& symbol) {
  const std::string control = startTag(session, "Controllable", "symbol", symbol);
  return control.empty() ? "" : "parameter-" + attribute(control, "parameter");
}

std::vector<AutomationEvent> automationEvents(const std::string& session, const std::string& id) {
  std::vector<AutomationEvent> events;
  const std::string list = startTag(session, "AutomationList", "automation-id", id);
  if (list.empty() || list.compare(list.size() - 2, 2, "/>") == 0) return events;
  const std::string eventsTag = "<events>";
  const size_t listAt = session.find(list);
  const size_t open = session.find(eventsTag, listAt);
  const size_t close = session.find("</events>", listAt);
  if (open == std::string::npos || close == std::string::npos ||
      close > session.find("</AutomationList>", listAt))
    return events;
  const size_t first = open + eventsTag.size();
  std::istringstream lines(session.substr(first, close - first));
  std::string time;
  double value = 0.0;
  while (lines >> time >> value)
    events.push_back({time[0], std::strtoll(time.c_str() + 1, nullptr, 10), value});
  return events;
}

// The entry's fill, 0x723535 at its top to 0x562828 at its foot: red well
// above green, green and blue alike.
bool isDarkRed(uint32_t pixel) {
  const int red = int(pixel >> 16 & 0xff), green = int(pixel >> 8 & 0xff), blue = int(pixel & 0xff);
  return red <= 0x90 && red - green >= 0x28 && std::abs(green - blue) <= 6 && green >= 0x20;
}

class ArdourLv2Ui : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {ARDOUR_GUI, ARDOUR_LUA})
      if (access(tool, X_OK) != 0)
        GTEST_SKIP() << tool << " is not installed (apt-get install ardour)";
    if (tyx::test::findXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
    fs::remove_all(work);
    fs::create_directories(work / "lv2");
    fs::create_directories(work / "config" / "ardour7");
    fs::create_directory_symlink(TYX27_LV2_BUNDLE, work / "lv2" / tyx::lv2::kBundleName);
    setenv("LV2_PATH", (work / "lv2").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (work / "cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(prepareConfig());
    ASSERT_NO_FATAL_FAILURE(buildSession());
    ASSERT_TRUE(xvfb.start(24, kScreenWidth, kScreenHeight));
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    if (!user().hasXTest()) GTEST_SKIP() << "the X server has no XTest";
  }
  void TearDown() override {
    ardour.stop();
    if (display) XCloseDisplay(display);
    xvfb.stop();
  }

  // Ardour as a user who has run it before and chose the dummy backend: no
  // first-run wizard, the engine starts without the audio setup dialog, and
  // no plug-in format but LV2 is looked for.
  void prepareConfig() {
    const fs::path folder = work / "config" / "ardour7";
    std::ofstream(folder / ".a7");  // Ardour 7's mark of an earlier run
    const std::string engine =
        "  <Extra>\n    <AudioMIDISetup>\n      <EngineStates>\n"
        "        <State backend=\"" +
        std::string(tyx::test::ardour::kDummyBackend) +
        "\" driver=\"Normal Speed\" device=\"Silence\" input-device=\"\" output-device=\"\" "
        "sample-rate=\"" +
        std::to_string(kRate) +
        "\" buffer-size=\"1024\" n-periods=\"0\" input-latency=\"0\" output-latency=\"0\" "
        "lm-input=\"\" lm-output=\"\" active=\"1\" use-buffered-io=\"0\" "
        "midi-option=\"1 in, 1 out, Silence\" lru=\"1\"/>\n"
        "      </EngineStates>\n    </AudioMIDISetup>\n  </Extra>\n";
    std::ofstream(folder / "config")
        << tyx::test::ardour::configFile({{"hide-dummy-backend", "0"},
                                          {"try-autostart-engine", "1"},
                                          {"use-lxvst", "0"},
                                          {"use-vst3", "0"}},
                                         engine);
  }

  // The session with the LV2 plug-in on its track, the mix's automation in Touch.
  void buildSession() {
    std::ofstream(work / "build.lua") << tyx::test::ardour::buildSessionScript(
        sessionFolder().string(), kSession, kRate,
        tyx::test::ardour::lv2Plugin(tyx::lv2::kPluginUri));
    ASSERT_EQ(tyx::test::runLogged({ARDOUR_LUA, (work / "build.lua").string()}, log("lua"), 120), 0)
        << readTextFile(log("lua"));
    std::string session = readTextFile(sessionFile());
    mixId = automationId(session, kMixSymbol);
    const std::string list = startTag(session, "AutomationList", "automation-id", mixId);
    ASSERT_FALSE(list.empty()) << "no automation list for " << kMixSymbol;
    ASSERT_EQ(attribute(list, "time-domain"), "BeatTime") << "music time, Ardour's default";
    ASSERT_EQ(attribute(list, "state"), "Off");
    std::string touched = list;
    touched.replace(touched.find(" state=\"Off\""), 12, " state=\"Touch\"");
    session.replace(session.find(list), list.size(), touched);
    std::ofstream(sessionFile(), std::ios::binary) << session;
  }

  fs::path sessionFolder() const { return work / kSession; }
  std::string sessionFile() const {
    return (sessionFolder() / (std::string(kSession) + ".ardour")).string();
  }
  std::string log(const std::string& step) const { return (work / (step + ".log")).string(); }
  tyx::test::X11User user() const { return tyx::test::X11User(display); }

  // What Ardour said, and how it ended if it did: for failure messages.
  std::string ardourReport() {
    const std::string text = readTextFile(log("ardour"));
    const size_t kept = 4000;
    const std::string end = ardour.running() ? "Ardour runs" : "Ardour ended: " + ardour.ending();
    return end + "\n..." + text.substr(text.size() > kept ? text.size() - kept : 0);
  }

  // Waits for a window while Ardour runs; 0 when it ended or the time ran out.
  template <typename Find>
  Window waitForWindow(Find find, std::chrono::milliseconds longest) {
    Window found = 0;
    waitUntil([&] { return !ardour.running() || (found = find()) != 0; }, longest);
    return ardour.running() ? found : 0;
  }

  // The pointer over the mixer's empty middle, beside the plug-in's window:
  // the keys go to Ardour's main window.
  void pointAtMainWindow() {
    XWindowAttributes a;
    XGetWindowAttributes(display, mainWindow, &a);
    user().moveTo(mainWindow, a.width * 3 / 4, a.height * 3 / 4);
  }

  // The plug-in's entry in the first strip: the topmost dark red bar; its
  // centre in the main window, or x < 0 when none shows.
  void findPluginEntry(int& x, int& y) {
    XWindowAttributes a;
    XGetWindowAttributes(display, mainWindow, &a);
    const std::vector<uint32_t> pixels = user().capture(mainWindow, a.width, a.height);
    x = y = -1;
    if (pixels.empty()) return;
    for (int row = 0; row < a.height && x < 0; ++row) {
      int run = 0;
      for (int column = 0; column < a.width && x < 0; ++column) {
        run = isDarkRed(pixels[size_t(row) * a.width + column]) ? run + 1 : 0;
        if (run == kEntryRun) x = column - kEntryRun / 2;
      }
      if (x >= 0) {
        int bottom = row;
        while (bottom + 1 < a.height && isDarkRed(pixels[size_t(bottom + 1) * a.width + x]))
          ++bottom;
        y = (row + bottom) / 2;
      }
    }
  }

  // Alt+M shows the mixer; a double click on the plug-in's entry opens its window.
  Window openPluginWindow() {
    pointAtMainWindow();
    user().keys({"Alt_L+m"});
    int x = -1, y = -1;
    waitUntil(
        [&] {
          findPluginEntry(x, y);
          return x >= 0 || !ardour.running();
        },
        kWindowWait);
    user().shoot("ardour-mixer");
    if (x < 0) return 0;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
      user().moveTo(mainWindow, x, y);
      user().doubleClick();
      const Window editor = waitForWindow(
          [&] { return user().findOfSize(user().root(), kEditorWidth, kEditorHeight); },
          kWindowWait / kOpenAttempts);
      if (editor) return editor;
    }
    return 0;
  }

  void dragMixKnob(Window editor, int direction) {
    user().moveTo(editor, kMixKnobX, kMixKnobY);
    user().button(true);
    for (int move = 1; move <= kDragMoves; ++move)
      user().moveTo(editor, kMixKnobX, kMixKnobY + direction * kDragMove * move);
    user().button(false);
  }

  std::vector<uint32_t> transportPicture() {
    return user().capture(mainWindow, 0, kTransportTop, kTransportWidth, kTransportHeight);
  }
  // Space toggles the transport; rolling shows in its buttons and clocks, stopped
  // when they stand still.
  bool startTransport() {
    const std::vector<uint32_t> stopped = transportPicture();
    pointAtMainWindow();
    user().keys({"space"});
    return waitUntil([&] { return !ardour.running() || transportPicture() != stopped; },
                     kWindowWait) &&
           ardour.running();
  }
  bool stopTransport() {
    pointAtMainWindow();
    user().keys({"space"});
    std::vector<uint32_t> last = transportPicture();
    auto since = std::chrono::steady_clock::now();
    return waitUntil(
               [&] {
                 std::vector<uint32_t> now = transportPicture();
                 if (now != last) {
                   last = std::move(now);
                   since = std::chrono::steady_clock::now();
                 }
                 return !ardour.running() || std::chrono::steady_clock::now() - since > kSteadyFor;
               },
               kWindowWait) &&
           ardour.running();
  }

  // Ctrl+S until the saved session's mix automation has more than `known`
  // events; those events.
  std::vector<AutomationEvent> saveUntilMoreThan(size_t known) {
    std::vector<AutomationEvent> events;
    auto lastSave = std::chrono::steady_clock::time_point();
    waitUntil(
        [&] {
          if (!ardour.running()) return true;
          if (std::chrono::steady_clock::now() - lastSave > kSaveRetry) {
            pointAtMainWindow();
            user().keys({"Control_L+s"});
            lastSave = std::chrono::steady_clock::now();
          }
          events = automationEvents(readTextFile(sessionFile()), mixId);
          return events.size() > known;
        },
        kSaveWait);
    return events;
  }

  double savedMix() {
    const std::string control =
        startTag(readTextFile(sessionFile()), "Controllable", "symbol", kMixSymbol);
    return std::atof(attribute(control, "value").c_str());
  }

  const fs::path work = WORK_DIR;
  std::string mixId;
  tyx::test::XvfbServer xvfb;
  tyx::test::BackgroundProcess ardour;
  Display* display = nullptr;
  Window mainWindow = 0;
};

TEST_F(ArdourLv2Ui, KnobDragsInTouchAreRecordedInMusicTimeAndArdourLives) {
  ASSERT_TRUE(ardour.start({ARDOUR_GUI, "--no-splash", "--no-announcements", sessionFile()},
                           log("ardour")));
  mainWindow = waitForWindow([&] { return user().findTitled(std::string(kSession) + " - Ardour"); },
                             kArdourStart);
  user().shoot("ardour-started");
  ASSERT_NE(mainWindow, Window(0)) << "no session window\n" << ardourReport();
  const Window editor = openPluginWindow();
  user().shoot("ardour-plugin-window");
  ASSERT_NE(editor, Window(0)) << "the plug-in's window did not open\n" << ardourReport();

  // Stopped: the value goes into the list at the playhead.
  dragMixKnob(editor, -1);
  const std::vector<AutomationEvent> stopped = saveUntilMoreThan(0);
  user().shoot("ardour-dragged-stopped");
  ASSERT_TRUE(ardour.running()) << "Ardour died on the drag\n" << ardourReport();
  ASSERT_FALSE(stopped.empty()) << "nothing recorded\n" << ardourReport();
  for (const AutomationEvent& event : stopped) EXPECT_EQ(event.domain, 'b') << "music time";
  EXPECT_NEAR(stopped.back().value, kRaisedMix, kMixTolerance);
  EXPECT_NEAR(savedMix(), kRaisedMix, kMixTolerance);

  // Rolling: the gesture back down is written along the pass.
  ASSERT_TRUE(startTransport()) << "the transport did not roll\n" << ardourReport();
  dragMixKnob(editor, +1);
  ASSERT_TRUE(stopTransport()) << "the transport did not stop\n" << ardourReport();
  const std::vector<AutomationEvent> rolled = saveUntilMoreThan(stopped.size());
  user().shoot("ardour-dragged-rolling");
  ASSERT_TRUE(ardour.running()) << "Ardour died on the drag\n" << ardourReport();
  ASSERT_GT(rolled.size(), stopped.size()) << "nothing recorded while rolling\n" << ardourReport();
  bool later = false;
  for (size_t i = 0; i < rolled.size(); ++i) {
    EXPECT_EQ(rolled[i].domain, 'b') << "music time";
    EXPECT_GE(rolled[i].value, kStartMix - kMixTolerance);
    EXPECT_LE(rolled[i].value, kRaisedMix + kMixTolerance);
    if (i > 0) {
      EXPECT_GE(rolled[i].time, rolled[i - 1].time) << "in time order";
    }
    later = later || rolled[i].time > 0;
  }
  EXPECT_TRUE(later) << "the pass was written where the transport had gone";
  EXPECT_NEAR(rolled.back().value, kStartMix, kMixTolerance);
  EXPECT_NEAR(savedMix(), kStartMix, kMixTolerance);
}

}  // namespace
