// The pop-up menu: where its entries lie, the pop-up it opens in the window
// backend, selection, cancel, and the pop-up's end with the frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gui_test_support.h"
#include "platform/gui/coptionmenu.h"

namespace {

// 61 entries at 16 per column make three full columns and a fourth with 13, so the tests also
// cover a partly filled column.
constexpr int kPresets = 61;
constexpr int kPerColumn = 16;

struct EntryCase {
  int index;
  CRect rect;
};

// Entry i lies in column i / 16 and row i % 16. Entry 60 is in column 3, row 12, so its rectangle
// starts at (300, 180). The height is that of a full column, 16 * 15 = 240, although the last
// column is shorter.
TEST(MenuLayout, EntriesFillColumnsOfSixteen) {
  const MenuLayout layout(kPresets, kPerColumn, 100, 15);
  EXPECT_EQ(layout.columns(), 4);
  EXPECT_EQ(layout.rows(), 16);
  EXPECT_EQ(layout.width(), 400);
  EXPECT_EQ(layout.height(), 240);
  const EntryCase cases[] = {
      {0, CRect(0, 0, 100, 15)},       {1, CRect(0, 15, 100, 30)},
      {15, CRect(0, 225, 100, 240)},   {16, CRect(100, 0, 200, 15)},
      {31, CRect(100, 225, 200, 240)}, {47, CRect(200, 225, 300, 240)},
      {48, CRect(300, 0, 400, 15)},    {60, CRect(300, 180, 400, 195)},
  };
  for (const EntryCase& c : cases) EXPECT_EQ(layout.entryRect(c.index), c.rect) << c.index;
  // 61 is the first index past the end. Indexes out of range give an empty rectangle.
  EXPECT_TRUE(layout.entryRect(61).isEmpty());
  EXPECT_TRUE(layout.entryRect(-1).isEmpty());
}

TEST(MenuLayout, EveryPointFindsTheEntryWhoseRectangleHoldsIt) {
  const MenuLayout layout(kPresets, kPerColumn, 97, 14);
  // Goes through each pixel of the grid and checks that entryAt and entryRect agree. A miss is
  // allowed only from x = 291 and y = 182 on, below the 13 entries of the last column.
  for (int y = 0; y < layout.height(); ++y) {
    for (int x = 0; x < layout.width(); ++x) {
      const int index = layout.entryAt(CPoint(x, y));
      if (index < 0) {
        // Only the empty end of the last column holds none.
        EXPECT_GE(x, 3 * 97);
        EXPECT_GE(y, 13 * 14);
        continue;
      }
      EXPECT_TRUE(layout.entryRect(index).pointInside(CPoint(x, y))) << x << ", " << y;
    }
  }
  // Right and bottom edges are exclusive, so width() and height() themselves are already outside.
  // The last point is inside the grid but in row 14 of column 3, which would be entry 62.
  for (const CPoint& outside : {CPoint(-1, 5), CPoint(5, -1), CPoint(layout.width(), 5),
                                CPoint(5, layout.height()), CPoint(350, 200)}) {
    EXPECT_EQ(layout.entryAt(outside), -1) << outside.x << ", " << outside.y;
  }
}

// Rows shrink to the number of entries when one column is not full: 5 * 12 = 60 pixels high. With
// no entries there is no width either.
TEST(MenuLayout, FewEntriesMakeOneShortColumn) {
  const MenuLayout layout(5, kPerColumn, 80, 12);
  EXPECT_EQ(layout.columns(), 1);
  EXPECT_EQ(layout.rows(), 5);
  EXPECT_EQ(layout.height(), 60);
  EXPECT_EQ(MenuLayout(0, kPerColumn, 80, 12).width(), 0);
}

const CRect kMenuRect(322, 157, 335, 169);
// The menu's lower edge at 169 is two pixels above the editor's, so a pop-up below it has to reach
// outside the editor.
const CRect kEditorRect(0, 0, 875, 171);

// Opens and drives the pop-up of a 61-entry menu. Clicks on the menu go through the frame, while
// events for the pop-up are injected into the headless window's pop-up. The members are public
// because the actions in CancelCase reach them through a plain OptionMenuTest reference.
class OptionMenuTest : public ::testing::Test {
 public:
  void SetUp() override {
    menu = new COptionMenu(kMenuRect, &listener, 83, nullptr,
                           kPopupStyle | kCheckStyle | kNoTextStyle | kNoDrawStyle);
    for (int i = 0; i < kPresets; ++i) menu->addEntry(("Preset " + std::to_string(i)).c_str());
    // An entry other than the first, so that a wrong reset to 0 shows. The call reports nothing to
    // the listener.
    menu->setCurrent(3);
    frame->addView(menu);
  }
  // Clicks the menu and returns the window's pop-up, or null if there is none. On an open menu the
  // same click closes it, so call this only while the menu is closed unless closing is wanted.
  gui::HeadlessPopup* open() {
    frame.click(kMenuRect.getCenter());
    frame->idle();
    return frame.window().popup();
  }
  // Points are relative to the pop-up's top left corner, not to the editor. There must be a
  // pop-up, since the pointer isn't checked; tests therefore assert the result of open() first.
  void inject(gui::EventType type, const CPoint& where, int32_t buttons = kLButton) {
    gui::Event event;
    event.type = type;
    event.where = where;
    event.buttons = buttons;
    frame.window().popup()->inject(event);
  }
  // Both events go in before idle runs. The second inject fetches the pop-up again, so the pop-up
  // has to outlast the press, even one outside its entries.
  void clickPopup(const CPoint& where) {
    inject(gui::EventType::mouseDown, where);
    inject(gui::EventType::mouseUp, where);
    frame->idle();
  }
  void pressKey(uint8_t virt) {
    gui::Event event;
    event.type = gui::EventType::keyDown;
    event.key.virt = virt;
    frame.window().popup()->inject(event);
    frame->idle();
  }
  // In the pop-up's coordinates, ready for inject and clickPopup.
  CPoint centreOf(int index) const { return menu->getPopupLayout().entryRect(index).getCenter(); }

  // Declared before the frame so that it is destroyed after it and can still be told of things
  // while the frame closes.
  guitest::RecordingListener listener;
  guitest::HeadlessFrame frame{kEditorRect};
  COptionMenu* menu = nullptr;
};

TEST_F(OptionMenuTest, EntriesAndTheCurrentOne) {
  EXPECT_EQ(menu->getNbEntries(), kPresets);
  EXPECT_STREQ(menu->getEntry(60), "Preset 60");
  EXPECT_EQ(menu->getEntry(61), nullptr);
  EXPECT_EQ(menu->getCurrent(), 3);
  // The control's value is the entry's index itself, not a fraction of the range.
  EXPECT_EQ(menu->getValue(), 3.0f);
  // An index out of range is refused and leaves the current entry as it was.
  EXPECT_FALSE(menu->setCurrent(61));
  EXPECT_EQ(menu->getCurrent(), 3);
  EXPECT_TRUE(menu->setEntry(3, "Renamed"));
  EXPECT_STREQ(menu->getEntry(3), "Renamed");
  EXPECT_FALSE(menu->setEntry(-1, "x"));
}

TEST_F(OptionMenuTest, AClickOpensAPopupBelowTheMenuReachingBeyondTheEditor) {
  gui::HeadlessPopup* popup = open();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(menu->isPopupOpen());
  const MenuLayout& layout = menu->getPopupLayout();
  EXPECT_EQ(layout.columns(), 4);
  EXPECT_EQ(layout.rows(), 16);
  // The pop-up's area is in the editor's coordinates: it starts at the menu's left edge, 322, and
  // directly below it, at 169.
  EXPECT_EQ(popup->area().left, int(kMenuRect.left));
  EXPECT_EQ(popup->area().top, int(kMenuRect.bottom));
  EXPECT_EQ(popup->area().width(), layout.width());
  EXPECT_EQ(popup->area().height(), layout.height());
  // With 16 rows of at least 12 pixels it ends at 361 or lower, well past the editor's 171.
  EXPECT_GT(popup->area().bottom, int(kEditorRect.bottom));
  // Readable rows: room for 9 to 11 pixel text.
  EXPECT_GE(layout.entryRect(0).getHeight(), 12);
  EXPECT_EQ(popup->shown().width, layout.width());
  // No report just for opening.
  EXPECT_TRUE(listener.events.empty());
}

TEST_F(OptionMenuTest, TheEntryUnderThePointerIsHighlighted) {
  gui::HeadlessPopup* popup = open();
  ASSERT_NE(popup, nullptr);
  // Buttons are 0: hovering is enough to move the highlight.
  inject(gui::EventType::mouseMoved, centreOf(40), 0);
  frame->idle();
  EXPECT_EQ(menu->getHighlighted(), 40);
  const CRect lit = menu->getPopupLayout().entryRect(40);
  // Entry 41 is the row directly below 40 in the same column, so a highlight that spilled over
  // would show there.
  const CRect unlit = menu->getPopupLayout().entryRect(41);
  // Sampled near the right end, where no title reaches.
  const gui::Pixel litPixel = popup->shown().at(int(lit.right) - 3, int(lit.top) + 2);
  const gui::Pixel unlitPixel = popup->shown().at(int(unlit.right) - 3, int(unlit.top) + 2);
  EXPECT_GT(gui::blueOf(litPixel), gui::redOf(litPixel) + 40);  // the blue highlight
  EXPECT_GT(gui::redOf(unlitPixel), 200);                       // the light panel
  inject(gui::EventType::mouseMoved, CPoint(350, 220), 0);      // past the last entry
  frame->idle();
  EXPECT_EQ(menu->getHighlighted(), -1);
}

// Ink in the check column of an entry (inside the pop-up's outline): darker
// than the panel.
int checkInk(const gui::Image& shown, const CRect& entry) {
  int ink = 0;
  // The first and last pixel rows of the picture are left out, as the outline would count as ink:
  // entry 0 starts at row 1 instead of 0. The columns scanned are left + 1 to left + 12.
  for (int y = std::max(int(entry.top), 1); y < std::min(int(entry.bottom), shown.height - 1);
       ++y) {
    for (int x = int(entry.left) + 1; x < int(entry.left) + 13; ++x) {
      ink += gui::redOf(shown.at(x, y)) < 120;
    }
  }
  return ink;
}

TEST_F(OptionMenuTest, ACheckMarkOnTheCurrentEntryOnly) {
  gui::HeadlessPopup* popup = open();
  ASSERT_NE(popup, nullptr);
  const MenuLayout& layout = menu->getPopupLayout();
  for (int i = 0; i < kPresets; ++i) {
    if (i == 3) {
      // More than 6 dark pixels count as a mark, while other entries must have none at all, so
      // stray ink from a title or outline fails the test too.
      EXPECT_GT(checkInk(popup->shown(), layout.entryRect(i)), 6);
    } else {
      EXPECT_EQ(checkInk(popup->shown(), layout.entryRect(i)), 0) << i;
    }
  }
}

TEST_F(OptionMenuTest, AClickOnAnEntrySelectsItAndCloses) {
  ASSERT_NE(open(), nullptr);
  clickPopup(centreOf(37));
  EXPECT_FALSE(menu->isPopupOpen());
  // The pop-up is gone from the window backend as well, so a pointer from the earlier open() must
  // not be used any more.
  EXPECT_EQ(frame.window().popup(), nullptr);
  EXPECT_EQ(menu->getCurrent(), 37);
  EXPECT_EQ(listener.values(), std::vector<float>{37.0f});
  EXPECT_EQ(listener.events[0].tag, 83);
  // The next opening checks the new entry.
  gui::HeadlessPopup* popup = open();
  ASSERT_NE(popup, nullptr);
  EXPECT_GT(checkInk(popup->shown(), menu->getPopupLayout().entryRect(37)), 6);
  EXPECT_EQ(checkInk(popup->shown(), menu->getPopupLayout().entryRect(3)), 0);
}

struct CancelCase {
  const char* name;
  std::function<void(OptionMenuTest&)> act;
};

TEST_F(OptionMenuTest, ClosesWithoutChange) {
  // Each action gets an open pop-up and must leave it closed. Otherwise the open() of the next
  // case would close it and return null.
  const CancelCase cases[] = {
      {"press outside", [](OptionMenuTest& t) { t.clickPopup(CPoint(-20, 5)); }},
      {"press below",
       [](OptionMenuTest& t) { t.clickPopup(CPoint(10, t.menu->getPopupLayout().height() + 3)); }},
      {"escape", [](OptionMenuTest& t) { t.pressKey(kVirtualKeyEscape); }},
      {"second click on the menu", [](OptionMenuTest& t) { t.open(); }},
  };
  for (const CancelCase& c : cases) {
    ASSERT_NE(open(), nullptr) << c.name;
    c.act(*this);
    EXPECT_FALSE(menu->isPopupOpen()) << c.name;
    EXPECT_EQ(frame.window().popup(), nullptr) << c.name;
    EXPECT_EQ(menu->getCurrent(), 3) << c.name;
  }
  // Checked once after the loop, as the listener gathers the events of the four cases together.
  EXPECT_TRUE(listener.events.empty());
}

TEST_F(OptionMenuTest, AReleaseWithoutAPressInThePopupSelectsNothing) {
  ASSERT_NE(open(), nullptr);
  // Without a mouseDown in the pop-up before it, a release over an entry neither selects nor
  // closes.
  inject(gui::EventType::mouseUp, centreOf(10));
  frame->idle();
  EXPECT_TRUE(menu->isPopupOpen());
  EXPECT_TRUE(listener.events.empty());
}

TEST_F(OptionMenuTest, KeysMoveTheHighlightAndReturnSelects) {
  ASSERT_NE(open(), nullptr);
  pressKey(kVirtualKeyDown);
  pressKey(kVirtualKeyDown);
  pressKey(kVirtualKeyUp);
  // Down, down and up end on entry 0, so the highlight starts before the first entry. Starting
  // from the current entry 3, it would end on 4.
  EXPECT_EQ(menu->getHighlighted(), 0);
  pressKey(kVirtualKeyDown);
  // Return selects the highlighted entry, now 1, and reports it once; moving the highlight
  // reported nothing.
  pressKey(kVirtualKeyReturn);
  EXPECT_EQ(menu->getCurrent(), 1);
  EXPECT_EQ(listener.values(), std::vector<float>{1.0f});
}

TEST_F(OptionMenuTest, ThePopupEndsWithTheFrame) {
  ASSERT_NE(open(), nullptr);
  // The extra reference keeps the menu readable after the close, when the frame has let go of its
  // views. The matching forget() has to come after the last use.
  menu->remember();  // outlives the frame
  frame.close();
  EXPECT_FALSE(menu->isPopupOpen());
  EXPECT_FALSE(menu->isAttached());
  menu->forget();
  EXPECT_TRUE(listener.events.empty());
}

TEST_F(OptionMenuTest, ThePopupEndsWhenTheEditorWindowIsGone) {
  ASSERT_NE(open(), nullptr);
  // Closes the native window only; the frame object stays, so idle can still be called and has to
  // cope with the lost window.
  frame.window().close();  // as when the host destroys its window first
  frame->idle();
  EXPECT_FALSE(menu->isPopupOpen());
  EXPECT_EQ(frame.window().popup(), nullptr);
  EXPECT_TRUE(listener.events.empty());
}

TEST_F(OptionMenuTest, ThePopupEndsWhenTheMenuLeavesTheFrame) {
  ASSERT_NE(open(), nullptr);
  frame->removeView(menu);
  menu = nullptr;
  // Checked before any idle: the pop-up has to end together with the menu, not at the next idle.
  EXPECT_EQ(frame.window().popup(), nullptr);
  frame->idle();  // nothing runs a pop-up that is gone
}

// A title's ink in its entry, right of the check column: darker than the panel.
gui::PixelRect titleInk(const gui::Image& shown, const CRect& entry) {
  // Starts inside out, with left at the entry's right edge and right at its left edge, so the
  // first dark pixel sets all four sides. If no ink is found, the width stays negative.
  gui::PixelRect box{int(entry.right), int(entry.bottom), int(entry.left), int(entry.top)};
  for (int y = int(entry.top); y < int(entry.bottom); ++y) {
    for (int x = int(entry.left) + 14; x < int(entry.right) - 1; ++x) {
      if (gui::redOf(shown.at(x, y)) >= 120) continue;
      // Right and bottom are exclusive, hence the + 1: a single dark pixel gives a width of 1.
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
             std::max(box.bottom, y + 1)};
    }
  }
  return box;
}

TEST_F(OptionMenuTest, TitlesGivenAsUtf8AreDrawnByCharacter) {
  // u diaeresis, euro, e acute, three times: the widest title read either way.
  const char* utf8Title =
      "\xC3\xBC\xE2\x82\xAC\xC3\xA9\xC3\xBC\xE2\x82\xAC\xC3\xA9\xC3\xBC\xE2\x82\xAC\xC3\xA9";
  // A lone \xE9 at the end would begin a three-byte sequence in UTF-8 with nothing following, so
  // this title can't be read as UTF-8.
  const char* latin1Title = "Caf\xE9";
  menu->setEntry(5, utf8Title);
  menu->setEntry(6, latin1Title);
  // Holds copies, because the pop-up's picture goes with the pop-up and the layout changes with
  // the next encoding.
  struct Shown {
    gui::Image pixels;
    MenuLayout layout;
  };
  const auto shownWith = [this](gui::TextEncoding encoding) {
    // Set before opening, since the column width depends on how the titles are read.
    menu->setTextEncoding(encoding);
    gui::HeadlessPopup* popup = open();
    Shown shown{popup ? popup->shown() : gui::Image(), menu->getPopupLayout()};
    // Closes at once, so the click of the next open() opens a pop-up and doesn't close this one.
    menu->closePopup();
    return shown;
  };
  const Shown bytes = shownWith(gui::TextEncoding::bytes);
  const Shown utf8 = shownWith(gui::TextEncoding::utf8);
  // The columns are as wide as the titles read.
  EXPECT_LT(utf8.pixels.width, bytes.pixels.width);
  gui::Image none;
  // Used only to measure text, so an empty image will do.
  CDrawContext measure(none);
  measure.setFont(kNormalFontSmaller);
  // Nine letters, as wide as their glyphs, where bytes read as 21 boxes.
  const gui::PixelRect letters = titleInk(utf8.pixels, utf8.layout.entryRect(5));
  const gui::PixelRect boxes = titleInk(bytes.pixels, bytes.layout.entryRect(5));
  EXPECT_NEAR(letters.width(), measure.getStringWidth(utf8Title, gui::TextEncoding::utf8), 2);
  EXPECT_NEAR(boxes.width(), measure.getStringWidth(utf8Title), 4);
  // A title that is no UTF-8 shows as before, and so do ASCII titles (in the
  // narrower columns' width).
  for (int entry : {6, 7}) {
    // Entries 6 and 7 are in the first column, which starts at 0 in both layouts. Entries of later
    // columns would be shifted by the different column widths and couldn't be compared pixel by
    // pixel.
    const CRect rect = utf8.layout.entryRect(entry);
    for (int y = int(rect.top); y < int(rect.bottom); ++y) {
      for (int x = int(rect.left); x < int(rect.right); ++x) {
        ASSERT_EQ(utf8.pixels.at(x, y), bytes.pixels.at(x, y)) << entry << ": " << x << ", " << y;
      }
    }
  }
}

TEST_F(OptionMenuTest, WithoutDrawingOfItsOwnTheBackgroundShows) {
  frame->idle();
  const gui::Image shown = frame.window().shown();
  for (int y = int(kMenuRect.top); y < int(kMenuRect.bottom); ++y) {
    for (int x = int(kMenuRect.left); x < int(kMenuRect.right); ++x) {
      // The fixture's kNoDrawStyle leaves the menu's rectangle to the frame behind it, which is
      // black here.
      EXPECT_EQ(shown.at(x, y), gui::packRgba(0, 0, 0)) << x << ", " << y;
    }
  }
}

TEST(OptionMenu, WithTextItShowsTheCurrentTitle) {
  guitest::HeadlessFrame frame(CRect(0, 0, 120, 20));
  auto* menu = new COptionMenu(CRect(0, 0, 120, 20), nullptr, 1, nullptr, kNoFrame);
  menu->setBackColor(CColor{200, 200, 200, 255});
  menu->setFontColor(kBlackCColor);
  // The first entry is current without a setCurrent and has an empty title, so the first count
  // must be 0.
  menu->addEntry("");
  menu->addEntry("Wide title here");
  frame->addView(menu);
  auto ink = [&frame] {
    frame->idle();
    int n = 0;
    // The menu fills the whole frame, so the whole picture is counted. The background's red of 200
    // is above the limit and only the black text falls below it.
    for (gui::Pixel p : frame.window().shown().pixels) n += gui::redOf(p) < 100;
    return n;
  };
  EXPECT_EQ(ink(), 0);
  // Changing the entry must also mark the menu for drawing, or the idle inside ink() would leave
  // the old picture.
  menu->setCurrent(1);
  EXPECT_GT(ink(), 40);
}

TEST(OptionMenu, NoPopupWithoutAWindowOrEntries) {
  guitest::HeadlessFrame frame(CRect(0, 0, 100, 40));
  auto* menu = new COptionMenu(CRect(0, 0, 20, 20), nullptr, 1);
  frame->addView(menu);
  // The point is on the menu, but no entries were added, so there is nothing to open.
  frame.click(CPoint(5, 5));
  EXPECT_FALSE(menu->isPopupOpen());
  // Counts openings, so a pop-up that had opened and closed again at once would be noticed as
  // well.
  EXPECT_EQ(frame.window().popupsOpened(), 0);
}

}  // namespace
