// The PNG reader: the pictures libpng writes with each row filter, split into
// many data chunks, decode to their pixels; every committed artwork file
// decodes as libpng decodes it; and damaged or unsupported files, even with
// valid checksums, give no picture.

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/png_reader.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A picture whose neighbouring samples differ in every direction, so that each
// filter's prediction matters.
std::vector<unsigned char> samplesOf(int width, int height, int channels) {
  // Samples are appended row by row, pixel by pixel, channel by channel, with no padding.
  // writeWithLibpng finds its rows and pixelOf its pixels by that order.
  std::vector<unsigned char> samples;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        // The cast keeps the low eight bits: x = 12, y = 8, c = 2 sums to 1950 and is stored as
        // 158. The x * y term makes the step between neighbours change from row to row, and the
        // exclusive or sets alpha apart from the colours.
        samples.push_back(static_cast<unsigned char>((x * 37 + y * 91 + c * 53 + x * y * 7) ^
                                                     (c == 3 ? 0x5a : 0)));
      }
    }
  }
  return samples;
}

// The defaults describe a file the reader accepts, so a test changes just the field it is about.
// With PNG_ALL_FILTERS libpng chooses a filter for each row.
struct WriteOptions {
  int filter = PNG_ALL_FILTERS;
  int bitDepth = 8;
  int colourType = PNG_COLOR_TYPE_RGB;
  int interlace = PNG_INTERLACE_NONE;
  // This becomes the size of libpng's compression buffer, which bounds how much of the stream goes
  // into one IDAT chunk.
  std::size_t dataChunkSize = 8192;
};

// libpng calls this for each piece of output. The io pointer is the vector given to
// png_set_write_fn, so that vector must live until writing has ended.
void appendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Samples per pixel. Grey and palette pictures both fall to the default, because a palette pixel
// is a single index.
int channelsOf(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    default:
      return 1;
  }
}

// libpng's file of the samples, written as the options say.
Bytes writeWithLibpng(int width, int height, const std::vector<unsigned char>& samples,
                      const WriteOptions& options) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // An error inside a later libpng call jumps back here with a nonzero result. The test is marked
  // as failed and the empty vector tells the caller that there is no file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the picture";
    return {};
  }
  png_set_write_fn(png, &out, appendToVector, nullptr);
  png_set_IHDR(png, info, width, height, options.bitDepth, options.colourType, options.interlace,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // A palette picture needs its PLTE chunk before the image data. With 256 entries, any byte from
  // samplesOf is a valid index.
  if (options.colourType == PNG_COLOR_TYPE_PALETTE) {
    std::vector<png_color> palette(256);
    for (int i = 0; i < 256; ++i) palette[i] = {png_byte(i), png_byte(255 - i), png_byte(i / 2)};
    png_set_PLTE(png, info, palette.data(), 256);
  }
  png_set_filter(png, PNG_FILTER_TYPE_BASE, options.filter);
  png_set_compression_buffer_size(png, options.dataChunkSize);
  png_write_info(png, info);
  // Bytes in one row, for depths of 8 and 16 bits: eight RGB pixels at 16 bits take 8 * 3 * 2 =
  // 48. A depth below 8 would give 0 here.
  const std::size_t rowBytes =
      std::size_t(width) * channelsOf(options.colourType) * (options.bitDepth / 8);
  std::vector<png_bytep> rows;
  for (int y = 0; y < height; ++y) {
    // The row pointers lead into the caller's samples, without a copy. The cast is there to fit
    // the parameter type of png_write_image.
    rows.push_back(const_cast<png_bytep>(samples.data() + y * rowBytes));
  }
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The index counts pixels from the top left, row after row. Samples without an alpha channel give
// an opaque pixel, which is what the reader must return for an RGB file.
gui::Pixel pixelOf(const std::vector<unsigned char>& samples, int index, int channels) {
  const unsigned char* p = samples.data() + std::size_t(index) * channels;
  return gui::packRgba(p[0], p[1], p[2], channels == 4 ? p[3] : 255);
}

// Compares the size before the pixels, since the loop indexes the picture by the expected size. A
// failed ASSERT leaves this helper at the first difference but not the test that called it.
void expectPicture(const std::optional<gui::Image>& image, int width, int height,
                   const std::vector<unsigned char>& samples, int channels) {
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, width);
  ASSERT_EQ(image->height, height);
  for (int i = 0; i < width * height; ++i) {
    ASSERT_EQ(image->pixels[i], pixelOf(samples, i, channels)) << "pixel " << i;
  }
}

// The name becomes the last part of the test's name, so it may hold only letters, digits and
// underscores.
struct FilterCase {
  const char* name;
  int filter;
};

class PngFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(PngFilters, RgbAndRgbaRowsComeBackExactly) {
  // Nine rows cover both kinds of prediction: the first row has nothing above it and counts that
  // as zeros, the later rows have a real row above.
  constexpr int kWidth = 13, kHeight = 9;
  // The left neighbour lies 3 bytes back in RGB and 4 in RGBA, a distance that Sub, Average and
  // Paeth depend on, so each filter runs with both.
  for (int colourType : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA}) {
    const int channels = channelsOf(colourType);
    const std::vector<unsigned char> samples = samplesOf(kWidth, kHeight, channels);
    WriteOptions options;
    options.filter = GetParam().filter;
    options.colourType = colourType;
    const Bytes file = writeWithLibpng(kWidth, kHeight, samples, options);
    expectPicture(gui::decodePng(file.data(), file.size()), kWidth, kHeight, samples, channels);
  }
}

// The PNG_FILTER_ values are masks for png_set_filter. A single one forces that filter on the
// rows, while the mixed case lets filters change within one picture.
INSTANTIATE_TEST_SUITE_P(
    EachFilter, PngFilters,
    ::testing::Values(FilterCase{"None", PNG_FILTER_NONE}, FilterCase{"Sub", PNG_FILTER_SUB},
                      FilterCase{"Up", PNG_FILTER_UP}, FilterCase{"Average", PNG_FILTER_AVG},
                      FilterCase{"Paeth", PNG_FILTER_PAETH}, FilterCase{"Mixed", PNG_ALL_FILTERS}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST(PngReader, DataSplitOverManyChunksIsOneStream) {
  constexpr int kWidth = 40, kHeight = 30;
  const std::vector<unsigned char> samples = samplesOf(kWidth, kHeight, 3);
  WriteOptions options;
  // The rows come to 30 * (1 + 40 * 3) = 3630 bytes before compression. Chunks of at most 64 bytes
  // cut the compressed stream without regard to rows or pixels, so the reader has to carry its
  // state over from chunk to chunk.
  options.dataChunkSize = 64;
  const Bytes file = writeWithLibpng(kWidth, kHeight, samples, options);
  expectPicture(gui::decodePng(file.data(), file.size()), kWidth, kHeight, samples, 3);
}

// libpng writes these files, so they are well formed and a refusal comes from the format alone.
TEST(PngReader, FormatsBesidesEightBitRgbGiveNoPicture) {
  struct Case {
    const char* what;
    WriteOptions options;
  };
  std::vector<Case> cases = {
      {"16-bit", {}}, {"palette", {}}, {"grey", {}}, {"grey and alpha", {}}, {"interlaced", {}}};
  cases[0].options.bitDepth = 16;
  cases[1].options.colourType = PNG_COLOR_TYPE_PALETTE;
  cases[2].options.colourType = PNG_COLOR_TYPE_GRAY;
  cases[3].options.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
  cases[4].options.interlace = PNG_INTERLACE_ADAM7;
  for (const Case& c : cases) {
    // This makes 16 * 8 * 4 = 512 bytes, and the largest case, RGB at 16 bits, reads 8 * 8 * 3 * 2
    // = 384 of them.
    const std::vector<unsigned char> samples = samplesOf(8 * 2, 8, 4);  // enough for any of them
    const Bytes file = writeWithLibpng(8, 8, samples, c.options);
    // An empty file gives no picture either, so without this check a failure to write would pass
    // for a refusal.
    ASSERT_FALSE(file.empty()) << c.what;
    EXPECT_FALSE(gui::decodePng(file.data(), file.size())) << c.what;
  }
}

// ---------------------------------------------------------------- damaged files

void putU32(Bytes& out, uint32_t v) {
  // Highest byte first, as PNG stores its integers: 0x80000000 becomes 128, 0, 0, 0. The shift is
  // signed so that the loop can end below zero.
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>(v >> shift));
}

// One chunk with its length and a checksum that matches, unless told otherwise.
Bytes chunk(const char* type, const Bytes& body, bool validChecksum = true) {
  Bytes out;
  // The length counts the body alone, without the type or the checksum.
  putU32(out, uint32_t(body.size()));
  // The checksum covers type and body but not the length, so these two are joined first. Exactly
  // four characters of the type are read.
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  out.insert(out.end(), typed.begin(), typed.end());
  uLong crc = crc32(crc32(0, nullptr, 0), typed.data(), uInt(typed.size()));
  // Flipping the lowest bit gives a value that surely differs from the right one.
  putU32(out, uint32_t(validChecksum ? crc : crc ^ 1));
  return out;
}

// The 13 bytes of an IHDR body: two sizes of four bytes, then five single bytes, of which the two
// fixed zeros are the compression and filter methods. Nothing is checked, so that tests can ask
// for sizes of zero or above the signed range.
Bytes header(uint32_t width, uint32_t height, unsigned char bitDepth = 8,
             unsigned char colourType = 2, unsigned char interlace = 0) {
  Bytes body;
  putU32(body, width);
  putU32(body, height);
  body.insert(body.end(), {bitDepth, colourType, 0, 0, interlace});
  return body;
}

// compressBound gives room for the worst case and compress2 puts the real size into length.
// Without the resize, the unused room would follow the stream as extra bytes.
Bytes deflated(const Bytes& raw) {
  uLongf length = compressBound(uLong(raw.size()));
  Bytes out(length);
  compress2(out.data(), &length, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION);
  out.resize(length);
  return out;
}

// Rows of a 2 × 2 RGB picture, each with the filter byte given.
Bytes rows(unsigned char filter = 0) {
  // Two rows of one filter byte and six samples, 14 bytes in all. The numbers are the pixels
  // themselves only with filter 0; with another filter the same bytes are differences and decode
  // to other colours.
  return {filter, 10, 20, 30, 40, 50, 60, filter, 70, 80, 90, 100, 110, 120};
}

// Puts the chunks after the PNG signature in the order given, right or wrong. An empty list leaves
// the signature alone.
Bytes file(std::initializer_list<Bytes> chunks) {
  Bytes out = {137, 'P', 'N', 'G', 13, 10, 26, 10};
  for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

Bytes goodFile() {
  return file({chunk("IHDR", header(2, 2)), chunk("IDAT", deflated(rows())), chunk("IEND", {})});
}

TEST(PngReader, TheHandMadeFileDecodes) {
  const Bytes good = goodFile();
  const std::optional<gui::Image> image = gui::decodePng(good.data(), good.size());
  ASSERT_TRUE(image);
  // The last pixel of the second row, so both the row step and the pixel step must be right.
  EXPECT_EQ(image->at(1, 1), gui::packRgba(100, 110, 120));
  // Chunks a reader may skip, and a suggested palette, change nothing.
  const Bytes withExtras =
      file({chunk("IHDR", header(2, 2)), chunk("tEXt", {'a', 0, 'b'}), chunk("PLTE", {1, 2, 3}),
            chunk("IDAT", deflated(rows())), chunk("tIME", Bytes(7, 1)), chunk("IEND", {})});
  // The small first letter marks tEXt and tIME as chunks a reader may pass over. PLTE is a
  // critical type, yet in an RGB file it merely suggests colours.
  const std::optional<gui::Image> same = gui::decodePng(withExtras.data(), withExtras.size());
  ASSERT_TRUE(same);
  EXPECT_EQ(same->pixels, image->pixels);
}

TEST(PngReader, DamagedFilesGiveNoPicture) {
  const Bytes pixels = deflated(rows());
  // 13 and 15 bytes where the header calls for 14. Both are compressed afresh later, so the
  // streams themselves are sound and only the amount is wrong.
  Bytes tooFew = rows();
  tooFew.pop_back();
  Bytes tooMany = rows();
  tooMany.push_back(0);
  // Here the extra byte comes after the end of the compressed stream, whereas tooMany has it
  // inside.
  Bytes trailing = pixels;
  trailing.push_back(0);
  // Built by hand because chunk() takes the length from the body. 0x80000000 is one more than the
  // largest length PNG allows, and the file stops after the type.
  const Bytes hugeLength = [&] {
    Bytes f = file({chunk("IHDR", header(2, 2))});
    putU32(f, 0x80000000u);
    f.insert(f.end(), {'I', 'D', 'A', 'T'});
    return f;
  }();
  // Put together, the halves are the sound stream again. The case that uses them sets another
  // chunk between them, where PNG wants the IDAT chunks to follow one another.
  Bytes firstHalf(pixels.begin(), pixels.begin() + pixels.size() / 2);
  Bytes secondHalf(pixels.begin() + pixels.size() / 2, pixels.end());
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"signature only", file({})},
      {"wrong signature",
       [] {
         Bytes f = goodFile();
         f[1] = 'Q';
         return f;
       }()},
      {"header checksum wrong",
       file({chunk("IHDR", header(2, 2), false), chunk("IDAT", pixels), chunk("IEND", {})})},
      {"data checksum wrong",
       file({chunk("IHDR", header(2, 2)), chunk("IDAT", pixels, false), chunk("IEND", {})})},
      {"no header", file({chunk("IDAT", pixels), chunk("IEND", {})})},
      {"header after data",
       file({chunk("IDAT", pixels), chunk("IHDR", header(2, 2)), chunk("IEND", {})})},
      {"two headers", file({chunk("IHDR", header(2, 2)), chunk("IHDR", header(2, 2)),
                            chunk("IDAT", pixels), chunk("IEND", {})})},
      {"header too short",
       file({chunk("IHDR", Bytes(12, 0)), chunk("IDAT", pixels), chunk("IEND", {})})},
      {"zero width", file({chunk("IHDR", header(0, 2)), chunk("IDAT", pixels), chunk("IEND", {})})},
      {"zero height",
       file({chunk("IHDR", header(2, 0)), chunk("IDAT", pixels), chunk("IEND", {})})},
      {"wider than any of ours",
       file({chunk("IHDR", header(16385, 1)), chunk("IDAT", pixels), chunk("IEND", {})})},
      {"more pixels than any of ours",
       file({chunk("IHDR", header(16384, 16384)), chunk("IDAT", pixels), chunk("IEND", {})})},
      {"negative-looking width",
       file({chunk("IHDR", header(0x80000002u, 2)), chunk("IDAT", pixels), chunk("IEND", {})})},
      {"16 bits",
       file({chunk("IHDR", header(2, 2, 16)), chunk("IDAT", pixels), chunk("IEND", {})})},
      {"palette colours",
       file({chunk("IHDR", header(2, 2, 8, 3)), chunk("IDAT", pixels), chunk("IEND", {})})},
      {"interlaced",
       file({chunk("IHDR", header(2, 2, 8, 2, 1)), chunk("IDAT", pixels), chunk("IEND", {})})},
      {"no data", file({chunk("IHDR", header(2, 2)), chunk("IEND", {})})},
      {"no end", file({chunk("IHDR", header(2, 2)), chunk("IDAT", pixels)})},
      {"too few samples",
       file({chunk("IHDR", header(2, 2)), chunk("IDAT", deflated(tooFew)), chunk("IEND", {})})},
      {"too many samples",
       file({chunk("IHDR", header(2, 2)), chunk("IDAT", deflated(tooMany)), chunk("IEND", {})})},
      {"bytes after the stream",
       file({chunk("IHDR", header(2, 2)), chunk("IDAT", trailing), chunk("IEND", {})})},
      {"data that is no stream",
       file({chunk("IHDR", header(2, 2)), chunk("IDAT", rows()), chunk("IEND", {})})},
      {"data chunks apart",
       file({chunk("IHDR", header(2, 2)), chunk("IDAT", firstHalf), chunk("tEXt", {'a', 0}),
             chunk("IDAT", secondHalf), chunk("IEND", {})})},
      {"unknown critical chunk", file({chunk("IHDR", header(2, 2)), chunk("XYZW", {1}),
                                       chunk("IDAT", pixels), chunk("IEND", {})})},
      {"filter type 5",
       file({chunk("IHDR", header(2, 2)), chunk("IDAT", deflated(rows(5))), chunk("IEND", {})})},
      {"chunk longer than the format allows", hugeLength},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(gui::decodePng(c.bytes.data(), c.bytes.size())) << c.what;
  }
  // The same rows with every filter type the format knows do decode.
  for (unsigned char filter = 0; filter <= 4; ++filter) {
    // Only success is checked, as the pixels differ from filter to filter. Together with the
    // refused type 5 this pins the upper bound.
    const Bytes f = file(
        {chunk("IHDR", header(2, 2)), chunk("IDAT", deflated(rows(filter))), chunk("IEND", {})});
    EXPECT_TRUE(gui::decodePng(f.data(), f.size())) << int(filter);
  }
}

TEST(PngReader, EveryShorterPrefixAndEveryChangedByteIsRefused) {
  const Bytes good = goodFile();
  // The loop stops short of the full size because the whole file is valid. The longest prefix
  // lacks just the last byte of the IEND checksum.
  for (std::size_t length = 0; length < good.size(); ++length) {
    // Exactly the prefix, in memory of its own, so a read past it is caught.
    const Bytes prefix(good.begin(), good.begin() + length);
    EXPECT_FALSE(gui::decodePng(prefix.data(), prefix.size())) << length;
  }
  for (std::size_t at = 0; at < good.size(); ++at) {
    Bytes changed = good;
    // One flipped bit always changes a CRC-32, so damage to a type, a body or a checksum shows
    // there. The signature and the lengths lie outside the checksums and have to be caught in
    // other ways.
    changed[at] ^= 0x10;
    EXPECT_FALSE(gui::decodePng(changed.data(), changed.size())) << at;
  }
  // A null pointer with a size that is not zero must be refused before any byte is read.
  EXPECT_FALSE(gui::decodePng(nullptr, good.size()));
}

// ---------------------------------------------------------------- the artwork

std::optional<gui::Image> decodeWithLibpng(const Bytes& file) {
  png_image image{};
  // libpng's simplified reader wants the version filled in before the first call.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return std::nullopt;
  // The begin call fills in the file's own format, so RGBA is set after it, and before
  // PNG_IMAGE_SIZE, which depends on it. A file without alpha then comes back opaque, like the
  // reader's pictures.
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without gaps, as pixelOf expects them.
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return std::nullopt;
  gui::Image out(int(image.width), int(image.height));
  for (std::size_t i = 0; i < out.pixels.size(); ++i) out.pixels[i] = pixelOf(rgba, int(i), 4);
  return out;
}

TEST(PngReader, EveryCommittedArtworkFileDecodesAsLibpngDecodesIt) {
  int files = 0;
  for (const char* density : {"150", "200"}) {
    for (int id = 128; id < 1000; ++id) {
      const std::string path =
          std::string(TYX_BITMAP_DIR) + "/" + density + "/" + std::to_string(id) + ".png";
      std::ifstream in(path, std::ios::binary);
      // The numbers have gaps, so a file that does not open is passed over; the count at the end
      // keeps this from hiding a loss.
      if (!in) continue;
      // The extra brackets around the first iterator keep this from being read as the declaration
      // of a function.
      const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ++files;
      const std::optional<gui::Image> ours = gui::decodePng(bytes.data(), bytes.size());
      const std::optional<gui::Image> theirs = decodeWithLibpng(bytes);
      // Checked first, so that artwork libpng itself cannot read is not blamed on the reader.
      ASSERT_TRUE(theirs) << path;
      ASSERT_TRUE(ours) << path;
      EXPECT_EQ(ours->width, theirs->width) << path;
      EXPECT_EQ(ours->height, theirs->height) << path;
      EXPECT_TRUE(ours->pixels == theirs->pixels) << path;
    }
  }
  // 53 files in each of the two densities. A wrong directory would open nothing and compare
  // nothing, and fails here. The number has to follow when artwork is added or removed.
  EXPECT_EQ(files, 2 * 53);
}

}  // namespace
