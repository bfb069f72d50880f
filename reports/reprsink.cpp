// The container's sink objects. See reprsink.h.
#include "reports/reprsink.h"

#include "reports/reprdoc.h"

namespace reports {

namespace {
// Gives the chart control's notifications a place to arrive while leaving their content unused.
// Each sink takes one reference on the control's IUnknown when it is built and returns it when it
// is destroyed, so the pointer stays valid for the sink's lifetime. The property-notify and advise
// sinks share the control's identity by forwarding to it, while the event sink answers for itself.
// A null control is accepted: forwarding then becomes a local count.
void Hold(IUnknown* unk) {
  if (unk) unk->AddRef();
}
void Drop(IUnknown* unk) {
  if (unk) unk->Release();
}
// *out is cleared before the question is asked, so a refused interface leaves null behind.
HRESULT Forward(IUnknown* unk, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return unk ? unk->QueryInterface(iid, out) : E_NOINTERFACE;
}
}  // namespace

// ---- Event sink ----------------------------------------------------------------------

CReprEventSink::CReprEventSink(CReprDoc* doc, IUnknown* control) : m_pDoc(doc), m_pUnk(control) { Hold(m_pUnk); }
CReprEventSink::~CReprEventSink() { Drop(m_pUnk); }

HRESULT CReprEventSink::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The class type id is read from the document at call time; without a document only the two
  // standard ids match.
  if (iid == IID_IUnknown || iid == IID_IDispatch || (m_pDoc && iid == m_pDoc->m_classTypeId)) {
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT CReprEventSink::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return E_NOTIMPL;
}

HRESULT CReprEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT CReprEventSink::GetIDsOfNames(REFIID, char**, UINT, LCID, DISPID*) { return E_NOTIMPL; }

// Answers S_OK with the result untouched, so an event counts as handled.
HRESULT CReprEventSink::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) { return S_OK; }

// ---- Property-notify sink ------------------------------------------------------------

CReprPropNotifySink::CReprPropNotifySink(CReprDoc* doc, IUnknown* control) : m_pDoc(doc), m_pUnk(control) {
  Hold(m_pUnk);
}
CReprPropNotifySink::~CReprPropNotifySink() { Drop(m_pUnk); }

HRESULT CReprPropNotifySink::QueryInterface(REFIID iid, void** out) { return Forward(m_pUnk, iid, out); }
ULONG CReprPropNotifySink::AddRef() {
  ++m_cRef;
  return m_pUnk ? m_pUnk->AddRef() : m_cRef;
}
ULONG CReprPropNotifySink::Release() {
  // The count is unsigned; the test keeps it from wrapping below 0.
  if (m_cRef) --m_cRef;
  return m_pUnk ? m_pUnk->Release() : m_cRef;
}

// ---- Advise sink ---------------------------------------------------------------------

CReprAdviseSink::CReprAdviseSink(CReprDoc* doc, IUnknown* control) : m_pDoc(doc), m_pUnk(control) { Hold(m_pUnk); }
CReprAdviseSink::~CReprAdviseSink() { Drop(m_pUnk); }

HRESULT CReprAdviseSink::QueryInterface(REFIID iid, void** out) { return Forward(m_pUnk, iid, out); }
ULONG CReprAdviseSink::AddRef() {
  ++m_cRef;
  return m_pUnk ? m_pUnk->AddRef() : m_cRef;
}
ULONG CReprAdviseSink::Release() {
  if (m_cRef) --m_cRef;
  return m_pUnk ? m_pUnk->Release() : m_cRef;
}

}  // namespace reports
