// AfxOleInit and AfxOleTerm over the container support's start-up. See
// oleinit.h.
#include "platform/afx/oleinit.h"

#include "platform/afx/olestart.h"

namespace {
bool g_started = false;
}  // namespace

BOOL AfxOleInit() {
  if (g_started) return TRUE;
  if (!AfxOleStartup()) return FALSE;
  g_started = true;
  return TRUE;
}

void AfxOleTerm() {
  if (!g_started) return;
  AfxOleShutdown();
  g_started = false;
}

BOOL AfxOleInitialized() { return g_started ? TRUE : FALSE; }
