// The class library subset, in one include: run-time classes and CObject,
// CString, the collections and geometry, exceptions, message maps and their
// ON_WM_ entries, command routing with CCmdUI, CWnd and the drawing classes,
// the application, frames, views, documents and templates, control bars and
// splitters, dialogs with data exchange, printing, custom-control hosting,
// the container side of embedded objects (documents, client items, dispatch
// drivers, font holders, trackers),
// and the standard ids. Programs and the shared window classes include this;
// the modules themselves include what they use.
#pragma once

#include "platform/afx/afxres.h"
#include "platform/afx/app.h"
#include "platform/afx/array.h"
#include "platform/afx/cmdtarg.h"
#include "platform/afx/cmdui.h"
#include "platform/afx/create.h"
#include "platform/afx/cstring.h"
#include "platform/afx/ctlbar.h"
#include "platform/afx/dc.h"
#include "platform/afx/ddx.h"
#include "platform/afx/dialog.h"
#include "platform/afx/doc.h"
#include "platform/afx/doctmpl.h"
#include "platform/afx/except.h"
#include "platform/afx/filedlg.h"
#include "platform/afx/fontholder.h"
#include "platform/afx/formview.h"
#include "platform/afx/frame.h"
#include "platform/afx/gdiobj.h"
#include "platform/afx/geom.h"
#include "platform/afx/list.h"
#include "platform/afx/map.h"
#include "platform/afx/menu.h"
#include "platform/afx/msgbox.h"
#include "platform/afx/msgmap.h"
#include "platform/afx/object.h"
#include "platform/afx/olecli.h"
#include "platform/afx/oledisp.h"
#include "platform/afx/oledoc.h"
#include "platform/afx/olestart.h"
#include "platform/afx/preview.h"
#include "platform/afx/printinfo.h"
#include "platform/afx/proppage.h"
#include "platform/afx/splitter.h"
#include "platform/afx/statbar.h"
#include "platform/afx/toolbar.h"
#include "platform/afx/tracker.h"
#include "platform/afx/vbxhost.h"
#include "platform/afx/view.h"
#include "platform/afx/wmmap.h"
#include "platform/afx/wnd.h"
