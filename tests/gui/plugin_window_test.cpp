// The plug-in's editor as a Linux host shows it: our own small host loads the
// module through its entry point, opens the editor in a top-level window of an
// X server of the test's own, drives it with real X input (XTest) and checks
// what reached the parameters and the host, and that the window shows the
// pixels the plug-in draws without a display.

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "gui/plugin_window_fixture.h"

namespace {

using namespace plugin_window;

constexpr int kMainIn = 0;
constexpr int kMainMix = 2;
// The parameter that holds the controller assigned to parameter kMainIn; the assignments lie 48
// above the parameters they belong to.
constexpr int kControllerOfMainIn = 48 + kMainIn;

// A control change on channel 1, as a host delivers MIDI before a block.
void sendControlChange(AEffect* effect, int controller, int value) {
  VstMidiEvent midi{};
  midi.type = kVstMidiType;
  midi.byteSize = sizeof(VstMidiEvent);
  midi.midiData[0] = static_cast<char>(0xB0);
  midi.midiData[1] = static_cast<char>(controller);
  midi.midiData[2] = static_cast<char>(value);
  VstEvents events{};
  events.numEvents = 1;
  // The event and its list live on the stack, so they are valid only during the dispatcher call
  // below.
  events.events[0] = reinterpret_cast<VstEvent*>(&midi);
  effect->dispatcher(effect, effProcessEvents, 0, 0, &events, 0.0f);
}
constexpr int kDlyLFbInv = 7;
constexpr int kDlyLRange = 30;

// The drag goes up 50 pixels in five steps, and 50 / 200 adds 0.25 to the starting 0.5. The
// tolerance of 0.006 is just over one pixel's worth, 1 / 200 = 0.005.
TEST_F(PluginWindowTest, KnobDragMovesItsParameterInsideOneHostEdit) {
  ASSERT_TRUE(openEditor());
  effect->setParameter(effect, kMainMix, 0.5f);
  idleFor(50);
  // Drops whatever was recorded while opening and setting up, so that the first entry belongs to
  // the drag.
  g_host.edits.clear();
  moveTo(737, 47);  // the mix knob's centre
  press();
  for (int step = 1; step <= 5; ++step) moveTo(737, 47 - 10 * step);
  release();
  EXPECT_NEAR(parameter(kMainMix), 0.75f, 0.006f) << "50 px of a 200 px range";
  ASSERT_GE(g_host.edits.size(), 2u);
  EXPECT_EQ(g_host.edits.front(), "begin 2");
  EXPECT_EQ(g_host.edits.back(), "end 2");
  ASSERT_FALSE(g_host.automated.empty());
  EXPECT_EQ(g_host.automated.back().first, kMainMix);
}

TEST_F(PluginWindowTest, SwitchAndButtonClicksSetTheirParameters) {
  ASSERT_TRUE(openEditor());
  clickAt(137, 31);  // the left range switch's middle third
  EXPECT_FLOAT_EQ(parameter(kDlyLRange), 0.5f);
  const float inverted = parameter(kDlyLFbInv);
  clickAt(270, 37);
  // The button writes 0.75 for on and 0.25 for off, not 1 and 0, so the expected value depends on
  // the side of 0.5 it started from.
  EXPECT_FLOAT_EQ(parameter(kDlyLFbInv), inverted < 0.5f ? 0.75f : 0.25f);
}

TEST_F(PluginWindowTest, TheWindowShowsWhatThePluginDrawsWithoutADisplay) {
  ASSERT_TRUE(openEditor());
  moveTo(500, 160);  // over the background: the display shows the tempo
  const Picture drawn = headlessRender();
  idleFor(100);
  const Picture shown = capture();
  ASSERT_EQ(drawn.pixels.size(), size_t(kWidth) * kHeight);
  ASSERT_EQ(shown.pixels.size(), drawn.pixels.size());
  EXPECT_EQ(differingPixels(drawn, shown), 0u);
}

TEST_F(PluginWindowTest, TheDisplayShowsTheValueOfTheKnobUnderThePointer) {
  ASSERT_TRUE(openEditor());
  const int digits[] = {293, 21, 364, 46};
  moveTo(500, 160);
  idleFor(100);
  const std::vector<uint32_t> tempo = region(capture(), digits[0], digits[1], digits[2], digits[3]);
  moveTo(737, 47);  // over the mix knob
  idleFor(100);
  const Picture shown = capture();
  EXPECT_NE(region(shown, digits[0], digits[1], digits[2], digits[3]), tempo);
  const Picture drawn = headlessRender();
  ASSERT_EQ(drawn.pixels.size(), shown.pixels.size());
  EXPECT_EQ(region(drawn, digits[0], digits[1], digits[2], digits[3]),
            region(shown, digits[0], digits[1], digits[2], digits[3]));
}

TEST_F(PluginWindowTest, LearnEndsOnAMidiControllerAndTheDisplayNamesIt) {
  ASSERT_TRUE(openEditor());
  const int learn[] = {790, 155, 814, 171};
  const int names[] = {692, 157, 782, 169};
  const Picture before = capture();
  clickAt(802, 163);  // learn on
  EXPECT_NE(region(capture(), learn[0], learn[1], learn[2], learn[3]),
            region(before, learn[0], learn[1], learn[2], learn[3]));
  moveTo(690, 47);  // the input knob: a small drag makes it the learn target
  press();
  moveTo(690, 40);
  release();
  sendControlChange(effect, 7, 64);
  idleFor(100);
  EXPECT_FLOAT_EQ(parameter(kControllerOfMainIn), (7 + 0.5f) / 129.0f);
  const Picture after = capture();
  EXPECT_EQ(region(after, learn[0], learn[1], learn[2], learn[3]),
            region(before, learn[0], learn[1], learn[2], learn[3]))
      << "learn ended: the button is off again";
  const Picture drawn = headlessRender();
  EXPECT_EQ(region(drawn, names[0], names[1], names[2], names[3]),
            region(after, names[0], names[1], names[2], names[3]));
  EXPECT_NE(region(after, names[0], names[1], names[2], names[3]),
            region(before, names[0], names[1], names[2], names[3]))
      << "the display names the new controller of the knob under the pointer";
}

TEST_F(PluginWindowTest, APresetChosenFromThePopupBecomesCurrent) {
  ASSERT_TRUE(openEditor());
  clickAt(328, 163);  // the menu symbol beside the name field
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(findPopup(x, y, width, height));
  EXPECT_GT(y + height, kWindowY + kHeight) << "the pop-up reaches beyond the editor";
  // 61 entries in columns of 16: entry 12 is the 13th row of the first column.
  const int rowHeight = height / 16;
  const int columnWidth = width / 4;
  XTestFakeMotionEvent(display, DefaultScreen(display), x + columnWidth / 2,
                       y + 12 * rowHeight + rowHeight / 2, 0);
  XSync(display, False);
  idleFor(50);
  press();
  release();
  EXPECT_FALSE(findPopup(x, y, width, height)) << "a choice closes the pop-up";
  EXPECT_EQ(currentPreset(), 12);
  char expected[64] = {};
  dispatch(effGetProgramNameIndexed, 12, 0, expected);
  EXPECT_EQ(programName(), std::string(expected));
}

TEST_F(PluginWindowTest, ARenameTypedIntoTheFieldIsSavedAndLoadedBackThroughTheFileDialog) {
  // A file dialog of our own on PATH, answering with one file.
  const std::string folder = ::testing::TempDir() + "tyx27-dialog-" + std::to_string(getpid());
  mkdir(folder.c_str(), 0700);
  const std::string file = folder + "/mine.tyx";
  {
    std::ofstream script(folder + "/zenity");
    script << "#!/bin/sh\necho '" << file << "'\n";
  }
  chmod((folder + "/zenity").c_str(), 0755);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (folder + ":" + path).c_str(), 1);

  ASSERT_TRUE(openEditor());
  effect->setParameter(effect, kMainMix, 0.3f);
  clickAt(266, 163);  // the name field: editing starts with the caret at the end
  for (int i = 0; i < 30; ++i) key(XK_BackSpace);
  type("mine 7");
  key(XK_Return);
  EXPECT_EQ(programName(), "mine 7");
  clickAt(124, 163);  // save preset
  setenv("PATH", path.c_str(), 1);
  std::ifstream saved(file, std::ios::binary);
  ASSERT_TRUE(saved.good()) << "the dialog's file was written";

  setenv("PATH", (folder + ":" + path).c_str(), 1);
  const int renamed = currentPreset();
  clickAt(365, 162);  // the rocker's right half: the next preset
  EXPECT_EQ(currentPreset(), renamed + 1);
  EXPECT_NE(programName(), "mine 7");
  clickAt(187, 163);  // load preset into the current one
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(programName(), "mine 7");
  EXPECT_FLOAT_EQ(parameter(kMainMix), 0.3f);
}

TEST_F(PluginWindowTest, AWindowTheServerDoesNotKnowGetsNoEditorAndNoCrash) {
  EXPECT_EQ(dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(0x3fffff1))), 0);
  dispatch(effEditIdle);
  dispatch(effEditClose);
  ASSERT_TRUE(openEditor());
  clickAt(137, 31);
  EXPECT_FLOAT_EQ(parameter(kDlyLRange), 0.5f);
}

// Closing twice and idling in between must do no harm, and the editor must open again in the same
// parent window. The click proves that the new window takes input, not just that opening reported
// success.
TEST_F(PluginWindowTest, ClosingAndReopeningGivesAWorkingWindow) {
  ASSERT_TRUE(openEditor());
  dispatch(effEditClose);
  dispatch(effEditIdle);  // idle without a window
  dispatch(effEditClose);
  ASSERT_TRUE(openEditor());
  clickAt(137, 31);
  EXPECT_FLOAT_EQ(parameter(kDlyLRange), 0.5f);
}

}  // namespace
