// The control table's own consistency: every tag once, each rectangle one frame
// high, every bitmap loaded, the stacking order the mouse relies on.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "editor/control_table.h"
#include "platform/os/bitmap_resources.h"
#include "presets/panel/panel_table.h"

namespace tyx::test {
namespace {

// A search by tag, like the one in the tempo test below, stops at its first match, so a repeated
// tag would hide the later row.
TEST(ControlTable, EveryTagOnceAndWithinTheEditorsRange) {
  std::set<int> tags;
  for (const ControlRow& row : kControlTable) {
    // insert reports false when the tag is already in the set, so the role printed is that of the
    // later of two clashing rows.
    EXPECT_TRUE(tags.insert(row.tag).second) << row.role;
    EXPECT_TRUE(row.tag >= 0 && row.tag <= kLastEditorTag) << row.role;
    // No row may take a tag from 48 up to just below kTagTempo; the tempo test also looks up 48
    // and expects no row.
    EXPECT_TRUE(row.tag < 48 || row.tag >= kTagTempo) << row.role;
  }
}

TEST(ControlTable, RectanglesLieInTheWindowAndAreOneFrameHigh) {
  for (const ControlRow& row : kControlTable) {
    SCOPED_TRACE(row.role);
    EXPECT_GE(row.left, 0);
    EXPECT_GE(row.top, 0);
    EXPECT_LE(row.right, kWindowWidth);
    EXPECT_LE(row.bottom, kWindowHeight);
    EXPECT_LT(row.left, row.right);
    EXPECT_LT(row.top, row.bottom);
    // A drag area has no bitmap and so no frame height to match; the about row is exempt here and
    // in the bitmap size test too.
    if (row.kind != ControlKind::kDragArea && row.kind != ControlKind::kAbout) {
      EXPECT_EQ(row.bottom - row.top, row.frameHeight);
    }
  }
}

TEST(ControlTable, KindsCarryTheirStrips) {
  int knobs = 0;
  for (const ControlRow& row : kControlTable) {
    SCOPED_TRACE(row.role);
    // There is no default case, so a kind added to the enum without a case here would pass
    // unchecked.
    switch (row.kind) {
      case ControlKind::kKnob:
        ++knobs;
        EXPECT_EQ(row.frames, kKnobFrames);
        break;
      case ControlKind::kOnOffButton:
      case ControlKind::kKickButton:
        EXPECT_EQ(row.frames, 2);
        break;
      case ControlKind::kSwitch:
        EXPECT_TRUE(row.frames == 2 || row.frames == 3);
        break;
      case ControlKind::kSwitchVert:
        EXPECT_EQ(row.frames, 5);
        break;
      case ControlKind::kDragArea:
        EXPECT_EQ(row.bitmap, 0);
        break;
      case ControlKind::kIndicator:
        EXPECT_GE(row.frames, 2);
        break;
      case ControlKind::kAbout:
        EXPECT_EQ(row.bitmap, kAboutBitmap);
        break;
    }
  }
  // The checks inside the loop would still pass if a knob row went missing, so the count is
  // compared separately.
  EXPECT_EQ(knobs, 19);
}

TEST(ControlTable, EveryBitmapOfTheTableIsLoadedOnce) {
  const int* begin = kWindowBitmapLoadOrder;
  const int* end = begin + kNumWindowBitmaps;
  // The set drops repeats, so its size equals the list's length only when no id is listed twice.
  EXPECT_EQ(std::set<int>(begin, end).size(), size_t{kNumWindowBitmaps});
  EXPECT_EQ(*begin, kBackgroundBitmap);
  for (const ControlRow& row : kControlTable) {
    // Bitmap 0 means the row draws none, so there is nothing to look for in the load order.
    if (row.bitmap) {
      EXPECT_NE(std::find(begin, end, row.bitmap), end) << row.role;
    }
  }
  for (int missing : {156, 162}) EXPECT_EQ(std::find(begin, end, missing), end);
}

TEST(ControlTable, TempoAreaLiesAboveTheDigitsItCovers) {
  // Gives a row's index in the table, or the table's length when no row has the tag.
  const auto position = [](int tag) {
    return std::find_if(std::begin(kControlTable), std::end(kControlTable),
                        [tag](const ControlRow& r) { return r.tag == tag; }) -
           std::begin(kControlTable);
  };
  // Later rows are stacked above earlier ones, so a larger index lets the tempo area get the mouse
  // before the digits under it.
  for (int digit = kTagDigit1; digit < kTagDigit1 + kNumDigits; ++digit)
    EXPECT_GT(position(kTagTempo), position(digit));
  EXPECT_EQ(controlRowOfTag(kTagTempo)->kind, ControlKind::kDragArea);
  EXPECT_EQ(controlRowOfTag(48), nullptr);
}

// Stays 0 by 0 when the resource is absent or too short, so the comparisons fail instead of
// reading past the data.
struct BitmapSize {
  int width = 0;
  int height = 0;
};

// From the bitmap's info header; a bottom-up bitmap has a positive height.
BitmapSize sizeOfBitmap(int id) {
  const ResourceBytes bytes = findBitmapResource(id);
  BitmapSize size;
  const std::size_t info = infoHeaderOffset(bytes);
  // The 12 bytes are the header's own size, the width at offset 4 and the height at offset 8, four
  // bytes each.
  if (!bytes.data || bytes.size < info + 12) return size;
  // Joins four little-endian bytes by hand, which needs no alignment, and makes the result signed
  // so that a negative height keeps its sign.
  const auto word = [&bytes](size_t at) {
    return static_cast<int32_t>(uint32_t(bytes.data[at]) | uint32_t(bytes.data[at + 1]) << 8 |
                                uint32_t(bytes.data[at + 2]) << 16 |
                                uint32_t(bytes.data[at + 3]) << 24);
  };
  size.width = word(info + 4);
  size.height = std::abs(word(info + 8));
  return size;
}

TEST(ControlTable, EachRectangleIsItsCornerPlusTheBitmapWidthAndOneFrame) {
  for (const ControlRow& row : kControlTable) {
    if (!row.bitmap || row.kind == ControlKind::kAbout) continue;
    SCOPED_TRACE(row.role);
    const BitmapSize bitmap = sizeOfBitmap(row.bitmap);
    EXPECT_EQ(row.right - row.left, bitmap.width);
    EXPECT_EQ(row.bottom - row.top, row.frameHeight);
    // Frames are stacked vertically: a strip of 3 frames, each 20 high, must be 60 high.
    EXPECT_EQ(bitmap.height, row.frames * row.frameHeight);
  }
  const BitmapSize background = sizeOfBitmap(kBackgroundBitmap);
  EXPECT_EQ(background.width, kWindowWidth);
  EXPECT_EQ(background.height, kWindowHeight);
}

TEST(PanelTable, ButtonRectanglesHoldOneImageOfTheirBitmaps) {
  for (const PanelRow& row : kPanelTable) {
    if (row.images == 1) continue;  // the fields draw the background
    SCOPED_TRACE(row.role);
    const BitmapSize bitmap = sizeOfBitmap(row.bitmap);
    // Stops here if the bitmap could not be read, because a height of 0 would pass the remainder
    // check below.
    ASSERT_GT(bitmap.height, 0);
    // The division two lines down drops a remainder: 61 rows for 3 images would give 20 and hide
    // the odd row.
    EXPECT_EQ(bitmap.height % row.images, 0);
    EXPECT_EQ(row.right - row.left, bitmap.width);
    EXPECT_EQ(row.bottom - row.top, bitmap.height / row.images);
  }
}

}  // namespace
}  // namespace tyx::test
