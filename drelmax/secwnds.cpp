// Where DRELMAX makes the windows that edit entries for its main frame.
// Each kind gets its case here once its window class exists; until then
// the kind is made by none, which the frame takes as a window that cannot
// be made. Tests replace both entries with senders of their own.
#include "drelmax/secwnds.h"

#include "drelmax/dlglinks.h"

namespace {

SecWindowMaker g_maker = nullptr;
WizardSelectRunner g_select = nullptr;

CSecWindowLink* MakeProgramWindow(const SecWindowRequest& request) {
  switch (request.kind) {
    case SecWindowKind::kCfgDialog:
      return MakeCfgDialogLink(request, false);
    case SecWindowKind::kQ4CfgDialog:
      return MakeCfgDialogLink(request, true);
    case SecWindowKind::kStatusView:
      return MakeStatusViewLink(request);
    case SecWindowKind::kNodeAccessWizard:
    case SecWindowKind::kQ4NodeAccessWizard:
    case SecWindowKind::kHostSecureWizard:
      break;
  }
  return nullptr;
}

int RunProgramWizardSelect(CWnd* parent) { return RunWizardSelectDialog(parent); }

}  // namespace

CSecWindowLink* MakeSecWindow(const SecWindowRequest& request) {
  return g_maker ? g_maker(request) : MakeProgramWindow(request);
}

int RunWizardSelect(CWnd* parent) { return g_select ? g_select(parent) : RunProgramWizardSelect(parent); }

void SetSecWindowHooks(SecWindowMaker maker, WizardSelectRunner select) {
  g_maker = maker;
  g_select = select;
}
