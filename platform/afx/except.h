// The class library's exceptions: the few places where it throws.
//
// Memory that cannot be had (CMemoryException), a resource that cannot be
// loaded (CResourceException), a file call that fails in a form without a
// result (CFileException), and the silent exception that dialog data
// validation throws once it has told the user what is wrong
// (CUserException), and an object call that failed in a form without a
// result (COleException, with the call's status code). Everything else in the class library reports errors as
// results. Exceptions are thrown by pointer-free value here: catch them as
// `const CException&` (or the derived class).
#pragma once

#include <string>

#include "platform/afx/object.h"
#include "platform/win/windef.h"

class CException : public CObject {
  DECLARE_DYNAMIC(CException)

 public:
  CException() = default;
  CException(const CException&) : CObject() {}
  CException& operator=(const CException&) { return *this; }
  // A message for the user; FALSE when the exception has none.
  virtual BOOL GetErrorMessage(char* buffer, UINT size, UINT* help_context = nullptr) const;
};

class CMemoryException : public CException {
  DECLARE_DYNAMIC(CMemoryException)

 public:
  BOOL GetErrorMessage(char* buffer, UINT size, UINT* help_context = nullptr) const override;
};

class CResourceException : public CException {
  DECLARE_DYNAMIC(CResourceException)

 public:
  BOOL GetErrorMessage(char* buffer, UINT size, UINT* help_context = nullptr) const override;
};

// Thrown by dialog data validation after the message box (nothing to show).
class CUserException : public CException {
  DECLARE_DYNAMIC(CUserException)
};

class CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)

 public:
  enum {
    none = 0,
    generic,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile
  };

  explicit CFileException(int cause = none, LONG os_error = -1, const char* file_name = nullptr)
      : m_cause(cause), m_lOsError(os_error), m_strFileName(file_name ? file_name : "") {}
  CFileException(const CFileException& other)
      : CException(other), m_cause(other.m_cause), m_lOsError(other.m_lOsError), m_strFileName(other.m_strFileName) {}
  CFileException& operator=(const CFileException& other) {
    m_cause = other.m_cause;
    m_lOsError = other.m_lOsError;
    m_strFileName = other.m_strFileName;
    return *this;
  }

  // The cause for a C library errno value.
  static int ErrnoToException(int error);
  BOOL GetErrorMessage(char* buffer, UINT size, UINT* help_context = nullptr) const override;

  int m_cause;
  LONG m_lOsError;
  std::string m_strFileName;
};

// A failed call of an embedded object or a dispatch interface: m_sc is its
// status code (an HRESULT).
class COleException : public CException {
  DECLARE_DYNAMIC(COleException)

 public:
  explicit COleException(LONG sc = 0) : m_sc(sc) {}
  COleException(const COleException& other) : CException(other), m_sc(other.m_sc) {}
  COleException& operator=(const COleException& other) {
    m_sc = other.m_sc;
    return *this;
  }
  // The status code of an exception: m_sc of a COleException, E_OUTOFMEMORY
  // for a CMemoryException, E_UNEXPECTED for any other.
  static LONG Process(const CException* e);
  BOOL GetErrorMessage(char* buffer, UINT size, UINT* help_context = nullptr) const override;

  LONG m_sc;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowOleException(LONG sc);
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowFileException(int cause, LONG os_error = -1, const char* file_name = nullptr);
