// The links of the Add/Modify dialog and the status view, and the wizard
// selection's run. See dlglinks.h.
#include "drelmax/dlglinks.h"

#include <new>

#include "drelmax/mainfrm.h"
#include "drelmax/secfgdlg.h"
#include "drelmax/sectypdlg.h"
#include "drelmax/statvdlg.h"

namespace {

// Fits the Add/Modify dialog and the status view to the frame's common window interface. Each link
// owns a heap-made dialog and deletes it in its destructor. Both Make functions work in the same
// order: dialog, check of its window, then link; a failure frees what was made so far and returns
// null. The wizard selection needs no link, as it runs modally from the stack.
class CCfgDialogLink : public CSecWindowLink {
 public:
  explicit CCfgDialogLink(CSecureCfgDialog* dlg) : dlg_(dlg) {}
  ~CCfgDialogLink() override { delete dlg_; }
  CWnd* Window() override { return dlg_; }
  HGLOBAL GetEntryBlock() override { return dlg_->GetEntryBlock(); }
  HGLOBAL GetNodeBlock(WORD* segment_type, WORD* segment, char* segment_text, char* access_enum) override {
    HGLOBAL block{};
    // The dialog reports success as 0; a nonzero result becomes an empty handle, the failure sign
    // of this interface.
    if (dlg_->GetNodeBlock(&block, access_enum, segment_type, segment, segment_text) != 0) return HGLOBAL{};
    return block;
  }
  void SetEntryState(WORD state) override { dlg_->SetEntryState(state); }
  void SetListRow(LONG row) override { dlg_->SetListRow(static_cast<WORD>(row)); }
  LONG GetListRow() override { return dlg_->GetListRow(); }

 private:
  CSecureCfgDialog* dlg_;
};

class CStatusViewLink : public CSecWindowLink {
 public:
  explicit CStatusViewLink(CStatusViewDlg* view) : view_(view) {}
  ~CStatusViewLink() override { delete view_; }
  CWnd* Window() override { return view_; }

 private:
  CStatusViewDlg* view_;
};

}  // namespace

CSecWindowLink* MakeCfgDialogLink(const SecWindowRequest& r, bool q4) {
  CSecureCfgDialog* dlg = q4 ? new (std::nothrow) CQ4SecureCfgDialog(r.frame, r.target)
                             : new (std::nothrow) CSecureCfgDialog(r.frame, r.target);
  if (!dlg) return nullptr;
  // The constructor cannot return an error, so a missing window handle is the sign that creation
  // failed.
  if (!dlg->m_hWnd) {
    delete dlg;
    return nullptr;
  }
  auto* link = new (std::nothrow) CCfgDialogLink(dlg);
  if (!link) {
    // No link has taken ownership yet, so the dialog must be deleted here.
    delete dlg;
    return nullptr;
  }
  dlg->SetTargetAddress(r.target);
  dlg->StartEdit(r.devcfg, r.profile, r.entry, r.segment_type, r.segment, r.mode);
  return link;
}

CSecWindowLink* MakeStatusViewLink(const SecWindowRequest& r) {
  auto* view = new (std::nothrow) CStatusViewDlg(r.frame, r.target, r.agent, r.option_table, r.profile, r.devcfg);
  if (!view) return nullptr;
  if (!view->m_hWnd) {
    delete view;
    return nullptr;
  }
  auto* link = new (std::nothrow) CStatusViewLink(view);
  if (!link) delete view;
  return link;
}

int RunWizardSelectDialog(CWnd* parent) {
  CWizardSelectDlg dlg(parent);
  // DoModal gives -1 when the dialog could not be run at all, which is kept apart from a cancel.
  if (dlg.DoModal() == -1) return SW_NOT_AVAILABLE;
  switch (dlg.GetChoice()) {
    case WS_CHOICE_NODE_ACCESS: return SW_CHOICE_NODE_ACCESS;
    case WS_CHOICE_HOST: return SW_CHOICE_HOST_SECURE;
    default: return SW_CHOICE_CANCEL;
  }
}
