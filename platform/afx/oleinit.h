// The application's OLE start and end, as a container program calls them.
//
// AfxOleInit brings up the container support (AfxOleStartup, olestart.h:
// the object model's run time and the built-in chart controls) and answers
// FALSE when it cannot start; the program then reports it and ends.
// AfxOleTerm undoes a successful start. Tests make the start fail with
// win::SetOleInitializeFails (platform/win/ole.h). One thread only.
#pragma once

#include "platform/win/windef.h"

BOOL AfxOleInit();
void AfxOleTerm();
// Whether AfxOleInit succeeded and AfxOleTerm has not run since.
BOOL AfxOleInitialized();
