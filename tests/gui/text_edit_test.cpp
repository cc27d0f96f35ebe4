// The text field: keys edit at the caret while an edit runs, Return or a press
// elsewhere commits and reports, Escape restores; bytes the atlas lacks are
// kept and drawn as its placeholder. With UTF-8 typed characters go in whole
// and the caret steps over whole characters; a double click selects the text.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui_test_support.h"
#include "platform/gui/ctextedit.h"

namespace {

// 112 wide and 13 high, with free ground on all sides in the 200 by 40 frame for presses beside
// the field and for checks that nothing is drawn outside it.
const CRect kFieldRect(10, 10, 122, 23);
// The ink helpers tell the two colours apart by red alone, 189 against 36, with the limit at 149.
// New colours must keep that distance.
const CColor kBack{189, 207, 218, 255};
const CColor kInk{36, 36, 32, 255};

// A key that carries a character and no virtual code. The character is a full 32-bit number, so
// tests can also send surrogates and values beyond the last code point.
CKeyCode typed(int32_t character, uint8_t modifier = 0) {
  CKeyCode key;
  key.character = character;
  key.modifier = modifier;
  return key;
}

CKeyCode virtualKey(uint8_t virt) {
  CKeyCode key;
  key.virt = virt;
  return key;
}

// Puts one field holding "Ab" into a headless frame. Tests act through the frame, with clicks and
// keys as a window would send them, then look at the field, at the focus and at what the listener
// has recorded.
class TextEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The key cases count from this text. The font and the colours are fixed because the drawing
    // tests compare pixels.
    field = new CTextEdit(kFieldRect, &listener, 71, "Ab");
    field->setBackColor(kBack);
    field->setFontColor(kInk);
    field->setFrameColor(kInk);
    field->setFont(kNormalFontVerySmall);
    frame->addView(field);
  }
  // Without a running edit this starts one with the caret at the end of the text. During an edit
  // it is a press like any other and moves the caret to the middle of the field.
  void clickField() { frame.click(kFieldRect.getCenter()); }
  // Counts all reports since the test began; a test with several edits sees the number grow.
  int reports() const { return int(listener.values().size()); }

  // Declared before the frame and so destroyed after it: the field in the frame holds a pointer to
  // this listener.
  guitest::RecordingListener listener;
  guitest::HeadlessFrame frame{CRect(0, 0, 200, 40)};
  // The fixture adds the field to the frame and never deletes it. A test that removes the view
  // must not use this pointer afterwards.
  CTextEdit* field = nullptr;
};

TEST_F(TextEditTest, ClickStartsEditingWithTheCaretAtTheEndAndTakesTheKeys) {
  EXPECT_FALSE(field->isEditingText());
  clickField();
  EXPECT_TRUE(field->isEditingText());
  EXPECT_EQ(field->getCaret(), 2u);
  EXPECT_EQ(frame->getFocusView(), field);
  EXPECT_TRUE(frame.window().hasKeyboardFocus());
  EXPECT_EQ(reports(), 0);
}

TEST_F(TextEditTest, KeysWhileNotEditingGoBackToTheCaller) {
  // A false result tells the caller that the key was not used, so it can serve for something else.
  EXPECT_FALSE(frame->onKeyDown(typed('x')));
  EXPECT_FALSE(frame->onKeyUp(typed('x')));
  EXPECT_FALSE(frame->onKeyDown(virtualKey(kVirtualKeyReturn)));
  EXPECT_EQ(field->getText(), "Ab");
  // And again once an edit has ended.
  clickField();
  frame->onKeyDown(virtualKey(kVirtualKeyReturn));
  EXPECT_FALSE(frame->onKeyDown(typed('x')));
  EXPECT_EQ(field->getText(), "Ab");
}

// Keys sent to an edit of "Ab" whose caret starts at 2, and what they leave. The caret is an
// offset in bytes, not in characters, which matters for the UTF-8 cases.
struct KeyCase {
  const char* name;
  std::vector<CKeyCode> keys;
  std::string text;
  std::size_t caret;
};

// Takes the parameter interface beside the fixture, so that Utf8KeyEditing can derive from it and
// run the same check in another encoding.
class KeyEditing : public TextEditTest, public ::testing::WithParamInterface<KeyCase> {
 protected:
  // The case's keys in an edit: the text and caret they leave, no report.
  void expectTheCase() {
    const KeyCase& c = GetParam();
    clickField();
    // A running edit takes each of these keys, even one that changes nothing, such as Backspace at
    // 0 or a shortcut.
    for (const CKeyCode& key : c.keys) EXPECT_TRUE(frame->onKeyDown(key)) << c.name;
    EXPECT_EQ(field->getText(), c.text) << c.name;
    EXPECT_EQ(field->getCaret(), c.caret) << c.name;
    EXPECT_TRUE(field->isEditingText()) << c.name;
    EXPECT_EQ(reports(), 0) << c.name;
  }
};

TEST_P(KeyEditing, EditsAtTheCaret) {
  expectTheCase();
}

// A case's name as a test's name: letters and digits, '_' for the rest.
std::string caseName(const ::testing::TestParamInfo<KeyCase>& info) {
  // GoogleTest allows only letters, digits and underscores here: "backspace at 0" becomes
  // "backspace_at_0". Names within one suite must still differ after the change.
  std::string name = info.param.name;
  for (char& c : name) {
    // The cast matters because isalnum is undefined for a negative char.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// The underscore keeps this key apart from kBack, the colour.
const CKeyCode kBack_ = virtualKey(kVirtualKeyBack);
const CKeyCode kDelete = virtualKey(kVirtualKeyDelete);
const CKeyCode kLeft = virtualKey(kVirtualKeyLeft);
const CKeyCode kRight = virtualKey(kVirtualKeyRight);
const CKeyCode kHome = virtualKey(kVirtualKeyHome);
const CKeyCode kEnd = virtualKey(kVirtualKeyEnd);

// SetUp chooses no encoding, so these run in the field's default, where a character is one byte.
// Three times Left goes from 2 to 1, 0 and 0, so the x lands in front. 0xE9 fits a byte and is
// stored as it is, while 0x263A and 0x20AC do not fit and become a question mark.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyEditing,
    ::testing::Values(KeyCase{"insert at the end", {typed('c'), typed('d')}, "Abcd", 4},
                      KeyCase{"backspace before the caret", {kBack_}, "A", 1},
                      KeyCase{"backspace at 0", {kHome, kBack_, kBack_}, "Ab", 0},
                      KeyCase{"delete at the end", {kDelete}, "Ab", 2},
                      KeyCase{"delete after the caret", {kHome, kDelete}, "b", 0},
                      KeyCase{"home then insert", {kHome, typed('x')}, "xAb", 1},
                      KeyCase{"left then insert", {kLeft, typed('x')}, "Axb", 2},
                      KeyCase{"left stops at 0", {kLeft, kLeft, kLeft, typed('x')}, "xAb", 1},
                      KeyCase{"right stops at the end", {kHome, kRight, kRight, kRight}, "Ab", 2},
                      KeyCase{"end after home", {kHome, kEnd, typed('!')}, "Ab!", 3},
                      KeyCase{"space key", {virtualKey(kVirtualKeySpace)}, "Ab ", 3},
                      KeyCase{"shortcuts type nothing", {typed('a', kKeyModifierControl)}, "Ab", 2},
                      KeyCase{
                          "unprintable bytes kept", {typed(0x01), typed(0xE9)}, "Ab\x01\xE9", 4},
                      KeyCase{"a code beyond a byte", {typed(0x263A)}, "Ab?", 3},
                      KeyCase{"e acute as its byte", {typed(0xE9)}, "Ab\xE9", 3},
                      KeyCase{"the euro sign has no byte", {typed(0x20AC)}, "Ab?", 3}),
    caseName);

TEST_F(TextEditTest, ReturnCommitsAndReports) {
  // Return and Enter are separate virtual keys. Each round adds a z and commits, which gives
  // "Abzz" and two reports; the second click has to open a new edit.
  for (uint8_t commit : {kVirtualKeyReturn, kVirtualKeyEnter}) {
    clickField();
    frame->onKeyDown(typed('z'));
    EXPECT_TRUE(frame->onKeyDown(virtualKey(commit)));
    EXPECT_FALSE(field->isEditingText());
    EXPECT_EQ(frame->getFocusView(), nullptr);
    EXPECT_FALSE(frame.window().hasKeyboardFocus());
  }
  EXPECT_EQ(field->getText(), "Abzz");
  ASSERT_EQ(listener.events.size(), 2u);
  EXPECT_EQ(listener.events[0].tag, 71);
}

TEST_F(TextEditTest, EscapeRestoresTheTextWithoutReport) {
  clickField();
  // Home and Delete leave "b", Q makes it "Qb", End and the mark give "Qb!". The check below
  // proves that there was something to restore.
  for (const CKeyCode& key : {kHome, kDelete, typed('Q'), kEnd, typed('!')}) frame->onKeyDown(key);
  EXPECT_EQ(field->getText(), "Qb!");
  EXPECT_TRUE(frame->onKeyDown(virtualKey(kVirtualKeyEscape)));
  EXPECT_EQ(field->getText(), "Ab");
  EXPECT_FALSE(field->isEditingText());
  EXPECT_FALSE(frame.window().hasKeyboardFocus());
  EXPECT_EQ(reports(), 0);
}

TEST_F(TextEditTest, APressElsewhereCommits) {
  // Begins at x = 150, to the right of the field's edge at 122, so a press on it is surely outside
  // the field.
  auto* other = new guitest::ProbeView(CRect(150, 5, 190, 35));
  frame->addView(other);
  clickField();
  frame->onKeyDown(typed('1'));
  frame.click(CPoint(160, 20));
  EXPECT_FALSE(field->isEditingText());
  EXPECT_EQ(other->downs, 1);  // the press still reaches the view under it
  EXPECT_EQ(field->getText(), "Ab1");
  EXPECT_EQ(reports(), 1);

  // On the bare background too.
  clickField();
  frame->onKeyDown(typed('2'));
  // This point lies in neither view, so the commit cannot depend on another view taking the press.
  frame.click(CPoint(5, 35));
  EXPECT_FALSE(field->isEditingText());
  EXPECT_EQ(field->getText(), "Ab12");
  EXPECT_EQ(reports(), 2);
}

TEST_F(TextEditTest, TheWindowLosingTheKeyboardCommits) {
  clickField();
  frame->onKeyDown(typed('3'));
  gui::Event lost;
  lost.type = gui::EventType::keyboardFocusLost;
  // An injected event waits in the window's queue as far as this test is concerned: idle() runs
  // before the result is looked at.
  frame.window().inject(lost);
  frame->idle();
  EXPECT_FALSE(field->isEditingText());
  EXPECT_EQ(field->getText(), "Ab3");
  EXPECT_EQ(reports(), 1);
  // Without an edit it changes nothing.
  frame.window().inject(lost);
  frame->idle();
  EXPECT_EQ(reports(), 1);
}

TEST_F(TextEditTest, APressInsideWhileEditingMovesTheCaret) {
  // Eight equal letters, centred, put the middle of the field between the fourth and the fifth.
  // The first click still leaves the caret at 8, because it starts the edit; the same click later
  // gives 4.
  field->setText("MMMMMMMM");
  clickField();
  EXPECT_EQ(field->getCaret(), 8u);
  frame.click(CPoint(kFieldRect.left + 1, kFieldRect.top + 5));
  EXPECT_TRUE(field->isEditingText());
  EXPECT_EQ(field->getCaret(), 0u);
  frame.click(kFieldRect.getCenter());
  EXPECT_EQ(field->getCaret(), 4u);
  EXPECT_EQ(reports(), 0);
}

// The other tests call the frame directly. Here the keys come in as window events, so the way from
// the window to the focused field is covered too.
TEST_F(TextEditTest, KeysFromTheWindowReachTheField) {
  clickField();
  gui::Event event;
  event.type = gui::EventType::keyDown;
  for (int32_t c : {'o', 'k'}) {
    event.key = typed(c);
    frame.window().inject(event);
  }
  event.key = virtualKey(kVirtualKeyReturn);
  frame.window().inject(event);
  frame->idle();
  EXPECT_EQ(field->getText(), "Abok");
  EXPECT_EQ(reports(), 1);
}

TEST_F(TextEditTest, ThirtyCharactersAreAccepted) {
  const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
  field->setText("");
  clickField();
  for (char c : thirty) frame->onKeyDown(typed(c));
  frame->onKeyDown(virtualKey(kVirtualKeyReturn));
  EXPECT_EQ(field->getText(), thirty);
  // Text set by the program may be longer than what was typed; 60 characters stay whole.
  field->setText(thirty + thirty);
  EXPECT_EQ(field->getText(), thirty + thirty);
}

TEST_F(TextEditTest, TextIsCutAtTheLongestItKeeps) {
  // Ten too many are cut off at the end. The caret then stands behind a full text, and a typed
  // character has no effect.
  field->setText(std::string(CTextEdit::kMaxLength + 10, 'x'));
  EXPECT_EQ(field->getText().size(), CTextEdit::kMaxLength);
  clickField();
  frame->onKeyDown(typed('y'));
  EXPECT_EQ(field->getText(), std::string(CTextEdit::kMaxLength, 'x'));
}

TEST_F(TextEditTest, RemovedWhileEditingGivesTheKeyboardBackWithoutReport) {
  clickField();
  frame->onKeyDown(typed('x'));
  // Taking the view away ends the edit without a commit, so the keyboard is released but the
  // listener hears nothing.
  frame->removeView(field);
  // The view may be gone after its removal, so the pointer is cleared.
  field = nullptr;
  EXPECT_FALSE(frame.window().hasKeyboardFocus());
  EXPECT_EQ(frame->getFocusView(), nullptr);
  EXPECT_EQ(reports(), 0);
}

// Typed as UTF-8 ------------------------------------------------------------------

constexpr std::size_t kNameBytes = 24;
// The same characters twice: as the code points a key carries, and below as the UTF-8 bytes the
// field stores, two, two and three of them.
const CKeyCode kEAcute = typed(0xE9);
const CKeyCode kUDiaeresis = typed(0xFC);
const CKeyCode kEuro = typed(0x20AC);
// Macros, because neighbouring string literals join at compile time. Keeping the bytes in a
// literal of their own also stops a following letter such as "b" from being read as part of the
// hex number.
#define E_ACUTE "\xC3\xA9"
#define U_DIAERESIS "\xC3\xBC"
#define EURO "\xE2\x82\xAC"

// Runs its cases through the same check as KeyEditing, with the field switched to UTF-8 and held
// to 24 bytes.
class Utf8KeyEditing : public KeyEditing {
 protected:
  void SetUp() override {
    // Must come first, since it creates the field.
    KeyEditing::SetUp();
    field->setTextEncoding(gui::TextEncoding::utf8, kNameBytes);
  }
};

TEST_P(Utf8KeyEditing, EditsWholeCharactersAtTheCaret) {
  expectTheCase();
}

// In the first case the caret ends at 2 + 2 + 2 + 3 + 1 = 10. In "right steps over characters"
// three steps from the start pass A, b and the two bytes of the e acute, so x goes in at 4 and the
// caret ends at 5. Numbers UTF-8 cannot encode, surrogates and those above 0x10FFFF, are dropped
// here, where the byte encoding puts a question mark.
INSTANTIATE_TEST_SUITE_P(
    Keys, Utf8KeyEditing,
    ::testing::Values(
        KeyCase{"accents euro and ASCII",
                {kEAcute, kUDiaeresis, kEuro, typed('x')},
                "Ab" E_ACUTE U_DIAERESIS EURO "x",
                10},
        KeyCase{"backspace takes the euro whole", {kEuro, kBack_}, "Ab", 2},
        KeyCase{"backspace takes the e acute whole", {kEAcute, kBack_, kBack_}, "A", 1},
        KeyCase{
            "delete takes the character after", {kEuro, kHome, kRight, kRight, kDelete}, "Ab", 2},
        KeyCase{"left steps over a character", {kEAcute, kLeft, typed('x')}, "Abx" E_ACUTE, 3},
        KeyCase{"right steps over characters",
                {kEAcute, kEuro, kHome, kRight, kRight, kRight, typed('x')},
                "Ab" E_ACUTE "x" EURO,
                5},
        KeyCase{"end after home", {kEuro, kHome, kEnd}, "Ab" EURO, 5},
        KeyCase{
            "a code beyond the atlas is stored whole", {typed(0x1F600)}, "Ab\xF0\x9F\x98\x80", 6},
        KeyCase{"a surrogate types nothing", {typed(0xD800)}, "Ab", 2},
        KeyCase{"beyond the last code point types nothing", {typed(0x110000)}, "Ab", 2},
        KeyCase{"control bytes kept", {typed(0x01)}, "Ab\x01", 3},
        KeyCase{"space key", {virtualKey(kVirtualKeySpace)}, "Ab ", 3},
        KeyCase{"shortcuts type nothing", {typed(0xE9, kKeyModifierControl)}, "Ab", 2}),
    caseName);

TEST_F(TextEditTest, AtTheByteLimitACharacterGoesInWholeOrNotAtAll) {
  struct Case {
    std::size_t filled;  // ASCII bytes before the key
    CKeyCode key;
    std::size_t stored;  // bytes after it
  };
  // Pairs on both sides of the limit of 24: 22 + 2 fits and 23 + 2 does not, 21 + 3 fits and 22 +
  // 3 does not, 20 + 4 fits and 21 + 4 does not. A refused key leaves text and caret alone.
  for (const Case& c :
       {Case{22, kEAcute, 24}, Case{23, kEAcute, 23}, Case{21, kEuro, 24}, Case{22, kEuro, 22},
        Case{23, kEuro, 23}, Case{23, typed('x'), 24}, Case{24, typed('x'), 24},
        Case{20, typed(0x1F600), 24}, Case{21, typed(0x1F600), 21}}) {
    field->setTextEncoding(gui::TextEncoding::utf8, kNameBytes);
    field->setText(std::string(c.filled, 'n'));
    clickField();
    frame->onKeyDown(c.key);
    EXPECT_EQ(field->getText().size(), c.stored) << c.filled << " + " << c.key.character;
    // The size alone would not show a character cut in the middle.
    EXPECT_TRUE(gui::isValidUtf8(field->getText())) << c.filled << " + " << c.key.character;
    EXPECT_EQ(field->getCaret(), c.stored);
    // Ends the edit, so that the next round's click starts one with the caret at the end again.
    frame->onKeyDown(virtualKey(kVirtualKeyEscape));
  }
}

TEST_F(TextEditTest, ReadAsBytesTheFieldKeepsItsOwnLimitWhateverTheUtf8LimitSays) {
  field->setTextEncoding(gui::TextEncoding::bytes, kNameBytes);
  field->setText("");
  clickField();
  // Thirty letters and the accent make 31 bytes, past the 24 given above, and all are kept.
  for (char c : std::string("abcdefghijklmnopqrstuvwxyz0123")) frame->onKeyDown(typed(c));
  frame->onKeyDown(kEAcute);
  EXPECT_EQ(field->getText(), "abcdefghijklmnopqrstuvwxyz0123\xE9");
}

// A Latin-1 name from a file is no UTF-8: its bytes stay and the caret takes
// them one at a time, as they are drawn.
TEST_F(TextEditTest, TextThatIsNoUtf8IsEditedByTheByte) {
  field->setTextEncoding(gui::TextEncoding::utf8, kNameBytes);
  // In UTF-8 the byte E9 opens a sequence of three, but an s follows, so the text is invalid. Left
  // goes from 5 to 4, behind that byte, and Backspace takes it alone, leaving the caret at 3.
  field->setText("Caf\xE9s");
  clickField();
  frame->onKeyDown(kLeft);
  EXPECT_EQ(field->getCaret(), 4u);
  frame->onKeyDown(kBack_);
  EXPECT_EQ(field->getText(), "Cafs");
  EXPECT_EQ(field->getCaret(), 3u);
  frame->onKeyDown(virtualKey(kVirtualKeyReturn));

  // Gone the stray byte, the text reads as UTF-8 again.
  field->setText("x" E_ACUTE "\xFF");
  clickField();
  frame->onKeyDown(kBack_);
  EXPECT_EQ(field->getText(), "x" E_ACUTE);
  frame->onKeyDown(kBack_);
  EXPECT_EQ(field->getText(), "x");
  frame->onKeyDown(virtualKey(kVirtualKeyReturn));

  // And a caret left inside a character goes to its start.
  field->setText("\xC3\xFF\xA9");
  clickField();
  frame->onKeyDown(kLeft);
  frame->onKeyDown(kBack_);
  EXPECT_EQ(field->getText(), E_ACUTE);
  EXPECT_EQ(field->getCaret(), 0u);
}

TEST_F(TextEditTest, AClickPutsTheCaretBetweenCharacters) {
  const std::string name = E_ACUTE EURO "W" E_ACUTE U_DIAERESIS EURO;
  // The running sum of the character sizes 2, 3, 1, 2, 2 and 3.
  const std::vector<std::size_t> boundaries = {0, 2, 5, 6, 8, 10, 13};
  field->setTextEncoding(gui::TextEncoding::utf8, kNameBytes);
  field->setText(name);
  // This click only starts the edit; those in the loop move the caret.
  clickField();
  std::vector<std::size_t> reached;
  for (CCoord x = kFieldRect.left; x < kFieldRect.right; x += 1) {
    frame.click(CPoint(x, kFieldRect.getCenter().y));
    const std::size_t caret = field->getCaret();
    EXPECT_NE(std::find(boundaries.begin(), boundaries.end(), caret), boundaries.end()) << x;
    // Notes the caret only when it changes. A place left out, or a step back while x grows, would
    // make the list differ from the boundaries.
    if (reached.empty() || reached.back() != caret) reached.push_back(caret);
  }
  EXPECT_EQ(reached, boundaries);  // every place, from left to right
}

// A double click ----------------------------------------------------------------------

class DoubleClickTest : public TextEditTest {
 protected:
  void doubleClickField() {
    // A double click comes as two presses, a plain one and then one with the double-click flag.
    // The first starts the edit, the second selects.
    frame.click(kFieldRect.getCenter());
    frame.click(kFieldRect.getCenter(), kLButton | kDoubleClick);
  }
};

TEST_F(DoubleClickTest, SelectsTheWholeTextAndTypingReplacesIt) {
  doubleClickField();
  EXPECT_TRUE(field->isEditingText());
  EXPECT_TRUE(field->isAllSelected());
  // Z takes the place of the whole "Ab" and ends the selection, so the y after it is simply
  // inserted.
  frame->onKeyDown(typed('Z'));
  EXPECT_FALSE(field->isAllSelected());
  frame->onKeyDown(typed('y'));
  EXPECT_EQ(field->getText(), "Zy");
  EXPECT_EQ(field->getCaret(), 2u);
  EXPECT_EQ(reports(), 0);
  frame->onKeyDown(virtualKey(kVirtualKeyReturn));
  EXPECT_EQ(field->getText(), "Zy");
  EXPECT_EQ(reports(), 1);
}

TEST_F(DoubleClickTest, ATypedUtf8CharacterReplacesAFullName) {
  field->setTextEncoding(gui::TextEncoding::utf8, kNameBytes);
  // The text already fills the limit. The three bytes of the euro fit only if the selection goes
  // before the length is checked.
  field->setText(std::string(kNameBytes, 'n'));
  doubleClickField();
  frame->onKeyDown(kEuro);
  EXPECT_EQ(field->getText(), EURO);
}

TEST_F(DoubleClickTest, BackspaceOrDeleteRemoveTheSelection) {
  for (const CKeyCode& erase : {kBack_, kDelete}) {
    field->setText("Some name");
    doubleClickField();
    frame->onKeyDown(erase);
    EXPECT_EQ(field->getText(), "");
    EXPECT_EQ(field->getCaret(), 0u);
    EXPECT_FALSE(field->isAllSelected());
    // Ends the edit, so the second key starts from a fresh one.
    frame->onKeyDown(virtualKey(kVirtualKeyReturn));
  }
}

TEST_F(DoubleClickTest, AClickOrACaretKeyEndsTheSelectionWithTheCaretAsBefore) {
  struct Case {
    CKeyCode key;
    std::size_t caret;
  };
  field->setText("Name");
  // The caret stands at the end, 4, while all is selected, and the key acts from there: Left gives
  // 3, Right stays at 4. Up and Down leave it in place but still end the selection.
  for (const Case& c : {Case{kLeft, 3}, Case{kRight, 4}, Case{kHome, 0}, Case{kEnd, 4},
                        Case{virtualKey(kVirtualKeyUp), 4}, Case{virtualKey(kVirtualKeyDown), 4}}) {
    doubleClickField();
    frame->onKeyDown(c.key);
    EXPECT_FALSE(field->isAllSelected()) << int(c.key.virt);
    EXPECT_EQ(field->getCaret(), c.caret) << int(c.key.virt);
    frame->onKeyDown(typed('!'));
    // Four letters and the new one. Had the selection survived, the mark would have replaced the
    // name and left a single byte.
    EXPECT_EQ(field->getText().size(), 5u) << int(c.key.virt);  // inserted, nothing replaced
    // Brings back "Name" for the next case.
    frame->onKeyDown(virtualKey(kVirtualKeyEscape));
  }
  doubleClickField();
  frame.click(CPoint(kFieldRect.left + 1, kFieldRect.top + 5));
  EXPECT_FALSE(field->isAllSelected());
  EXPECT_EQ(field->getCaret(), 0u);
  EXPECT_EQ(field->getText(), "Name");
}

TEST_F(DoubleClickTest, EscapeRestoresTheTextBeforeTheEdit) {
  doubleClickField();
  frame->onKeyDown(typed('Q'));
  EXPECT_TRUE(frame->onKeyDown(virtualKey(kVirtualKeyEscape)));
  EXPECT_EQ(field->getText(), "Ab");
  EXPECT_FALSE(field->isEditingText());
  EXPECT_FALSE(field->isAllSelected());
  EXPECT_EQ(reports(), 0);
}

TEST_F(DoubleClickTest, ADoubleClickAsTheEditsFirstPressSelectsToo) {
  // Here no plain press comes before the flagged one, so a single press has to start the edit and
  // select.
  frame.click(kFieldRect.getCenter(), kLButton | kDoubleClick);
  EXPECT_TRUE(field->isEditingText());
  EXPECT_TRUE(field->isAllSelected());
  field->setText("");
  EXPECT_FALSE(field->isAllSelected());  // new text, no selection
  frame.click(kFieldRect.getCenter(), kLButton | kDoubleClick);
  EXPECT_FALSE(field->isAllSelected());  // nothing to select
  frame->onKeyDown(typed('a'));
  EXPECT_EQ(field->getText(), "a");
}

// Ink: pixels of the field darker than its back colour.
int inkIn(const gui::Image& shown, const CRect& area) {
  // Counts pixels whose red is below 149, that is 189 - 40, so faint edges of the letters do not
  // count. The right and bottom edges of the area are left out.
  int ink = 0;
  for (int y = int(area.top); y < int(area.bottom); ++y) {
    for (int x = int(area.left); x < int(area.right); ++x) {
      ink += gui::redOf(shown.at(x, y)) < kBack.red - 40;
    }
  }
  return ink;
}

// The field without its outermost pixel on each side, 110 by 11, which keeps a drawn frame out of
// the counts.
const CRect kInside(kFieldRect.left + 1, kFieldRect.top + 1, kFieldRect.right - 1,
                    kFieldRect.bottom - 1);

TEST_F(TextEditTest, UnprintableBytesShowAsPlaceholders) {
  field->setStyle(kNoFrame);
  field->setText("");
  frame->idle();
  // An empty field without a frame has no ink at all, so what is counted afterwards comes from the
  // text.
  EXPECT_EQ(inkIn(frame.window().shown(), kInside), 0);
  field->setText("\x01\xE9\x7F");
  frame->idle();
  const int placeholders = inkIn(frame.window().shown(), kInside);
  EXPECT_GT(placeholders, 3 * 8);  // three boxes
  field->setText("\x01\xE9\x7F\x01\xE9\x7F");
  frame->idle();
  // Six boxes have exactly twice the ink of three, so each byte gets its own box and none is
  // clipped or overlaps another.
  EXPECT_EQ(inkIn(frame.window().shown(), kInside), 2 * placeholders);
  EXPECT_EQ(field->getText(), "\x01\xE9\x7F\x01\xE9\x7F");
}

// The caret: a column of ink from near the top to near the bottom.
int tallestInkColumn(const gui::Image& shown) {
  // Counts the dark pixels of each column, with or without gaps between them, and returns the
  // largest count.
  int tallest = 0;
  for (int x = int(kInside.left); x < int(kInside.right); ++x) {
    int run = 0;
    for (int y = int(kInside.top); y < int(kInside.bottom); ++y) {
      run += gui::redOf(shown.at(x, y)) < kBack.red - 40;
    }
    tallest = std::max(tallest, run);
  }
  return tallest;
}

TEST_F(TextEditTest, TheCaretIsDrawnWhileEditing) {
  field->setStyle(kNoFrame);
  field->setText("");
  frame->idle();
  EXPECT_EQ(tallestInkColumn(frame.window().shown()), 0);
  clickField();
  frame->idle();
  // At least 13 - 5 = 8 dark pixels in one column. The text is empty, so they can only be the
  // caret's.
  EXPECT_GE(tallestInkColumn(frame.window().shown()), int(kFieldRect.getHeight()) - 5);
  frame->onKeyDown(virtualKey(kVirtualKeyEscape));
  frame->idle();
  EXPECT_EQ(tallestInkColumn(frame.window().shown()), 0);
}

TEST_F(TextEditTest, CentredTextStaysPutWhenEditingStarts) {
  field->setText("Name");
  frame->idle();
  const gui::Image before = frame.window().shown();
  clickField();
  frame->onKeyDown(kHome);  // caret left of the text: only the caret column differs
  frame->idle();
  const gui::Image after = frame.window().shown();
  int differing = 0;
  for (int y = 0; y < before.height; ++y) {
    for (int x = 0; x < before.width; ++x) differing += before.at(x, y) != after.at(x, y);
  }
  EXPECT_GT(differing, 0);
  // The caret fits in one column of at most 13 pixels. If the text had moved when the edit began,
  // many more would differ.
  EXPECT_LE(differing, int(kFieldRect.getHeight()));
}

TEST_F(TextEditTest, LongTextScrollsToKeepTheCaretInside) {
  field->setStyle(kNoFrame);
  field->setText(std::string(60, 'W'));
  clickField();
  frame->idle();
  // The caret at the end sits inside the field's right part.
  EXPECT_GE(tallestInkColumn(frame.window().shown()), int(kFieldRect.getHeight()) - 5);
  // Home takes the caret to the other end of a text too long for the field, so the view has to
  // scroll back to keep it visible.
  frame->onKeyDown(kHome);
  frame->idle();
  EXPECT_GE(tallestInkColumn(frame.window().shown()), int(kFieldRect.getHeight()) - 5);
  // Nothing is drawn outside the field.
  const gui::Image shown = frame.window().shown();
  // The row just above the field and a pixel just right of it must still have the black ground,
  // which shows that the long text is clipped.
  for (int x = 0; x < shown.width; ++x) {
    EXPECT_EQ(shown.at(x, int(kFieldRect.top) - 1), gui::packRgba(0, 0, 0)) << x;
  }
  EXPECT_EQ(shown.at(int(kFieldRect.right), 15), gui::packRgba(0, 0, 0));
}

TEST_F(TextEditTest, Utf8TextIsDrawnByCharacterAndOtherBytesAsBefore) {
  field->setStyle(kNoFrame);
  // Returns a picture of its own each time, so a later call does not change one already taken.
  const auto shownWith = [this](gui::TextEncoding encoding, const char* text) {
    field->setTextEncoding(encoding);
    field->setText(text);
    frame->idle();
    return frame.window().shown();
  };
  // The two bytes of an e acute as boxes, or its one letter.
  const gui::Image boxes = shownWith(gui::TextEncoding::bytes, E_ACUTE E_ACUTE);
  const gui::Image letters = shownWith(gui::TextEncoding::utf8, E_ACUTE E_ACUTE);
  EXPECT_FALSE(boxes.pixels == letters.pixels);
  // Four boxes in the first picture against two letters in the second.
  EXPECT_GT(inkIn(boxes, kInside), inkIn(letters, kInside));
  EXPECT_GT(inkIn(letters, kInside), 0);
  // A lone E9 at the end is not valid UTF-8, so both encodings draw this text byte by byte and the
  // pictures agree.
  EXPECT_TRUE(shownWith(gui::TextEncoding::bytes, "Caf\xE9").pixels ==
              shownWith(gui::TextEncoding::utf8, "Caf\xE9").pixels);
}

// The text in the back colour on a ground of the font colour: exactly what the
// field shows with its two colours swapped, there.
TEST_F(DoubleClickTest, TheSelectionIsDrawnWithTheColoursSwapped) {
  field->setText("Ab" E_ACUTE);
  field->setTextEncoding(gui::TextEncoding::utf8);
  doubleClickField();
  frame->idle();
  const gui::Image selected = frame.window().shown();
  // Escape ends the edit first, so the second picture shows plain text with neither caret nor
  // selection.
  frame->onKeyDown(virtualKey(kVirtualKeyEscape));
  field->setBackColor(kInk);
  field->setFontColor(kBack);
  frame->idle();
  const gui::Image swapped = frame.window().shown();

  // Starts inside out, with left at the right edge and top at the bottom, so the first matching
  // pixel sets all four sides. If none matches, the band stays empty and the ASSERT below stops
  // the test.
  gui::PixelRect band{int(kInside.right), int(kInside.bottom), int(kInside.left), int(kInside.top)};
  for (int y = int(kInside.top); y < int(kInside.bottom); ++y) {
    for (int x = int(kInside.left); x < int(kInside.right); ++x) {
      // Only the pure ground of the selection counts; the light letters lie within it and so
      // within the band.
      if (selected.at(x, y) != gui::packRgba(kInk.red, kInk.green, kInk.blue)) continue;
      band = {std::min(band.left, x), std::min(band.top, y), std::max(band.right, x + 1),
              std::max(band.bottom, y + 1)};
    }
  }
  ASSERT_FALSE(band.empty());
  EXPECT_GE(band.height(), int(kInside.getHeight()) - 2);
  // The context draws nothing here. It only measures the text, so an empty picture will do.
  gui::Image none;
  CDrawContext measure(none);
  measure.setFont(kNormalFontVerySmall);
  EXPECT_GE(band.width(), int(measure.getStringWidth("Ab" E_ACUTE, gui::TextEncoding::utf8)));
  int letters = 0;
  for (int y = band.top; y < band.bottom; ++y) {
    for (int x = band.left; x < band.right; ++x) {
      EXPECT_EQ(selected.at(x, y), swapped.at(x, y)) << x << ", " << y;
      // Red above 76 means a letter pixel on the dark ground. Without this count, a selection that
      // hid its text could pass if the swapped picture hid it too.
      letters += gui::redOf(selected.at(x, y)) > kInk.red + 40;
    }
  }
  EXPECT_GT(letters, 10);  // the text shows, light on dark
}

}  // namespace
