// Cursors and icons: the handle table of shapes and images, the standard
// ones, the resources of modules and the cursor shown.
#include "platform/win/cursor.h"

#include <map>

#include "platform/win/bitmaprc.h"
#include "platform/win/gdi.h"
#include "platform/win/handle.h"
#include "platform/win/host.h"
#include "platform/win/wndpos.h"

namespace {

// Turns cursor and icon resources into handles and tracks the current cursor, its show count and
// its clip rectangle. Modules register resources first; load then finds a name there, or maps a
// standard id when the module is null, and remembers the handle by module and name so that a
// repeated load answers the same one. Cursors and icons have separate handle tables and caches but
// share the load template and this object type. SetCursor accepts a null handle or one from the
// cursor table, and tells the host when the cursor changes.
struct CursorObj {
  win::CursorShape shape = win::CursorShape::kArrow;
  std::string image;
  UINT standard = 0;
  HINSTANCE module;  // whose resource it is
};

struct Cursors {
  HandleTable<HCURSOR, CursorObj> cursors;
  HandleTable<HICON, CursorObj> icons;
  win::ResourceTable<CursorObj> cursor_res;
  win::ResourceTable<CursorObj> icon_res;
  std::map<std::pair<WORD, std::string>, WORD> loaded_cursors;
  std::map<std::pair<WORD, std::string>, WORD> loaded_icons;
  HCURSOR current;
  int show_count = 0;
  RECT clip;
  bool clipped = false;
};

Cursors& cursors() {
  static Cursors c;
  return c;
}

win::CursorShape standard_shape(UINT id) {
  using S = win::CursorShape;
  switch (id) {
    case 32512: return S::kArrow;
    case 32513: return S::kIBeam;
    case 32514: return S::kWait;
    case 32515: return S::kCross;
    case 32516: return S::kUpArrow;
    case 32640: return S::kSize;
    case 32641: return S::kIcon;
    case 32642: return S::kSizeNWSE;
    case 32643: return S::kSizeNESW;
    case 32644: return S::kSizeWE;
    case 32645: return S::kSizeNS;
  }
  return S::kNone;
}

template <class H>
H load(HandleTable<H, CursorObj>& table, std::map<std::pair<WORD, std::string>, WORD>& loaded,
       const win::ResourceTable<CursorObj>& res, HINSTANCE module, const char* name, bool icon) {
  auto key = std::make_pair(module.raw(), win::ResourceKey(name));
  auto it = loaded.find(key);
  // A remembered value counts only while the table still resolves it; otherwise the resource is
  // loaded anew and the cache entry overwritten below.
  if (it != loaded.end() && table.Get(H{it->second})) return H{it->second};
  CursorObj obj;
  if (!module && IS_INTRESOURCE(name)) {
    auto id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
    // Icons accept 32512 to 32516, while cursors accept the ids standard_shape knows, so 32640
    // loads as a cursor but fails as an icon.
    if (icon ? (id < 32512 || id > 32516) : standard_shape(id) == win::CursorShape::kNone) return H{};
    obj.standard = id;
    if (!icon) obj.shape = standard_shape(id);
  } else if (const CursorObj* r = res.Find(module, name)) {
    // The loaded object is a copy, so registering the name again does not alter handles already
    // given out. The module is stamped here because registration stores a null one, and DrawIcon
    // needs it to find the bitmap.
    obj = *r;
    obj.module = module;
  } else {
    return H{};
  }
  H h = table.Add(std::make_unique<CursorObj>(obj));
  loaded[key] = h.raw();
  return h;
}

}  // namespace

namespace win {

void RegisterCursor(HINSTANCE module, const char* name, CursorShape shape, std::string image) {
  cursors().cursor_res.Add(module, name, CursorObj{shape, std::move(image), 0, HINSTANCE{}});
}

void RegisterIcon(HINSTANCE module, const char* name, std::string image) {
  cursors().icon_res.Add(module, name, CursorObj{CursorShape::kCustom, std::move(image), 0, HINSTANCE{}});
}

CursorShape ShapeOf(HCURSOR cursor) {
  const CursorObj* c = cursors().cursors.Get(cursor);
  return c ? c->shape : CursorShape::kNone;
}

std::string CursorImage(HCURSOR cursor) {
  const CursorObj* c = cursors().cursors.Get(cursor);
  return c ? c->image : std::string();
}

std::string IconImage(HICON icon) {
  const CursorObj* c = cursors().icons.Get(icon);
  return c ? c->image : std::string();
}

UINT StandardIconId(HICON icon) {
  const CursorObj* c = cursors().icons.Get(icon);
  return c ? c->standard : 0;
}

}  // namespace win

HCURSOR LoadCursor(HINSTANCE module, const char* name) {
  Cursors& c = cursors();
  return load(c.cursors, c.loaded_cursors, c.cursor_res, module, name, false);
}

HICON LoadIcon(HINSTANCE module, const char* name) {
  Cursors& c = cursors();
  return load(c.icons, c.loaded_icons, c.icon_res, module, name, true);
}

BOOL DestroyCursor(HCURSOR cursor) {
  // Loaded cursors are shared resources: they stay.
  return cursors().cursors.Get(cursor) ? TRUE : FALSE;
}

BOOL DestroyIcon(HICON icon) { return cursors().icons.Get(icon) ? TRUE : FALSE; }

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  const CursorObj* c = cursors().icons.Get(icon);
  // A standard icon has an empty image name and so ends with no image and FALSE.
  const win::BitmapImage* image = c && !c->image.empty() ? win::FindBitmap(c->module, c->image.c_str()) : nullptr;
  if (!dc || !image) return FALSE;
  HBITMAP bitmap = LoadBitmap(c->module, c->image.c_str());
  HDC memory = CreateCompatibleDC(dc);
  // One of the two may exist although the other failed, so they are freed separately.
  if (!bitmap || !memory) {
    if (memory) DeleteDC(memory);
    if (bitmap) DeleteObject(bitmap);
    return FALSE;
  }
  HBITMAP old = SelectObject(memory, bitmap);
  const BOOL drawn = StretchBlt(dc, x, y, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), memory, 0, 0,
                                image->width, image->height, SRCCOPY);
  // The bitmap has to leave the memory DC before both are deleted.
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
  return drawn;
}

HCURSOR SetCursor(HCURSOR cursor) {
  Cursors& c = cursors();
  HCURSOR old = c.current;
  // A non-null handle the table does not know leaves the current cursor as it is; null passes and
  // becomes current.
  if (cursor && !c.cursors.Get(cursor)) return old;
  c.current = cursor;
  // The new cursor is stored before the host hears of it, so GetCursor called from the
  // notification already answers the new one.
  if (old != cursor) win::CurrentHost().CursorChanged(cursor);
  return old;
}

HCURSOR GetCursor() { return cursors().current; }

int ShowCursor(BOOL show) {
  int& n = cursors().show_count;
  // Calls must balance: two hides from 0 give -2, and it takes two shows to get back to 0.
  n += show ? 1 : -1;
  return n;
}

void ClipCursor(const RECT* rect) {
  Cursors& c = cursors();
  // Null just clears the flag; the old rectangle stays stored but GetClipCursor then answers the
  // screen size.
  c.clipped = rect != nullptr;
  if (rect) c.clip = *rect;
}

void GetClipCursor(RECT* out) {
  if (!out) return;
  const Cursors& c = cursors();
  *out = c.clipped ? c.clip : RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}
