// The exception classes' records, messages and the throw helpers.
#include "platform/afx/except.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/win/ole.h"

// Gives each exception class its run-time class record, turns its state into a sentence for the
// user, and throws it by value. The AfxThrow helpers build the exceptions; a catcher then asks
// GetErrorMessage for text or COleException::Process for a status code. The messages share one
// contract: the help context is set to 0 when asked for, and FALSE means that no text was given.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CResourceException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(COleException, CException)

namespace {

// The result is cut to fit and still ends in NUL: with size 5, "Out of memory." becomes "Out ". A
// null buffer or size 0 gives FALSE, but the help context is cleared first.
BOOL copy_message(const char* text, char* buffer, UINT size, UINT* help_context) {
  if (help_context) *help_context = 0;
  if (!buffer || size == 0) return FALSE;
  std::snprintf(buffer, size, "%s", text);
  return TRUE;
}

}  // namespace

// CUserException has no version of its own and so answers FALSE here. The buffer is emptied, so a
// caller that ignores the result shows no stale text.
BOOL CException::GetErrorMessage(char* buffer, UINT size, UINT* help_context) const {
  if (help_context) *help_context = 0;
  if (buffer && size) buffer[0] = '\0';
  return FALSE;
}

BOOL CMemoryException::GetErrorMessage(char* buffer, UINT size, UINT* help_context) const {
  return copy_message("Out of memory.", buffer, size, help_context);
}

BOOL CResourceException::GetErrorMessage(char* buffer, UINT size, UINT* help_context) const {
  return copy_message("A required resource was unavailable.", buffer, size, help_context);
}

// Several errno values share one cause, so the mapping cannot be reversed: EACCES and EROFS both
// become accessDenied. Values not listed become generic.
int CFileException::ErrnoToException(int error) {
  switch (error) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return accessDenied;
    case EBADF: return invalidFile;
    case ESPIPE:
    case EINVAL: return badSeek;
    case EIO: return hardIO;
    case EBUSY:
    case ETXTBSY: return sharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    default: return generic;
  }
}

BOOL CFileException::GetErrorMessage(char* buffer, UINT size, UINT* help_context) const {
  // Causes without a case below, such as generic and directoryFull, keep this text.
  const char* what = "An unexpected file error occurred";
  switch (m_cause) {
    case none: what = "No error occurred"; break;
    case fileNotFound: what = "File was not found"; break;
    case badPath: what = "The path is invalid"; break;
    case tooManyOpenFiles: what = "Too many files are open"; break;
    case accessDenied: what = "Access was denied"; break;
    case invalidFile: what = "The file handle is invalid"; break;
    case badSeek: what = "A seek error occurred"; break;
    case hardIO: what = "A hardware error occurred"; break;
    case sharingViolation: what = "The file is in use"; break;
    case lockViolation: what = "The file is locked"; break;
    case diskFull: what = "The disk is full"; break;
    case endOfFile: what = "The end of the file was reached"; break;
    default: break;
  }
  if (help_context) *help_context = 0;
  if (!buffer || size == 0) return FALSE;
  // With a name the text reads "File was not found: net.sec."; without one, "File was not found."
  if (m_strFileName.empty())
    std::snprintf(buffer, size, "%s.", what);
  else
    std::snprintf(buffer, size, "%s: %s.", what, m_strFileName.c_str());
  return TRUE;
}

LONG COleException::Process(const CException* e) {
  if (!e) return E_UNEXPECTED;
  // The stored code is passed on unchanged.
  if (const auto* ole = dynamic_cast<const COleException*>(e)) return ole->m_sc;
  if (dynamic_cast<const CMemoryException*>(e)) return E_OUTOFMEMORY;
  return E_UNEXPECTED;
}

BOOL COleException::GetErrorMessage(char* buffer, UINT size, UINT* help_context) const {
  char text[64];
  // The text takes 32 characters and a NUL, so 64 bytes hold it. The cast prints a negative status
  // as its eight hex digits.
  std::snprintf(text, sizeof text, "An OLE call failed (0x%08X).", static_cast<unsigned>(m_sc));
  return copy_message(text, buffer, size, help_context);
}

void AfxThrowOleException(LONG sc) { throw COleException(sc); }
void AfxThrowMemoryException() { throw CMemoryException(); }
void AfxThrowResourceException() { throw CResourceException(); }
void AfxThrowUserException() { throw CUserException(); }
// The exception keeps its own copy of file_name, so the caller's buffer may go away during
// unwinding.
void AfxThrowFileException(int cause, LONG os_error, const char* file_name) {
  throw CFileException(cause, os_error, file_name);
}
