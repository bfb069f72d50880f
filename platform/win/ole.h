// The object model's basics: GUIDs, result codes, IUnknown and reference
// counting, BSTR texts, VARIANTs and IDispatch.
//
// The programs embed controls through the platform's object model: objects
// reached only through interfaces, each a table of virtual calls that
// answers an HRESULT, found with QueryInterface by interface id and kept
// alive by AddRef / Release. This is the least of that model that the class
// library's container support and the chart controls use: no marshalling,
// no apartments, no structured storage, one thread. VARIANTs carry I2, I4,
// BOOL, BSTR and DISPATCH values; BSTRs are single-byte texts with a length
// in front, counted so that tests see any that leak. OleInitialize must have
// been called before objects are created by class id (oleobj.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/win/windef.h"

using ULONG = std::uint32_t;
using SHORT = std::int16_t;

// ---- GUIDs ------------------------------------------------------------------

struct GUID {
  DWORD Data1 = 0;
  WORD Data2 = 0;
  WORD Data3 = 0;
  BYTE Data4[8] = {};
  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.Data4[i] != b.Data4[i]) return false;
    return true;
  }
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFGUID = const GUID&;

inline constexpr GUID GUID_NULL{};
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

// ---- Results ------------------------------------------------------------------

using HRESULT = LONG;
using SCODE = LONG;
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr HRESULT MakeHr(DWORD v) { return static_cast<HRESULT>(v); }
constexpr SCODE GetScode(HRESULT hr) { return hr; }
constexpr HRESULT ResultFromScode(SCODE sc) { return sc; }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_UNEXPECTED = MakeHr(0x8000FFFF);
constexpr HRESULT E_NOTIMPL = MakeHr(0x80004001);
constexpr HRESULT E_NOINTERFACE = MakeHr(0x80004002);
constexpr HRESULT E_POINTER = MakeHr(0x80004003);
constexpr HRESULT E_ABORT = MakeHr(0x80004004);
constexpr HRESULT E_FAIL = MakeHr(0x80004005);
constexpr HRESULT E_ACCESSDENIED = MakeHr(0x80070005);
constexpr HRESULT E_HANDLE = MakeHr(0x80070006);
constexpr HRESULT E_OUTOFMEMORY = MakeHr(0x8007000E);
constexpr HRESULT E_INVALIDARG = MakeHr(0x80070057);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHr(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHr(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHr(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHr(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHr(0x80020006);
constexpr HRESULT DISP_E_EXCEPTION = MakeHr(0x80020009);
constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHr(0x8002000E);
constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = MakeHr(0x80040003);
constexpr HRESULT OLE_E_NOCONNECTION = MakeHr(0x80040004);
constexpr HRESULT OLE_E_NOTRUNNING = MakeHr(0x80040005);
constexpr HRESULT OLE_E_BLANK = MakeHr(0x80040007);
constexpr HRESULT OLE_E_INVALIDRECT = MakeHr(0x8004000D);
constexpr HRESULT DV_E_FORMATETC = MakeHr(0x80040064);
constexpr HRESULT DV_E_DVASPECT = MakeHr(0x8004006B);
constexpr HRESULT OLEOBJ_E_NOVERBS = MakeHr(0x80040180);
constexpr HRESULT OLEOBJ_E_INVALIDVERB = MakeHr(0x80040181);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHr(0x80040154);
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHr(0x80040110);
constexpr HRESULT CONNECT_E_NOCONNECTION = MakeHr(0x80040200);
constexpr HRESULT CONNECT_E_ADVISELIMIT = MakeHr(0x80040201);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = MakeHr(0x80040202);
constexpr HRESULT CO_E_NOTINITIALIZED = MakeHr(0x800401F0);
constexpr HRESULT CO_E_CLASSSTRING = MakeHr(0x800401F3);

// ---- IUnknown -------------------------------------------------------------------

// {00000000-0000-0000-C000-000000000046}
inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;  // objects go by Release, never by delete through an interface
};

namespace win {

// Holds one reference to an interface, released when it goes.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a reference of its own.
  explicit ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
  ComPtr(ComPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ~ComPtr() { Reset(); }
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  // Takes over a reference the caller already holds.
  static ComPtr Adopt(T* p) {
    ComPtr c;
    c.p_ = p;
    return c;
  }
  void Reset() {
    if (p_) {
      T* p = p_;
      p_ = nullptr;
      p->Release();
    }
  }
  // For out parameters: the pointer's address, emptied first.
  T** Out() {
    Reset();
    return &p_;
  }
  // Hands the reference to the caller.
  T* Detach() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// QueryInterface into a ComPtr of the interface's type.
template <class T>
ComPtr<T> QueryAs(IUnknown* from, REFIID iid) {
  ComPtr<T> out;
  if (from) from->QueryInterface(iid, reinterpret_cast<void**>(out.Out()));
  return out;
}

// The canonical text of a GUID, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string GuidText(REFGUID g);
// Parses the canonical text (braces required, hex digits of either case).
bool ParseGuid(std::string_view text, GUID* out);

}  // namespace win

HRESULT CLSIDFromString(const char* text, CLSID* out);
// Writes the canonical text (39 bytes with the NUL); answers the characters
// written with the NUL, 0 when size is too small.
int StringFromGUID2(REFGUID g, char* out, int size);

// ---- The run time ----------------------------------------------------------------

// Counted: each successful call needs an OleUninitialize.
HRESULT OleInitialize(void* reserved);
void OleUninitialize();
namespace win {
// Whether OleInitialize has been called and not yet undone.
bool OleInitialized();
// Makes OleInitialize fail with E_FAIL (tests of the start-up failure).
void SetOleInitializeFails(bool fails);
}  // namespace win

// ---- BSTR ---------------------------------------------------------------------------

using BSTR = char*;

// A copy of the text (null for a null text); SysFreeString frees it.
BSTR SysAllocString(const char* text);
BSTR SysAllocStringLen(const char* text, UINT length);
void SysFreeString(BSTR s);
UINT SysStringLen(BSTR s);
namespace win {
// BSTRs allocated and not yet freed.
std::size_t LiveBstrCount();
}  // namespace win

// ---- VARIANT -------------------------------------------------------------------------

struct IDispatch;

using VARTYPE = WORD;
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_ERROR = 10;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_UNKNOWN = 13;

using VARIANT_BOOL = short;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct VARIANT {
  VARTYPE vt = VT_EMPTY;
  union {
    short iVal;
    LONG lVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IDispatch* pdispVal;
    IUnknown* punkVal;
  };
  VARIANT() : lVal(0) {}
};
using VARIANTARG = VARIANT;

void VariantInit(VARIANT* v);
// Frees a BSTR, releases an interface; the variant is then VT_EMPTY.
HRESULT VariantClear(VARIANT* v);
// dst = a copy of src (a new BSTR, another reference).
HRESULT VariantCopy(VARIANT* dst, const VARIANT* src);
// Converts among I2, I4, BOOL (and the same type); DISP_E_TYPEMISMATCH for
// other pairs, a value that does not fit DISP_E_OVERFLOW.
constexpr HRESULT DISP_E_OVERFLOW = MakeHr(0x8002000A);
HRESULT VariantChangeType(VARIANT* dst, const VARIANT* src, WORD flags, VARTYPE vt);

// ---- IDispatch -------------------------------------------------------------------------

using DISPID = LONG;
using LCID = DWORD;
using MEMBERID = DISPID;

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr DISPID DISPID_BACKCOLOR = -501;
constexpr DISPID DISPID_FONT = -512;
constexpr DISPID DISPID_FORECOLOR = -513;
constexpr DISPID DISPID_CAPTION = -518;

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

// Arguments last first, as the platform passes them.
struct DISPPARAMS {
  VARIANTARG* rgvarg = nullptr;
  DISPID* rgdispidNamedArgs = nullptr;
  UINT cArgs = 0;
  UINT cNamedArgs = 0;
};

struct EXCEPINFO {
  WORD wCode = 0;
  BSTR bstrSource = nullptr;
  BSTR bstrDescription = nullptr;
  DWORD dwHelpContext = 0;
  SCODE scode = 0;
};

struct ITypeInfo;

// {00020400-0000-0000-C000-000000000046}
inline constexpr IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// {00000000-0000-0000-0000-000000000000}: the only interface Invoke takes.
inline constexpr IID IID_NULL{};

struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** out) = 0;
  virtual HRESULT GetIDsOfNames(REFIID iid, char** names, UINT count, LCID lcid, DISPID* out) = 0;
  virtual HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excep, UINT* arg_err) = 0;

 protected:
  ~IDispatch() = default;
};

// {00020401-0000-0000-C000-000000000046}
inline constexpr IID IID_ITypeInfo{0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

enum TYPEKIND { TKIND_ENUM, TKIND_RECORD, TKIND_MODULE, TKIND_INTERFACE, TKIND_DISPATCH, TKIND_COCLASS };

// The part of the type attributes a container reads: the type's GUID.
struct TYPEATTR {
  GUID guid;
  TYPEKIND typekind = TKIND_COCLASS;
  WORD cFuncs = 0;
  WORD cVars = 0;
};

struct ITypeInfo : IUnknown {
  virtual HRESULT GetTypeAttr(TYPEATTR** out) = 0;
  virtual void ReleaseTypeAttr(TYPEATTR* attr) = 0;

 protected:
  ~ITypeInfo() = default;
};
