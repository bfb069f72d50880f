// CObject and run-time class records.
//
// Every class of the class library, and each program class that asks for it,
// has a CRuntimeClass record: its name, size, base class record and, for
// classes with dynamic creation, a function that makes a new object. Records
// are constant data (no start-up order to worry about); each one also joins a
// list at static initialisation, so a class can be looked up by name.
// DECLARE_DYNAMIC/IMPLEMENT_DYNAMIC give the record, DECLARE_DYNCREATE/
// IMPLEMENT_DYNCREATE also dynamic creation; RUNTIME_CLASS(C) is C's record.
#pragma once

#include "platform/win/windef.h"

class CObject;

struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;                     // 0xFFFF: no serialisation schema
  CObject* (*m_pfnCreateObject)();    // null: no dynamic creation
  const CRuntimeClass* m_pBaseClass;  // null only for CObject

  // A new object of the class, or null when it has no dynamic creation.
  CObject* CreateObject() const;
  // TRUE for this class and each class it derives from.
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
  // The record of the class with this exact name, or null.
  static const CRuntimeClass* FromName(const char* class_name);
};

// Puts a record on the list that FromName searches (IMPLEMENT_ macros).
struct AFX_CLASSINIT {
  explicit AFX_CLASSINIT(const CRuntimeClass* record);
};

class CObject {
 public:
  static const CRuntimeClass classCObject;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() = default;

  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;

  BOOL IsKindOf(const CRuntimeClass* record) const;
  virtual void AssertValid() const {}

 protected:
  CObject() = default;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                   \
 public:                                              \
  static const CRuntimeClass class##class_name;       \
  const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, pfn_new)                                        \
  const CRuntimeClass class_name::class##class_name{#class_name, static_cast<int>(sizeof(class_name)), 0xFFFF, \
                                                    pfn_new, RUNTIME_CLASS(base_class_name)};                  \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }               \
  static const AFX_CLASSINIT afx_classinit_##class_name(RUNTIME_CLASS(class_name))

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, nullptr);

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)             \
  CObject* class_name::CreateObject() { return new class_name; }     \
  AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, class_name::CreateObject);
