// xdesk::Screen: the fixture's X server through Xlib, the window manager's
// view of the clients (EWMH properties on the root and on each client), input
// through the XTest extension and screenshots of the root window.
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include "tests/desktop/xdesk.h"

// Xlib last: its macros (None, Bool, Status ...) clash with other headers.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace xdesk {

namespace {

// A property of `w` as a list of 32-bit items (Xlib hands them as longs).
std::vector<unsigned long> Prop32(Display* d, Window w, Atom prop, Atom type) {
  std::vector<unsigned long> out;
  Atom got_type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so at most 4096 items are read. A failed request gives an
  // empty list, like a property that is not set.
  if (XGetWindowProperty(d, w, prop, 0, 4096, False, type, &got_type, &format, &n, &after, &data) != Success) return out;
  if (data && format == 32) {
    // For format 32 Xlib stores each item in a long, 8 bytes wide on 64-bit Linux, so the data
    // must not be read as 32-bit integers.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    out.assign(items, items + n);
  }
  if (data) XFree(data);
  return out;
}

std::string PropText(Display* d, Window w, Atom prop, Atom type) {
  std::string out;
  Atom got_type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  // 65536 units of 4 bytes allow a text of up to 256 KiB.
  if (XGetWindowProperty(d, w, prop, 0, 65536, False, type, &got_type, &format, &n, &after, &data) != Success)
    return out;
  if (data && format == 8) out.assign(reinterpret_cast<const char*>(data), n);
  if (data) XFree(data);
  return out;
}

// Decodes one UTF-8 character at s[i], advancing i; U+FFFD on a bad byte.
unsigned NextCodePoint(const std::string& s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  int more = b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : b >= 0xc0 ? 1 : -1;
  // A continuation byte with no lead byte before it. i has already moved past it, so a caller's
  // loop still gets on.
  if (more < 0) return 0xfffd;
  // The mask keeps the lead byte's payload bits: 0x1f, 0x0f or 0x07 for one, two or three bytes to
  // follow. For E2 82 AC it leaves 2, and the loop makes 0x82 and then 0x20AC of it.
  unsigned cp = b & (0x3f >> more);
  while (more-- > 0) {
    // The byte that does not fit is not consumed, so the next call starts with it and a good
    // character after a broken one is kept.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xc0) != 0x80) return 0xfffd;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3f);
  }
  return cp;
}

// A window can go while the test asks about it (a program closing its box):
// the request then fails and the answer is empty, instead of Xlib's default
// handler ending the test process.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

// The connection and the Xlib helpers behind Screen, kept here so that xdesk.h needs no Xlib
// header. d stays null when the constructor could not connect.
struct Screen::Impl {
  Display* d = nullptr;
  Window root = 0;
  // False makes the server create a name it does not know yet, so an unused property name still
  // gives a valid atom.
  Atom Intern(const char* name) { return XInternAtom(d, name, False); }
  std::string AtomName(Atom a) {
    char* n = XGetAtomName(d, a);
    std::string s = n ? n : "";
    if (n) XFree(n);
    return s;
  }
  std::vector<std::string> AtomList(Window w, const char* prop) {
    std::vector<std::string> out;
    for (unsigned long a : Prop32(d, w, Intern(prop), XA_ATOM)) out.push_back(AtomName(static_cast<Atom>(a)));
    return out;
  }
  // Asks the window manager for something about w as EWMH lays down: a client message that names w
  // but is sent to the root window. The message has room for five longs, so `data` must not hold
  // more; those not given stay 0.
  void SendToWm(Window w, const char* type, std::initializer_list<long> data) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = Intern(type);
    e.xclient.format = 32;
    int i = 0;
    for (long v : data) e.xclient.data.l[i++] = v;
    // The window manager selects these substructure events on the root, and this mask is what
    // makes the server deliver the message to it.
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(d, False);
  }
  // A keycode that types `sym`, and whether shift is needed. A keysym the
  // map lacks is put on a keycode that has none and stays there (the keys
  // are the fixture's own), so a key event never meets a map taken back.
  std::vector<std::pair<KeySym, KeyCode>> added;
  KeyCode CodeFor(KeySym sym, bool& shift) {
    shift = false;
    KeyCode code = XKeysymToKeycode(d, sym);
    if (code != 0) {
      // 'A' and 'a' share a key: its first level is 'a' and its second 'A', so 'A' needs shift and
      // 'a' does not.
      if (XkbKeycodeToKeysym(d, code, 0, 0) != sym && XkbKeycodeToKeysym(d, code, 0, 1) == sym) shift = true;
      return code;
    }
    // Finds a keysym that was given a key earlier, so that a repeated character does not use up
    // another spare key.
    for (const auto& [s, c] : added)
      if (s == sym) return c;
    int lo = 0, hi = 0, per = 0;
    XDisplayKeycodes(d, &lo, &hi);
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(lo), hi - lo + 1, &per);
    KeyCode spare = 0;
    // Goes from the highest keycode down and takes the first key whose columns are all NoSymbol.
    // The map starts at lo with `per` columns to a key: with lo = 8 and per = 7, keycode 10 begins
    // at index 14.
    for (int k = hi; k >= lo && !spare; --k) {
      bool empty = true;
      for (int j = 0; j < per; ++j) empty = empty && map[(k - lo) * per + j] == NoSymbol;
      if (empty) spare = static_cast<KeyCode>(k);
    }
    XFree(map);
    if (!spare) return 0;
    // The same keysym on both levels makes the key type it with or without shift, so `shift` can
    // stay false.
    KeySym both[2] = {sym, sym};
    XChangeKeyboardMapping(d, spare, 2, both, 1);
    // The server has the new map before the caller sends a key event that depends on it.
    XSync(d, False);
    added.emplace_back(sym, spare);
    return spare;
  }
  // Presses and releases one key, with shift held around it when asked. Modifiers the caller
  // pressed before stay down, which is how Key() builds its combinations.
  void Tap(KeyCode code, bool shift) {
    const KeyCode sh = XKeysymToKeycode(d, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(d, sh, True, 0);
    XTestFakeKeyEvent(d, code, True, 0);
    XTestFakeKeyEvent(d, code, False, 0);
    if (shift) XTestFakeKeyEvent(d, sh, False, 0);
    XSync(d, False);
  }
};

Screen& Screen::Get() {
  // Never deleted, so the connection lasts until the process ends. The constructor runs once: a
  // failed connection is reported in the test that asks first, and later calls get the same
  // unconnected Screen.
  static Screen* screen = new Screen();
  return *screen;
}

Screen::Screen() : impl_(new Impl) {
  const char* run = std::getenv("CORVAN_DESKTOP_RUN");
  if (!run || !*run) {
    ADD_FAILURE() << "CORVAN_DESKTOP_RUN is not set: the desktop fixture did not run";
    return;
  }
  run_ = run;
  std::ifstream(run_ + "/display") >> display_;
  if (display_.empty()) {
    ADD_FAILURE() << "the desktop fixture left no display in " << run_;
    return;
  }
  impl_->d = XOpenDisplay(display_.c_str());
  if (!impl_->d) {
    ADD_FAILURE() << "cannot open X display " << display_;
    return;
  }
  // The handler holds for the whole process, not just this connection.
  XSetErrorHandler(IgnoreErrors);
  impl_->root = DefaultRootWindow(impl_->d);
  int ev = 0, er = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(impl_->d, &ev, &er, &major, &minor)) ADD_FAILURE() << "the X server has no XTest";
}

int Screen::width() const { return impl_->d ? DisplayWidth(impl_->d, DefaultScreen(impl_->d)) : 0; }
int Screen::height() const { return impl_->d ? DisplayHeight(impl_->d, DefaultScreen(impl_->d)) : 0; }

std::vector<XWindow> Screen::Clients() {
  if (!impl_->d) return {};
  XSync(impl_->d, False);
  // The window manager keeps this list on the root window, so windows it does not manage are not
  // in it.
  return Prop32(impl_->d, impl_->root, impl_->Intern("_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
}

bool Screen::Exists(XWindow w) {
  // Existing means being in the window manager's list, and WaitGone() waits for just that: a
  // window taken off the list counts as gone, even if the X server still has it.
  for (XWindow c : Clients())
    if (c == w) return true;
  return false;
}

std::string Screen::Title(XWindow w) {
  if (!impl_->d) return {};
  // The UTF-8 title comes first; the older WM_NAME is read only when that is missing or empty.
  std::string t = PropText(impl_->d, w, impl_->Intern("_NET_WM_NAME"), impl_->Intern("UTF8_STRING"));
  if (t.empty()) {
    char* name = nullptr;
    if (XFetchName(impl_->d, w, &name) && name) {
      t = name;
      XFree(name);
    }
  }
  return t;
}

XWindow Screen::WaitWindow(const std::string& part, int timeout_ms, int pid) {
  XWindow found = 0;
  WaitFor(
      [&] {
        const std::vector<XWindow> all = Clients();
        // The list runs from bottom to top, so going backwards meets the topmost match first. An
        // empty `part` fits every title.
        for (auto it = all.rbegin(); it != all.rend(); ++it)
          if (Title(*it).find(part) != std::string::npos && (pid <= 0 || Pid(*it) == pid)) {
            found = *it;
            return true;
          }
        return false;
      },
      timeout_ms);
  return found;
}

bool Screen::WaitGone(XWindow w, int timeout_ms) {
  return WaitFor([&] { return !Exists(w); }, timeout_ms);
}

XWindow Screen::TransientFor(XWindow w) {
  Window owner = 0;
  if (!impl_->d || !XGetTransientForHint(impl_->d, w, &owner)) return 0;
  return owner;
}

std::vector<std::string> Screen::WindowTypes(XWindow w) { return impl_->AtomList(w, "_NET_WM_WINDOW_TYPE"); }
std::vector<std::string> Screen::States(XWindow w) { return impl_->AtomList(w, "_NET_WM_STATE"); }
std::vector<std::string> Screen::AllowedActions(XWindow w) {
  return impl_->AtomList(w, "_NET_WM_ALLOWED_ACTIONS");
}

XWindow Screen::Active() {
  if (!impl_->d) return 0;
  const auto v = Prop32(impl_->d, impl_->root, impl_->Intern("_NET_ACTIVE_WINDOW"), XA_WINDOW);
  return v.empty() ? 0 : v[0];
}

int Screen::Pid(XWindow w) {
  if (!impl_->d) return 0;
  const auto v = Prop32(impl_->d, w, impl_->Intern("_NET_WM_PID"), XA_CARDINAL);
  // 0 for a window without the property, so WaitWindow() with a pid passes over it.
  return v.empty() ? 0 : static_cast<int>(v[0]);
}

QRect Screen::Frame(XWindow w) {
  XWindowAttributes a{};
  if (!impl_->d || !XGetWindowAttributes(impl_->d, w, &a)) return {};
  int x = 0, y = 0;
  Window child = 0;
  // The position in the attributes is relative to the parent, which may be the window manager's
  // frame. Translating the window's own origin gives the place on the screen, as needed for clicks
  // and for cutting out a shot.
  XTranslateCoordinates(impl_->d, w, impl_->root, 0, 0, &x, &y, &child);
  return QRect(x, y, a.width, a.height);
}

void Screen::Activate(XWindow w) {
  // The 2 is EWMH's mark for a request from a pager, that is, from the user and not from the
  // application itself. It comes first here, while the close message below has the time first.
  if (impl_->d) impl_->SendToWm(w, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0});
}

void Screen::Close(XWindow w) {
  if (impl_->d) impl_->SendToWm(w, "_NET_CLOSE_WINDOW", {CurrentTime, 2});
}

void Screen::Key(const std::string& combo) {
  if (!impl_->d) return;
  std::vector<std::string> parts;
  size_t start = 0;
  // A '+' that is the key itself ("ctrl++") stays the key.
  for (size_t i = 0; i < combo.size(); ++i)
    if (combo[i] == '+' && i > start) {
      // In "ctrl++" the '+' at index 4 ends "ctrl" and start becomes 5; the one at index 5 is not
      // beyond start, so it is left as the last part.
      parts.push_back(combo.substr(start, i - start));
      start = i + 1;
    }
  parts.push_back(combo.substr(start));
  std::vector<KeyCode> mods;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string m = parts[i];
    for (char& c : m) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    KeySym sym = m == "ctrl" || m == "control" ? XK_Control_L
                 : m == "alt"                  ? XK_Alt_L
                 : m == "shift"                ? XK_Shift_L
                 : m == "super"                ? XK_Super_L
                                               : NoSymbol;
    if (sym == NoSymbol) {
      ADD_FAILURE() << "unknown modifier '" << parts[i] << "' in " << combo;
      return;
    }
    mods.push_back(XKeysymToKeycode(impl_->d, sym));
  }
  const std::string& name = parts.back();
  KeySym sym = XStringToKeysym(name.c_str());
  // A sign such as "+" is no keysym name (that is "plus"), but Latin-1 keysyms equal their
  // character codes, so the character itself serves.
  if (sym == NoSymbol && name.size() == 1) sym = static_cast<unsigned char>(name[0]);
  if (sym == NoSymbol) {
    ADD_FAILURE() << "unknown key '" << name << "' in " << combo;
    return;
  }
  bool shift = false;
  const KeyCode code = impl_->CodeFor(sym, shift);
  if (!code) {
    ADD_FAILURE() << "no key types " << name;
    return;
  }
  // Modifiers go down only now, after each check that can return early, so a bad combination
  // leaves no key held. They come up in reverse order, as from a hand.
  for (KeyCode m : mods) XTestFakeKeyEvent(impl_->d, m, True, 0);
  impl_->Tap(code, shift);
  for (auto it = mods.rbegin(); it != mods.rend(); ++it) XTestFakeKeyEvent(impl_->d, *it, False, 0);
  XSync(impl_->d, False);
}

void Screen::Type(const std::string& utf8) {
  if (!impl_->d) return;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned cp = NextCodePoint(utf8, i);
    // Keysyms below 0x100 are the Latin-1 codes; above that a character is 0x01000000 plus its
    // code point, so U+20AC becomes 0x010020AC. Newline and tab are typed with their own keys.
    KeySym sym = cp == '\n'                ? XK_Return
                 : cp == '\t'              ? XK_Tab
                 : cp < 0x100              ? static_cast<KeySym>(cp)
                                           : static_cast<KeySym>(0x01000000 + cp);
    bool shift = false;
    const KeyCode code = impl_->CodeFor(sym, shift);
    // Stops at the first character without a key; those before it have been typed already.
    if (!code) {
      ADD_FAILURE() << "no key types U+" << std::hex << cp;
      return;
    }
    impl_->Tap(code, shift);
  }
}

void Screen::MoveTo(int x, int y) {
  if (!impl_->d) return;
  // Screen -1 means the one the pointer is on; x and y are root coordinates, not relative to a
  // window.
  XTestFakeMotionEvent(impl_->d, -1, x, y, 0);
  XSync(impl_->d, False);
}

void Screen::Press(int button) {
  if (!impl_->d) return;
  XTestFakeButtonEvent(impl_->d, static_cast<unsigned>(button), True, 0);
  XSync(impl_->d, False);
}

void Screen::Release(int button) {
  if (!impl_->d) return;
  XTestFakeButtonEvent(impl_->d, static_cast<unsigned>(button), False, 0);
  XSync(impl_->d, False);
}

void Screen::Click(int x, int y, int button) {
  // The button event carries no position and acts where the pointer is, so the move must come
  // first.
  MoveTo(x, y);
  Press(button);
  Release(button);
}

QImage Screen::Shot() {
  if (!impl_->d) return {};
  XSync(impl_->d, False);
  const int w = width(), h = height();
  XImage* xi = XGetImage(impl_->d, impl_->root, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                         ZPixmap);
  if (!xi) return {};
  QImage image(w, h, QImage::Format_RGB32);
  // True when the server's pixels lie in memory just as QRgb does on a little-endian machine, so
  // whole rows can be copied; otherwise each pixel goes through XGetPixel.
  const bool direct = xi->bits_per_pixel == 32 && xi->red_mask == 0xff0000 && xi->green_mask == 0xff00 &&
                      xi->blue_mask == 0xff && xi->byte_order == LSBFirst;
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    if (direct) {
      // Rows are found by bytes_per_line, which may be larger than the w * 4 bytes of pixels in
      // them.
      std::memcpy(line, xi->data + static_cast<size_t>(y) * xi->bytes_per_line, static_cast<size_t>(w) * 4);
      // The top byte carries no colour in the X image. Setting it to 0xff makes 0x00336699 into
      // 0xff336699, the value qRgb gives in the other branch, so colours compare equal.
      for (int x = 0; x < w; ++x) line[x] |= 0xff000000u;
    } else {
      for (int x = 0; x < w; ++x) {
        const unsigned long p = XGetPixel(xi, x, y);
        line[x] = qRgb(static_cast<int>((p & xi->red_mask) >> 16), static_cast<int>((p & xi->green_mask) >> 8),
                       static_cast<int>(p & xi->blue_mask));
      }
    }
  }
  XDestroyImage(xi);
  return image;
}

QImage Screen::Shot(XWindow w) {
  const QRect r = Frame(w);
  if (r.isEmpty()) return {};
  // Cut from the shot of the whole screen, so a window lying over w is in the picture, as a person
  // would see it.
  return Shot().copy(r);
}

bool Screen::WaitFor(const std::function<bool()>& condition, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (impl_->d) XSync(impl_->d, False);
    // The condition is tried before the clock is read, so it runs at least once even with a
    // timeout of 0. A slow condition is not cut short, and the wait can last longer than
    // timeout_ms by that much.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool Screen::WaitForShot(XWindow w, const std::function<bool(const QImage&)>& seen, int timeout_ms, QImage* last) {
  QImage shot;
  const bool ok = WaitFor(
      [&] {
        shot = Shot(w);
        return !shot.isNull() && seen(shot);
      },
      timeout_ms);
  // On success this is the shot that `seen` accepted, otherwise the last one tried, which is a
  // null image if w had no area by then.
  if (last) *last = shot;
  return ok;
}

::testing::AssertionResult WaitShows(XWindow w, const std::string& name, const std::vector<std::string>& phrases,
                                     int timeout_ms) {
  Screen& s = Screen::Get();
  QImage shot;
  std::vector<Word> words;
  // Looks in `words`, which each new reading replaces, so the failure message below judges by the
  // last reading made.
  auto seen = [&](const std::string& p) { return Find(words, p).has_value(); };
  // The phrases must all be read from one shot; seeing them one after another in different shots
  // does not count.
  const bool all = s.WaitForShot(
      w,
      [&](const QImage& img) {
        words = ReadAll(img);
        return std::all_of(phrases.begin(), phrases.end(), seen);
      },
      timeout_ms, &shot);
  // Kept on success too, so the picture can be looked at either way.
  const std::string path = s.Save(shot, name);
  if (all) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failed = ::testing::AssertionFailure();
  for (const std::string& p : phrases)
    if (!seen(p)) failed << "\"" << p << "\" is not on the screen. ";
  failed << "(" << path << "); it read:";
  for (const Word& wd : words) failed << " " << wd.text;
  return failed;
}

::testing::AssertionResult WaitTakesKeys(XWindow w, const std::string& name, const std::vector<std::string>& phrases,
                                         int timeout_ms) {
  Screen& s = Screen::Get();
  // Each of the two waits has the full timeout_ms, so with 30000 the call can take about a minute
  // before it fails.
  if (!s.WaitFor([&] { return s.Active() == w; }, timeout_ms))
    return ::testing::AssertionFailure() << "\"" << s.Title(w) << "\" never became the active window";
  return WaitShows(w, name, phrases, timeout_ms);
}

std::string Screen::Save(const QImage& image, const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(run_.empty() ? "." : run_) / "shots";
  std::filesystem::create_directories(dir);
  // A second image with the same name replaces the first, so tests that want to keep both need
  // different names.
  const std::string path = (dir / (name + ".png")).string();
  image.save(QString::fromStdString(path), "PNG");
  return path;
}

}  // namespace xdesk
