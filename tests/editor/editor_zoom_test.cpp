// The editor's window at 150 % and 200 %, headless, with the real effect: the
// size the host is told, where the zoom comes from, controls that keep their
// feel in the window's own units while events come in device pixels, the
// pop-up list at its scaled place, the zoom menu through a host that sizes the
// window and one that will not, and partial redraws.

#include <gtest/gtest.h>

#include <memory>

#include "editor/Editor.h"
#include "editor/control_table.h"
#include "editor/zoom.h"
#include "effect/screenshot_request.h"
#include "effect/tyx.h"
#include "platform/gui/coptionmenu.h"
#include "platform/gui/native_window_headless.h"
#include "platform/os/settings_store.h"
#include "support/temporary_folder.h"
#include "support/test_host.h"

namespace tyx::test {
namespace {

using gui::Density;

// Runs the real effect and editor with a headless window. The editor owns that window; the fixture
// keeps only a bare pointer to it, good while the editor stays open, so a test that closes and
// reopens must go through open() to get the new one. The host is shared between tests, which is
// why each one starts from a reset.
class EditorZoomTest : public ::testing::Test {
 protected:
  EditorZoomTest() {
    // The reset comes before the effect is made, so that the new instance does not start on host
    // settings left by an earlier test, such as canSizeWindow.
    resetHost();
    fx = makeTyx();
  }
  // The editor is closed while the effect still exists, as the members are destroyed only after
  // this body has run.
  ~EditorZoomTest() override { editor().close(); }

  Editor& editor() { return *dynamic_cast<Editor*>(fx->getEditor()); }
  // Goes the way a host would: the two constants travel as index and value of a vendor call, the
  // factor as its float argument.
  void sendHostScale(float factor) {
    AEffect* e = fx->getAeffect();
    e->dispatcher(e, effVendorSpecific, kHostScaleVendor, kHostScaleRequest, nullptr, factor);
  }
  // The effect points r at a rectangle of its own, so nothing is freed here. The size is in device
  // pixels and can be asked for with no window open.
  std::pair<int, int> rect() {
    AEffect* e = fx->getAeffect();
    ERect* r = nullptr;
    e->dispatcher(e, effEditGetRect, 0, 0, &r, 0.0f);
    return {r->right - r->left, r->bottom - r->top};
  }
  // Send the host's scale first when a test needs a given density from the start. A failing ASSERT
  // leaves only this helper, and the test body goes on.
  void open() {
    auto owned = std::make_unique<gui::HeadlessWindow>();
    window = owned.get();
    ASSERT_TRUE(editor().openHeadless(std::move(owned)));
    editor().idle();
    editor().idle();
  }
  // Events in the window's device pixels, as a window system delivers them.
  void send(gui::EventType type, double x, double y, int32_t buttons) {
    gui::Event event;
    event.type = type;
    event.where = CPoint(x, y);
    event.buttons = buttons;
    window->inject(event);
    // One idle follows each event, so that work the editor puts off until idle is done before the
    // test looks.
    editor().idle();
  }
  // A point of the window in device pixels at the window's density.
  static CPoint device(const CPoint& where, Density density) {
    // The layout tables are in units at 100 %: the point (20, 30) there is (40, 60) at k200.
    const double s = gui::scaleOf(density);
    return CPoint(where.x * s, where.y * s);
  }
  static CPoint centreOf(int tag) {
    // Panel rows are tried first, then control rows. The tag must be in one of the two tables, as
    // the second row is used without a null check.
    if (const PanelRow* panel = panelRowOfTag(tag)) return panel->rect.toCRect().getCenter();
    return controlRowOfTag(tag)->rect.toCRect().getCenter();
  }

  // Declared before fx, so the temporary settings folder is in place when the effect is made and
  // outlives it.
  ScopedConfigHome config;
  std::unique_ptr<Tyx> fx;
  gui::HeadlessWindow* window = nullptr;
};

// The first three answers come with no window open. A factor of 1.25 is taken to 150 %, where 875
// × 1.5 = 1312.5 and 171 × 1.5 = 256.5 lose their half pixel. Opening must not change the size
// already told.
TEST_F(EditorZoomTest, TheHostIsToldTheSizeAtTheDensityBeforeAndWhileOpen) {
  EXPECT_EQ(rect(), std::make_pair(875, 171));
  sendHostScale(2.0f);
  EXPECT_EQ(rect(), std::make_pair(1750, 342));
  sendHostScale(1.25f);
  EXPECT_EQ(rect(), std::make_pair(1312, 256));
  open();
  EXPECT_EQ(editor().density(), Density::k150);
  EXPECT_EQ(rect(), std::make_pair(1312, 256));
  EXPECT_EQ(editor().getFrame()->getPixels().width, 1312);
}

TEST_F(EditorZoomTest, TheUsersChoiceIsKeptForTheNextInstanceAndWinsOverTheHost) {
  editor().setZoomChoice(ZoomChoice::k150);
  EXPECT_EQ(SettingsStore("Vantrel", "Tyx27").readText(kZoomValueName), "150");
  auto next = makeTyx();
  auto* nextEditor = dynamic_cast<Editor*>(next->getEditor());
  EXPECT_EQ(nextEditor->zoomChoice(), ZoomChoice::k150);
  nextEditor->setHostScaleFactor(2.0f);
  // This editor has no window, so the test asks for the density it would use: the user's 150 %,
  // not the 200 % the host sent.
  EXPECT_EQ(nextEditor->wantedDensity(), Density::k150);
  // A store without the value, as an older one is, follows the system.
  SettingsStore("Vantrel", "Tyx27").remove(kZoomValueName);
  auto older = makeTyx();
  EXPECT_EQ(dynamic_cast<Editor*>(older->getEditor())->zoomChoice(), ZoomChoice::kFollowSystem);
}

// 100 device pixels at 200 % are 50 units, a quarter of the range, so 0.5 becomes 0.75. If events
// were not converted to units, the same drag would count as half the range and end at 1.0.
TEST_F(EditorZoomTest, AtTwiceTheSizeAKnobTakesTwiceTheDevicePixelsOfDrag) {
  sendHostScale(2.0f);
  open();
  ASSERT_EQ(editor().density(), Density::k200);
  fx->setParameter(kMainMix, 0.5f);
  editor().idle();
  const CPoint knob = device(centreOf(kMainMix), Density::k200);
  send(gui::EventType::mouseMoved, knob.x, knob.y, 0);
  send(gui::EventType::mouseDown, knob.x, knob.y, kLButton);
  send(gui::EventType::mouseMoved, knob.x, knob.y - 100, kLButton);  // 50 units: a quarter
  send(gui::EventType::mouseUp, knob.x, knob.y - 100, kLButton);
  EXPECT_NEAR(fx->getParameter(kMainMix), 0.75f, 1e-6);
}

TEST_F(EditorZoomTest, AtTwiceTheSizeASwitchTakesTheHalfThePointerIsIn) {
  sendHostScale(2.0f);
  open();
  const gui::LayoutRect& mode = controlRowOfTag(kDlyLMode)->rect;
  // 0.25 lies in the lower half, so the switch starts at step 0 and the first click has to change
  // it.
  fx->setParameter(kDlyLMode, 0.25f);
  editor().idle();
  const CPoint right = device(CPoint(mode.right - 3, (mode.top + mode.bottom) / 2), Density::k200);
  send(gui::EventType::mouseMoved, right.x, right.y, 0);
  send(gui::EventType::mouseDown, right.x, right.y, kLButton);
  send(gui::EventType::mouseUp, right.x, right.y, kLButton);
  EXPECT_EQ(stepIndex(fx->getParameter(kDlyLMode), 2), 1);
  const CPoint left = device(CPoint(mode.left + 3, (mode.top + mode.bottom) / 2), Density::k200);
  send(gui::EventType::mouseDown, left.x, left.y, kLButton);
  send(gui::EventType::mouseUp, left.x, left.y, kLButton);
  EXPECT_EQ(stepIndex(fx->getParameter(kDlyLMode), 2), 0);
}

// The list below the preset list's button, in device pixels: at 200 % twice
// the place and twice the size of the list at 100 %.
TEST_F(EditorZoomTest, ThePresetListOpensAtItsScaledPlaceWithScaledEntries) {
  gui::PixelRect at[2];
  int shownWidth[2] = {};
  const Density densities[2] = {Density::k100, Density::k200};
  for (int i = 0; i < 2; ++i) {
    // The scale is sent while the editor is closed, so each pass opens a new window directly at
    // its density.
    editor().close();
    sendHostScale(gui::scaleOf(densities[i]) > 1 ? 2.0f : 1.0f);
    open();
    const CPoint list = device(centreOf(kTagPresetList), densities[i]);
    send(gui::EventType::mouseMoved, list.x, list.y, 0);
    send(gui::EventType::mouseDown, list.x, list.y, kLButton);
    send(gui::EventType::mouseUp, list.x, list.y, kLButton);
    ASSERT_NE(window->popup(), nullptr);
    // Copied out now, because the next pass closes this window and its list.
    at[i] = window->popup()->area();
    shownWidth[i] = window->popup()->shown().width;
  }
  const gui::PixelRect list =
      gui::devicePixelsOf(panelRowOfTag(kTagPresetList)->rect.toCRect(), Density::k200);
  EXPECT_EQ(at[1].left, list.left);
  EXPECT_EQ(at[1].top, list.bottom);
  EXPECT_EQ(at[1].left, 2 * at[0].left);
  EXPECT_EQ(at[1].top, 2 * at[0].top);
  EXPECT_EQ(at[1].width(), 2 * at[0].width());
  EXPECT_EQ(at[1].height(), 2 * at[0].height());
  // The picture in the list must be as wide as the list's own window, not merely drawn at 100 %
  // inside a doubled one.
  EXPECT_EQ(shownWidth[1], at[1].width());
}

// A point of the panel outside every control and the logo.
CPoint backgroundPoint() {
  // In units at 100 %, so it has to pass through device() at other densities. If the layout
  // changes and a control covers this point, choose another one.
  return CPoint(600, 145);
}

class ZoomMenuTest : public EditorZoomTest {
 protected:
  // A right click on the background, then the entry of the choice in its list.
  void chooseFromTheZoomMenu(ZoomChoice choice) {
    // The density is read at each call, since an earlier choice in the same test may have changed
    // it.
    const CPoint where = device(backgroundPoint(), editor().density());
    send(gui::EventType::mouseMoved, where.x, where.y, 0);
    send(gui::EventType::mouseDown, where.x, where.y, kRButton);
    send(gui::EventType::mouseUp, where.x, where.y, kRButton);
    ASSERT_NE(window->popup(), nullptr) << "the zoom menu opens";
    const COptionMenu* menu = editor().zoomMenu();
    ASSERT_NE(menu, nullptr);
    // The entry's place comes from the menu's own layout, in units and relative to the list,
    // because the click below goes to the popup and not to the main window.
    const CRect entry = menu->getPopupLayout().entryRect(zoomMenuIndexOf(choice));
    const CPoint inside = device(entry.getCenter(), editor().density());
    gui::Event press;
    press.type = gui::EventType::mouseDown;
    press.where = inside;
    press.buttons = kLButton;
    gui::Event release = press;
    release.type = gui::EventType::mouseUp;
    window->popup()->inject(press);
    window->popup()->inject(release);
    // Events for the popup bypass send(), so the idle that send() would add is given here.
    editor().idle();
  }
};

TEST_F(ZoomMenuTest, TheBackgroundIsFreeOfControlsWhereTheMenuIsOpened) {
  open();
  EXPECT_EQ(editor().getFrame()->getViewAt(backgroundPoint()), nullptr);
}

// Follows one choice through everything that depends on it: the request to the host, the window,
// the density, the rebuilt controls and the stored text. At 200 % the size is 2 × 875 = 1750 by 2
// × 171 = 342.
TEST_F(ZoomMenuTest, AHostThatSizesTheWindowGetsTheNewSizeAndTheWindowTheNewDensity) {
  host().canSizeWindow = true;
  open();
  chooseFromTheZoomMenu(ZoomChoice::k200);
  EXPECT_EQ(editor().zoomChoice(), ZoomChoice::k200);
  ASSERT_EQ(host().windowSizes.size(), 1u);
  EXPECT_EQ(host().windowSizes[0], std::make_pair(1750, 342));
  EXPECT_EQ(editor().density(), Density::k200);
  EXPECT_EQ(window->resizes(), 1);
  EXPECT_EQ(editor().getFrame()->getPixels().width, 1750);
  EXPECT_EQ(rect(), std::make_pair(1750, 342));
  EXPECT_NE(editor().controlOfTag(kMainMix), nullptr) << "every control built again";
  EXPECT_EQ(SettingsStore("Vantrel", "Tyx27").readText(kZoomValueName), "200");
  // And back to following the system (1 here).
  chooseFromTheZoomMenu(ZoomChoice::kFollowSystem);
  // This second choice was clicked at 200 %, so it also shows that the menu still works after the
  // rebuild.
  EXPECT_EQ(editor().density(), Density::k100);
  EXPECT_EQ(rect(), std::make_pair(875, 171));
}

TEST_F(ZoomMenuTest, AHostThatWillNotSizeTheWindowKeepsItsSizeAndZoom) {
  host().canSizeWindow = true;
  // The host receives the request but refuses it, so windowSizes gains an entry while the window
  // and the reported size stay as they were.
  host().grantsWindowSize = false;
  open();
  chooseFromTheZoomMenu(ZoomChoice::k150);
  EXPECT_EQ(host().windowSizes.size(), 1u);
  EXPECT_EQ(editor().density(), Density::k100);
  EXPECT_EQ(window->resizes(), 0);
  EXPECT_EQ(rect(), std::make_pair(875, 171));
  // Asked once, not at every idle.
  for (int i = 0; i < 5; ++i) editor().idle();
  EXPECT_EQ(host().windowSizes.size(), 1u);
  // A host that cannot size windows at all is not asked.
  host().canSizeWindow = false;
  // Emptied so that the check below speaks of the second choice alone.
  host().windowSizes.clear();
  chooseFromTheZoomMenu(ZoomChoice::k200);
  EXPECT_TRUE(host().windowSizes.empty());
  EXPECT_EQ(editor().density(), Density::k100);
}

TEST_F(ZoomMenuTest, ARightClickOnAControlOrTheLogoOpensNoMenu) {
  open();
  for (const int tag : {int(kMainMix), int(kTagAbout)}) {
    // No conversion is needed: the window is open at 100 %, where units and device pixels agree.
    const CPoint where = centreOf(tag);
    send(gui::EventType::mouseMoved, where.x, where.y, 0);
    send(gui::EventType::mouseDown, where.x, where.y, kRButton);
    send(gui::EventType::mouseUp, where.x, where.y, kRButton);
    EXPECT_EQ(window->popup(), nullptr) << tag;
  }
}

TEST_F(EditorZoomTest, AChangedKnobIsAllThatIsPutAtEveryDensity) {
  for (const float factor : {1.0f, 1.5f, 2.0f}) {
    SCOPED_TRACE(factor);
    editor().close();
    sendHostScale(factor);
    open();
    fx->setParameter(kMainMix, 0.2f);
    editor().idle();
    // The value 0.2 is already drawn, so the puts recorded from here on come from the change to
    // 0.8.
    window->clearPuts();
    fx->setParameter(kMainMix, 0.8f);
    editor().idle();
    const gui::PixelRect knob =
        gui::deviceCover(controlRowOfTag(kMainMix)->rect.toCRect(), editor().density());
    // Without this, an editor that redrew nothing would pass, since the loop would have no put to
    // check.
    ASSERT_FALSE(window->puts().empty());
    for (const gui::PixelRect& put : window->puts()) {
      const bool inKnob = put.left >= knob.left && put.right <= knob.right && put.top >= knob.top &&
                          put.bottom <= knob.bottom;
      // The value display may change too (it shows the tempo here: it does not).
      EXPECT_TRUE(inKnob) << put.left << "," << put.top << " " << put.right << "," << put.bottom;
    }
  }
}

TEST_F(EditorZoomTest, TheWindowShowsWhatThePictureWithoutADisplayShows) {
  std::vector<unsigned char> picture(1750 * 342 * 4);
  ASSERT_TRUE(editor().drawWithoutDisplay(picture.data(), 1750, 342, 200));
  EXPECT_FALSE(editor().drawWithoutDisplay(picture.data(), 875, 171, 200)) << "the size is checked";
  sendHostScale(2.0f);
  open();
  const gui::Image& shown = window->shown();
  // The loop below steps through picture in rows of 1750 pixels, so the width has to be settled
  // first.
  ASSERT_EQ(shown.width, 1750);
  size_t differing = 0;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      const unsigned char* p = &picture[(size_t(y) * 1750 + x) * 4];
      // Differences are counted and checked once at the end; an expectation for each pixel could
      // print up to 598500 failures.
      differing += shown.at(x, y) != gui::packRgba(p[0], p[1], p[2], p[3]);
    }
  }
  EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace tyx::test
