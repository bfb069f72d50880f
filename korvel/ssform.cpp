// The spreadsheet form view: its template, the binding of the control to
// the sheet, the caption bar, the background, and the control's events
// handed to the sheet.
#include "korvel/ssform.h"

#include <cstring>
#include <new>

#include "platform/afx/dc.h"
#include "platform/afx/ddx.h"
#include "platform/afx/msgbox.h"
#include "platform/afx/wmmap.h"
#include "platform/win/dialog.h"
#include "platform/win/input.h"
#include "platform/win/message.h"
#include "platform/win/scrollbar.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"

// Messages and control events arrive through the message map, whose entries unpack the arguments
// and call a virtual slot, and the slot passes the work to the sheet object. The data exchange has
// to run before the control pointer is set and the sheet's adapter knows its control. The sheet is
// allocated without throwing, so the slots test it for null before using it. The caption is not
// left to Windows: each change of text is followed by a repaint through OnNcPaint. The event codes
// below are shared by all views and are filled once.
UINT g_nVbxClick = 0;
UINT g_nVbxDblClick = 0;
UINT g_nVbxRightClick = 0;
UINT g_nVbxChange = 0;
UINT g_nVbxDrawItem = 0;

// Fills all five codes together, because the constructor tests g_nVbxClick alone to decide whether
// they are registered.
void vRegisterSheetEvents() {
  g_nVbxClick = AfxRegisterVBEvent("CLICK");
  g_nVbxDblClick = AfxRegisterVBEvent("DBLCLICK");
  g_nVbxRightClick = AfxRegisterVBEvent("RIGHTCLICK");
  g_nVbxChange = AfxRegisterVBEvent("CHANGE");
  g_nVbxDrawItem = AfxRegisterVBEvent("DRAWITEM");
}

void vRegisterSheetForm(HINSTANCE module) {
  win::DialogTemplate t;
  t.style = 0x40C00040;  // WS_CHILD | WS_CAPTION | DS_SETFONT
  t.cx = 297;
  t.cy = 100;
  t.point_size = 8;
  t.font = "MS Sans Serif";
  // The rectangle is in dialog units: 29 + 237 = 266 of 297 leaves 31 at the right, and 9 + 81 =
  // 90 of 100 leaves 10 below. SizeToWindow later fits the control to the real window.
  t.items = {{kAfxVBControlClass, "SSPP20.VBX;SpreadSheet;Spread1", static_cast<WORD>(IDC_SSFORM_SHEET),
              WS_CHILD | WS_VISIBLE, 29, 9, 237, 81}};
  win::RegisterDialog(module, IDD_SSFORM, std::move(t));
}

IMPLEMENT_DYNCREATE(CSSForm, CFormView)

BEGIN_MESSAGE_MAP(CSSForm, CFormView)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_MOVE()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_MESSAGE(WM_SHEETQUERY, OnSheetQuery)
  ON_MESSAGE(WM_NCPAINT, OnNcPaintMsg)
  ON_MESSAGE(WM_NCLBUTTONDOWN, OnNcLButtonDownMsg)
  ON_VBXEVENT(g_nVbxClick, IDC_SSFORM_SHEET, OnClickEvent)
  ON_VBXEVENT(g_nVbxDblClick, IDC_SSFORM_SHEET, OnDblClickEvent)
  ON_VBXEVENT(g_nVbxRightClick, IDC_SSFORM_SHEET, OnRightClickEvent)
  ON_VBXEVENT(g_nVbxDrawItem, IDC_SSFORM_SHEET, OnDrawItemEvent)
END_MESSAGE_MAP()

CSSForm::CSSForm() : CFormView(IDD_SSFORM), m_pSheet(new (std::nothrow) CPssSheet) {
  // The codes are the numbers of the atoms the application added at start.
  if (!g_nVbxClick) vRegisterSheetEvents();
}

CSSForm::~CSSForm() {
  delete m_pSheet;
  m_pSheet = nullptr;
}

BOOL CSSForm::Create(const char* class_name, const char* title, DWORD style, const RECT& rect, CWnd* parent,
                     UINT nID, void* context) {
  const BOOL made = CFormView::Create(class_name, title, style, rect, parent, nID, context);
  // A form view scrolls when its template is larger than the window. Here the control is fitted to
  // the window instead, so both bars are hidden; OnMove hides them again after the default
  // handling.
  if (made) ::ShowScrollBar(m_hWnd, SB_BOTH, FALSE);
  return made;
}

// Runs through UpdateData. m_pSheetCtl is null until the first run, which is why the set-up
// methods in trafview.cpp call UpdateData(FALSE) when they find it unset.
void CSSForm::DoDataExchange(CDataExchange* dx) {
  DDX_VBControl(dx, IDC_SSFORM_SHEET, m_pSheetCtl);
  if (m_pSheet) m_pSheet->Adapter().SetControl(m_pSheetCtl);
}

void CSSForm::OnDraw(CDC* dc) {
  if (m_pSheet && dc) m_pSheet->DrawHeaderBar(dc->GetSafeHdc(), m_pSheetCtl);
  CFormView::OnDraw(dc);
}

// ---- Slots -----------------------------------------------------------------------------------

void CSSForm::Print() {
  // The all-zero block carries no title. The traffic and recommendation views override this slot
  // and SaveAsTab to put theirs in.
  BYTE info[PRINTINFO_SIZE] = {};
  if (m_pSheet) m_pSheet->Print(info);
}

void CSSForm::SaveAsTab(CWnd* parent) {
  BYTE info[PRINTINFO_SIZE] = {};
  if (m_pSheet) m_pSheet->SaveAsTab(parent, info);
}

void CSSForm::SetCaption(const char* text) {
  // A null text clears the caption. The explicit OnNcPaint after it is needed because the default
  // handling of a text change can draw the standard caption over the grey bar.
  SetWindowText(text ? text : "");
  OnNcPaint();
}

void CSSForm::SetCaption(UINT stringId) {
  CString text;
  AfxLoadString(stringId, text);
  SetWindowText(text);
  OnNcPaint();
}

// Does nothing here; a view with a fixed caption, such as CRecommendView, overrides it.
void CSSForm::UpdateCaption() {}

void CSSForm::OnClose() { Default(); }

void CSSForm::OnDestroy() { CFormView::OnDestroy(); }

void CSSForm::OnMove(int, int) {
  Default();
  ::ShowScrollBar(m_hWnd, SB_BOTH, FALSE);
}

// Does not call Default(), so it can also be called directly with a client size, outside any
// WM_SIZE message, as FitSheet does.
void CSSForm::OnSize(UINT type, int cx, int cy) {
  if (m_pSheet) m_pSheet->SizeToWindow(type, cx, cy, m_pSheetCtl);
}

// Fills only the clip box and answers TRUE, so Windows does not erase again with the class brush.
BOOL CSSForm::OnEraseBkgnd(CDC* dc) {
  if (!dc) return TRUE;
  const HDC hdc = dc->GetSafeHdc();
  RECT clip{};
  GetClipBox(hdc, &clip);
  HBRUSH gray = CreateSolidBrush(RGB(192, 192, 192));
  HBRUSH old = SelectObject(hdc, gray);
  PatBlt(hdc, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, PATCOPY);
  // The old brush goes back first, because a brush still selected into a device context must not
  // be deleted.
  SelectObject(hdc, old);
  DeleteObject(gray);
  return TRUE;
}

LRESULT CSSForm::OnSheetQuery(WPARAM, LPARAM lParam) {
  // Only the program reaches its child window: lParam is the address of
  // the word the control wants filled.
  if (lParam) le::wr16(reinterpret_cast<void*>(lParam), 0, 0);
  return 0;
}

// The default painting runs first, with region 1 for the whole frame, and the bar is drawn over
// it. Coordinates count from the window's corner: a 300 pixel wide window with a caption height of
// 19 gets a bar from (1, 1) to (299, 18), its text centred at x = 149 on baseline 19 * 3 / 4 = 14.
void CSSForm::OnNcPaint() {
  if (!m_hWnd) return;
  ::DefWindowProc(m_hWnd, WM_NCPAINT, 1, 0);
  const HDC dc = GetWindowDC(m_hWnd);
  if (!dc) return;
  RECT window{};
  ::GetWindowRect(m_hWnd, &window);
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  RECT bar{1, 1, window.right - window.left - 1, caption - 1};
  HBRUSH fill = CreateSolidBrush(RGB(128, 128, 128));
  FillRect(dc, &bar, fill);
  DeleteObject(fill);
  SetTextAlign(dc, TA_CENTER | TA_BASELINE);
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  CString text;
  GetWindowText(text);
  TextOut(dc, (bar.right - bar.left) / 2, caption * 3 / 4, text, text.GetLength());
  ReleaseDC(m_hWnd, dc);
}

void CSSForm::OnNcLButtonDown(UINT hitCode, POINT) {
  // Passing this hit on to Default() would start the system's move loop.
  if (hitCode == static_cast<UINT>(HTCAPTION)) return;  // the view is not moved by its caption
  Default();
}

void CSSForm::OnSheetClick(void* params) {
  if (m_pSheet) m_pSheet->OnClick(params);
}

void CSSForm::OnSheetDblClick(void* params) {
  if (m_pSheet) m_pSheet->OnDblClick(params);
}

// Answers 0 without a sheet. OnRightClickEvent drops the answer, so it matters only to a direct
// caller.
short CSSForm::OnSheetRightClick(void* params) { return m_pSheet ? m_pSheet->OnRightClick(params) : 0; }

void CSSForm::OnSheetDrawItem(void* params) {
  if (m_pSheet) m_pSheet->OnDrawItem(params);
}

// ---- Message map entries ------------------------------------------------------------------

LRESULT CSSForm::OnNcPaintMsg(WPARAM, LPARAM) {
  OnNcPaint();
  return 0;
}

// The position is in screen coordinates, which can be negative on a second monitor. The casts to
// short keep the sign: a low word of 0xFFF6 becomes -10, not 65526.
LRESULT CSSForm::OnNcLButtonDownMsg(WPARAM wParam, LPARAM lParam) {
  OnNcLButtonDown(static_cast<UINT>(wParam),
                  POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
  return 0;
}

void CSSForm::OnClickEvent(UINT, int, CWnd*, void* params) { OnSheetClick(params); }
void CSSForm::OnDblClickEvent(UINT, int, CWnd*, void* params) { OnSheetDblClick(params); }
void CSSForm::OnRightClickEvent(UINT, int, CWnd*, void* params) { OnSheetRightClick(params); }
void CSSForm::OnDrawItemEvent(UINT, int, CWnd*, void* params) { OnSheetDrawItem(params); }
