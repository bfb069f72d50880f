// AfxOleInit and AfxOleTerm: the program's OLE state. See oleinit.h.
#include "platform/afx/oleinit.h"

namespace {
struct OleState {
  bool initialized = false;
  bool fails = false;
};
OleState& S() {
  static OleState s;
  return s;
}
}  // namespace

BOOL AfxOleInit() {
  if (S().fails) return FALSE;
  S().initialized = true;
  return TRUE;
}

void AfxOleTerm() { S().initialized = false; }

BOOL AfxOleInitialized() { return S().initialized ? TRUE : FALSE; }

namespace afx_detail {
void AfxOleSetStartFails(bool fails) { S().fails = fails; }
}  // namespace afx_detail
