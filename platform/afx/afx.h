// The class library subset, in one include: run-time classes and CObject,
// CString, exceptions, message maps and their ON_WM_ entries, command
// routing with CCmdUI, CCmdTarget and CWnd, and the standard ids. Programs
// and the shared window classes include this; the modules themselves
// include what they use.
#pragma once

#include "platform/afx/afxres.h"
#include "platform/afx/cmdtarg.h"
#include "platform/afx/cmdui.h"
#include "platform/afx/create.h"
#include "platform/afx/cstring.h"
#include "platform/afx/except.h"
#include "platform/afx/msgmap.h"
#include "platform/afx/object.h"
#include "platform/afx/wmmap.h"
#include "platform/afx/wnd.h"
