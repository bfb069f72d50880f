// CSecureCfgDialog, the modeless Add/Modify security configuration dialog
// (111) that Config > Add Entry and Config > Modify open, and its q4 form
// CQ4SecureCfgDialog. The person picks a location (component and port), a
// security mode and, for the modes that carry them, a MAC address, an
// access type, a segment and nodes taken from the show-node list or typed.
// Each "Add" sends "KELSECURE CFGDLG ENTRY CHANGE" to the main frame, which
// pulls an entry block (GetEntryBlock) and a node block (GetNodeBlock) and
// stores them; the dialog never writes the tables. A typed MAC that is
// neither empty nor 12 hex digits is refused (KT004) and nothing is handed
// over. WM_CLOSE deletes the show-node table and posts "KELSECURE CFGDLG
// DONE"; the frame then deletes the dialog. One thread only.
#pragma once

#include <string>

#include "drelmax/sectable.h"
#include "include/corvan.h"
#include "platform/afx/dialog.h"

class CDevCfgProcess;
class CQ7SecureProfile;
class CShowNodeTable;

constexpr WORD SC_MODE_ADD = 1;
constexpr WORD SC_MODE_MODIFY = 3;

class CSecureCfgDialog : public CDialog {
  DECLARE_DYNAMIC(CSecureCfgDialog)

 public:
  // Creates the modeless dialog under the frame; the show-nodes target
  // starts as the device address.
  CSecureCfgDialog(CWnd* frame, const NETADDR* target);
  ~CSecureCfgDialog() override;

  BOOL OnInitDialog() override;
  // Exit and Escape: WM_CLOSE is posted.
  void OnCancel() override;

  virtual void StartEdit(CDevCfgProcess* worker, CQ7SecureProfile* profile, const BYTE* entry, WORD segment_type,
                         WORD segment, WORD mode);
  // A new tracked 165-byte SecureEntry of the dialog's choices (0 when
  // memory is short); the copy moves to state 4.
  virtual HGLOBAL GetEntryBlock();
  // The node input list of the selected show-node rows and the typed MAC
  // with the access type: 0 (block 0 when memory is short, KT003), or 1
  // when the mode carries no node list (nothing built).
  virtual int GetNodeBlock(HGLOBAL* block, char* access_enum, WORD* segment_type, WORD* segment, char* segment_text);
  virtual WORD GetEntryState();
  virtual void SetEntryState(WORD state);
  virtual void SetListRow(WORD row);
  virtual WORD GetListRow();
  virtual void SetTargetAddress(const NETADDR* addr);
  virtual void FillModes(int filter);
  virtual void FillAccessTypes();
  virtual void ResetModes();
  virtual void RefreshModes();
  virtual int FillSegments(const BYTE* entry, WORD segment_type, WORD segment);

  CShowNodeTable* ShowNodes() const { return m_pShowNodes; }
  const BYTE* EntryCopy() const { return m_entry; }
  WORD Mode() const { return m_nMode; }

  // A MAC text a person typed: empty, or 12 hex digits (made upper-case).
  // False for anything else.
  static bool NormalizeMac(std::string* mac);

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnClose();
  DECLARE_MESSAGE_MAP()

  void OnAdd();
  void OnGetShowNodes();
  void OnModeHelp();
  void OnComponentChange();
  void OnPortChange();
  void OnModeChange();

  HWND Item(UINT id) const;
  // The selected item's text and data of a combo ("" and -1 for none).
  std::string SelectedText(UINT id) const;
  LONG SelectedData(UINT id) const;
  WORD SelectedMode() const;
  BOOL ModeTakesMac() const;

  CString m_strAccess, m_strComponent, m_strMac, m_strMode, m_strSegment, m_strTarget, m_strPort;
  CDevCfgProcess* m_pDevCfg = nullptr;
  BYTE m_entry[secentry::kSize] = {};
  CShowNodeTable* m_pShowNodes = nullptr;
  NETADDR m_target{};
  CQ7SecureProfile* m_pProfile = nullptr;
  WORD m_nSegmentType = 0;
  WORD m_nSegment = 0;
  WORD m_nMode = SC_MODE_ADD;
  CWnd* m_pFrame = nullptr;
};

class CQ4SecureCfgDialog : public CSecureCfgDialog {
  DECLARE_DYNAMIC(CQ4SecureCfgDialog)

 public:
  CQ4SecureCfgDialog(CWnd* frame, const NETADDR* target) : CSecureCfgDialog(frame, target) {}

  void StartEdit(CDevCfgProcess* worker, CQ7SecureProfile* profile, const BYTE* entry, WORD segment_type,
                 WORD segment, WORD mode) override;
  // A mode with a node access list shows the one access type a q4 agent
  // keeps, "Allowed", selected and disabled; any other the combo empty.
  void FillAccessTypes() override;
  // The segment combo is disabled.
  int FillSegments(const BYTE* entry, WORD segment_type, WORD segment) override;
};
