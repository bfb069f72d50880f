// The class library's OLE start and end for a container program.
//
// AfxOleInit readies the program's OLE support (the container and control
// site come with the charts); it answers FALSE when OLE cannot start, and
// the program then reports it and ends. AfxOleTerm undoes it. A test makes
// the start fail with AfxOleSetStartFails. One thread only.
#pragma once

#include "platform/win/windef.h"

BOOL AfxOleInit();
void AfxOleTerm();
BOOL AfxOleInitialized();

namespace afx_detail {
// Tests: the next AfxOleInit calls fail while `fails` is true.
void AfxOleSetStartFails(bool fails);
}  // namespace afx_detail
