// The container support's start-up (olestart.h).
#include "platform/afx/olestart.h"

#include "platform/charts/chartctl.h"
#include "platform/win/ole.h"

// Starts the OLE run time before registering the chart classes, so a failed start registers
// nothing.
BOOL AfxOleStartup() {
  if (FAILED(OleInitialize(nullptr))) return FALSE;
  charts::RegisterChartControls();
  return TRUE;
}

void AfxOleShutdown() { OleUninitialize(); }
