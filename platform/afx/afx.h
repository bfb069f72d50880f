// The class library subset, in one include: run-time classes and CObject,
// CString, message maps, CCmdTarget and CWnd. Programs and the shared window
// classes include this; the modules themselves include what they use.
#pragma once

#include "platform/afx/cmdtarg.h"
#include "platform/afx/cstring.h"
#include "platform/afx/msgmap.h"
#include "platform/afx/object.h"
#include "platform/afx/wnd.h"
