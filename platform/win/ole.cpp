// GUID texts, the run-time count, BSTRs and VARIANTs (ole.h).
#include "platform/win/ole.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Converts GUIDs to and from their braced text, counts run-time initialisations, and manages the
// memory behind BSTRs and VARIANTs. The counters and the failure switch are plain globals without
// locks, so callers must stay on one thread. SysAllocStringLen and SysFreeString form the pair
// that keeps the live-BSTR count in step. VariantClear and VariantCopy build on that pair for
// strings and on AddRef and Release for interfaces, and VariantChangeType finishes through them.
int g_ole_inits = 0;
bool g_ole_init_fails = false;
std::size_t g_live_bstrs = 0;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// n hex digits at text[at] into *out; false when one is not a digit.
bool Hex(std::string_view text, std::size_t at, int n, DWORD* out) {
  DWORD v = 0;
  for (int i = 0; i < n; ++i) {
    const int d = HexDigit(text[at + i]);
    if (d < 0) return false;
    // Each digit moves the earlier ones up four bits: "1F" gives 1, then 16 + 15 = 31. The index
    // is not checked here, so ParseGuid tests the length first.
    v = (v << 4) | static_cast<DWORD>(d);
  }
  *out = v;
  return true;
}

}  // namespace

namespace win {

std::string GuidText(REFGUID g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

bool ParseGuid(std::string_view t, GUID* out) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (t.size() != 38 || t[0] != '{' || t[37] != '}' || t[9] != '-' || t[14] != '-' || t[19] != '-' ||
      t[24] != '-')
    return false;
  // Filled locally so that a bad digit late in the text leaves *out untouched.
  GUID g;
  DWORD v;
  if (!Hex(t, 1, 8, &v)) return false;
  g.Data1 = v;
  if (!Hex(t, 10, 4, &v)) return false;
  g.Data2 = static_cast<WORD>(v);
  if (!Hex(t, 15, 4, &v)) return false;
  g.Data3 = static_cast<WORD>(v);
  // Where each byte's two digits start; the step from 22 to 25 passes the dash at 24.
  static constexpr std::size_t kBytes[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!Hex(t, kBytes[i], 2, &v)) return false;
    g.Data4[i] = static_cast<BYTE>(v);
  }
  if (out) *out = g;
  return true;
}

bool OleInitialized() { return g_ole_inits > 0; }
void SetOleInitializeFails(bool fails) { g_ole_init_fails = fails; }
std::size_t LiveBstrCount() { return g_live_bstrs; }

}  // namespace win

HRESULT CLSIDFromString(const char* text, CLSID* out) {
  if (!text || !out) return E_INVALIDARG;
  return win::ParseGuid(text, out) ? S_OK : CO_E_CLASSSTRING;
}

int StringFromGUID2(REFGUID g, char* out, int size) {
  const std::string t = win::GuidText(g);
  // The text is 38 characters, so a size of 39 is enough, while 38 writes nothing and answers 0.
  if (!out || size < static_cast<int>(t.size()) + 1) return 0;
  std::memcpy(out, t.c_str(), t.size() + 1);
  return static_cast<int>(t.size()) + 1;
}

HRESULT OleInitialize(void*) {
  if (g_ole_init_fails) return E_FAIL;
  ++g_ole_inits;
  return S_OK;
}

void OleUninitialize() {
  if (g_ole_inits > 0) --g_ole_inits;
}

// A BSTR points at its text; the length sits in the 4 bytes before it and a
// NUL after it.
BSTR SysAllocStringLen(const char* text, UINT length) {
  // For "abc" this is 4 + 3 + 1 = 8 bytes, and the caller gets the address of the 'a'.
  char* block = new (std::nothrow) char[sizeof(UINT) + length + 1];
  if (!block) return nullptr;
  std::memcpy(block, &length, sizeof length);
  char* s = block + sizeof(UINT);
  if (text) std::memcpy(s, text, length);
  else std::memset(s, 0, length);
  s[length] = '\0';
  ++g_live_bstrs;
  return s;
}

BSTR SysAllocString(const char* text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(std::strlen(text)));
}

void SysFreeString(BSTR s) {
  if (!s) return;
  --g_live_bstrs;
  // Steps back to the address new[] gave, so s must come from SysAllocStringLen, directly or
  // through SysAllocString.
  delete[] (s - sizeof(UINT));
}

UINT SysStringLen(BSTR s) {
  if (!s) return 0;
  UINT n;
  std::memcpy(&n, s - sizeof(UINT), sizeof n);
  return n;
}

void VariantInit(VARIANT* v) {
  if (!v) return;
  v->vt = VT_EMPTY;
  v->lVal = 0;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  switch (v->vt) {
    case VT_BSTR: SysFreeString(v->bstrVal); break;
    case VT_DISPATCH:
      if (v->pdispVal) v->pdispVal->Release();
      break;
    case VT_UNKNOWN:
      if (v->punkVal) v->punkVal->Release();
      break;
    default: break;
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dst, const VARIANT* src) {
  if (!dst || !src) return E_INVALIDARG;
  if (dst == src) return S_OK;
  VARIANT copy = *src;
  switch (src->vt) {
    case VT_BSTR:
      // Copies by stored length rather than up to a NUL, so embedded NULs survive.
      copy.bstrVal = src->bstrVal ? SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal)) : nullptr;
      if (src->bstrVal && !copy.bstrVal) return E_OUTOFMEMORY;
      break;
    case VT_DISPATCH:
      if (copy.pdispVal) copy.pdispVal->AddRef();
      break;
    case VT_UNKNOWN:
      if (copy.punkVal) copy.punkVal->AddRef();
      break;
    default: break;
  }
  // By now copy owns its own string or reference, so a failed allocation has left dst as it was.
  VariantClear(dst);
  *dst = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* dst, const VARIANT* src, WORD, VARTYPE vt) {
  if (!dst || !src) return E_INVALIDARG;
  if (src->vt == vt) return VariantCopy(dst, src);
  long long n;
  switch (src->vt) {
    case VT_I2: n = src->iVal; break;
    case VT_I4: n = src->lVal; break;
    // VARIANT_TRUE widens to -1, so a true BOOL becomes -1 as I2 or I4, not 1.
    case VT_BOOL: n = src->boolVal; break;
    default: return DISP_E_TYPEMISMATCH;
  }
  VARIANT out;
  out.vt = vt;
  switch (vt) {
    case VT_I2:
      // An I4 of 40000 stops here, with dst unchanged.
      if (n < std::numeric_limits<short>::min() || n > std::numeric_limits<short>::max()) return DISP_E_OVERFLOW;
      out.iVal = static_cast<short>(n);
      break;
    case VT_I4: out.lVal = static_cast<LONG>(n); break;
    case VT_BOOL: out.boolVal = n ? VARIANT_TRUE : VARIANT_FALSE; break;
    default: return DISP_E_TYPEMISMATCH;
  }
  // The result is complete in out before dst is cleared, so dst and src may be the same variant.
  VariantClear(dst);
  *dst = out;
  return S_OK;
}
