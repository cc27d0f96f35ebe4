/*
 * Shows a child window inside the host's window through Xlib and turns what the X server sends
 * back into the frame's events. Opening makes a private display connection, a window and a
 * client-side image in the format of the window's visual. Painting converts the wanted rectangles
 * into that image and sends just those parts to the server, while polling drains the connection's
 * queue through one translating switch. Keysym and scale lookups stand apart as helpers. X reports
 * errors late, so work on an open connection runs inside an error handler scope, and steps whose
 * errors must land there end with XSync.
 */
#include "platform/gui/native_window_x11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gui/x11_support.h"
#include "platform/os/ticks.h"

namespace gui {
namespace {

using x11::buttonFlagOf;
using x11::Channel;
using x11::channelOf;
using x11::ErrorHandlerScope;
using x11::heldButtonsOf;
using x11::modifiersOf;

// Two presses of one button within this time and distance make a double click.
constexpr Time kDoubleClickMilliseconds = 400;
// Checked on each axis on its own, so a second press 4 pixels right and 4 down still counts, and
// one 5 pixels right does not.
constexpr int kDoubleClickPixels = 4;

// X has no wheel events: by convention each wheel step arrives as a press of button 4 to 7.
constexpr unsigned kWheelUp = 4;
constexpr unsigned kWheelDown = 5;
constexpr unsigned kWheelLeft = 6;
constexpr unsigned kWheelRight = 7;

// StructureNotifyMask is what brings DestroyNotify, the one way we learn that the host's window
// took ours with it. MappingNotify needs no mask, as X sends it to every client.
constexpr long kEventMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask | ExposureMask | KeyPressMask |
                            KeyReleaseMask | StructureNotifyMask | FocusChangeMask;

// Copies out the byte at the lowest address of the 16-bit value 1; it is 1 only where the low byte
// is stored first.
bool hostIsLittleEndian() {
  const uint16_t probe = 1;
  unsigned char first = 0;
  std::memcpy(&first, &probe, 1);
  return first == 1;
}

// Up and right both give 1, down and left both give -1, so the event does not tell the axes apart.
// The 0 for other buttons is how translatePress knows that a press is no wheel step.
float wheelDistanceOf(unsigned button) {
  switch (button) {
    case kWheelUp:
    case kWheelRight:
      return 1.0f;
    case kWheelDown:
    case kWheelLeft:
      return -1.0f;
    default:
      return 0.0f;
  }
}

struct KeyMapping {
  KeySym symbol;
  uint8_t virt;
};
// Keys found here are reported by their virtual code alone; keyOf looks for a character only when
// no entry matches. Return and the keypad's Enter keep separate codes.
constexpr KeyMapping kKeys[] = {
    {XK_BackSpace, kVirtualKeyBack}, {XK_Tab, kVirtualKeyTab},       {XK_Return, kVirtualKeyReturn},
    {XK_KP_Enter, kVirtualKeyEnter}, {XK_Escape, kVirtualKeyEscape}, {XK_Home, kVirtualKeyHome},
    {XK_End, kVirtualKeyEnd},        {XK_Left, kVirtualKeyLeft},     {XK_Right, kVirtualKeyRight},
    {XK_Up, kVirtualKeyUp},          {XK_Down, kVirtualKeyDown},     {XK_Delete, kVirtualKeyDelete},
};

// The typed character comes from the keysym that the key and its modifiers
// select (Shift, Caps Lock, Num Lock and the group as XLookupString applies
// them), not from XLookupString's Latin-1 text, which has no euro sign and
// no letter of any other script.
CKeyCode keyOf(XKeyEvent& event) {
  // XLookupString wants a buffer for its text, but only the keysym is used. With Control held the
  // text would be a control character, while the keysym remains the letter.
  char text[8] = {};
  KeySym symbol = NoSymbol;
  XLookupString(&event, text, sizeof text - 1, &symbol, nullptr);
  CKeyCode key;
  for (const KeyMapping& mapping : kKeys) {
    if (mapping.symbol == symbol) key.virt = mapping.virt;
  }
  if (key.virt == kVirtualKeyNone) key.character = int32_t(x11::codePointOfKeysym(symbol));
  if (event.state & ShiftMask) key.modifier |= kKeyModifierShift;
  if (event.state & ControlMask) key.modifier |= kKeyModifierControl;
  if (event.state & Mod1Mask) key.modifier |= kKeyModifierAlternate;
  return key;
}

constexpr double kDotsPerInchAtOne = 96.0;

// "Xft.dpi:\t192" among the resource lines; 0 when it is not there.
double xftDpiOf(const char* resources) {
  // The resource string is null when the display has no resources set. Matching is done at line
  // starts only, and atof skips the tab, so the example line gives 192. A value that is no number
  // gives 0, which the caller treats like a missing entry.
  if (!resources) return 0.0;
  const char* key = "Xft.dpi:";
  for (const char* line = resources; *line;) {
    if (std::strncmp(line, key, std::strlen(key)) == 0) return std::atof(line + std::strlen(key));
    const char* next = std::strchr(line, '\n');
    if (!next) break;
    line = next + 1;
  }
  return 0.0;
}

// Depth counts the meaningful bits and this the stored ones: pixels of depth 24 commonly take 32.
// The result is 0 when the server lists no format for the depth, and makeImage then gives up.
int bitsPerPixelOf(Display* display, int depth) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  int bits = 0;
  for (int i = 0; i < count; ++i) {
    if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
  }
  if (formats) XFree(formats);
  return bits;
}

}  // namespace

namespace x11 {

namespace {

// Keysym values that are their own code points, and the keypad's characters,
// which sit at a fixed distance from ASCII.
constexpr KeySym kFirstPrintableAscii = 0x20;
constexpr KeySym kLastPrintableAscii = 0x7e;
constexpr KeySym kFirstLatin1Letter = 0xa0;
constexpr KeySym kLastLatin1 = 0xff;
constexpr KeySym kUnicodeKeysymBase = 0x01000000;
constexpr KeySym kKeypadAsciiBase = 0xff80;  // XK_KP_Space is ' ' + 0xff80
constexpr KeySym kKeypadFirstSign = XK_KP_Multiply;
constexpr KeySym kKeypadLastDigit = XK_KP_9;
constexpr uint32_t kLastCodePoint = 0x10ffff;
constexpr uint32_t kFirstC1Control = 0x7f;  // DEL, then the C1 controls
constexpr uint32_t kLastC1Control = 0x9f;
constexpr uint32_t kFirstSurrogate = 0xd800;
constexpr uint32_t kLastSurrogate = 0xdfff;

// The range runs from the keypad's multiply sign through its other operators to the digit 9. Space
// and the equals sign lie outside it and are named one by one.
bool isKeypadCharacter(KeySym symbol) {
  return symbol == XK_KP_Space || symbol == XK_KP_Equal ||
         (symbol >= kKeypadFirstSign && symbol <= kKeypadLastDigit);
}

// The binary search relies on the table being sorted by ascending keysym. lower_bound gives the
// first entry not below the symbol, so equality must still be checked; 0 means no entry.
uint32_t legacyCodePoint(KeySym symbol) {
  const KeysymCharacter* begin = kLegacyKeysymCharacters;
  const KeysymCharacter* end = begin + kLegacyKeysymCharacterCount;
  const KeysymCharacter* found = std::lower_bound(
      begin, end, symbol, [](const KeysymCharacter& entry, KeySym s) { return entry.keysym < s; });
  return found != end && found->keysym == symbol ? found->codePoint : 0;
}

// Keeps control characters, surrogate halves and values past Unicode's end from being passed on as
// typed text. It also turns down 0, the value for an unknown keysym.
bool isTypedCharacter(uint32_t codePoint) {
  return codePoint >= kFirstPrintableAscii && codePoint <= kLastCodePoint &&
         !(codePoint >= kFirstC1Control && codePoint <= kLastC1Control) &&
         !(codePoint >= kFirstSurrogate && codePoint <= kLastSurrogate);
}

}  // namespace

// Finds a candidate by the keysym's range, then puts every candidate through isTypedCharacter.
// Keysym 0x010020ac becomes 0x20ac, the euro sign, and the keypad's 5, 0xffb5, becomes 0x35, an
// ASCII '5'. A Unicode keysym for a line feed, 0x0100000a, comes out as 0.
uint32_t codePointOfKeysym(KeySym symbol) {
  uint32_t codePoint = 0;
  if ((symbol >= kFirstPrintableAscii && symbol <= kLastPrintableAscii) ||
      (symbol >= kFirstLatin1Letter && symbol <= kLastLatin1)) {
    codePoint = uint32_t(symbol);
  } else if (symbol >= kUnicodeKeysymBase && symbol <= kUnicodeKeysymBase + kLastCodePoint) {
    codePoint = uint32_t(symbol - kUnicodeKeysymBase);
  } else if (isKeypadCharacter(symbol)) {
    codePoint = uint32_t(symbol - kKeypadAsciiBase);
  } else {
    codePoint = legacyCodePoint(symbol);
  }
  return isTypedCharacter(codePoint) ? codePoint : 0;
}

}  // namespace x11

// A DPI of 144 gives 1.5. Without a positive DPI the variable decides, read as a whole number, so
// "2" gives 2 and "1.5" gives 1; unset, zero or negative values end at 1. A null display goes
// straight to the variable.
double scaleFactorOf(Display* display) {
  const double dpi = display ? xftDpiOf(XResourceManagerString(display)) : 0.0;
  if (dpi > 0.0) return dpi / kDotsPerInchAtOne;
  const char* gdkScale = std::getenv("GDK_SCALE");
  const int scale = gdkScale ? std::atoi(gdkScale) : 0;
  return scale > 0 ? double(scale) : 1.0;
}

// Owns the display connection and all that was made on it. release also copes with a connection
// only partly set up, so a failed open can use it too.
struct X11Window::Connection {
  Display* display = nullptr;
  Window window = 0;
  bool windowGone = false;  // destroyed with the host's window
  GC gc = nullptr;
  XImage* image = nullptr;
  // How the visual lays out a pixel; makeImage refills these together with the image, and convert
  // reads them.
  Channel red, green, blue;
  bool fastPath = false;  // 32 bits per pixel, 8 bits per channel
  // The last press, for double clicks.
  Time lastPressTime = 0;
  // X numbers its buttons from 1, so 0 here means that the first press can never complete a double
  // click.
  unsigned lastPressButton = 0;
  int lastPressX = 0;
  int lastPressY = 0;
  bool lastPressWasDouble = false;

  void translate(XEvent& event, std::vector<Event>& events);
  void translatePress(XButtonEvent& press, std::vector<Event>& events);
  // Records the press as well as judging it, so call it exactly once per press.
  bool isDoubleClick(const XButtonEvent& press);
  void convert(const Image& pixels, const PixelRect& rect);
  bool makeImage(int width, int height);
  void release();
};

// A press that completed a double click cannot start another. With presses at 1000, 1300 and 1500
// ms in one place, the second is double and the third single, but a fourth soon after pairs with
// the third.
bool X11Window::Connection::isDoubleClick(const XButtonEvent& press) {
  const bool doubled = !lastPressWasDouble && press.button == lastPressButton &&
                       press.time - lastPressTime <= kDoubleClickMilliseconds &&
                       std::abs(press.x - lastPressX) <= kDoubleClickPixels &&
                       std::abs(press.y - lastPressY) <= kDoubleClickPixels;
  lastPressTime = press.time;
  lastPressButton = press.button;
  lastPressX = press.x;
  lastPressY = press.y;
  lastPressWasDouble = doubled;
  return doubled;
}

void X11Window::Connection::translatePress(XButtonEvent& press, std::vector<Event>& events) {
  Event event;
  event.where = CPoint(press.x, press.y);
  const float wheel = wheelDistanceOf(press.button);
  // Wheel steps leave before isDoubleClick, so scrolling neither counts as a click nor disturbs
  // the record of the last press.
  if (wheel != 0.0f) {
    event.type = EventType::wheel;
    event.wheelDistance = wheel;
    event.buttons = modifiersOf(press.state) | heldButtonsOf(press.state);
    events.push_back(event);
    return;
  }
  const int32_t flag = buttonFlagOf(press.button);
  if (!flag) return;
  event.type = EventType::mouseDown;
  // X reports the button state from just before the event, so the button now going down is missing
  // from it and has to be added.
  event.buttons = flag | heldButtonsOf(press.state) | modifiersOf(press.state);
  if (isDoubleClick(press)) event.buttons |= kDoubleClick;
  events.push_back(event);
}

// Cases that break have filled in the event, which is queued once at the end; cases that return
// queue nothing here. A press is queued by translatePress instead.
void X11Window::Connection::translate(XEvent& x, std::vector<Event>& events) {
  Event event;
  switch (x.type) {
    case ButtonPress:
      translatePress(x.xbutton, events);
      return;
    case ButtonRelease:
      if (!buttonFlagOf(x.xbutton.button)) return;
      event.type = EventType::mouseUp;
      event.where = CPoint(x.xbutton.x, x.xbutton.y);
      event.buttons = heldButtonsOf(x.xbutton.state) | buttonFlagOf(x.xbutton.button) |
                      modifiersOf(x.xbutton.state);
      break;
    case MotionNotify:
      event.type = EventType::mouseMoved;
      event.where = CPoint(x.xmotion.x, x.xmotion.y);
      event.buttons = heldButtonsOf(x.xmotion.state) | modifiersOf(x.xmotion.state);
      break;
    case EnterNotify:
    case LeaveNotify:
      // Grabs starting or ending also produce crossings, though the pointer has not moved; those
      // are dropped.
      if (x.xcrossing.mode != NotifyNormal) return;
      event.type = x.type == EnterNotify ? EventType::mouseEntered : EventType::mouseExited;
      event.where = CPoint(x.xcrossing.x, x.xcrossing.y);
      event.buttons = heldButtonsOf(x.xcrossing.state) | modifiersOf(x.xcrossing.state);
      break;
    case Expose:
      event.type = EventType::expose;
      // X gives a position and a size, the rectangle takes edges: x 10 with width 20 becomes left
      // 10 and right 30.
      event.area = CRect(x.xexpose.x, x.xexpose.y, x.xexpose.x + x.xexpose.width,
                         x.xexpose.y + x.xexpose.height);
      break;
    case KeyPress:
    case KeyRelease:
      event.type = x.type == KeyPress ? EventType::keyDown : EventType::keyUp;
      event.key = keyOf(x.xkey);
      break;
    case FocusOut:
      // Only a real move of the focus elsewhere: not grabs (our pop-up's)
      // nor the focus passing into or through our window.
      if (x.xfocus.mode != NotifyNormal || x.xfocus.detail == NotifyInferior ||
          x.xfocus.detail == NotifyPointer) {
        return;
      }
      event.type = EventType::keyboardFocusLost;
      break;
    case DestroyNotify:
      // From here on isOpen is false, and release will not destroy a window that the server has
      // already removed.
      if (x.xdestroywindow.window == window) windowGone = true;
      return;
    case MappingNotify:
      // Another layout: XLookupString must not go on with the old one's keysyms.
      XRefreshKeyboardMapping(&x.xmapping);
      return;
    default:
      return;
  }
  events.push_back(event);
}

// Picture and image share one coordinate system. The rectangle must already lie within both, as
// put sees to, because nothing is checked here.
void X11Window::Connection::convert(const Image& pixels, const PixelRect& rect) {
  for (int y = rect.top; y < rect.bottom; ++y) {
    const Pixel* source = &pixels.pixels[std::size_t(y) * pixels.width];
    if (fastPath) {
      // Rows are found through bytes_per_line, since Xlib may pad them beyond width times pixel
      // size.
      auto* row = reinterpret_cast<uint32_t*>(image->data + std::size_t(y) * image->bytes_per_line);
      for (int x = rect.left; x < rect.right; ++x) {
        const Pixel p = source[x];
        row[x] = uint32_t(red.place(redOf(p)) | green.place(greenOf(p)) | blue.place(blueOf(p)));
      }
    } else {
      for (int x = rect.left; x < rect.right; ++x) {
        const Pixel p = source[x];
        // The slow way for other pixel sizes: XPutPixel packs the value as the image's format
        // demands.
        XPutPixel(image, x, y,
                  red.place(redOf(p)) | green.place(greenOf(p)) | blue.place(blueOf(p)));
      }
    }
  }
}

// An image of the window's visual to put pixels through; false when the
// visual is no true-colour one or memory is short.
bool X11Window::Connection::makeImage(int width, int height) {
  XWindowAttributes own;
  // The window took its visual from the host's, so its kind is not ours to choose. Only TrueColor
  // has fixed channel masks from which a pixel value can be computed.
  if (!XGetWindowAttributes(display, window, &own) || own.visual->c_class != TrueColor)
    return false;
  const int bits = bitsPerPixelOf(display, own.depth);
  // Created without data, because the buffer's size depends on the bytes_per_line that Xlib works
  // out here.
  XImage* made = XCreateImage(display, own.visual, unsigned(own.depth), ZPixmap, 0, nullptr,
                              unsigned(width), unsigned(height), 32, 0);
  if (!made) return false;
  made->data =
      static_cast<char*>(std::calloc(std::size_t(made->bytes_per_line) * std::size_t(height), 1));
  if (!made->data || bits <= 0) {
    // Also frees the buffer, which is why it has to come from the malloc family.
    XDestroyImage(made);
    return false;
  }
  // convert writes pixels as native integers. Declaring this machine's byte order lets XPutImage
  // swap them when the server's differs.
  made->byte_order = hostIsLittleEndian() ? LSBFirst : MSBFirst;
  red = channelOf(own.visual->red_mask);
  green = channelOf(own.visual->green_mask);
  blue = channelOf(own.visual->blue_mask);
  fastPath = bits == 32 && made->bits_per_pixel == 32 && red.bits == 8 && green.bits == 8 &&
             blue.bits == 8;
  // The old image goes only now, when nothing can fail any more; after any earlier return it is
  // still in place and usable.
  if (image) XDestroyImage(image);
  image = made;
  return true;
}

// The drawing resources go first and the connection last, as each X call needs the display.
// Pointers are cleared along the way, and a second call finds no display and does nothing.
void X11Window::Connection::release() {
  if (!display) return;
  {
    ErrorHandlerScope scope;
    if (image) XDestroyImage(image);  // frees the pixel memory too
    image = nullptr;
    if (gc) XFreeGC(display, gc);
    gc = nullptr;
    if (window && !windowGone) XDestroyWindow(display, window);
    window = 0;
    // Brings in the errors of the requests above while the scope still catches them; Xlib's
    // default handler would end the host's process.
    XSync(display, False);
    XCloseDisplay(display);
  }
  display = nullptr;
}

// Defined here rather than in the header because the unique_ptr member needs Connection to be a
// complete type.
X11Window::X11Window() = default;

X11Window::~X11Window() {
  close();
}

// The window's end is noticed only when pollEvents reads its DestroyNotify. Until then this can be
// true for a window already gone, so callers still need an error scope.
bool X11Window::isOpen() const {
  return x_ && x_->window && !x_->windowGone;
}

unsigned long X11Window::windowId() const {
  return x_ ? x_->window : 0;
}

// Refuses a second open, a zero parent and empty sizes before touching X. The member x_ is set
// only on full success, so after a failure the object is as unopened as before.
bool X11Window::open(void* parent, int width, int height) {
  const Window parentId = Window(reinterpret_cast<uintptr_t>(parent));
  if (x_ || parentId == 0 || width <= 0 || height <= 0) return false;
  auto connection = std::make_unique<Connection>();
  Connection& c = *connection;
  c.display = XOpenDisplay(nullptr);
  if (!c.display) return false;
  bool ready = false;
  {
    ErrorHandlerScope scope;
    XWindowAttributes attributes;
    // An invalid parent shows here: no attributes, and no window of ours.
    if (XGetWindowAttributes(c.display, parentId, &attributes)) {
      XSetWindowAttributes settings = {};
      settings.event_mask = kEventMask;
      // With no background the server leaves exposed areas alone instead of clearing them, which
      // avoids a flash before each repaint.
      settings.background_pixmap = None;
      settings.border_pixel = 0;
      c.window = XCreateWindow(c.display, parentId, 0, 0, unsigned(width), unsigned(height), 0,
                               CopyFromParent, InputOutput, CopyFromParent,
                               CWEventMask | CWBackPixmap | CWBorderPixel, &settings);
      if (c.window && c.makeImage(width, height)) {
        c.gc = XCreateGC(c.display, c.window, 0, nullptr);
        XMapWindow(c.display, c.window);
        XSync(c.display, False);
        ready = true;
      } else if (c.window) {
        XDestroyWindow(c.display, c.window);
        // Cleared so that release does not destroy the same window a second time.
        c.window = 0;
      }
    }
  }
  if (!ready) {
    c.release();
    return false;
  }
  x_ = std::move(connection);
  return true;
}

void X11Window::close() {
  if (!x_) return;
  // Giving the focus back needs the window and its connection, so it comes before release.
  setKeyboardFocus(false);
  x_->release();
  x_.reset();
}

void X11Window::pollEvents(std::vector<Event>& events) {
  if (!x_) return;
  ErrorHandlerScope scope;
  // XPending sends our buffered requests and counts what has arrived without waiting. XNextEvent
  // would block the host's thread on an empty queue. Events are appended; the caller's list is not
  // cleared.
  while (XPending(x_->display) > 0) {
    XEvent event;
    XNextEvent(x_->display, &event);
    x_->translate(event, events);
  }
}

void X11Window::put(const Image& pixels, const std::vector<PixelRect>& rects) {
  if (!isOpen() || rects.empty()) return;
  ErrorHandlerScope scope;
  Connection& c = *x_;
  // Taken by value because it is clipped to both picture and image, whose sizes may differ around
  // a resize. With both 40 wide, a span from -5 to 50 becomes 0 to 40, and a rectangle wholly
  // outside becomes empty.
  for (PixelRect rect : rects) {
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min({rect.right, pixels.width, c.image->width});
    rect.bottom = std::min({rect.bottom, pixels.height, c.image->height});
    if (rect.empty()) continue;
    c.convert(pixels, rect);
    XPutImage(c.display, c.window, c.gc, c.image, rect.left, rect.top, rect.left, rect.top,
              unsigned(rect.width()), unsigned(rect.height()));
  }
  // Xlib buffers requests; without this the picture might not appear until the next poll.
  XFlush(c.display);
}

// Repeating the current state does nothing. That matters when taking the focus: a second call
// would record our own window as the previous holder.
void X11Window::setKeyboardFocus(bool wanted) {
  if (!isOpen() || wanted == holdsFocus_) return;
  ErrorHandlerScope scope;
  Connection& c = *x_;
  if (wanted) {
    Window before = None;
    XGetInputFocus(c.display, &before, &focusRevertBefore_);
    focusBefore_ = before;
    XSetInputFocus(c.display, c.window, RevertToParent, CurrentTime);
    holdsFocus_ = true;
  } else {
    holdsFocus_ = false;
    Window now = None;
    int revert = 0;
    XGetInputFocus(c.display, &now, &revert);
    // Someone else took it meanwhile: theirs to keep.
    if (now == c.window) {
      XSetInputFocus(c.display, Window(focusBefore_), focusRevertBefore_, CurrentTime);
    }
  }
  // Errors (a window gone meanwhile) arrive while our handler is in place.
  XSync(c.display, False);
}

bool X11Window::resize(int width, int height) {
  if (!isOpen() || width <= 0 || height <= 0) return false;
  ErrorHandlerScope scope;
  Connection& c = *x_;
  // The image comes first, so when it cannot be made the window keeps its old size and the old
  // image still fits it.
  if (!c.makeImage(width, height)) return false;
  XResizeWindow(c.display, c.window, unsigned(width), unsigned(height));
  XSync(c.display, False);
  return true;
}

double X11Window::scaleFactor() const {
  return x_ ? scaleFactorOf(x_->display) : systemScaleFactor();
}

uint32_t X11Window::ticks() const {
  return static_cast<uint32_t>(tyx::tickCountMs());
}

}  // namespace gui
