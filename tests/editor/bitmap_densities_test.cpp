// The artwork at each density against the rounding rule: every bitmap is its
// 100 % picture's width and frame layout scaled (exactly doubled at 200 %),
// every control's and panel button's rectangle, scaled, is exactly one frame
// of its scaled bitmap, and the embedded bytes are the committed files.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "editor/control_table.h"
#include "platform/gui/cbitmap.h"
#include "platform/gui/device_scale.h"
#include "platform/os/bitmap_resources.h"
#include "presets/panel/panel_table.h"

namespace {

using gui::Density;

// Ids beyond every bitmap of ours, so that a stray embedded one is seen.
constexpr int kFirstIdSearched = 100;
constexpr int kLastIdSearched = 1100;
constexpr int kSingleFrame = 1;

// Frames of every bitmap as the window and the panel use them: the tables'
// rows, and the two whole pictures.
std::map<int, int> framesOfEveryBitmap() {
  // Keyed by id, so rows that share a bitmap make one entry, and the last row's frame count
  // stands. The two whole pictures are entered first as single frames.
  std::map<int, int> frames = {{tyx::kBackgroundBitmap, kSingleFrame},
                               {tyx::kAboutBitmap, kSingleFrame}};
  for (const tyx::ControlRow& row : tyx::kControlTable) {
    // A row without a bitmap or without frames adds nothing, which also keeps a zero from this
    // table out of the height division further down.
    if (row.strip.bitmap != 0 && row.strip.frames > 0) frames[row.strip.bitmap] = row.strip.frames;
  }
  for (const tyx::PanelRow& row : tyx::kPanelTable) {
    // Rows that draw the background are left to the background's own entry above.
    if (!tyx::drawsTheBackground(row)) frames[row.strip.bitmap] = row.strip.frames;
  }
  return frames;
}

// Used in failure messages and, for 150 and 200, as the folder name of the committed PNG files, so
// these strings must match the folders.
const char* nameOf(Density density) {
  switch (density) {
    case Density::k100:
      return "100";
    case Density::k150:
      return "150";
    default:
      return "200";
  }
}

// A bitmap loaded for the length of a test.
struct Loaded {
  // Owns the one reference that new gives and returns it through forget() in the destructor.
  // Copying is deleted because two owners would give the same reference back twice.
  Loaded(int id, Density density) : bitmap(new CBitmap(id, density)) {}
  ~Loaded() { bitmap->forget(); }
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
  int width() const { return bitmap->getImage().width; }
  int height() const { return bitmap->getImage().height; }
  CBitmap* bitmap;
};

// Checks both directions for each id in the range: a bitmap named by a table but not embedded
// fails, and so does an embedded one that no table names.
TEST(BitmapDensities, TheTablesNameEveryEmbeddedBitmapAndNoOther) {
  const std::map<int, int> frames = framesOfEveryBitmap();
  for (Density density : gui::kDensities) {
    int found = 0;
    for (int id = kFirstIdSearched; id <= kLastIdSearched; ++id) {
      const bool embedded = tyx::findBitmapResource(id, density).data != nullptr;
      EXPECT_EQ(embedded, frames.count(id) == 1) << id << " at " << nameOf(density);
      found += embedded;
    }
    // The fixed count catches what the comparison cannot: a bitmap added to or dropped from tables
    // and resources alike, or a table's id outside the searched range. Adding a bitmap means
    // changing this number.
    EXPECT_EQ(found, 53) << nameOf(density);
  }
}

TEST(BitmapDensities, EveryBitmapIsItsHundredPercentLayoutScaled) {
  for (const auto& [id, frames] : framesOfEveryBitmap()) {
    const Loaded base(id, Density::k100);
    ASSERT_TRUE(base.bitmap->isLoaded()) << id;
    // Asserted before the division, because a strip that does not divide evenly would give a
    // truncated frame height and misleading failures below.
    ASSERT_EQ(base.height() % frames, 0) << id;
    const int frameHeight = base.height() / frames;
    for (Density density : {Density::k150, Density::k200}) {
      const Loaded scaled(id, density);
      ASSERT_TRUE(scaled.bitmap->isLoaded()) << id << " at " << nameOf(density);
      EXPECT_EQ(scaled.width(), gui::deviceLength(base.width(), density))
          << id << " at " << nameOf(density);
      // One frame is scaled and then multiplied, not the whole strip. At 150 % a frame of 171 rows
      // becomes 256, so two such frames need 512 rows, whereas scaling all 342 at once would give
      // 513.
      EXPECT_EQ(scaled.height(), frames * gui::deviceLength(frameHeight, density))
          << id << " at " << nameOf(density);
      // Doubling is exact, so it is also checked without deviceLength, whose own error would
      // otherwise go into the expected value.
      if (density == Density::k200) {
        EXPECT_EQ(scaled.width(), 2 * base.width()) << id;
        EXPECT_EQ(scaled.height(), 2 * base.height()) << id;
      }
    }
  }
  // The whole pictures: 875 × 171 becomes 1312 × 256 and 1750 × 342.
  EXPECT_EQ(Loaded(tyx::kBackgroundBitmap, Density::k150).width(), 1312);
  // Literal sizes pin the rounding itself: 171 × 1.5 = 256.5 must come out as 256. The temporary
  // lives to the end of the statement, so its bitmap is still held while the height is read.
  EXPECT_EQ(Loaded(tyx::kBackgroundBitmap, Density::k150).height(), 256);
  EXPECT_EQ(Loaded(tyx::kAboutBitmap, Density::k200).width(), 1750);
  EXPECT_EQ(Loaded(tyx::kAboutBitmap, Density::k200).height(), 342);
}

// A rectangle of the 100 % window, at a density, is one frame of its bitmap there.
void expectOneFrame(const char* what, const gui::LayoutRect& r, const gui::StripLayout& strip) {
  for (Density density : gui::kDensities) {
    const Loaded scaled(strip.bitmap, density);
    // A failed ASSERT returns from this helper only; the calling test goes on with its next row.
    ASSERT_TRUE(scaled.bitmap->isLoaded()) << what;
    // The size comes from scaled edges, while the bitmap has one size wherever it is placed. If
    // both edges were simply rounded down at 150 %, 0 to 3 would become 0 to 4, but 1 to 4 would
    // become 1 to 6, a pixel wider.
    const gui::DeviceRect rect = gui::deviceRect(r.left, r.top, r.right, r.bottom, density);
    EXPECT_EQ(rect.width, scaled.width()) << what << " at " << nameOf(density);
    EXPECT_EQ(rect.height, gui::deviceLength(strip.frameHeight, density)) << what;
    // Ties the rectangle to the picture actually loaded: all frames stacked at the rectangle's
    // height must fill the strip with no row left over.
    EXPECT_EQ(rect.height * strip.frames, scaled.height()) << what << " at " << nameOf(density);
    EXPECT_EQ(rect.left, gui::devicePosition(r.left, density)) << what;
  }
}

TEST(BitmapDensities, EveryControlIsOneFrameOfItsBitmapAtEveryDensity) {
  for (const tyx::ControlRow& row : tyx::kControlTable) {
    // Rows without a bitmap have nothing to compare, and the about control's rectangle is not held
    // to a frame's size here.
    if (row.strip.bitmap == 0 || row.kind == tyx::ControlKind::kAbout) continue;
    expectOneFrame(row.role, row.rect, row.strip);
  }
}

TEST(BitmapDensities, EveryPanelButtonIsOneImageOfItsBitmapAtEveryDensity) {
  for (const tyx::PanelRow& row : tyx::kPanelTable) {
    // These rows have their rectangles checked against the background in the next test instead.
    if (tyx::drawsTheBackground(row)) continue;
    expectOneFrame(row.role, row.rect, row.strip);
  }
}

TEST(BitmapDensities, FieldsOverTheBackgroundLieInsideItAtEveryDensity) {
  for (Density density : gui::kDensities) {
    // Loaded once for each density and shared by all the rows compared with it.
    const Loaded background(tyx::kBackgroundBitmap, density);
    for (const tyx::PanelRow& row : tyx::kPanelTable) {
      if (!tyx::drawsTheBackground(row)) continue;
      const gui::DeviceRect rect =
          gui::deviceRect(row.rect.left, row.rect.top, row.rect.right, row.rect.bottom, density);
      EXPECT_GE(rect.left, 0) << row.role;
      EXPECT_GE(rect.top, 0) << row.role;
      // The right and bottom edges may equal the background's size, so a field may reach its
      // border but not pass it.
      EXPECT_LE(rect.right(), background.width()) << row.role << " at " << nameOf(density);
      EXPECT_LE(rect.bottom(), background.height()) << row.role << " at " << nameOf(density);
    }
  }
}

std::vector<unsigned char> committedFile(const std::string& name) {
  // Binary mode keeps the bytes free of line-end translation. A file that cannot be opened yields
  // an empty vector rather than an error, so callers compare sizes before bytes.
  std::ifstream in(std::string(TYX_BITMAP_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(BitmapDensities, TheEmbeddedBytesAreTheCommittedFiles) {
  for (const auto& [id, frames] : framesOfEveryBitmap()) {
    // 100 %: the BMP as committed (Windows' resources drop its 14-byte file header).
    const tyx::ResourceBytes bmp = tyx::findBitmapResource(id, Density::k100);
    const std::vector<unsigned char> bmpFile = committedFile(std::to_string(id) + ".bmp");
    // Fails for a missing file, and makes sure that the offset used below stays inside the file's
    // bytes.
    ASSERT_GT(bmpFile.size(), tyx::kBmpFileHeaderSize) << id;
    // With the header dropped, a committed file of 1014 bytes must match a resource of 1000,
    // compared from the file's byte 14 on.
    const std::size_t skipped = bmp.withoutFileHeader ? tyx::kBmpFileHeaderSize : 0;
    EXPECT_EQ(bmp.format, tyx::BitmapFormat::kBmp);
    // Must stay an ASSERT: equal sizes are what keep the memcmp below within both buffers.
    ASSERT_EQ(bmp.size + skipped, bmpFile.size()) << id;
    EXPECT_EQ(0, std::memcmp(bmp.data, bmpFile.data() + skipped, bmp.size)) << id;
    // The same bytes as the lookup without a density.
    EXPECT_EQ(bmp.data, tyx::findBitmapResource(id).data) << id;
    for (Density density : {Density::k150, Density::k200}) {
      // PNG data is compared whole from its first byte, with no header to skip on any platform.
      const tyx::ResourceBytes png = tyx::findBitmapResource(id, density);
      const std::vector<unsigned char> pngFile =
          committedFile(std::string(nameOf(density)) + "/" + std::to_string(id) + ".png");
      EXPECT_EQ(png.format, tyx::BitmapFormat::kPng);
      ASSERT_EQ(png.size, pngFile.size()) << id << " at " << nameOf(density);
      EXPECT_EQ(0, std::memcmp(png.data, pngFile.data(), png.size)) << id;
    }
  }
}

}  // namespace
