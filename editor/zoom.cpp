/*
 * Turns the user's zoom choice into a pixel density and converts that choice to and from its
 * stored text and its place in the menu. A fixed choice maps straight to its density; following
 * the system rounds a scale factor up to one.
 */
#include "editor/zoom.h"

namespace tyx {
namespace {

// A factor that is 1.5 but for the last bits of its arithmetic is 1.5.
constexpr double kFactorTolerance = 1e-3;

struct StoredChoice {
  ZoomChoice choice;
  const char* text;
};
constexpr StoredChoice kStored[] = {
    {ZoomChoice::k100, "100"},
    {ZoomChoice::k150, "150"},
    {ZoomChoice::k200, "200"},
    {ZoomChoice::kFollowSystem, "system"},
};

gui::Density densityOf(ZoomChoice choice) {
  switch (choice) {
    case ZoomChoice::k150:
      return gui::Density::k150;
    case ZoomChoice::k200:
      return gui::Density::k200;
    default:
      return gui::Density::k100;
  }
}

}  // namespace

gui::Density densityForScale(double factor) {
  if (!(factor > 1.0 + kFactorTolerance)) return gui::Density::k100;  // NaN too
  // 1.25 lands here and gives k150, and so does 1.5004 thanks to the tolerance, while 1.6 goes on
  // to k200.
  if (factor <= gui::scaleOf(gui::Density::k150) + kFactorTolerance) return gui::Density::k150;
  return gui::Density::k200;
}

gui::Density chooseDensity(ZoomChoice choice, double hostFactor, double systemFactor) {
  if (choice != ZoomChoice::kFollowSystem) return densityOf(choice);
  // A host factor of 0, a negative one or NaN fails this test, so the system's factor decides.
  return densityForScale(hostFactor > 0.0 ? hostFactor : systemFactor);
}

const char* storedTextOf(ZoomChoice choice) {
  for (const StoredChoice& stored : kStored)
    if (stored.choice == choice) return stored.text;
  return "system";
}

ZoomChoice zoomChoiceOf(const std::string& text) {
  for (const StoredChoice& stored : kStored)
    if (text == stored.text) return stored.choice;
  return ZoomChoice::kFollowSystem;
}

int zoomMenuIndexOf(ZoomChoice choice) {
  for (int i = 0; i < kZoomMenuEntries; ++i)
    if (kZoomMenu[i].choice == choice) return i;
  return kZoomMenuEntries - 1;
}

}  // namespace tyx
