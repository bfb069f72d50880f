// The container's sink objects for the current chart control: the event
// sink (an IDispatch that ignores every event), the property-notify sink and
// the advise sink. Each holds its reference count, the owning document and
// the control's IUnknown (a reference of its own). The property-notify and
// advise sinks pass QueryInterface, AddRef and Release on to the control's
// IUnknown (AddRef and Release also count on the sink); the event sink
// answers QueryInterface itself: IUnknown, IDispatch and the document's
// class type id. The document owns the sinks and deletes them; their counts
// only record the references handed out. One thread only.
#pragma once

#include "platform/win/ole.h"
#include "platform/win/oleidl.h"

namespace reports {

class CReprDoc;

class CReprEventSink final : public IDispatch {
 public:
  CReprEventSink(CReprDoc* doc, IUnknown* control);
  ~CReprEventSink();
  CReprEventSink(const CReprEventSink&) = delete;
  CReprEventSink& operator=(const CReprEventSink&) = delete;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++m_cRef; }
  ULONG Release() override { return m_cRef ? --m_cRef : 0; }
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** out) override;
  HRESULT GetIDsOfNames(REFIID iid, char** names, UINT count, LCID lcid, DISPID* out) override;
  HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* arg_err) override;

  ULONG m_cRef = 0;
  CReprDoc* m_pDoc;
  IUnknown* m_pUnk;
};

class CReprPropNotifySink final : public IPropertyNotifySink {
 public:
  CReprPropNotifySink(CReprDoc* doc, IUnknown* control);
  ~CReprPropNotifySink();
  CReprPropNotifySink(const CReprPropNotifySink&) = delete;
  CReprPropNotifySink& operator=(const CReprPropNotifySink&) = delete;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT OnChanged(DISPID) override { return S_OK; }
  HRESULT OnRequestEdit(DISPID) override { return S_OK; }

  ULONG m_cRef = 0;
  CReprDoc* m_pDoc;
  IUnknown* m_pUnk;
};

class CReprAdviseSink final : public IAdviseSink {
 public:
  CReprAdviseSink(CReprDoc* doc, IUnknown* control);
  ~CReprAdviseSink();
  CReprAdviseSink(const CReprAdviseSink&) = delete;
  CReprAdviseSink& operator=(const CReprAdviseSink&) = delete;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  void OnDataChange(FORMATETC*, STGMEDIUM*) override {}
  void OnViewChange(DWORD, LONG) override {}
  void OnRename(void*) override {}
  void OnSave() override {}
  void OnClose() override {}

  ULONG m_cRef = 0;
  CReprDoc* m_pDoc;
  IUnknown* m_pUnk;
};

}  // namespace reports
