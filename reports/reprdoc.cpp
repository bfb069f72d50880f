// CReprDoc's run-time class. See reprdoc.h.
#include "reports/reprdoc.h"

namespace reports {
IMPLEMENT_DYNCREATE(CReprDoc, CDocument)
}  // namespace reports
