// The frame's links to the Add/Modify dialog, its q4 form and the security
// status view (secwnds.h), and the run of the wizard selection dialog: what
// MakeSecWindow and RunWizardSelect make for those kinds. One thread only.
#pragma once

#include "drelmax/secwnds.h"

// The dialog of the request (q4: CQ4SecureCfgDialog), started in the
// request's mode; null when it could not be made.
CSecWindowLink* MakeCfgDialogLink(const SecWindowRequest& request, bool q4);
// The status view of the request; null when it could not be made.
CSecWindowLink* MakeStatusViewLink(const SecWindowRequest& request);
// Dialog 106 run modally: SW_CHOICE_* of the button pressed.
int RunWizardSelectDialog(CWnd* parent);
