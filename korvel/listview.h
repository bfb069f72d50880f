// The list panes of korvel's views: spreadsheet form views that list the
// ports of the switch (CSwitchListView) or of the switch domain
// (CVlanListView), filled from the configuration and statistics blocks of
// the pop-up library, and the table of the community's domains against its
// switches (CCommunityListView). A port list asks its document (through
// CListDocLink) for the attached device's name, address and type; it draws
// the device's symbol through GLYFSET, offers menu 80 (Ping, Echo Test) on
// a right-click of a port with a device behind it, and prints and saves
// itself as its sheet does. The blocks stay their owner's: a list locks and
// reads them. One thread only.
#pragma once

#include <string>
#include <vector>

#include "include/corvan.h"
#include "korvel/ssform.h"
#include "platform/win/windef.h"

// What a port list asks of its view document.
class CListDocLink {
 public:
  virtual ~CListDocLink() = default;
  // The document's index of the port, or -1.
  virtual int FindPort(const char* sw, const char* slot, const char* port) = 0;
  // 1 when the document knows the port (LV_INFO_* below).
  virtual int FindPortInfo(const char* sw, const char* slot, const char* port, int what, char* out,
                           WORD* nodes) = 0;
  // How many ports the document holds.
  virtual int PortCount() = 0;
  // The switch document's address.
  virtual NETADDR Address() = 0;
  // The name in the caption: the switch's or the domain's.
  virtual std::string CaptionName() = 0;
  // The domain document: LV_REPORTED_FIRST answers 1 when the agent had not
  // delivered before (and marks it); LV_REPORTED_ALL 1 when every switch
  // of the domain has delivered.
  virtual int SwitchReported(const NETADDR* agent, int what) = 0;
};

constexpr int LV_INFO_NAME = 100;
constexpr int LV_INFO_ADDR = 101;
constexpr int LV_INFO_TYPE = 102;
constexpr int LV_INFO_KNOWN = 103;
constexpr int LV_REPORTED_FIRST = 104;
constexpr int LV_REPORTED_ALL = 105;

// List modes.
constexpr WORD LV_MODE_SWITCH = 1;
constexpr WORD LV_MODE_DOMAIN = 2;

// Resources of the lists.
constexpr UINT IDM_LV_FLOAT = 80;
constexpr UINT ID_LV_PING = 1290;
constexpr UINT ID_LV_ECHOTEST = 1300;
constexpr UINT IDS_LV_PORT = 2029;
constexpr UINT IDS_LV_MBS = 2032;
constexpr UINT IDS_LV_ERRORS = 2034;
constexpr UINT IDS_LV_UTIL = 2035;
constexpr UINT IDS_LV_NAME = 2036;
constexpr UINT IDS_LV_SWITCH_TITLE = 2705;     // "Switch Port Statistics"
constexpr UINT IDS_LV_DOMAIN_TITLE = 2706;     // "Domain Port Statistics"
constexpr UINT IDS_LV_COMMUNITY_TITLE = 2707;  // "Switch Community Summary"
constexpr UINT IDS_LV_CMDLINE = 2806;          // "Command Line"
constexpr UINT IDS_LV_PING_KEY = 2809;         // "PING"
constexpr UINT IDS_LV_ECHO_KEY = 2914;         // "ECHOTEST"
constexpr UINT IDS_LV_NOPING = 4009;
constexpr UINT IDS_LV_NOECHO = 4010;

class CListView : public CSSForm {
  DECLARE_DYNCREATE(CListView)

 public:
  CListView() = default;

  // ---- The slots, in order ----
  virtual void SetUpSheet() {}
  virtual void Build() {}
  // The selected sheet row (2 on), or -1 for none.
  virtual long GetSelectedRow() const;
  virtual void GetSelection(LONG* row, LONG* col) const;
  virtual char* GetCellText(LONG row, LONG col, char* buf, int size);
  virtual long GetRowCount() const;
  virtual void ClearRows();
  virtual void PrintList();
  virtual void SaveList();
  // The row as a tab-separated line (at most size - 1 characters).
  virtual void GetRowText(LONG row, char* buf, int size);
  virtual void GetFirstRowText(char* buf, int size);

  // A row's address text, device name, slot and port texts (any may be
  // null); 0 for no such row or a label that does not parse.
  virtual int GetRowText(long row, std::string* addr, std::string* name, std::string* slot, std::string* port);
  // A configuration or statistics block: 1 when it held rows.
  virtual int OnConfigBlock(HGLOBAL block);
  virtual int OnStatsBlock(HGLOBAL block);

  // The blocks handed over so far.
  int ConfigBlocks() const { return m_nConfigBlocks; }
  int StatsBlocks() const { return m_nStatsBlocks; }

 protected:
  // A PRINTINFO with the title (at most 120 characters) and, for the
  // switch list, the address.
  void FillPrintInfo(BYTE* info, const std::string& title, const NETADDR* addr) const;

  int m_nConfigBlocks = 0;
  int m_nStatsBlocks = 0;
};

class CPortListView : public CListView {
  DECLARE_DYNCREATE(CPortListView)

 public:
  CPortListView();

  // The document this list asks (none: the frame's document of the mode).
  void SetDocLink(CListDocLink* link) { m_pLink = link; }
  CListDocLink* DocLink() const;

  void SetUpSheet() override;
  virtual void DefineColumns();
  void ClearRows() override;
  void PrintList() override;
  void SaveList() override;
  void UpdateCaption() override;
  void OnSize(UINT type, int cx, int cy) override;
  short OnSheetRightClick(void* params) override;
  int GetRowText(long row, std::string* addr, std::string* name, std::string* slot, std::string* port) override;
  using CListView::GetRowText;
  int OnConfigBlock(HGLOBAL block) override;
  int OnStatsBlock(HGLOBAL block) override;

  // The spreadsheet control's callbacks (context: the view).
  static short RightClickProc(WORD row, WORD col, POINT* pt, short code, void* context);
  static int DrawCellProc(WORD row, WORD col, HDC dc, const RECT* cell, WORD selRow, WORD selCol, void* context);

  // The port label of a row: "S%02d P%02d", or for the domain list the
  // agent's vFormatAddr text, ", " and that. Parsed back into the agent's
  // address text (vAddrToText; the switch list: none), slot and port.
  std::string Label(const NETADDR* agent, const char* slot, const char* port) const;
  bool ParseLabel(const char* label, std::string* agent, std::string* slot, std::string* port) const;

  WORD m_wMode = 0;
  WORD m_wBuilt = 0;
  short m_cx = 0, m_cy = 0;
  LONG m_lMenuRow = 0;
  POINT m_ptMenu{};
  WORD m_wSpare = 0;

 protected:
  int OnBlock(HGLOBAL block, bool config);
  void OnPing();
  void OnEchoTest();
  void ToolCommand(UINT noAddressText, UINT keyId);
  // The address text of the switch list's own switch.
  std::string OwnAddressText() const;

  CListDocLink* m_pLink = nullptr;
  // The address part of the label parsed last and its vAddrToText text.
  mutable std::string m_lastLabelAddr, m_lastAgentText;
  // The domain list's sheet rows by the document's port index.
  std::vector<LONG> m_rowLookup;

  DECLARE_MESSAGE_MAP()
};

class CSwitchListView : public CPortListView {
  DECLARE_DYNCREATE(CSwitchListView)

 public:
  CSwitchListView();
};

class CVlanListView : public CPortListView {
  DECLARE_DYNCREATE(CVlanListView)

 public:
  CVlanListView();
};

class CCommunityListView : public CListView {
  DECLARE_DYNCREATE(CCommunityListView)

 public:
  void SetUpSheet() override;
  void Build() override;
  // The text without a trailing " (M)".
  char* GetCellText(LONG row, LONG col, char* buf, int size) override;
  void PrintList() override;
  void SaveList() override;
  void UpdateCaption() override;

 protected:
  // The main frame's configuration result, and the namer's name of an
  // agent (at least 26 bytes of out).
  virtual HGLOBAL ConfigResult();
  virtual void AgentName(const NETADDR* addr, char* out);
};

namespace korvel {
// The strings and menu 80 of the lists, for the program's resources.
win::StringTable ListStrings();
void RegisterListMenu(HINSTANCE module);
// The frame's document of a list mode, as the lists ask it (null when the
// frame has none).
CListDocLink* FrameDocLink(WORD mode);
// What the domain list's column 1 is (24) and the switch list's (7): the
// one column table the port lists share, as the last constructor left it.
WORD PortColumnWidth();
}  // namespace korvel
