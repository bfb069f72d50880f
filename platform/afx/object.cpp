// Run-time class records: CObject's own record, the list searched by name,
// kind tests and dynamic creation.
#include "platform/afx/object.h"

#include <cstring>
#include <vector>

namespace {

// The list is a function-local static, so the first call builds it. Records register from static
// initialisers whose order between source files is not fixed, and a namespace-scope vector might
// not exist yet.
std::vector<const CRuntimeClass*>& records() {
  static std::vector<const CRuntimeClass*> r;
  return r;
}

}  // namespace

const CRuntimeClass CObject::classCObject{"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};
static const AFX_CLASSINIT afx_classinit_CObject(RUNTIME_CLASS(CObject));

AFX_CLASSINIT::AFX_CLASSINIT(const CRuntimeClass* record) { records().push_back(record); }

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

// The walk starts at this record, so a class counts as derived from itself. A null base gives
// FALSE, because the loop ends before comparing it.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
    if (c == base) return TRUE;
  return FALSE;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* class_name) {
  if (!class_name) return nullptr;
  // When two records share a name, the one registered first is returned.
  for (const CRuntimeClass* c : records())
    if (std::strcmp(c->m_lpszClassName, class_name) == 0) return c;
  return nullptr;
}

const CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

BOOL CObject::IsKindOf(const CRuntimeClass* record) const { return GetRuntimeClass()->IsDerivedFrom(record); }
