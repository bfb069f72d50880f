// The standard font object (olefont.h): IFont and IDispatch over one set of
// attributes.
#include "platform/win/olefont.h"

#include <string>

namespace {

// Holds one set of font attributes and serves it through two interfaces: typed IFont getters and
// setters, and IDispatch, whose Invoke reads and writes the same fields through VARIANTs.
// OleCreateFontIndirect makes the objects, and Clone goes back through it with a FONTDESC filled
// from the fields. Both interfaces share one reference count, and the object deletes itself when
// Release brings that to zero. Boldness has no field of its own but is derived from the weight.
class FontObject final : public IFont, public IDispatch {
 public:
  // A null face name becomes an empty one, since a std::string cannot be built from null.
  explicit FontObject(const FONTDESC& d)
      : name_(d.lpstrName ? d.lpstrName : ""),
        size_(d.cySize),
        weight_(d.sWeight),
        charset_(d.sCharset),
        italic_(d.fItalic != 0),
        underline_(d.fUnderline != 0),
        strike_(d.fStrikethrough != 0) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Both bases bring an IUnknown, so one must be picked. Answering through IFont each time gives
    // callers the same pointer whenever they ask for IID_IUnknown, which is how object identity is
    // compared.
    if (iid == IID_IUnknown || iid == IID_IFont) *out = static_cast<IFont*>(this);
    else if (iid == IID_IDispatch || iid == IID_IFontDisp) *out = static_cast<IDispatch*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // Kept in a local because refs_ is gone after the delete.
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  HRESULT get_Name(BSTR* out) override { return out ? (*out = SysAllocString(name_.c_str()), S_OK) : E_POINTER; }
  HRESULT put_Name(const char* name) override {
    if (!name) return E_INVALIDARG;
    name_ = name;
    return S_OK;
  }
  HRESULT get_Size(CY* out) override { return Get(out, size_); }
  HRESULT put_Size(CY size) override { return Set(size_, size); }
  HRESULT get_Bold(BOOL* out) override { return Get(out, BOOL{weight_ >= 550}); }
  // Replaces the exact weight: a font of weight 600 already reads as bold, yet setting bold makes
  // it 700.
  HRESULT put_Bold(BOOL bold) override { return Set(weight_, static_cast<SHORT>(bold ? 700 : 400)); }
  HRESULT get_Italic(BOOL* out) override { return Get(out, BOOL{italic_}); }
  HRESULT put_Italic(BOOL v) override { return Set(italic_, v != 0); }
  HRESULT get_Underline(BOOL* out) override { return Get(out, BOOL{underline_}); }
  HRESULT put_Underline(BOOL v) override { return Set(underline_, v != 0); }
  HRESULT get_Strikethrough(BOOL* out) override { return Get(out, BOOL{strike_}); }
  HRESULT put_Strikethrough(BOOL v) override { return Set(strike_, v != 0); }
  HRESULT get_Weight(SHORT* out) override { return Get(out, weight_); }
  HRESULT put_Weight(SHORT v) override { return Set(weight_, v); }
  HRESULT get_Charset(SHORT* out) override { return Get(out, charset_); }
  HRESULT put_Charset(SHORT v) override { return Set(charset_, v); }
  HRESULT Clone(IFont** out) override {
    if (!out) return E_POINTER;
    FONTDESC d;
    // Borrows the string's buffer, which is enough because the new object's constructor copies the
    // name.
    d.lpstrName = name_.c_str();
    d.cySize = size_;
    d.sWeight = weight_;
    d.sCharset = charset_;
    d.fItalic = italic_;
    d.fUnderline = underline_;
    d.fStrikethrough = strike_;
    return OleCreateFontIndirect(&d, IID_IFont, reinterpret_cast<void**>(out));
  }

  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  // Names cannot be looked up, so callers of Invoke must know the numeric member ids.
  HRESULT GetIDsOfNames(REFIID, char**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    // The flags are tested as bits with reading first, so a call carrying both get and put is a
    // read.
    if (flags & DISPATCH_PROPERTYGET) return GetProperty(id, result);
    if (flags & DISPATCH_PROPERTYPUT) {
      if (!params || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
      return PutProperty(id, params->rgvarg[0]);
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  template <class T, class V>
  static HRESULT Get(T* out, V v) {
    if (!out) return E_POINTER;
    *out = static_cast<T>(v);
    return S_OK;
  }
  // T is deduced from both arguments, so they must match exactly; this is why put_Bold casts its
  // int to SHORT.
  template <class T>
  static HRESULT Set(T& field, T v) {
    field = v;
    return S_OK;
  }
  HRESULT GetProperty(DISPID id, VARIANT* result) {
    if (!result) return E_POINTER;
    // Happens before the id is checked, so result must be an initialised VARIANT, and an unknown
    // id leaves it empty.
    VariantClear(result);
    switch (id) {
      case DISPID_FONT_NAME:
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(name_.c_str());
        return S_OK;
      case DISPID_FONT_BOLD: return Bool(result, weight_ >= 550);
      case DISPID_FONT_ITALIC: return Bool(result, italic_);
      case DISPID_FONT_UNDER: return Bool(result, underline_);
      case DISPID_FONT_STRIKE: return Bool(result, strike_);
      case DISPID_FONT_WEIGHT: return Short(result, weight_);
      case DISPID_FONT_CHARSET: return Short(result, charset_);
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }
  HRESULT PutProperty(DISPID id, const VARIANT& v) {
    if (id == DISPID_FONT_NAME) {
      if (v.vt != VT_BSTR || !v.bstrVal) return DISP_E_TYPEMISMATCH;
      name_ = v.bstrVal;
      return S_OK;
    }
    VARIANT n;
    // An id that is not handled below also asks for BOOL, so a BSTR sent to it fails as a type
    // mismatch before the id is rejected.
    const VARTYPE want = id == DISPID_FONT_WEIGHT || id == DISPID_FONT_CHARSET ? VT_I2 : VT_BOOL;
    // Overflow is reported as a mismatch too, for example an I4 of 40000 for the weight. n ends up
    // as I2 or BOOL, so it owns nothing to clear.
    if (FAILED(VariantChangeType(&n, &v, 0, want))) return DISP_E_TYPEMISMATCH;
    switch (id) {
      case DISPID_FONT_BOLD: return put_Bold(n.boolVal != 0);
      case DISPID_FONT_ITALIC: return put_Italic(n.boolVal != 0);
      case DISPID_FONT_UNDER: return put_Underline(n.boolVal != 0);
      case DISPID_FONT_STRIKE: return put_Strikethrough(n.boolVal != 0);
      case DISPID_FONT_WEIGHT: return put_Weight(n.iVal);
      case DISPID_FONT_CHARSET: return put_Charset(n.iVal);
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }
  static HRESULT Bool(VARIANT* r, bool v) {
    r->vt = VT_BOOL;
    r->boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  static HRESULT Short(VARIANT* r, SHORT v) {
    r->vt = VT_I2;
    r->iVal = v;
    return S_OK;
  }

  // Starts at zero, so whoever creates the object must take the first reference.
  ULONG refs_ = 0;
  std::string name_;
  CY size_;
  SHORT weight_;
  SHORT charset_;
  bool italic_, underline_, strike_;
};

}  // namespace

HRESULT OleCreateFontIndirect(const FONTDESC* desc, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!desc) return E_POINTER;
  auto* font = new FontObject(*desc);
  // Holds the object during the query. On success the count goes 1, 2, then 1 after Release,
  // leaving the caller's reference; for an unsupported iid it goes 1, then 0, and the object is
  // deleted.
  font->AddRef();
  const HRESULT hr = font->QueryInterface(iid, out);
  font->Release();
  return hr;
}
