#pragma once

// Where the window's density comes from. The user's choice wins; following
// the system (the default) takes the factor the host sent, where it sent one,
// else the system's, and picks the nearest density at or above it.

#include <string>

#include "platform/gui/device_scale.h"

namespace tyx {

enum class ZoomChoice { kFollowSystem, k100, k150, k200 };

// 1.25 gives 150 %; anything above 2 gives 200 %; 1 or less 100 %.
gui::Density densityForScale(double factor);

// hostFactor 0: the host sent none.
gui::Density chooseDensity(ZoomChoice choice, double hostFactor, double systemFactor);

// The choice as the settings store keeps it, and back: a store without it, or
// with anything else in it, follows the system.
constexpr char kZoomValueName[] = "Zoom";
const char* storedTextOf(ZoomChoice choice);
ZoomChoice zoomChoiceOf(const std::string& stored);

// The zoom menu's entries in order, and what each chooses.
struct ZoomMenuEntry {
  const char* title;
  ZoomChoice choice;
};
inline constexpr ZoomMenuEntry kZoomMenu[] = {
    {"Zoom 100 %", ZoomChoice::k100},
    {"Zoom 150 %", ZoomChoice::k150},
    {"Zoom 200 %", ZoomChoice::k200},
    {"Follow the system", ZoomChoice::kFollowSystem},
};
constexpr int kZoomMenuEntries = sizeof(kZoomMenu) / sizeof(kZoomMenu[0]);
int zoomMenuIndexOf(ZoomChoice choice);

}  // namespace tyx
