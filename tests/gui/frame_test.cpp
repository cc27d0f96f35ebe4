// The frame: views in creation order, mouse routing to the topmost view or
// the modal view, entered/exited tracking, dirty regions redrawn in idle,
// timers, and closing.

#include <gtest/gtest.h>

#include "gui_test_support.h"

namespace {

using guitest::HeadlessFrame;
using guitest::MortalView;
using guitest::ProbeView;

// The views overlap from x = 50 to 100. A point there goes to the view added last, and getViewAt
// has to agree with the routing of clicks.
TEST(FrameRouting, MouseGoesToTheTopmostViewUnderThePointer) {
  HeadlessFrame frame;
  auto* lower = new ProbeView(CRect(0, 0, 100, 50));
  auto* upper = new ProbeView(CRect(50, 0, 150, 50));
  frame->addView(lower);
  frame->addView(upper);
  frame.click(CPoint(75, 10));  // both: the later one is on top
  EXPECT_EQ(upper->downs, 1);
  EXPECT_EQ(lower->downs, 0);
  frame.click(CPoint(25, 10));
  EXPECT_EQ(lower->downs, 1);
  frame.click(CPoint(180, 90));  // nobody
  // The click on the background reached neither view, so the total is still one press each.
  EXPECT_EQ(lower->downs + upper->downs, 2);
  EXPECT_EQ(frame->getViewAt(CPoint(75, 10)), upper);
  EXPECT_EQ(frame->getViewAt(CPoint(25, 10)), lower);
  EXPECT_EQ(frame->getViewAt(CPoint(180, 90)), nullptr);
}

// The upper view covers the lower one completely, so a press gets through to the lower one just
// when the upper one is skipped.
TEST(FrameRouting, InvisibleAndMouseDisabledViewsAreSkipped) {
  HeadlessFrame frame;
  auto* lower = new ProbeView(CRect(0, 0, 100, 50));
  auto* upper = new ProbeView(CRect(0, 0, 100, 50));
  frame->addView(lower);
  frame->addView(upper);
  upper->setVisible(false);
  frame.click(CPoint(10, 10));
  EXPECT_EQ(lower->downs, 1);
  upper->setVisible(true);
  upper->setMouseEnabled(false);
  frame.click(CPoint(10, 10));
  EXPECT_EQ(lower->downs, 2);
  EXPECT_EQ(upper->downs, 0);
}

// Once a view has handled the press, moves and the release go to it by capture and not by
// position. A control can thus follow a drag beyond its own edges.
TEST(FrameRouting, AHandledPressCapturesMovesAndTheRelease) {
  HeadlessFrame frame;
  auto* pressed = new ProbeView(CRect(0, 0, 50, 50));
  auto* other = new ProbeView(CRect(50, 0, 100, 50));
  frame->addView(pressed);
  frame->addView(other);
  frame.press(CPoint(10, 10));
  frame.move(CPoint(70, 10));  // over the other view, still the pressed one's drag
  frame.release(CPoint(70, 10));
  EXPECT_EQ(pressed->moves, 1);
  EXPECT_EQ(pressed->ups, 1);
  EXPECT_EQ(other->moves, 0);
  EXPECT_EQ(other->ups, 0);
}

TEST(FrameRouting, APressThatWantsNoMoreGetsNoMovesOrRelease) {
  HeadlessFrame frame;
  // The result given here ends the view's interest at the press, so no capture begins.
  auto* view = new ProbeView(CRect(0, 0, 50, 50), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
  frame->addView(view);
  frame.press(CPoint(10, 10));
  frame.move(CPoint(12, 10), kLButton);
  frame.release(CPoint(12, 10));
  EXPECT_EQ(view->downs, 1);
  EXPECT_EQ(view->ups, 0);
  EXPECT_EQ(view->moves, 1);  // as a plain hover move, not a drag
}

// The click and the wheel at (10, 10) lie outside the modal view and still go to it, while the
// control beneath the pointer gets nothing. getViewAt is stricter: it answers with the modal view
// inside its rectangle and with null elsewhere.
TEST(FrameRouting, ModalViewAloneGetsTheMouseWhereverItIs) {
  HeadlessFrame frame;
  auto* control = new ProbeView(CRect(0, 0, 50, 50));
  auto* modal = new ProbeView(CRect(100, 0, 200, 100));
  frame->addView(control);
  ASSERT_TRUE(frame->setModalView(modal));
  EXPECT_EQ(frame->getNbViews(), 2);  // added on top
  EXPECT_EQ(frame->getView(1), modal);
  frame.click(CPoint(10, 10));
  frame.wheel(CPoint(10, 10), 1);
  EXPECT_EQ(control->downs, 0);
  EXPECT_EQ(control->wheelTotal, 0);
  EXPECT_EQ(modal->downs, 1);
  EXPECT_EQ(modal->wheelTotal, 1);
  EXPECT_EQ(frame->getViewAt(CPoint(10, 10)), nullptr);
  EXPECT_EQ(frame->getViewAt(CPoint(150, 10)), modal);

  // Clearing removes it from the frame but leaves it alive for its owner.
  ASSERT_TRUE(frame->setModalView(nullptr));
  EXPECT_EQ(frame->getNbViews(), 1);
  // The frame has let go and one reference is left, which now belongs to the test; hence the
  // forget below.
  EXPECT_EQ(modal->getNbReference(), 1);
  EXPECT_EQ(modal->getFrame(), nullptr);
  modal->forget();
  frame.click(CPoint(10, 10));
  EXPECT_EQ(control->downs, 1);
}

// A refused view is not taken over by the frame, so the caller still has to release it. The first
// view stays modal.
TEST(FrameRouting, SecondModalViewIsRefused) {
  HeadlessFrame frame;
  auto* first = new ProbeView(CRect(0, 0, 10, 10));
  auto* second = new ProbeView(CRect(0, 0, 10, 10));
  ASSERT_TRUE(frame->setModalView(first));
  EXPECT_FALSE(frame->setModalView(second));
  EXPECT_EQ(frame->getModalView(), first);
  second->forget();
}

// Moving within a view does not enter it again: two moves over the first view count as one.
// Leaving for another view, for the background or for outside the window each counts as an exit.
TEST(FrameRouting, EnteredAndExitedFollowThePointer) {
  HeadlessFrame frame;
  auto* a = new ProbeView(CRect(0, 0, 50, 50));
  auto* b = new ProbeView(CRect(50, 0, 100, 50));
  frame->addView(a);
  frame->addView(b);
  frame.move(CPoint(10, 10), 0);
  frame.move(CPoint(20, 10), 0);
  EXPECT_EQ(a->entered, 1);
  EXPECT_EQ(frame->getMouseOverView(), a);
  frame.move(CPoint(60, 10), 0);
  EXPECT_EQ(a->exited, 1);
  EXPECT_EQ(b->entered, 1);
  frame.move(CPoint(60, 80), 0);  // background
  EXPECT_EQ(b->exited, 1);
  EXPECT_EQ(frame->getMouseOverView(), nullptr);
  frame.move(CPoint(60, 10), 0);
  CPoint outside(-5, 10);
  frame->onMouseExited(outside, 0);  // the pointer leaves the window
  EXPECT_EQ(b->exited, 2);
  CPoint where;
  frame->getCurrentMouseLocation(where);
  // After the pointer has left the window, (−1, −1) stands for no position.
  EXPECT_EQ(where, CPoint(-1, -1));
}

TEST(FrameRouting, PointerLocationIsTheLastEventPosition) {
  HeadlessFrame frame;
  frame.move(CPoint(33, 44), 0);
  CPoint where;
  frame->getCurrentMouseLocation(where);
  EXPECT_EQ(where, CPoint(33, 44));
}

// Injected events wait in the window until idle collects them, so nothing has arrived before that
// call. The button flags, including shift and double click, must come through unchanged.
TEST(FrameRouting, EventsFromTheWindowArriveInIdle) {
  HeadlessFrame frame;
  auto* view = new ProbeView(CRect(0, 0, 50, 50));
  frame->addView(view);
  gui::Event down;
  down.type = gui::EventType::mouseDown;
  down.where = CPoint(5, 6);
  down.buttons = kLButton | kShift | kDoubleClick;
  frame.window().inject(down);
  gui::Event wheel;
  wheel.type = gui::EventType::wheel;
  wheel.where = CPoint(5, 6);
  wheel.wheelDistance = -1;
  frame.window().inject(wheel);
  EXPECT_EQ(view->downs, 0);
  frame->idle();
  EXPECT_EQ(view->downs, 1);
  EXPECT_EQ(view->lastWhere, CPoint(5, 6));
  EXPECT_EQ(view->lastButtons, kLButton | kShift | kDoubleClick);
  EXPECT_EQ(view->wheelTotal, -1);
}

// A new frame is dirty as a whole, so no view has to ask for its first drawing.
TEST(FrameDrawing, FirstIdleDrawsAndPutsEverything) {
  HeadlessFrame frame;
  auto* view = new ProbeView(CRect(10, 10, 20, 20));
  frame->addView(view);
  frame->idle();
  EXPECT_EQ(view->draws, 1);
  const gui::Image& shown = frame.window().shown();
  EXPECT_EQ(shown.at(15, 15), guitest::packRgba(10, 20, 30));
  EXPECT_EQ(shown.at(5, 5), guitest::packRgba(0, 0, 0));  // no background: black
}

TEST(FrameDrawing, IdleWithNothingChangedDrawsAndPutsNothing) {
  HeadlessFrame frame;
  auto* view = new ProbeView(CRect(10, 10, 20, 20));
  frame->addView(view);
  frame->idle();
  // The first idle puts the whole picture; forgetting that leaves just what the later calls do.
  frame.window().clearPuts();
  frame->idle();
  frame->idle();
  EXPECT_EQ(view->draws, 1);
  EXPECT_TRUE(frame.window().puts().empty());
}

// Marking one view dirty must cost one drawing of that view and one put of exactly its rectangle,
// and the other view keeps its single draw. Right and bottom of the put are exclusive, as in the
// view's own rectangle.
TEST(FrameDrawing, OnlyTheChangedViewsRectangleIsDrawnAndPut) {
  HeadlessFrame frame;
  auto* a = new ProbeView(CRect(10, 10, 20, 20));
  auto* b = new ProbeView(CRect(100, 10, 120, 30));
  frame->addView(a);
  frame->addView(b);
  frame->idle();
  frame.window().clearPuts();
  b->colour = CColor{200, 100, 50, 255};
  b->setDirty();
  frame->idle();
  EXPECT_EQ(a->draws, 1);
  EXPECT_EQ(b->draws, 2);
  ASSERT_EQ(frame.window().puts().size(), 1u);
  const gui::PixelRect put = frame.window().puts()[0];
  EXPECT_EQ(put.left, 100);
  EXPECT_EQ(put.top, 10);
  EXPECT_EQ(put.right, 120);
  EXPECT_EQ(put.bottom, 30);
  EXPECT_EQ(frame.window().shown().at(110, 20), guitest::packRgba(200, 100, 50));
}

// A value set from code, without any mouse event, has to mark the control dirty by itself. The
// strip has three images of 10 rows, and the highest value, 1, shows the last of them, number 2.
TEST(FrameDrawing, ControlValueChangeMakesItDirty) {
  HeadlessFrame frame;
  CBitmap* strip = guitest::makeStrip(10, 10, 3);
  auto* indicator = new CMovieBitmap(CRect(0, 0, 10, 10), nullptr, 1, 3, 10, strip);
  strip->forget();
  frame->addView(indicator);
  frame->idle();
  EXPECT_FALSE(indicator->isDirty());
  frame.window().clearPuts();
  indicator->setValue(1);  // as the editor does from a parameter change
  EXPECT_TRUE(indicator->isDirty());
  frame->idle();
  EXPECT_EQ(frame.window().puts().size(), 1u);
  EXPECT_EQ(guitest::shownFrame(frame.window().shown(), 5, 5), 2);
}

// Point (30, 30) lies in both views. Redrawing the lower one alone would paint over the upper one
// there, so whatever overlaps the dirty area has to be drawn again in order, from bottom to top.
TEST(FrameDrawing, OverlappingViewsKeepTheirOrderWhenOneRedraws) {
  HeadlessFrame frame;
  auto* lower = new ProbeView(CRect(0, 0, 40, 40));
  auto* upper = new ProbeView(CRect(20, 20, 60, 60));
  upper->colour = CColor{250, 0, 0, 255};
  frame->addView(lower);
  frame->addView(upper);
  frame->idle();
  lower->colour = CColor{0, 250, 0, 255};
  lower->setDirty();
  frame->idle();
  EXPECT_EQ(frame.window().shown().at(30, 30), guitest::packRgba(250, 0, 0));  // still on top
  EXPECT_EQ(frame.window().shown().at(10, 10), guitest::packRgba(0, 250, 0));
}

// The background has 3 frames of 4 rows and fills the 10 × 12 window exactly: row 0 belongs to
// frame 0, row 11 to frame 2.
TEST(FrameDrawing, BackgroundShowsWhereNoViewIs) {
  HeadlessFrame frame(CRect(0, 0, 10, 12));
  CBitmap* background = guitest::makeStrip(10, 4, 3);
  frame->setBackground(background);
  background->forget();
  frame->idle();
  EXPECT_EQ(guitest::shownFrame(frame.window().shown(), 0, 0), 0);
  EXPECT_EQ(guitest::shownFrame(frame.window().shown(), 9, 11), 2);
}

// While the view is there, its colour matches no strip frame, hence −1. Removing it must mark its
// area dirty, or its last picture would stay in the window.
TEST(FrameDrawing, RemovedViewsAreaIsRedrawnWithTheBackground) {
  HeadlessFrame frame(CRect(0, 0, 10, 12));
  CBitmap* background = guitest::makeStrip(10, 4, 3);
  frame->setBackground(background);
  background->forget();
  auto* view = new ProbeView(CRect(0, 0, 5, 5));
  frame->addView(view);
  frame->idle();
  EXPECT_EQ(guitest::shownFrame(frame.window().shown(), 2, 2), -1);
  // Called this way, the frame also gives up its reference, so the view must not be used
  // afterwards.
  frame->removeView(view);
  frame->idle();
  EXPECT_EQ(guitest::shownFrame(frame.window().shown(), 2, 2), 0);
}

// An expose means the window lost its contents, not that a view changed. The pixels kept by the
// frame are put again for the exposed area, here up to x = 30 and so wider than the view, and the
// draw count stays at 1.
TEST(FrameDrawing, ExposeRepaintsWithoutRedrawing) {
  HeadlessFrame frame;
  auto* view = new ProbeView(CRect(10, 10, 20, 20));
  frame->addView(view);
  frame->idle();
  frame.window().clearPuts();
  gui::Event expose;
  expose.type = gui::EventType::expose;
  expose.area = CRect(0, 0, 30, 30);
  frame.window().inject(expose);
  frame->idle();
  EXPECT_EQ(view->draws, 1);
  ASSERT_EQ(frame.window().puts().size(), 1u);
  EXPECT_EQ(frame.window().puts()[0].right, 30);
}

TEST(FrameDrawing, DirtyRegionMergesTouchingRectangles) {
  HeadlessFrame frame;
  // This clears the first full-size dirty area, which would otherwise swallow the rectangles
  // below.
  frame->idle();
  frame->invalidRect(CRect(0, 0, 10, 10));
  frame->invalidRect(CRect(5, 5, 20, 20));
  frame->invalidRect(CRect(100, 50, 110, 60));
  // The first two rectangles overlap and become one box from 0 to 20; the third lies apart and
  // stays separate, so a small change far away does not cause a large redraw.
  ASSERT_EQ(frame->getDirtyRegion().size(), 2u);
  EXPECT_EQ(frame->getDirtyRegion()[0].right, 20);
}

// The count is read straight after close, while the test's frame object still exists, so it is
// close itself that releases the views: three ordinary ones and the modal one.
TEST(FrameLifetime, CloseReleasesEveryViewAndDetaches) {
  int deaths = 0;
  auto frame = std::make_unique<HeadlessFrame>();
  for (int i = 0; i < 3; ++i) (*frame)->addView(new MortalView(CRect(0, 0, 5, 5), &deaths));
  (*frame)->setModalView(new MortalView(CRect(0, 0, 5, 5), &deaths));
  gui::HeadlessWindow& window = frame->window();
  EXPECT_TRUE(window.isOpen());
  // The parent is compared as a bare pointer value and is not a real window.
  EXPECT_EQ(window.parent(), reinterpret_cast<void*>(0x1234));
  frame->close();
  EXPECT_EQ(deaths, 4);  // the modal view too
}

// Passing false hands the frame's reference back to the caller. The view then lives on outside the
// frame until the test forgets it.
TEST(FrameLifetime, ViewRemovedWithoutForgetStaysAlive) {
  int deaths = 0;
  HeadlessFrame frame;
  auto* view = new MortalView(CRect(0, 0, 5, 5), &deaths);
  frame->addView(view);
  frame->removeView(view, false);
  EXPECT_EQ(deaths, 0);
  EXPECT_FALSE(frame->containsView(view));
  view->forget();
  EXPECT_EQ(deaths, 1);
}

// Both sides must hear of an edit: the listener gets events, the editor gets the control's tag,
// 17, with begin before end.
TEST(FrameEditing, ControlEditsReachTheListenerAndTheEditor) {
  guitest::RecordingListener listener;
  HeadlessFrame frame;
  auto* control = new CControl(CRect(0, 0, 10, 10), &listener, 17);
  frame->addView(control);
  control->beginEdit();
  control->endEdit();
  EXPECT_EQ(listener.count(guitest::Event::begin), 1);
  EXPECT_EQ(listener.count(guitest::Event::end), 1);
  EXPECT_EQ(frame.editor.edits, (std::vector<std::string>{"begin 17", "end 17"}));
}

// A view that asks for a timer and counts when it comes.
class TimerProbe : public CView {
 public:
  using CView::CView;
  void onTimer() override { ++fired; }
  int fired = 0;
};

// The second argument is a point on the clock and not a delay: set for 1200, it is still silent at
// 1199 and fires at 1200. The second idle at the same tick shows that the timer is used up by
// firing.
TEST(FrameTimers, TimerFiresOnceWhenTheClockReachesIt) {
  HeadlessFrame frame;
  auto* view = new TimerProbe(CRect(0, 0, 5, 5));
  frame->addView(view);
  frame.window().setTicks(1000);
  frame->scheduleTimer(view, 1200);
  frame.window().setTicks(1199);
  frame->idle();
  EXPECT_EQ(view->fired, 0);
  frame.window().setTicks(1200);
  frame->idle();
  frame->idle();
  EXPECT_EQ(view->fired, 1);
}

// The view is kept alive so that its counter can still be read. The frame must forget the timer on
// removal, since a view released at that point would otherwise be called after its end.
TEST(FrameTimers, RemovedViewsTimerIsDropped) {
  HeadlessFrame frame;
  auto* view = new TimerProbe(CRect(0, 0, 5, 5));
  frame->addView(view);
  frame->scheduleTimer(view, 10);
  frame->removeView(view, false);
  frame.window().setTicks(100);
  frame->idle();
  EXPECT_EQ(view->fired, 0);
  view->forget();
}

TEST(FrameWindow, FrameWithoutParentStillDraws) {
  // The linked headless backend opens with no parent; the frame draws either way.
  guitest::RecordingEditor editor;
  // The editor is a local made before the frame, so it is still there when close runs.
  CFrame* frame = new CFrame(CRect(0, 0, 30, 20), nullptr, &editor);
  auto* view = new ProbeView(CRect(0, 0, 10, 10));
  frame->addView(view);
  // This draws at once, without an idle, and the check reads the frame's own pixels instead of
  // those shown in a window.
  frame->drawAll();
  EXPECT_EQ(frame->getPixels().at(5, 5), guitest::packRgba(10, 20, 30));
  frame->close();
}

}  // namespace
