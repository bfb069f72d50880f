// The start-up and end of the class library's container support.
//
// AfxOleStartup brings up the object model's run time (OleInitialize) and
// puts the classes of the controls built into the program (the chart
// controls, platform/charts) into the class registration table, so that a
// container can create them by class id; FALSE when the run time does not
// start. AfxOleInit, the application's OLE start-up, calls it;
// AfxOleShutdown undoes the run time's start at exit.
#pragma once

#include "platform/win/windef.h"

BOOL AfxOleStartup();
void AfxOleShutdown();
