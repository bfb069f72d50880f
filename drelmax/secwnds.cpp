// Where DRELMAX makes the windows that edit entries for its main frame; a
// window that cannot be made is null, which the frame takes as nothing
// made. Tests replace both entries with senders of their own.
#include "drelmax/secwnds.h"

#include <cstring>
#include <memory>

#include "drelmax/dlglinks.h"
#include "drelmax/enawiz.h"
#include "drelmax/host5wiz.h"
#include "drelmax/mainfrm.h"
#include "platform/win/window.h"

namespace {

constexpr DWORD kWizardStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;

// The node access wizard, built in the frame's order: set-up, window,
// target, text lists (the wizard owns the lists once it is made).
CSecWindowLink* MakeNodeAccessWizard(const SecWindowRequest& r) {
  std::unique_ptr<CEnetNodeAccessWizard> w;
  if (r.kind == SecWindowKind::kQ4NodeAccessWizard) w = std::make_unique<CQ4EnetNodeAccessWizard>(r.frame);
  else w = std::make_unique<CEnetNodeAccessWizard>(r.frame);
  w->SetupPages(r.devcfg, r.profile, r.option_table, r.entry);
  if (!w->CreateWizardWindow(nullptr, kWizardStyle, 0)) return nullptr;
  if (r.target) w->SetTargetAddress(r.target);
  w->SetTextLists(r.access_texts, 0, r.action_texts, 0);
  return w.release();
}

// The KelSecure wizard, built in the frame's order: construction, window,
// target, parameter record, option table.
CSecWindowLink* MakeHostSecureWizard(const SecWindowRequest& r) {
  auto w = std::make_unique<CHostSecureWizard>(r.frame, r.devcfg, r.profile, r.entry);
  if (!w->CreateWizardWindow(nullptr, kWizardStyle, 0)) return nullptr;
  if (r.target) w->SetTargetAddress(r.target);
  BYTE params[SW_HOST_PARAMS_SIZE] = {};
  if (r.host_params) std::memcpy(params, r.host_params, sizeof params);
  w->SetParams(params);
  w->SetOptionTable(r.option_table);
  return w.release();
}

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
    case SecWindowKind::kQ4NodeAccessWizard: return MakeNodeAccessWizard(request);
    case SecWindowKind::kHostSecureWizard: return MakeHostSecureWizard(request);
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
