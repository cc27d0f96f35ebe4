// Where the window's density comes from: the user's choice, the host's factor,
// the system's; and how a choice is kept in the settings store.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "editor/zoom.h"

namespace tyx::test {
namespace {

using gui::Density;

struct ScaleCase {
  double factor;
  Density density;
};

TEST(Zoom, AFactorTakesTheNearestDensityAtOrAboveIt) {
  // A factor just above a step stays on it, while one clearly above moves up: 1.0004 still gives
  // k100 and 1.5004 still k150, but 1.1 goes to k150. Past the last step the result stays at k200,
  // as 3.0 shows, and NaN gives k100.
  const ScaleCase cases[] = {
      {0.0, Density::k100},        {0.75, Density::k100},         {1.0, Density::k100},
      {1.0004, Density::k100},     {1.1, Density::k150},          {1.25, Density::k150},
      {1.5, Density::k150},        {1.5004, Density::k150},       {1.75, Density::k200},
      {2.0, Density::k200},        {3.0, Density::k200},          {192.0 / 96, Density::k200},
      {144.0 / 96, Density::k150}, {std::nan(""), Density::k100},
  };
  for (const ScaleCase& c : cases) EXPECT_EQ(densityForScale(c.factor), c.density) << c.factor;
}

struct ChoiceCase {
  ZoomChoice choice;
  double host;  // 0: none sent
  double system;
  Density density;
};

TEST(Zoom, TheUsersChoiceWinsThenTheHostsFactorThenTheSystems) {
  // In the first three rows the host or the system asks for another density than the user, so a
  // wrong order of precedence changes the result: k150 must hold against a host at 1.0 and a
  // system at 2.0.
  const ChoiceCase cases[] = {
      {ZoomChoice::k100, 2.0, 2.0, Density::k100},
      {ZoomChoice::k150, 1.0, 2.0, Density::k150},
      {ZoomChoice::k200, 0.0, 1.0, Density::k200},
      {ZoomChoice::kFollowSystem, 1.5, 2.0,
       Density::k150},  // the host's factor before the system's
      {ZoomChoice::kFollowSystem, 1.0, 2.0, Density::k100},  // a host that says 1 means 1
      {ZoomChoice::kFollowSystem, 0.0, 2.0, Density::k200},  // none sent: the system's
      {ZoomChoice::kFollowSystem, 0.0, 1.25, Density::k150},
      {ZoomChoice::kFollowSystem, 0.0, 1.0, Density::k100},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << int(c.choice) << " host " << c.host << " system " << c.system);
    EXPECT_EQ(chooseDensity(c.choice, c.host, c.system), c.density);
  }
}

TEST(Zoom, AChoiceComesBackFromTheStoreAndAnOlderStoreFollowsTheSystem) {
  for (const ZoomChoice choice :
       {ZoomChoice::k100, ZoomChoice::k150, ZoomChoice::k200, ZoomChoice::kFollowSystem})
    EXPECT_EQ(zoomChoiceOf(storedTextOf(choice)), choice);
  // Text that stands for no choice falls back to following the system. A plain number gets no
  // rounding either: 75 does not become k100, nor 300 k200.
  for (const char* other : {"", "75", "300", "Zoom 200 %", "system!"})
    EXPECT_EQ(zoomChoiceOf(other), ZoomChoice::kFollowSystem) << other;
}

TEST(Zoom, TheMenuOffersEachChoiceOnce) {
  // Equal choices would get equal indices, so a choice listed twice would fail at one of its two
  // places.
  for (int i = 0; i < kZoomMenuEntries; ++i) EXPECT_EQ(zoomMenuIndexOf(kZoomMenu[i].choice), i);
  EXPECT_EQ(std::string(kZoomMenu[kZoomMenuEntries - 1].title), "Follow the system");
}

}  // namespace
}  // namespace tyx::test
