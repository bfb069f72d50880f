// The KelSecure wizard (CHostSecureWizard): host-based port security for the
// boards that can do it, one page at a time: a location (a port, all ports
// of a slot, or "All", every applicable port of the device), whether
// intrusion control and eavesdrop protection are wanted, how the allowed
// user is learnt, and the action on a violation.
//
// Pages, in order: the host location page (107), the intrusion page (109),
// the learn mode page (110) and the action page (113). With intrusion
// control off and eavesdrop protection on, Next on the intrusion page skips
// the learn mode page (continuous auto-learn); with both off it beeps and
// stays. The learn mode page's radio buttons are never set from the value,
// so a page whose buttons were not used reports the frame's learn mode.
//
// Finish goes back to the first page and hands the frame one SecureEntry,
// always new: the profile picks the secure type of the learn mode,
// eavesdrop protection, hard intrusion control and the action (the copy's
// type is cleared first; when nothing matches, a box says so and nothing is
// handed over), the block is posted with "KELSECURE HOST ENTRY CHANGE" and
// the frame takes it with GetEntryBlock. Page values persist, so the next
// entry starts from the previous one's. Every close, by Exit or the
// window's own Close, tells the frame "KELSECURE WIZ ENTRY DONE" once; the
// frame deletes the wizard, which frees its block and pages. One thread
// only.
#pragma once

#include <string>

#include "drelmax/secwnds.h"
#include "drelmax/sectable.h"
#include "drelmax/whopg.h"
#include "drelmax/wizard.h"

class CDevCfgProcess;
class CQ7SecureProfile;

// The KelSecure wizard's parameter record: the words it uses.
namespace hostparams {
inline constexpr le::Field wIntrusion{4, 2};  // 1 on, 0 off
inline constexpr le::Field wEavesdrop{6, 2};
inline constexpr le::Field wLearnMode{8, 2};  // the catalogue's: 1 continuous, 2 one-shot, 3 single MAC
inline constexpr std::size_t kSize = SW_HOST_PARAMS_SIZE;
static_assert(wLearnMode.end() <= kSize);
}  // namespace hostparams

// The learn modes the wizard sets.
constexpr WORD HW_LEARN_CONTINUOUS = 1;
constexpr WORD HW_LEARN_ONCE = 2;
constexpr WORD HW_LEARN_SINGLE_MAC = 3;

// Dialog 107: the boards that can do host-based security and have ports;
// the port combo (1017) is editable. Back does nothing.
class CHostLocationPage : public CLocationPage {
 public:
  CHostLocationPage();

 protected:
  void FillBoards(HWND component) override;
  UINT NextMessage() const override;
};

// Dialog 109: intrusion control and eavesdrop protection.
class CIntrusionPage : public CSecWizardPage {
 public:
  CIntrusionPage();
  virtual void GetChecks(WORD* intrusion, WORD* eavesdrop);
  // The page's values only: the boxes keep what they show until the page
  // is left, when they are read again.
  virtual void SetChecks(WORD intrusion, WORD eavesdrop);

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  WORD m_bIntrusion = 0;
  WORD m_bEavesdrop = 0;
};

// Dialog 110: "Auto-Learn Once" (2) or "Define the user below" (3) with
// the user's MAC (12 characters, the edit enabled by the second button).
class CLearnModePage : public CSecWizardPage {
 public:
  CLearnModePage();
  virtual WORD GetLearnMode() { return m_nLearnMode; }
  // The MAC text taken when the page was left (size: the buffer's).
  virtual void GetMac(char* out, int size = static_cast<int>(secentry::szMACAddr.size));
  virtual void SetMac(const char* mac);
  virtual void SetLearnMode(WORD value) { m_nLearnMode = value; }

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  CString m_strMac;
  WORD m_nLearnMode = 0;
};

class CHostSecureWizard : public CWizard, public CSecWindowLink {
  DECLARE_DYNAMIC(CHostSecureWizard)

 public:
  CHostSecureWizard(CWnd* frame, CDevCfgProcess* worker, CQ7SecureProfile* profile, const BYTE* entry_template);
  ~CHostSecureWizard() override;

  // The frame's parameter record (hostparams): kept; the location page is
  // filled and the caption set.
  virtual void SetParams(const BYTE* record);
  // The block of the last Finish; the wizard forgets it, the frame frees it.
  HGLOBAL GetEntryBlock() override;
  virtual void SetOptionTable(HGLOBAL option_table) { m_hOptionTable = option_table; }
  virtual void SetTargetAddress(const NETADDR* addr);
  virtual void NotifyHostEntry(HGLOBAL block);

  CWnd* Window() override { return this; }

  // Tests.
  const BYTE* EntryCopy() const { return m_entry; }
  const BYTE* Params() const { return m_params; }
  CHostLocationPage* LocationPage() { return &m_location; }
  CIntrusionPage* IntrusionPage() { return &m_intrusion; }
  CLearnModePage* LearnModePage() { return &m_learn; }
  CActionPage* ActionPage() { return &m_action; }

 protected:
  afx_msg void OnClose();
  afx_msg LRESULT OnPageChange(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnEntryChange(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnEntryDone(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void FillCurrentPage();
  WORD Param(le::Field f) const { return static_cast<WORD>(le::get(m_params, f)); }
  void SetParam(le::Field f, WORD v) { le::put(m_params, f, v); }

  CHostLocationPage m_location;
  CIntrusionPage m_intrusion;
  CLearnModePage m_learn;
  CActionPage m_action{113};
  BYTE m_entry[secentry::kSize] = {};
  BYTE m_params[hostparams::kSize] = {};
  HGLOBAL m_hEntryBlock{};
  CDevCfgProcess* m_pWorker = nullptr;
  CQ7SecureProfile* m_pProfile = nullptr;
  HGLOBAL m_hOptionTable{};
  NETADDR m_addrTarget{};
  char m_szAction[64] = {};
  char m_szAll[41] = {};
  BOOL m_bDoneSent = FALSE;
};
