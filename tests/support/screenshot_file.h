#pragma once

// With TYX_SCREENSHOT_DIR set, window tests keep a picture (PPM) of what the
// screen showed, to be looked at; without it they keep nothing.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gui/image.h"

namespace tyx::test {

inline void saveScreenshotIfAsked(const gui::Image& image, const char* name) {
  const char* folder = std::getenv("TYX_SCREENSHOT_DIR");
  if (!folder) return;
  const std::string path = std::string(folder) + "/" + name + ".ppm";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return;
  std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
  for (gui::Pixel p : image.pixels) {
    const unsigned char rgb[3] = {gui::redOf(p), gui::greenOf(p), gui::blueOf(p)};
    std::fwrite(rgb, 1, 3, file);
  }
  std::fclose(file);
}

}  // namespace tyx::test
