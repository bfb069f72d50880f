// CFrameWnd: the frame window around views, with menu, accelerators,
// control bars and the status-bar prompt.
//
// LoadFrame(id) makes a top-level frame from the resources of that id: its
// menu, accelerators and icon, and its title (the string of the id up to the
// first '\n'). WM_CREATE calls OnCreateClient, which by default makes the
// context's view as child AFX_IDW_PANE_FIRST; WM_SIZE lays the control bars
// out and gives the rest to that pane (RecalcLayout). Commands go frame ->
// active view (which passes them to its document and the document's
// template) -> the frame's own map -> the application. When a pop-up menu
// opens, each item's update handler runs; an item no target handles is
// disabled (m_bAutoMenuEnable). Highlighting a menu item puts its prompt
// (the command string up to '\n') in the status bar (child
// AFX_IDW_STATUS_BAR, as its window text), and closing the menu puts back
// the idle prompt AFX_IDS_IDLEMESSAGE ("Ready" when the program has none).
// The title follows the active document with FWS_ADDTOTITLE: "Frame -
// Document", or "Document - Frame" with FWS_PREFIXTITLE. Closing asks the
// document to save its changes; the main frame's destruction ends the
// message loop. A frame deletes itself when its window is gone (frames are
// made with new). One thread only.
#pragma once

#include "platform/afx/afxres.h"
#include "platform/afx/cstring.h"
#include "platform/afx/wnd.h"
#include "platform/win/menu.h"

class CView;
class CDocument;
class CMenu;
class CCmdUI;
struct CCreateContext;

// Frame styles (in the low word of the window style).
constexpr DWORD FWS_ADDTOTITLE = 0x00008000;   // the title shows the active document
constexpr DWORD FWS_PREFIXTITLE = 0x00004000;  // ... in front of the frame's title

// The default rectangle of a new frame (the platform chooses).
extern const RECT rectDefault;

class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)

 public:
  CFrameWnd();
  ~CFrameWnd() override;

  // A top-level (or owned) frame; menu_name: a menu resource of the
  // resource module. context: handed to OnCreateClient.
  using CWnd::Create;
  BOOL Create(const char* class_name, const char* title, DWORD style = WS_OVERLAPPEDWINDOW,
              const RECT& rect = rectDefault, CWnd* parent = nullptr, const char* menu_name = nullptr,
              DWORD ex_style = 0, CCreateContext* context = nullptr);
  // Menu, accelerators, icon and title from the resources of nIDResource.
  virtual BOOL LoadFrame(UINT nIDResource, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                         CWnd* parent = nullptr, CCreateContext* context = nullptr);

  // A view of the context's class as child nID, joined to the context's
  // document; null when it could not be made.
  CWnd* CreateView(CCreateContext* context, UINT nID = AFX_IDW_PANE_FIRST);
  // The bars take their room from the client area, the pane gets the rest.
  virtual void RecalcLayout(BOOL notify = TRUE);
  // The layout (and the title) done at the next idle time.
  void DelayRecalcLayout(BOOL notify = TRUE);
  void DelayUpdateFrameTitle();

  // Shows the frame (cmd -1: as it is, or SW_SHOWNORMAL when hidden) and
  // brings it to the top.
  virtual void ActivateFrame(int cmd = -1);
  // The first update of a new frame's views (WM_INITIALUPDATE), the active
  // view, the title; with make_visible the frame is shown.
  void InitialUpdateFrame(CDocument* doc, BOOL make_visible);

  CView* GetActiveView() const { return m_pViewActive; }
  void SetActiveView(CView* view, BOOL notify = TRUE);
  virtual CDocument* GetActiveDocument();

  // The title: m_strTitle and, with FWS_ADDTOTITLE, the active document's.
  virtual void OnUpdateFrameTitle(BOOL add_to_title);
  void UpdateFrameTitleForDocument(const char* doc_name);
  const CString& GetTitle() const { return m_strTitle; }
  void SetTitle(const char* title) { m_strTitle = title; }

  // The status-bar prompt of a command: its string up to the first '\n'
  // (the class library's own text for its standard commands), else empty.
  virtual void GetMessageString(UINT nID, CString& message) const;
  void SetMessageText(const char* text);
  void SetMessageText(UINT nID);
  // The status bar (child AFX_IDW_STATUS_BAR), or null.
  CWnd* GetMessageBar();

  // Shows or hides a control bar and lays the frame out again (delay: at
  // idle time).
  void ShowControlBar(CWnd* bar, BOOL show, BOOL delay);

  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handler_info) override;

  BOOL m_bAutoMenuEnable = TRUE;
  HACCEL m_hAccelTable;
  HMENU m_hMenuDefault;
  UINT m_nIDHelp = 0;  // the resource id: its help context is HID_BASE_RESOURCE + it
  BOOL m_bHelpMode = FALSE;

 protected:
  CString m_strTitle;
  CView* m_pViewActive = nullptr;
  UINT m_nIDTracking = 0;     // the menu item highlighted (its prompt is shown)
  UINT m_nIDLastMessage = 0;  // the prompt shown last
  UINT m_nIdleFlags = 0;
  enum { idleLayout = 1, idleNotify = 2, idleTitle = 4 };

  virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg void OnNcDestroy();
  afx_msg void OnSetFocus(CWnd* old);
  afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL system);
  afx_msg void OnMenuSelect(UINT item, UINT flags, HMENU menu);
  afx_msg void OnEnterIdle(UINT why, CWnd* who);
  afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPopMessageString(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRecalcParent(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
  afx_msg BOOL OnBarCheck(UINT nID);
  afx_msg void OnUpdateControlBarMenu(CCmdUI* ui);
  // The CAP, NUM and SCRL indicator panes show their text while the key's
  // lock is on.
  afx_msg void OnUpdateKeyIndicator(CCmdUI* ui);
  afx_msg void OnHelp();
  afx_msg void OnHelpIndex();
  afx_msg void OnHelpUsing();
  afx_msg void OnContextHelp();

  DECLARE_MESSAGE_MAP()

 private:
  BOOL CreateWithMenu(const char* class_name, const char* title, DWORD style, const RECT& rect, CWnd* parent,
                      HMENU menu, DWORD ex_style, CCreateContext* context);
};

namespace afx_detail {
// The class library's own text for a string id (its standard commands'
// prompts, "Ready", "Untitled"), or null.
const char* StandardString(UINT id);
// String `id` of the resource module, else the class library's own.
bool LoadResourceString(UINT id, CString& out);
// Field `index` of a text whose fields are separated by '\n'.
bool ExtractSubString(CString& out, const char* full, int index);
}  // namespace afx_detail
