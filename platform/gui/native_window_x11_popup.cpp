// The X11 pop-up: an override-redirect top-level window on a display
// connection of its own, placed at its owner's point on the screen. It grabs
// the pointer, so presses outside it arrive here (outside its size), and the
// keyboard, so Escape does.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gui/native_window_x11.h"

namespace gui {
namespace {

// Shows a pop-up as a bare X window, turning X events into the GUI's own and copying pixels to the
// screen. openPopup() makes an X11Popup and calls its open(), which connects, creates the window,
// image and graphics context, and makes a first try at the grabs. From then on pollEvents()
// repeats the grabs until they hold and translates what has arrived, while put() brings new
// pixels. The two drawing paths share image_: put() writes into it, and an Expose event is
// answered from it without involving the caller. destroy() releases whatever exists, so it also
// serves a half-finished open().
constexpr long kPopupEventMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                 EnterWindowMask | LeaveWindowMask | ExposureMask | KeyPressMask |
                                 KeyReleaseMask;
// XGrabPointer accepts pointer event bits only, so the key and exposure bits of the window's mask
// must stay out.
constexpr unsigned kPointerGrabMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

// Installed only around our own calls on our own connection (the process's
// handler belongs to the host); errors are found out from results.
int ignoreXError(Display*, XErrorEvent*) {
  return 0;
}

class ErrorHandlerScope {
 public:
  ErrorHandlerScope() : previous_(XSetErrorHandler(ignoreXError)) {}
  ~ErrorHandlerScope() { XSetErrorHandler(previous_); }
  ErrorHandlerScope(const ErrorHandlerScope&) = delete;
  ErrorHandlerScope& operator=(const ErrorHandlerScope&) = delete;

 private:
  XErrorHandler previous_;
};

// The mask itself is tested first because a zero mask would otherwise shift forever; it gives 0.
// For 0xF800 the result is 11.
int lowestBit(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

int bitCount(unsigned long mask) {
  int bits = 0;
  for (; mask; mask >>= 1) bits += int(mask & 1);
  return bits;
}

// One 8-bit channel into the visual's place for it.
unsigned long placeChannel(uint8_t value, unsigned long mask) {
  // The value is fitted to the width of the channel. Mask 0xF800 has 5 bits, so 255 becomes 255 >>
  // 3 = 31, and 31 << 11 is 0xF800. A 10-bit channel gets 255 << 2 = 1020. A zero mask yields 0.
  const int bits = bitCount(mask);
  const unsigned long scaled =
      bits >= 8 ? (unsigned long)value << (bits - 8) : (unsigned long)value >> (8 - bits);
  return (scaled << lowestBit(mask)) & mask;
}

struct PopupKey {
  KeySym symbol;
  uint8_t virt;
};
// translate() drops a key that has no entry here, so a new key must be added to reach the caller.
constexpr PopupKey kPopupKeys[] = {
    {XK_Escape, kVirtualKeyEscape}, {XK_Return, kVirtualKeyReturn}, {XK_KP_Enter, kVirtualKeyEnter},
    {XK_Up, kVirtualKeyUp},         {XK_Down, kVirtualKeyDown},
};

// 0 marks a button that isn't reported, such as the wheel's buttons 4 and 5; translate() then
// drops the event.
int32_t buttonFlagOf(unsigned button) {
  switch (button) {
    case Button1:
      return kLButton;
    case Button2:
      return kMButton;
    case Button3:
      return kRButton;
    default:
      return 0;
  }
}

int32_t heldButtonsOf(unsigned state) {
  int32_t flags = 0;
  if (state & Button1Mask) flags |= kLButton;
  if (state & Button2Mask) flags |= kMButton;
  if (state & Button3Mask) flags |= kRButton;
  return flags;
}

class X11Popup : public NativePopup {
 public:
  X11Popup() = default;
  ~X11Popup() override { destroy(); }
  X11Popup(const X11Popup&) = delete;
  X11Popup& operator=(const X11Popup&) = delete;

  bool open(Window owner, const PixelRect& area);
  bool isOpen() const override { return window_ != 0; }
  void pollEvents(std::vector<Event>& events) override;
  void put(const Image& pixels, const std::vector<PixelRect>& rects) override;

 private:
  void tryGrabs();
  void translate(XEvent& x, std::vector<Event>& events);
  void putArea(int left, int top, int width, int height);
  void markAsPopupMenu();
  void destroy();

  Display* display_ = nullptr;
  Window window_ = 0;
  GC gc_ = nullptr;
  XImage* image_ = nullptr;
  unsigned long redMask_ = 0, greenMask_ = 0, blueMask_ = 0;
  bool pointerGrabbed_ = false;
  bool keyboardGrabbed_ = false;
};

bool X11Popup::open(Window owner, const PixelRect& area) {
  display_ = XOpenDisplay(nullptr);
  if (!display_) return false;
  // Xlib's default handler ends the process on an error. With ours in place, a bad owner window
  // only makes XTranslateCoordinates return 0.
  ErrorHandlerScope scope;
  const int screen = DefaultScreen(display_);
  const Window root = RootWindow(display_, screen);
  int x = 0;
  int y = 0;
  Window child = 0;
  // area is relative to the owner, and the new window needs root coordinates. Window ids belong to
  // the server, so this connection can ask about a window made on another one.
  if (!XTranslateCoordinates(display_, owner, root, area.left, area.top, &x, &y, &child)) {
    destroy();
    return false;
  }
  // Kept on the screen where it fits.
  const int width = area.width();
  const int height = area.height();
  // On a screen 1920 wide, a pop-up 300 wide wanted at 1800 moves to 1620. The max comes last, so
  // a pop-up larger than the screen starts at 0 and runs over the far edge.
  x = std::max(0, std::min(x, DisplayWidth(display_, screen) - width));
  y = std::max(0, std::min(y, DisplayHeight(display_, screen) - height));

  Visual* visual = DefaultVisual(display_, screen);
  const int depth = DefaultDepth(display_, screen);
  // put() composes pixel values straight from the channel masks, which suits a TrueColor visual
  // and not one that looks its colours up in a palette.
  if (visual->c_class != TrueColor) {
    destroy();
    return false;
  }
  XSetWindowAttributes settings = {};
  // The window manager is bypassed: it neither moves nor decorates the window, and mapping doesn't
  // wait for it.
  settings.override_redirect = True;
  settings.event_mask = kPopupEventMask;
  // Without a background the server paints nothing of its own before our pixels come, which avoids
  // a flash.
  settings.background_pixmap = None;
  settings.border_pixel = 0;
  window_ = XCreateWindow(
      display_, root, x, y, unsigned(width), unsigned(height), 0, depth, InputOutput, visual,
      CWOverrideRedirect | CWEventMask | CWBackPixmap | CWBorderPixel, &settings);
  if (!window_) {
    destroy();
    return false;
  }
  image_ = XCreateImage(display_, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(width),
                        unsigned(height), 32, 0);
  if (!image_) {
    destroy();
    return false;
  }
  // XDestroyImage releases this buffer with free(), so it must come from the C allocator. Zeroed,
  // it gives defined pixels to an Expose that arrives before the first put().
  image_->data =
      static_cast<char*>(std::calloc(std::size_t(image_->bytes_per_line) * std::size_t(height), 1));
  redMask_ = visual->red_mask;
  greenMask_ = visual->green_mask;
  blueMask_ = visual->blue_mask;
  gc_ = XCreateGC(display_, window_, 0, nullptr);
  markAsPopupMenu();
  // Mapping comes before the grabs, since the server refuses to grab for a window that isn't
  // viewable. The type is set earlier still, so it is there when the window appears.
  XMapRaised(display_, window_);
  XSync(display_, False);
  tryGrabs();
  // When the buffer couldn't be allocated the window already exists; the destructor then takes it
  // down.
  return image_->data != nullptr;
}

// For compositors and window managers that look at the type.
void X11Popup::markAsPopupMenu() {
  const Atom type = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
  const Atom menu = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
  // Format 32 means an array of C longs to Xlib, whatever their size, and Atom has that type.
  XChangeProperty(display_, window_, type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&menu), 1);
}

// The press that opened the pop-up may still hold the pointer (the owner's
// implicit grab), so this is tried again until it succeeds.
void X11Popup::tryGrabs() {
  if (!pointerGrabbed_) {
    // owner_events is False, so positions are relative to this window wherever the pointer is. A
    // press to the left of it has a negative x.
    pointerGrabbed_ = XGrabPointer(display_, window_, False, kPointerGrabMask, GrabModeAsync,
                                   GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
  }
  if (!keyboardGrabbed_) {
    keyboardGrabbed_ = XGrabKeyboard(display_, window_, False, GrabModeAsync, GrabModeAsync,
                                     CurrentTime) == GrabSuccess;
  }
}

void X11Popup::translate(XEvent& x, std::vector<Event>& events) {
  Event event;
  switch (x.type) {
    case ButtonPress:
    case ButtonRelease:
      if (!buttonFlagOf(x.xbutton.button)) return;
      event.type = x.type == ButtonPress ? EventType::mouseDown : EventType::mouseUp;
      event.where = CPoint(x.xbutton.x, x.xbutton.y);
      // X reports the state from just before the event, so a press lacks its own button there and
      // it is added. Pressing left while right is held gives kLButton | kRButton.
      event.buttons = buttonFlagOf(x.xbutton.button) | heldButtonsOf(x.xbutton.state);
      break;
    case MotionNotify:
      event.type = EventType::mouseMoved;
      event.where = CPoint(x.xmotion.x, x.xmotion.y);
      event.buttons = heldButtonsOf(x.xmotion.state);
      break;
    case EnterNotify:
      event.type = EventType::mouseEntered;
      event.where = CPoint(x.xcrossing.x, x.xcrossing.y);
      break;
    case LeaveNotify:
      event.type = EventType::mouseExited;
      event.where = CPoint(x.xcrossing.x, x.xcrossing.y);
      break;
    case Expose:
      putArea(x.xexpose.x, x.xexpose.y, x.xexpose.width, x.xexpose.height);
      return;
    case KeyPress: {
      // Index 0 is the key's unshifted symbol, so holding Shift doesn't change the match.
      const KeySym symbol = XLookupKeysym(&x.xkey, 0);
      for (const PopupKey& key : kPopupKeys) {
        if (key.symbol == symbol) event.key.virt = key.virt;
      }
      if (event.key.virt == kVirtualKeyNone) return;
      event.type = EventType::keyDown;
      break;
    }
    default:
      return;
  }
  events.push_back(event);
}

void X11Popup::pollEvents(std::vector<Event>& events) {
  if (!isOpen()) return;
  ErrorHandlerScope scope;
  tryGrabs();
  // XNextEvent blocks on an empty queue, so it is called only while XPending reports something.
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    translate(event, events);
  }
}

void X11Popup::putArea(int left, int top, int width, int height) {
  XPutImage(display_, window_, gc_, image_, left, top, left, top, unsigned(width),
            unsigned(height));
}

void X11Popup::put(const Image& pixels, const std::vector<PixelRect>& rects) {
  if (!isOpen() || !image_->data) return;
  ErrorHandlerScope scope;
  for (PixelRect rect : rects) {
    // Clipping to both images keeps reads inside pixels and writes inside image_ when their sizes
    // differ. The loop variable is a copy, so the caller's list is untouched.
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min({rect.right, pixels.width, image_->width});
    rect.bottom = std::min({rect.bottom, pixels.height, image_->height});
    if (rect.empty()) continue;
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x) {
        const Pixel p = pixels.at(x, y);
        XPutPixel(image_, x, y,
                  placeChannel(redOf(p), redMask_) | placeChannel(greenOf(p), greenMask_) |
                      placeChannel(blueOf(p), blueMask_));
      }
    }
    putArea(rect.left, rect.top, rect.width(), rect.height());
  }
  // Requests wait in Xlib's buffer; without the flush the drawing could stay there until a later
  // call.
  XFlush(display_);
}

void X11Popup::destroy() {
  if (!display_) return;
  {
    ErrorHandlerScope scope;
    if (pointerGrabbed_) XUngrabPointer(display_, CurrentTime);
    if (keyboardGrabbed_) XUngrabKeyboard(display_, CurrentTime);
    if (image_) XDestroyImage(image_);
    if (gc_) XFreeGC(display_, gc_);
    if (window_) XDestroyWindow(display_, window_);
    // Errors from the requests above arrive here, while our handler is still installed.
    XSync(display_, False);
    XCloseDisplay(display_);
  }
  image_ = nullptr;
  gc_ = nullptr;
  window_ = 0;
  // A null display_ makes a second destroy() return at once, as when the destructor follows a
  // failed open().
  display_ = nullptr;
}

}  // namespace

std::unique_ptr<NativePopup> X11Window::openPopup(const PixelRect& area) {
  if (!isOpen() || area.empty()) return nullptr;
  auto popup = std::make_unique<X11Popup>();
  if (!popup->open(Window(windowId()), area)) return nullptr;
  return popup;
}

}  // namespace gui
