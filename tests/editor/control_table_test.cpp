// The window's two layout tables against what they describe: each control of a
// parameter is that parameter's (name, steps, what it writes), every rectangle
// is one frame of the bitmap it shows, and the stacking order the mouse relies on.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "editor/control_table.h"
#include "engine/parameter_table.h"
#include "platform/os/bitmap_resources.h"
#include "presets/panel/panel_table.h"

namespace tyx::test {
namespace {

TEST(ControlTable, EachParameterControlIsItsParametersNamedAndStepped) {
  std::set<int> parameters;
  for (const ControlRow& row : kControlTable) {
    if (row.tag >= kNumEngineParams) continue;
    SCOPED_TRACE(row.role);
    const ParameterRow& parameter = kParameterTable[row.tag];
    EXPECT_EQ(std::string(row.role), parameter.name);
    EXPECT_TRUE(parameters.insert(row.tag).second) << "one control per parameter";
    switch (row.kind) {
      case ControlKind::kKnob:
      case ControlKind::kDragArea:
        EXPECT_EQ(parameter.steps, 0);
        break;
      case ControlKind::kOnOffButton:
        EXPECT_EQ(parameter.steps, 2);
        break;
      case ControlKind::kSwitch:
      case ControlKind::kSwitchVert:
        // Position k writes a value the effect decodes as step k.
        for (int k = 0; k < row.strip.frames; ++k) {
          const float written = row.kind == ControlKind::kSwitch
                                    ? float(k) / float(row.strip.frames - 1)
                                    : float(k) / float(row.strip.frames);
          EXPECT_EQ(stepIndex(written, parameter.steps), k);
        }
        break;
      default:
        ADD_FAILURE() << "a parameter's control must be able to set it";
    }
  }
  // The note fractions are set through the step buttons and have no control of their own.
  for (int noControl : {kDlyLNum, kDlyRNum, kDlyLDen, kDlyRDen, kModLfoNum, kModLfoDen})
    EXPECT_EQ(parameters.count(noControl), 0u);
  EXPECT_EQ(parameters.size(), size_t{kNumEngineParams - 6});
}

TEST(ControlTable, EditorFunctionsUseTheirOwnTagsOnce) {
  std::set<int> tags;
  for (const ControlRow& row : kControlTable) {
    EXPECT_TRUE(tags.insert(row.tag).second) << row.role;
    EXPECT_TRUE(row.tag < kNumEngineParams || (row.tag >= kTagTempo && row.tag <= kLastEditorTag))
        << row.role;
  }
  EXPECT_EQ(controlRowOfTag(48), nullptr);
}

TEST(ControlTable, TheTempoAreaLiesAboveTheDigitsItCovers) {
  const auto position = [](int tag) { return controlRowOfTag(tag) - kControlTable; };
  for (int digit = kTagDigit1; digit < kTagDigit1 + kNumDigits; ++digit)
    EXPECT_GT(position(kTagTempo), position(digit));
  EXPECT_EQ(controlRowOfTag(kTagTempo)->kind, ControlKind::kDragArea);
}

TEST(ControlTable, EveryBitmapOfTheTableIsLoadedOnce) {
  const int* begin = kWindowBitmapLoadOrder;
  const int* end = begin + kNumWindowBitmaps;
  EXPECT_EQ(std::set<int>(begin, end).size(), size_t{kNumWindowBitmaps});
  EXPECT_EQ(*begin, kBackgroundBitmap);
  for (const ControlRow& row : kControlTable) {
    if (row.strip.bitmap) {
      EXPECT_NE(std::find(begin, end, row.strip.bitmap), end) << row.role;
    }
  }
  for (int missing : {156, 162}) EXPECT_EQ(std::find(begin, end, missing), end);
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

// A rectangle that is exactly one frame of its strip, and a strip that is
// exactly its bitmap.
void expectOneFrameOf(const gui::LayoutRect& rect, const gui::StripLayout& strip) {
  const BitmapSize bitmap = sizeOfBitmap(strip.bitmap);
  ASSERT_GT(bitmap.height, 0);
  EXPECT_EQ(rect.width(), bitmap.width);
  EXPECT_EQ(rect.height(), strip.frameHeight);
  EXPECT_EQ(bitmap.height, strip.frames * strip.frameHeight);
}

TEST(ControlTable, EachRectangleIsOneFrameOfItsBitmap) {
  for (const ControlRow& row : kControlTable) {
    if (!row.strip.bitmap || row.kind == ControlKind::kAbout) continue;
    SCOPED_TRACE(row.role);
    expectOneFrameOf(row.rect, row.strip);
  }
  const BitmapSize background = sizeOfBitmap(kBackgroundBitmap);
  EXPECT_EQ(background.width, kWindowWidth);
  EXPECT_EQ(background.height, kWindowHeight);
}

TEST(PanelTable, ButtonRectanglesAreOneFrameOfTheirBitmaps) {
  for (const PanelRow& row : kPanelTable) {
    SCOPED_TRACE(row.role);
    if (drawsTheBackground(row)) {
      EXPECT_EQ(row.strip.bitmap, kBackgroundBitmap);
      continue;
    }
    expectOneFrameOf(row.rect, row.strip);
  }
}

TEST(PanelTable, EveryControlLiesInTheBottomStripAndEveryTagOnce) {
  std::set<int> tags;
  for (const PanelRow& row : kPanelTable) {
    SCOPED_TRACE(row.role);
    EXPECT_TRUE(tags.insert(row.tag).second);
    EXPECT_GE(row.tag, kFirstPanelTag);
    EXPECT_LE(row.tag, kLastPanelTag);
    EXPECT_GE(row.rect.top, 155.0);
    EXPECT_LE(row.rect.bottom, double(kWindowHeight));
    EXPECT_GE(row.rect.left, 0.0);
    EXPECT_LE(row.rect.right, double(kWindowWidth));
  }
}

}  // namespace
}  // namespace tyx::test
