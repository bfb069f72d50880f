// Print preview: the window CView::OnFilePrintPreview puts over its frame's
// client area to show the pages as they would print.
//
// Each page is printed for real, through the view's OnPrepareDC and OnPrint
// on a DC of the job's printer (IsPrinting, m_bPreview set), into a recording
// instead of the printer; the recording is then drawn again on the screen,
// scaled from the printer's pixels to the page shown (text in the same face
// at the scaled size; bitmaps copied by the view show as grey boxes, the
// recording keeps no pixels). A row of buttons at the top gives Print (close
// the preview, then ID_FILE_PRINT to the view), Next Page, Prev Page, One
// Page / Two Page, Zoom In, Zoom Out and Close; Esc, Page Down and Page Up
// do the same as Close, Next and Prev. Zoomed pages scroll. While it is
// open the preview stands in place of the frame's panes and control bars:
// they are hidden, the preview covers the whole client area and follows
// the frame's layout (CFrameWnd::RecalcLayout), and the frame's
// accelerators rest so that the preview's keys reach it. Close ends the
// preview job (OnEndPrinting), destroys the window, shows again what it
// hid, lays the frame out and gives the focus back to the view.
#pragma once

#include <memory>
#include <vector>

#include "platform/afx/geom.h"
#include "platform/afx/printinfo.h"
#include "platform/afx/wnd.h"

class CDC;
class CView;
namespace win {
struct Recording;
}

// The preview window's child id in the frame, and its buttons' ids.
constexpr UINT AFX_IDW_PREVIEW_VIEW = 0xEB00;
constexpr UINT AFX_ID_PREVIEW_CLOSE = 0xE300;
constexpr UINT AFX_ID_PREVIEW_NUMPAGE = 0xE301;
constexpr UINT AFX_ID_PREVIEW_NEXT = 0xE302;
constexpr UINT AFX_ID_PREVIEW_PREV = 0xE303;
constexpr UINT AFX_ID_PREVIEW_PRINT = 0xE304;
constexpr UINT AFX_ID_PREVIEW_ZOOMIN = 0xE305;
constexpr UINT AFX_ID_PREVIEW_ZOOMOUT = 0xE306;

class CPreviewView : public CWnd {
  DECLARE_DYNAMIC(CPreviewView)

 public:
  static constexpr int kBarHeight = 34;  // the button row
  static constexpr int kGap = 10;        // around and between the pages
  static constexpr int kMaxZoom = 2;     // 0: whole pages; 1, 2: twice, four times that

  // Takes the job (OnPreparePrinting and OnBeginPrinting already ran on it).
  CPreviewView(CView* view, std::unique_ptr<CPrintInfo> info, std::unique_ptr<CDC> dc);
  ~CPreviewView() override;

  // Covers the frame's client area; FALSE when the window cannot be made
  // (the object then ends the job and deletes itself).
  BOOL Create(CWnd* frame);

 private:
  // CWnd's Create (a class name, a title, a rectangle) does not make the preview.
  using CWnd::Create;

 public:
  // The preview of this frame, null when none is open.
  static CPreviewView* FromFrame(CWnd* frame);

  UINT GetCurrentPage() const { return page_; }
  UINT GetNumPages() const;  // shown side by side now (1 or 2)
  int GetZoom() const { return zoom_; }
  // Where page slot 0 or 1 is drawn, in client coordinates (empty: not shown).
  CRect PageRect(int slot) const;
  CPrintInfo* GetPrintInfo() const { return info_.get(); }

  void NextPage();
  void PrevPage();
  void SetZoom(int zoom);
  void SetNumPages(UINT pages);
  // Ends the preview: OnEndPrinting, the window goes, the frame shows its
  // panes and bars again, the view has the focus.
  void Close();
  // Covers the frame's client area again (the frame's layout calls it).
  void FitFrame();
  // Close, then the view's print command.
  void Print();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void PostNcDestroy() override;

 private:
  void Paint();
  // The page printed into a recording; null when the view says the page
  // does not exist (or the job could not start).
  std::shared_ptr<win::Recording> RecordPage(UINT page);
  bool PageExists(UINT page);
  // OnEndPrinting, once, while the view is still there.
  void EndJob();
  // Hides the frame's other children, and shows them again.
  void HideFrameChildren();
  void RestoreFrameChildren();
  // The view the job is for still exists (a frame may destroy it, and the
  // object with it, while the preview stays open).
  bool ViewAlive() const;
  void Layout();
  void UpdateButtons();
  void Scroll(int bar, UINT code, int pos);
  CRect Area() const;
  CSize PagePixels() const;  // the size of one page shown

  CView* view_;
  HWND view_hwnd_;
  std::unique_ptr<CPrintInfo> info_;
  std::unique_ptr<CDC> dc_;
  HWND frame_{};
  std::vector<HWND> hidden_;  // the frame's children the preview hid
  CSize paper_;    // the physical page in printer pixels
  POINT offset_{};  // the printable area's corner in it
  UINT page_ = 1;
  int zoom_ = 0;
  int scroll_x_ = 0;
  int scroll_y_ = 0;
  bool ended_ = false;
  bool created_ = false;
  bool in_layout_ = false;
};
