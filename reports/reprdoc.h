// CReprDoc: the document of `reports` (the chart document, for now a plain
// document).
#pragma once

#include "platform/afx/doc.h"

namespace reports {

class CReprDoc : public CDocument {
  DECLARE_DYNCREATE(CReprDoc)
};

}  // namespace reports
