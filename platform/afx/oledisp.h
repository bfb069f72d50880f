// COleDispatchDriver: calls an object's IDispatch by member id.
//
// The driver holds one dispatch interface (released with the driver when
// m_bAutoRelease). InvokeHelper packs its arguments after a parameter
// list (a string of VTS_ bytes: VTS_I2 takes an int, VTS_I4 a LONG,
// VTS_BOOL a BOOL, VTS_BSTR a const char*, VTS_DISPATCH an IDispatch*),
// calls Invoke, and unpacks the result by its type (VT_I2 into a short*,
// VT_I4 a LONG*, VT_BOOL a BOOL*, VT_BSTR a CString*, VT_DISPATCH an
// IDispatch** with a reference of the caller's, VT_EMPTY none). A call that
// fails throws COleException with the status code, as does a result that
// cannot be converted to the type asked for. SetProperty is a property put
// of one value, GetProperty a property get. One thread only.
#pragma once

#include "platform/afx/except.h"
#include "platform/win/ole.h"

#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_BSTR "\x08"
#define VTS_DISPATCH "\x09"
#define VTS_BOOL "\x0B"

class COleDispatchDriver {
 public:
  COleDispatchDriver() = default;
  explicit COleDispatchDriver(IDispatch* dispatch, BOOL auto_release = TRUE)
      : m_lpDispatch(dispatch), m_bAutoRelease(auto_release) {}
  ~COleDispatchDriver() { ReleaseDispatch(); }
  COleDispatchDriver(const COleDispatchDriver&) = delete;
  COleDispatchDriver& operator=(const COleDispatchDriver&) = delete;

  // Creates an object of the class and keeps its IDispatch; FALSE (with
  // the code in *error when given) when it cannot.
  BOOL CreateDispatch(REFCLSID clsid, COleException* error = nullptr);
  // Holds dispatch from now on (the one held before is released first).
  void AttachDispatch(IDispatch* dispatch, BOOL auto_release = TRUE);
  IDispatch* DetachDispatch();
  void ReleaseDispatch();

  void InvokeHelper(DISPID id, WORD flags, VARTYPE vt_ret, void* ret, const char* param_info, ...);
  // The value as InvokeHelper takes an argument of type vt (a LONG for
  // VT_I4, a const char* for VT_BSTR, an IDispatch* for VT_DISPATCH).
  template <typename T>
  void SetProperty(DISPID id, VARTYPE vt, T value) {
    const char param_info[] = {static_cast<char>(vt), '\0'};
    InvokeHelper(id, vt == VT_DISPATCH ? DISPATCH_PROPERTYPUTREF | DISPATCH_PROPERTYPUT : DISPATCH_PROPERTYPUT,
                 VT_EMPTY, nullptr, param_info, value);
  }
  void GetProperty(DISPID id, VARTYPE vt, void* out) const;

  IDispatch* m_lpDispatch = nullptr;
  BOOL m_bAutoRelease = TRUE;
};
