/*
 * Asks the plug-in to draw its editor into memory and writes the pixels either bare or as a PNG.
 * The plug-in is called twice with the same request type: first without a buffer to learn the
 * size, then with one of that size to be filled. The PNG is built completely in memory before the
 * target is written, so an encoding error writes nothing to it.
 */
#include <png.h>

#include <vector>

#include "effect/screenshot_request.h"
#include "tools/host/tool_error.h"
#include "tools/render/screenshot.h"

namespace tyx::render {
namespace {

using host::ToolError;

// libpng calls this for each piece of output; the pointer it returns is the vector registered
// through png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void noFlush(png_structp) {}

std::vector<unsigned char> encodePng(const std::vector<unsigned char>& rgba, int width,
                                     int height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    throw ToolError("cannot make a PNG picture (out of memory)");
  }
  std::vector<unsigned char> out;
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  // Rows point into rgba without copying, at four bytes per pixel: with a width of 300, row 2
  // starts at byte 2400. The cast is needed because libpng takes non-const rows.
  for (int y = 0; y < height; ++y)
    rows[y] = const_cast<png_bytep>(rgba.data() + static_cast<size_t>(y) * width * 4);
  // libpng reports errors by jumping back here, where setjmp then returns nonzero. Both vectors
  // are built before this point, so the jump skips no destructor of theirs and the throw releases
  // them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw ToolError("cannot encode the PNG picture");
  }
  png_set_write_fn(png, &out, appendBytes, noFlush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

void writeScreenshot(host::PluginInstance& plugin, OutputFile& target, int zoomPercent, bool raw) {
  int width = 0;
  int height = 0;
  if (!plugin.editorSize(width, height))
    throw ToolError("the plug-in has no editor window to picture");
  // The window's size at the zoom asked for (the editor's own, whatever zoom it would open at).
  ScreenshotRequest size{0, 0, nullptr, zoomPercent};
  // The null pixel pointer makes this a question about size only. Sizes of zero or less are
  // refused before they reach the allocation below.
  if (plugin.vendorSpecific(kScreenshotRequest, 0, &size) != 1 || size.width <= 0 ||
      size.height <= 0)
    throw ToolError("the plug-in cannot draw its editor window without a display");
  width = size.width;
  height = size.height;
  std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
  ScreenshotRequest request{width, height, rgba.data(), zoomPercent};
  if (plugin.vendorSpecific(kScreenshotRequest, 0, &request) != 1)
    throw ToolError("the plug-in cannot draw its editor window without a display");
  if (raw) {
    target.write(rgba.data(), rgba.size());
    return;
  }
  const std::vector<unsigned char> png = encodePng(rgba, width, height);
  target.write(png.data(), png.size());
}

}  // namespace tyx::render
