// The editor's window, headless, with the real effect behind it: what opening
// builds, what closing and reopening restore, how real mouse events on the
// controls reach the effect and the host, and the about view.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editor/Editor.h"
#include "editor/about.h"
#include "editor/control_table.h"
#include "effect/tyx.h"
#include "engine/parameter_ids.h"
#include "platform/gui/coptionmenu.h"
#include "platform/gui/ctextedit.h"
#include "platform/gui/native_window_headless.h"
#include "platform/os/typed_text.h"
#include "presets/preset_record.h"
#include "support/temporary_folder.h"
#include "support/test_host.h"

namespace tyx::test {
namespace {

class EditorWindowTest : public ::testing::Test {
 protected:
  EditorWindowTest() {
    resetHost();
    fx = makeTyx();
  }
  // The editor belongs to the effect, so the window is closed while fx still exists. Tests that
  // have already closed it rely on a second close doing nothing.
  ~EditorWindowTest() override { editor().close(); }

  Editor& editor() { return *dynamic_cast<Editor*>(fx->getEditor()); }
  void open() {
    auto owned = std::make_unique<gui::HeadlessWindow>();
    // The editor takes ownership of the window, and this raw pointer is kept for injecting events.
    // It must not be used after a close; the next open replaces it.
    window = owned.get();
    ASSERT_TRUE(editor().openHeadless(std::move(owned)));
  }
  CControl* control(int tag) { return editor().controlOfTag(tag); }
  void send(gui::EventType type, double x, double y, int32_t buttons) {
    gui::Event event;
    event.type = type;
    event.where = CPoint(x, y);
    event.buttons = buttons;
    window->inject(event);
    // The idle after each event lets the editor show what the event caused, so a test can read
    // controls straight after send.
    editor().idle();
  }
  // The pointer first moves there with no button held, as a real mouse would. buttons may carry
  // flags besides the button itself, which is how a double click is sent.
  void click(double x, double y, int32_t buttons = kLButton) {
    send(gui::EventType::mouseMoved, x, y, 0);
    send(gui::EventType::mouseDown, x, y, buttons);
    send(gui::EventType::mouseUp, x, y, buttons);
  }
  // The centre of a control's rectangle.
  static CPoint centreOf(int tag) {
    // controlRowOfTag gives null for a tag outside the table and the result is not checked, so
    // pass only tags that have a row.
    const ControlRow* row = controlRowOfTag(tag);
    return row->rect.toCRect().getCenter();
  }

  ScopedConfigHome config;
  std::unique_ptr<Tyx> fx;
  gui::HeadlessWindow* window = nullptr;
};

// The parameters are set before the window exists, so the controls can have these values only by
// reading them from the effect while opening.
TEST_F(EditorWindowTest, OpeningBuildsEveryControlFromTheEffect) {
  fx->setParameter(kMainMix, 0.3f);
  fx->setParameter(kDlyLTime, 0.49f);
  fx->setParameter(kFltType, 0.5f);
  open();
  for (const ControlRow& row : kControlTable) {
    SCOPED_TRACE(row.role);
    ASSERT_NE(control(row.tag), nullptr);
    // Tags from kNumEngineParams upwards belong to the editor and are no parameter indices, so
    // getParameter must not be asked about them. The tempo area and the lamp are checked after the
    // loop.
    if (row.tag >= kNumEngineParams) continue;
    const float expected = row.kind == ControlKind::kDragArea ? std::sqrt(fx->getParameter(row.tag))
                                                              : fx->getParameter(row.tag);
    EXPECT_FLOAT_EQ(control(row.tag)->getValue(), expected);
  }
  EXPECT_FLOAT_EQ(control(kTagTempo)->getValue(), std::sqrt(fx->getTempoValue()));
  EXPECT_FLOAT_EQ(control(kDlyLTime)->getValue(), 0.7f);
  EXPECT_FLOAT_EQ(control(kTagLamp)->getValue(), 1.0f - fx->getParameter(kMainBypass));
}

TEST_F(EditorWindowTest, ClosingForgetsEveryControlAndReopeningRestoresThemAndTheLink) {
  open();
  editor().close();
  for (const ControlRow& row : kControlTable) EXPECT_EQ(control(row.tag), nullptr) << row.role;
  EXPECT_FALSE(editor().isOpen());
  fx->setParameter(kMainMix, 0.8f);  // nothing to show while closed
  // Left and right equal: the link button comes back on.
  const int pairs[][2] = {{kDlyLFb, kDlyRFb},         {kDlyLFbInv, kDlyRFbInv},
                          {kDlyLDlyInv, kDlyRDlyInv}, {kDlyLMode, kDlyRMode},
                          {kDlyLNum, kDlyRNum},       {kDlyLDen, kDlyRDen},
                          {kDlyLRange, kDlyRRange},   {kDlyLTime, kDlyRTime}};
  for (const auto& pair : pairs) fx->setParameter(pair[1], fx->getParameter(pair[0]));
  // The pan is the ninth setting the link compares and has to be mirrored, not equal, so it is set
  // apart from the eight pairs above.
  fx->setParameter(kDlyRFbPan, 1.0f - fx->getParameter(kDlyLFbPan));
  open();
  EXPECT_FLOAT_EQ(control(kMainMix)->getValue(), 0.8f);
  EXPECT_FLOAT_EQ(control(kTagLink)->getValue(), 1.0f);
  EXPECT_TRUE(editor().isLinked());
}

// Opening gives the lamp the complement of the bypass, 1 - 0.75 = 0.25. The first idle then turns
// it fully off.
TEST_F(EditorWindowTest, BypassedEffectShowsTheLampUnlit) {
  fx->setParameter(kMainBypass, 0.75f);
  open();
  EXPECT_FLOAT_EQ(control(kTagLamp)->getValue(), 0.25f);
  const auto* lamp = dynamic_cast<CMovieBitmap*>(control(kTagLamp));
  ASSERT_NE(lamp, nullptr);
  editor().idle();
  EXPECT_FLOAT_EQ(control(kTagLamp)->getValue(), 0.0f);
}

TEST_F(EditorWindowTest, AClickOnTheValueDisplayGoesToTheTempoArea) {
  open();
  const CPoint over(320, 34);  // digit 2
  const auto* view = dynamic_cast<CControl*>(editor().getFrame()->getViewAt(over));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->getTag(), kTagTempo);
  const float tempo = fx->getTempoValue();
  // The area holds the square root of the tempo, so writing it back on a mere click could shift
  // the value by rounding or truncation. The tempo must come out as it was.
  click(over.x, over.y);
  EXPECT_FLOAT_EQ(fx->getTempoValue(), tempo) << "a click without moving keeps the tempo";
}

TEST_F(EditorWindowTest, KnobDragSetsTheParameterInsideOneHostEdit) {
  fx->setParameter(kMainMix, 0.5f);
  open();
  // Opening the window may leave entries of its own, so the list is emptied to make the first and
  // last entries those of the drag.
  host().edits.clear();
  const CPoint at = centreOf(kMainMix);
  send(gui::EventType::mouseMoved, at.x, at.y, 0);
  send(gui::EventType::mouseDown, at.x, at.y, kLButton);
  send(gui::EventType::mouseMoved, at.x, at.y - 50, kLButton);  // a quarter of 200 px
  send(gui::EventType::mouseUp, at.x, at.y - 50, kLButton);
  // Moving up raises the value: 50 of 200 pixels add 0.25 to the starting 0.5.
  EXPECT_NEAR(fx->getParameter(kMainMix), 0.75f, 1e-4);
  ASSERT_FALSE(host().edits.empty());
  // The begin must come first and the end last, so that the host takes the whole drag as one
  // change. What lies between them is left open.
  EXPECT_EQ(host().edits.front(), "begin 2");
  EXPECT_EQ(host().edits.back(), "end 2");
  ASSERT_FALSE(host().automated.empty());
  EXPECT_EQ(host().automated.back().first, kMainMix);
}

TEST_F(EditorWindowTest, SwitchAndButtonClicksWriteTheirValues) {
  open();
  const ControlRow* range = controlRowOfTag(kDlyLRange);
  // The switch has three positions side by side, worth 0, 0.5 and 1. A click 15 pixels from the
  // left edge falls on the middle one.
  click(range->rect.left + 15, range->rect.top + 5);  // middle third of three positions
  EXPECT_FLOAT_EQ(fx->getParameter(kDlyLRange), 0.5f);
  const float inverted = fx->getParameter(kDlyLFbInv);
  const CPoint invert = centreOf(kDlyLFbInv);
  click(invert.x, invert.y);
  // A two-step button writes the middle of the half it switches to, 0.75 or 0.25. The expected
  // side depends on the value read before the click, so the test does not rely on the preset's
  // default.
  EXPECT_FLOAT_EQ(fx->getParameter(kDlyLFbInv), inverted < 0.5f ? 0.75f : 0.25f);
}

TEST_F(EditorWindowTest, StepButtonEditsNeverReachTheHostAsParameterEdits) {
  open();
  host().edits.clear();
  const CPoint up = centreOf(kTagLeftDelayUp);
  click(up.x, up.y);
  for (const std::string& edit : host().edits) {
    // Entries read like "begin 2", a word and an index. A step button's own tag lies at or above
    // kNumEngineParams, so it would show up here if its edit were passed on to the host.
    const int index = std::stoi(edit.substr(edit.find(' ') + 1));
    EXPECT_LT(index, kNumEngineParams) << edit;
  }
}

TEST_F(EditorWindowTest, AboutViewOpensOnTheLogoAndAnyClickClosesItChangingNothing) {
  open();
  CControl* about = control(kTagAbout);
  const CPoint logo = centreOf(kTagAbout);
  // Done before the loop, while the view is still closed, so a null modal view means that the
  // right click did not open it.
  click(logo.x, logo.y, kRButton);
  EXPECT_EQ(editor().getFrame()->getModalView(), nullptr) << "a right click does nothing";
  // The second round shows that the view can be opened again after it was closed by a click.
  for (int round = 0; round < 2; ++round) {
    click(logo.x, logo.y);
    EXPECT_FLOAT_EQ(about->getValue(), 1.0f);
    ASSERT_NE(editor().getFrame()->getModalView(), nullptr);
    EXPECT_TRUE(editor().getFrame()->getModalView()->isTypeOf("CSplashScreenMyView"));
    const float mix = fx->getParameter(kMainMix);
    const CPoint knob = centreOf(kMainMix);
    // Press and drag land where the mix knob lies. 80 pixels upwards would change the mix if the
    // event went through to the knob, so the open view has to take the whole gesture.
    send(gui::EventType::mouseDown, knob.x, knob.y, kLButton);
    send(gui::EventType::mouseMoved, knob.x, knob.y - 80, kLButton);
    send(gui::EventType::mouseUp, knob.x, knob.y - 80, kLButton);
    EXPECT_EQ(editor().getFrame()->getModalView(), nullptr);
    EXPECT_FLOAT_EQ(about->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(fx->getParameter(kMainMix), mix);
  }
}

TEST_F(EditorWindowTest, AboutViewDrawsTheVersionInWhiteAt740By70) {
  open();
  const CPoint logo = centreOf(kTagAbout);
  click(logo.x, logo.y);
  editor().getFrame()->drawAll();
  const gui::Image& pixels = editor().getFrame()->getPixels();
  int white = 0;
  int whiteOutside = 0;
  for (int y = 60; y < 95; ++y) {
    for (int x = 730; x < 850; ++x) {
      const gui::Pixel p = pixels.at(x, y);
      const bool isWhite = gui::redOf(p) > 240 && gui::greenOf(p) > 240 && gui::blueOf(p) > 240;
      // The text may cover 100 by 15 pixels from (740, 70). The scan reaches 10 pixels beyond on
      // each side, so text that is misplaced or spills over is counted as outside.
      const bool inside = x >= 740 && x < 840 && y >= 70 && y < 85;
      (inside ? white : whiteOutside) += isWhite;
    }
  }
  // Twenty pixels are enough to prove that something is drawn without fixing the shape of the
  // letters.
  EXPECT_GT(white, 20);
  EXPECT_EQ(whiteOutside, 0);
}

TEST_F(EditorWindowTest, ClosingWithTheAboutViewOpenAndIdleOrCloseWhileClosedAreHarmless) {
  editor().idle();
  editor().close();
  open();
  const CPoint logo = centreOf(kTagAbout);
  click(logo.x, logo.y);
  // The about view is still open here, so the close has to take it down together with the window,
  // and the idle that follows must cope with both being gone.
  editor().close();
  editor().idle();
  open();
  open();  // a second open without a close
  EXPECT_NE(control(kMainMix), nullptr);
}

TEST_F(EditorWindowTest, KeysGoBackToTheHostUnlessANameIsBeingEdited) {
  open();
  // The character comes as the index, the virtual key as the value.
  EXPECT_EQ(dispatch(fx->getAeffect(), effEditKeyDown, 'a', 0, nullptr), 0);
  click(266, 163);  // the name field
  EXPECT_EQ(dispatch(fx->getAeffect(), effEditKeyDown, 'a', 0, nullptr), 1);
  const auto* field = dynamic_cast<CTextEdit*>(editor().getFrame()->getViewAt(CPoint(266, 163)));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->getText().back(), 'a');
}

TEST_F(EditorWindowTest, ANameWithUnprintableBytesIsKeptAndShown) {
  open();
  // 0x07 is a control character and 0xE9 followed by z is not valid UTF-8. Both bytes must survive
  // in the field and in the store; only the drawing may replace them.
  char name[] = "ab\x07\xe9z";
  fx->setProgramName(name);
  editor().idle();
  const auto* field = dynamic_cast<CTextEdit*>(editor().getFrame()->getViewAt(CPoint(266, 163)));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->getText(), std::string(name));
  char stored[32] = {};
  fx->getProgramName(stored);
  EXPECT_EQ(std::string(stored), std::string(name));
  editor().getFrame()->drawAll();  // placeholders, no break
}

// The name field and the preset list, as the window has them.
const CPoint kNameField(266, 163);
const CPoint kPresetList(328, 163);
// Where a pop-up entry's title begins, after its check mark.
constexpr int kCheckColumn = 14;

class TypedNameTest : public EditorWindowTest {
 protected:
  // Unlike send, this does not idle. type and commit do so once after their keys.
  void pressKey(const CKeyCode& key) {
    gui::Event event;
    event.type = gui::EventType::keyDown;
    event.key = key;
    window->inject(event);
  }
  // The characters are Unicode code points, not bytes, so one entry such as 0x20AC may take up
  // several bytes in the stored name.
  void type(const std::vector<int32_t>& characters) {
    for (int32_t character : characters) pressKey(CKeyCode{character, kVirtualKeyNone, 0});
    editor().idle();
  }
  // Typing changes only the field; Return ends the edit and hands the name to the effect.
  void commit() {
    pressKey(CKeyCode{0, kVirtualKeyReturn, 0});
    editor().idle();
  }
  // A double click on the name field: its whole text selected, to be replaced.
  void selectTheName() {
    click(kNameField.x, kNameField.y);
    click(kNameField.x, kNameField.y, kLButton | kDoubleClick);
  }
  // The extra byte holds the terminating zero of a name that uses its full length.
  std::string storedName() {
    char name[kPresetNameLength + 1] = {};
    fx->getProgramName(name);
    return name;
  }
  std::string listTitle() {
    const auto* list = dynamic_cast<COptionMenu*>(editor().getFrame()->getViewAt(kPresetList));
    // The entry is looked up by the current preset's number, so the list has to follow the
    // presets' order. Without a list at that point the empty text makes the comparison fail
    // instead of crashing.
    return list ? list->getEntry(fx->getCurrentPreset()) : "";
  }
  std::string fieldText() {
    const auto* field = dynamic_cast<CTextEdit*>(editor().getFrame()->getViewAt(kNameField));
    return field ? field->getText() : "";
  }
};

// Linux keeps a typed name as UTF-8; Windows as the code page's bytes, with '?'
// for a character that has none.
TEST_F(TypedNameTest, ATypedNameReachesTheStoreAndTheListWhole) {
  open();
  fx->selectPreset(7);
  editor().idle();
  selectTheName();
  // These seven characters take 11 bytes as UTF-8 and 7 as single bytes, so a name cut or counted
  // by characters would show in the comparison.
  type({'C', 'a', 'f', 0xE9, ' ', 0xFC, 0x20AC});
  commit();
  const std::string name = kTypedTextIsUtf8 ? "Caf\xC3\xA9 \xC3\xBC\xE2\x82\xAC" : "Caf\xE9 \xFC?";
  EXPECT_EQ(storedName(), name);
  EXPECT_EQ(listTitle(), name);
  EXPECT_EQ(fieldText(), name);
  // Renaming must leave the selected preset as it was.
  EXPECT_EQ(fx->getCurrentPreset(), 7);

  // The list's pop-up draws the title by character: its ink as wide as the
  // characters read in the platform's text.
  click(kPresetList.x, kPresetList.y);
  const auto* list = dynamic_cast<COptionMenu*>(editor().getFrame()->getViewAt(kPresetList));
  ASSERT_TRUE(list && window->popup());
  const gui::Image& shown = window->popup()->shown();
  const CRect entry = list->getPopupLayout().entryRect(7);
  // The bounds start crossed, left at the image width and right at 0. If no ink is found the
  // difference is negative and the width check fails.
  int left = shown.width, right = 0;
  for (int y = int(entry.top); y < int(entry.bottom); ++y) {
    for (int x = int(entry.left) + kCheckColumn; x < int(entry.right) - 1; ++x) {
      // Dark pixels count as ink. The scan starts after the check mark's column and stops before
      // the last pixel column, so neither the mark nor the edge is measured as text.
      if (gui::redOf(shown.at(x, y)) >= 120) continue;
      left = std::min(left, x);
      right = std::max(right, x + 1);
    }
  }
  // Measuring needs a font but no pixels, so the context is given an empty image.
  gui::Image none;
  CDrawContext measure(none);
  measure.setFont(kNormalFontSmaller);
  const gui::TextEncoding typed =
      kTypedTextIsUtf8 ? gui::TextEncoding::utf8 : gui::TextEncoding::bytes;
  EXPECT_NEAR(right - left, measure.getStringWidth(name.c_str(), typed), 4);
}

// The 24 bytes of a name hold whole characters only: a character that no longer
// fits is refused, so the name's cut never splits one.
TEST_F(TypedNameTest, ATypedNameStopsAtTheLastWholeCharacterThatFits) {
  open();
  selectTheName();
  std::vector<int32_t> keys(23, 'n');
  // As UTF-8, 23 letters leave one byte: 0x20AC needs three and 0xE9 two, so both are refused, z
  // fits and y finds no room. With single bytes, 0x20AC becomes a '?' that takes the last place,
  // and the rest is refused.
  keys.insert(keys.end(), {0x20AC, 0xE9, 'z', 'y'});
  type(keys);
  commit();
  const std::string name = std::string(23, 'n') + (kTypedTextIsUtf8 ? "z" : "?");
  EXPECT_EQ(storedName(), name);
  EXPECT_EQ(listTitle(), name);
  EXPECT_EQ(fieldText(), name);
}

// The effect calls the editor from the audio thread while the window idles:
// the calls only store values, and the idle shows the last of them.
TEST_F(EditorWindowTest, NotificationsFromAnotherThreadMeetTheIdleSafely) {
  open();
  std::atomic<bool> stop{false};
  // The thread runs until it is told to stop, so the idles overlap with writes of parameters,
  // tempo and learn state.
  std::thread audio([this, &stop] {
    for (int i = 0; !stop; ++i) {
      fx->setParameter(kMainMix, static_cast<float>(i % 100) / 100.0f);
      fx->setParameter(kDlyLTime, static_cast<float>(i % 50) / 50.0f);
      fx->setTempoValue(static_cast<float>(i % 10) / 10.0f);
      fx->startLearn();
      fx->endLearn();
    }
  });
  for (int i = 0; i < 300; ++i) editor().idle();
  stop = true;
  // The thread must be joined on each path out of the test, since destroying a joinable
  // std::thread ends the program; an ASSERT between its start and this line would skip the join.
  audio.join();
  // What the thread wrote last depends on timing. A write after the join gives the final idle a
  // known value to show.
  fx->setParameter(kMainMix, 0.42f);
  editor().idle();
  EXPECT_FLOAT_EQ(control(kMainMix)->getValue(), 0.42f);
}

}  // namespace
}  // namespace tyx::test
