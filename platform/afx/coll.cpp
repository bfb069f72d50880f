// The collections' run-time class records and the fault report.
#include "platform/afx/coll.h"

#include <cstdio>
#include <cstdlib>

#include "platform/afx/array.h"
#include "platform/afx/list.h"
#include "platform/afx/map.h"

// Defines the run-time class records of the array, list and map classes, each a direct child of
// CObject, and the shared exit for a bad index or position. That exit writes one line to stderr
// and aborts, so control never returns to the collection that called it.
IMPLEMENT_DYNAMIC(CObArray, CObject)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_DYNAMIC(CStringArray, CObject)
IMPLEMENT_DYNAMIC(CByteArray, CObject)
IMPLEMENT_DYNAMIC(CWordArray, CObject)
IMPLEMENT_DYNAMIC(CDWordArray, CObject)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)

IMPLEMENT_DYNAMIC(CObList, CObject)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_DYNAMIC(CStringList, CObject)

IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapStringToOb, CObject)
IMPLEMENT_DYNAMIC(CMapStringToString, CObject)
IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapWordToOb, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToWord, CObject)

void AfxCollectionFault(const char* class_name, const char* call, long index, long size) {
  // Both numbers are left out only when both are negative; index -1 with size 3 still prints the
  // two.
  if (index >= 0 || size >= 0)
    std::fprintf(stderr, "%s::%s: bad index or position (index %ld, size %ld)\n", class_name, call, index, size);
  else
    std::fprintf(stderr, "%s::%s: bad index or position\n", class_name, call);
  std::fflush(stderr);
  std::abort();
}
