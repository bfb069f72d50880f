// The dispatch driver (oledisp.h): arguments into VARIANTs, Invoke, the
// result out of its VARIANT.
#include "platform/afx/oledisp.h"

#include <cstdarg>
#include <vector>

#include "platform/afx/cstring.h"
#include "platform/win/regdb.h"

namespace {

// One argument of the list into a variant (no reference taken: the
// variants of a call only borrow what the caller passed, BSTRs excepted).
void TakeArg(VARTYPE vt, va_list& args, VARIANT* v) {
  v->vt = vt;
  switch (vt) {
    // A short passed through an ellipsis is promoted to int, so it must be read as int and then
    // narrowed.
    case VT_I2: v->iVal = static_cast<short>(va_arg(args, int)); break;
    case VT_I4: v->lVal = va_arg(args, LONG); break;
    // Any nonzero BOOL becomes VARIANT_TRUE, which is -1 and not 1.
    case VT_BOOL: v->boolVal = va_arg(args, BOOL) ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_BSTR: {
      const char* s = va_arg(args, const char*);
      // A null string is sent as an empty BSTR. This is the one argument type that allocates, and
      // FreeArgs frees it.
      v->bstrVal = SysAllocString(s ? s : "");
      break;
    }
    case VT_DISPATCH: v->pdispVal = va_arg(args, IDispatch*); break;
    // An unlisted type takes nothing from the argument list, so param_info must name only the
    // types above to stay in step with what the caller passed.
    default: v->vt = VT_EMPTY; break;
  }
}

void FreeArgs(std::vector<VARIANT>& vars) {
  for (VARIANT& v : vars)
    if (v.vt == VT_BSTR) VariantClear(&v);
}

void Unpack(VARIANT& result, VARTYPE vt, void* ret) {
  if (vt == VT_EMPTY || !ret) return;
  VARIANT conv;
  HRESULT hr = S_OK;
  if (vt == VT_BSTR || vt == VT_DISPATCH) {
    // Strings and objects must arrive with exactly the requested type, while other types are
    // converted, so a VT_I2 result can fill a LONG.
    if (result.vt != vt) hr = DISP_E_TYPEMISMATCH;
    else hr = VariantCopy(&conv, &result);
  } else {
    hr = VariantChangeType(&conv, &result, 0, vt);
  }
  // Cleared before the check, so the result is freed even when the conversion fails and the next
  // line throws.
  VariantClear(&result);
  if (FAILED(hr)) AfxThrowOleException(hr);
  switch (vt) {
    case VT_I2: *static_cast<short*>(ret) = conv.iVal; break;
    case VT_I4: *static_cast<LONG*>(ret) = conv.lVal; break;
    case VT_BOOL: *static_cast<BOOL*>(ret) = conv.boolVal != 0; break;
    case VT_BSTR:
      *static_cast<CString*>(ret) = conv.bstrVal ? CString(conv.bstrVal, static_cast<int>(SysStringLen(conv.bstrVal)))
                                                 : CString();
      VariantClear(&conv);
      break;
    case VT_DISPATCH: *static_cast<IDispatch**>(ret) = conv.pdispVal; break;  // the caller's reference
    default: VariantClear(&conv); break;
  }
}

HRESULT Call(IDispatch* d, DISPID id, WORD flags, std::vector<VARIANT>& vars, VARIANT* result) {
  // InvokeHelper and GetProperty turn this into an exception, so using a driver with nothing
  // attached throws.
  if (!d) return E_POINTER;
  DISPPARAMS params;
  // The platform passes arguments last first.
  std::vector<VARIANT> reversed(vars.rbegin(), vars.rend());
  params.rgvarg = reversed.empty() ? nullptr : reversed.data();
  params.cArgs = static_cast<UINT>(reversed.size());
  // A property put must name its new value, and named arguments come first in the array. For an
  // indexed put called with 3 and then "x", the reversal puts "x" in slot 0, where it takes the
  // name, and 3 remains the unnamed index.
  DISPID named = DISPID_PROPERTYPUT;
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  EXCEPINFO excep;
  UINT arg_err = 0;
  HRESULT hr = d->Invoke(id, IID_NULL, 0, flags, &params, result, &excep, &arg_err);
  // The server's own error code says more than the general DISP_E_EXCEPTION, so it replaces that
  // code when present.
  if (hr == DISP_E_EXCEPTION && excep.scode) hr = excep.scode;
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);
  return hr;
}

}  // namespace

BOOL COleDispatchDriver::CreateDispatch(REFCLSID clsid, COleException* error) {
  // Released before the attempt, so a failed creation leaves the driver empty.
  ReleaseDispatch();
  IDispatch* d = nullptr;
  const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&d));
  if (FAILED(hr)) {
    if (error) error->m_sc = hr;
    return FALSE;
  }
  AttachDispatch(d, TRUE);
  return TRUE;
}

// No reference is added. With auto_release the driver takes over the caller's reference, and
// without it the caller must keep the object alive.
void COleDispatchDriver::AttachDispatch(IDispatch* dispatch, BOOL auto_release) {
  ReleaseDispatch();
  m_lpDispatch = dispatch;
  m_bAutoRelease = auto_release;
}

IDispatch* COleDispatchDriver::DetachDispatch() {
  IDispatch* d = m_lpDispatch;
  m_lpDispatch = nullptr;
  return d;
}

void COleDispatchDriver::ReleaseDispatch() {
  // Detaching first means the member is already null when the object's release code runs.
  IDispatch* d = DetachDispatch();
  if (d && m_bAutoRelease) d->Release();
}

void COleDispatchDriver::InvokeHelper(DISPID id, WORD flags, VARTYPE vt_ret, void* ret, const char* param_info,
                                      ...) {
  std::vector<VARIANT> vars;
  va_list args;
  va_start(args, param_info);
  for (const char* p = param_info ? param_info : ""; *p; ++p) {
    vars.emplace_back();
    // Each byte of param_info is one VARTYPE: the bytes 3 and 8 announce a LONG and then a string.
    // Going through unsigned char keeps values above 127 from turning negative.
    TakeArg(static_cast<VARTYPE>(static_cast<unsigned char>(*p)), args, &vars.back());
  }
  va_end(args);
  VARIANT result;
  const HRESULT hr = Call(m_lpDispatch, id, flags, vars, vt_ret == VT_EMPTY ? nullptr : &result);
  // The arguments are freed before the result is checked, so the throw below cannot leak their
  // strings.
  FreeArgs(vars);
  if (FAILED(hr)) {
    VariantClear(&result);
    AfxThrowOleException(hr);
  }
  Unpack(result, vt_ret, ret);
}

void COleDispatchDriver::GetProperty(DISPID id, VARTYPE vt, void* out) const {
  std::vector<VARIANT> none;
  VARIANT result;
  const HRESULT hr = Call(m_lpDispatch, id, DISPATCH_PROPERTYGET, none, &result);
  if (FAILED(hr)) {
    VariantClear(&result);
    AfxThrowOleException(hr);
  }
  Unpack(result, vt, out);
}
