// The spreadsheet form view in a test frame and document of its own, on the
// null host: template 1010 with the real control bound to the sheet, no
// scroll bars after creation and moves, the caption bar painted on a
// caption change, presses on the caption ignored, the control's query
// answered, the control's clicks, double-clicks, right-clicks and
// owner-drawn cells reaching the sheet and the view's callbacks, sizing
// placing the control, and a print with an empty header record that draws
// no owner-drawn cell through the callback.
#include "korvel/ssform.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/afx/app.h"
#include "platform/afx/create.h"
#include "platform/afx/doc.h"
#include "platform/afx/frame.h"
#include "platform/win/gdi.h"
#include "platform/win/input.h"
#include "platform/win/message.h"
#include "platform/win/paint.h"
#include "platform/win/surface.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"
#include "tests/korvel/psstest.h"

namespace {

class CTestDoc : public CDocument {};

// Counts DrawCell calls. The counter is shared by the tests, so SetUp and the steps that check it
// set it back to 0 first.
int g_draws = 0;
// Counts the call and paints nothing, so a test can tell whether a paint or a print went through
// the callback.
int DrawCell(WORD, WORD, HDC, const RECT*, WORD, WORD, void*) {
  ++g_draws;
  return 0;
}
// Answers 1 for row 2 and 0 for other rows, so presses on two different rows give answers that can
// be told apart.
short RightClick(WORD row, WORD, POINT*, short, void*) { return row == 2 ? 1 : 0; }

// A table view as the program's are: it sets up its sheet once it is bound
// and keeps what its right-click slot answered.
class CTestTable : public CSSForm {
  // The frame creates the view from its runtime class, which is why this macro and
  // IMPLEMENT_DYNCREATE below are needed.
  DECLARE_DYNCREATE(CTestTable)

 public:
  void OnInitialUpdate() override {
    // The base call has to come first, because the lines below already use m_pSheet.
    CSSForm::OnInitialUpdate();
    m_pSheet->InitSheet(12, 6);
    const std::vector<COLDESC> cols = psstest::PortColumns();
    m_pSheet->DefineColumns(6, cols.data(), SHEET_SELROW, DrawCell, RightClick, nullptr);
    // Row 1 holds the column headers, so data starts at row 2. The labels go in with P02 above
    // P01, which lets the sort test see the order change. The double tab leaves column 2 empty and
    // puts "store" in column 3.
    m_pSheet->SetRowText(2, 1, "S01 P02\t\tstore");
    m_pSheet->SetRowText(3, 1, "S01 P01\t\tdesk");
  }
  // Records what the base class returned and passes it on unchanged, so the control still gets the
  // callback's own answer.
  short OnSheetRightClick(void* params) override {
    answers.push_back(CSSForm::OnSheetRightClick(params));
    return answers.back();
  }
  std::vector<short> answers;
};
IMPLEMENT_DYNCREATE(CTestTable, CSSForm)

class SsFormTest : public psstest::SheetFixture {
 protected:
  void SetUp() override {
    psstest::SheetFixture::SetUp();
    app_.m_hInstance = instance_;
    // Both registrations come before the frame is created, since creating the frame also creates
    // the form view and its control.
    vRegisterSheetEvents();
    vRegisterSheetForm(instance_);
    // Printed documents are kept outside the fixture; dropping them here lets the print test
    // expect exactly one.
    win::ForgetPrintedDocuments();
    g_draws = 0;
    doc_ = new CTestDoc;
    // The context tells the frame which view class to create and which document to attach it to.
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CTestTable);
    context.m_pCurrentDoc = doc_;
    frame_ = new CFrameWnd;
    ASSERT_TRUE(frame_->Create(nullptr, "Lanvigil", WS_OVERLAPPEDWINDOW, CRect(0, 0, 700, 500), nullptr, nullptr, 0,
                               &context));
    app_.m_pMainWnd = frame_;
    // Sends the initial update that runs CTestTable::OnInitialUpdate. Until then the sheet has no
    // columns or rows.
    frame_->InitialUpdateFrame(doc_, TRUE);
    // The view is found by the first pane's identifier. The cast gives null if no view was made or
    // it has another class, and the assertion below then stops the test.
    view_ = dynamic_cast<CTestTable*>(CWnd::FromHandlePermanent(::GetDlgItem(frame_->m_hWnd, AFX_IDW_PANE_FIRST)));
    ASSERT_NE(view_, nullptr);
    win::PumpMessages();
  }
  void TearDown() override {
    // A failed SetUp can leave no frame or no window, hence both checks. The window goes before
    // the main window pointer is cleared and the base fixture is torn down.
    if (frame_ && ::IsWindow(frame_->m_hWnd)) frame_->DestroyWindow();
    app_.m_pMainWnd = nullptr;
    win::ForgetPrintedDocuments();
    win::ForgetWindowRecordings();
    psstest::SheetFixture::TearDown();
  }
  HWND Control() const { return view_->m_pSheetCtl ? view_->m_pSheetCtl->m_hWnd : HWND{}; }
  // Needs a bound control, as the result of SpreadOf is dereferenced at once. The model's cell
  // calls take the column first: CellText(1, 2) is column 1, row 2.
  vbx::SpreadSheet& FormModel() { return *vbx::SpreadOf(Control()); }
  // A press and release of the left button on a point of the control.
  void ClickAt(POINT client, bool twice = false) {
    const LPARAM at = MAKELPARAM(client.x, client.y);
    ::SendMessage(Control(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessage(Control(), WM_LBUTTONUP, 0, at);
    // Follows the order in which Windows reports a double click: down, up, double click, up. The
    // first press therefore also acts as a single click.
    if (twice) {
      ::SendMessage(Control(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
      ::SendMessage(Control(), WM_LBUTTONUP, 0, at);
    }
    win::PumpMessages();
  }
  // Reads the style bits of the view's own window, not those of the control inside it.
  bool HasScrollBars() const {
    return (::GetWindowLong(view_->m_hWnd, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) != 0;
  }

  CWinApp app_{"SsFormTest"};
  CTestDoc* doc_ = nullptr;
  CFrameWnd* frame_ = nullptr;
  CTestTable* view_ = nullptr;
};

TEST_F(SsFormTest, TheTemplatesControlIsBoundToTheSheet) {
  ASSERT_NE(view_->m_pSheet, nullptr);
  ASSERT_NE(view_->m_pSheetCtl, nullptr);
  EXPECT_EQ(view_->m_pSheetCtl->GetDlgCtrlID(), static_cast<int>(IDC_SSFORM_SHEET));
  EXPECT_EQ(view_->m_pSheet->Adapter().GetControl(), view_->m_pSheetCtl);
  EXPECT_EQ(view_->m_pSheetCtl->GetCtlName(), "Spread1");
  EXPECT_EQ(FormModel().maxCols(), 6);
  // The sheet was given "S01 P02"; the cell holds it with a leading space.
  EXPECT_EQ(FormModel().CellText(1, 2), " S01 P02");
  EXPECT_TRUE(::GetWindowLong(view_->m_hWnd, GWL_STYLE) & WS_CAPTION) << "the form keeps its caption";
  EXPECT_FALSE(HasScrollBars()) << "none after creation";
  view_->MoveWindow(10, 10, 500, 300);
  win::PumpMessages();
  EXPECT_FALSE(HasScrollBars()) << "none after a move";
}

TEST_F(SsFormTest, SizingPlacesTheControlBesideTheCaption) {
  // The control starts 5 pixels from the left and 1 pixel above the client area and fills the
  // rest: 640 - 5 = 635 wide, 380 + 1 = 381 high.
  view_->SendMessage(WM_SIZE, 0, MAKELPARAM(640, 380));
  RECT r;
  ::GetWindowRect(Control(), &r);
  POINT tl{r.left, r.top};
  ::ScreenToClient(view_->m_hWnd, &tl);
  EXPECT_EQ(tl.x, 5);
  EXPECT_EQ(tl.y, -1);
  EXPECT_EQ(r.right - r.left, 635);
  EXPECT_EQ(r.bottom - r.top, 381);
  const RECT before = r;
  // The 20 by 20 size would shrink the control if the minimised case were not told apart.
  view_->SendMessage(WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(20, 20));
  ::GetWindowRect(Control(), &r);
  EXPECT_EQ(r, before) << "minimising leaves the control alone";
}

TEST_F(SsFormTest, TheCaptionBarIsPaintedOnACaptionChange) {
  // Drops what was drawn during creation, so the bar and text found below come from SetCaption.
  win::ForgetWindowRecordings();
  view_->SetCaption("Switch Port Statistics - sw1");
  EXPECT_EQ(view_->GetWindowTextLength(), static_cast<int>(std::strlen("Switch Port Statistics - sw1")));
  RECT w;
  ::GetWindowRect(view_->m_hWnd, &w);
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  bool bar = false, text = false;
  for (const win::Call& c : win::WindowRecording(view_->m_hWnd).calls) {
    // The bar is in window coordinates, one pixel in from the left, top and right edges, and ends
    // one pixel above the caption height.
    if (c.kind == win::CallKind::kFillRect && c.color == RGB(128, 128, 128) &&
        c.rect == RECT{1, 1, w.right - w.left - 1, caption - 1})
      bar = true;
    if (c.kind == win::CallKind::kText && c.text == "Switch Port Statistics - sw1" && c.color == RGB(255, 255, 255))
      text = true;
  }
  EXPECT_TRUE(bar);
  EXPECT_TRUE(text);
  const CString before = "Switch Port Statistics - sw1";
  view_->UpdateCaption();
  CString now;
  view_->GetWindowText(now);
  EXPECT_EQ(now, before) << "the base view sets no title";
}

TEST_F(SsFormTest, CaptionPressesAreIgnoredAndTheControlsQueryAnswered) {
  RECT before;
  ::GetWindowRect(view_->m_hWnd, &before);
  // The check below compares against this count, so messages already waiting do not matter.
  const std::size_t queued = win::QueuedMessageCount();
  view_->SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
  view_->SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, 0);
  view_->SendMessage(WM_NCLBUTTONDOWN, HTMINBUTTON, 0);
  EXPECT_EQ(win::QueuedMessageCount(), queued + 1) << "only the press elsewhere does what it does";
  MSG msg;
  // Takes the minimise command off the queue before it can be dispatched, so the view is not
  // minimised and its rectangle can be compared.
  ASSERT_TRUE(PeekMessage(&msg, view_->m_hWnd, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(SC_MINIMIZE));
  RECT after;
  ::GetWindowRect(view_->m_hWnd, &after);
  EXPECT_EQ(after, before);

  // A non-zero start value shows that the query really wrote the 0.
  WORD word = 0xBEEF;
  EXPECT_EQ(view_->SendMessage(WM_SHEETQUERY, 0, reinterpret_cast<LPARAM>(&word)), 0);
  EXPECT_EQ(word, 0);
  EXPECT_EQ(view_->SendMessage(WM_SHEETQUERY, 0, 0), 0) << "no address: nothing written";
}

TEST_F(SsFormTest, TheControlsEventsReachTheSheet) {
  // Makes the control 635 by 381, large enough for the points clicked below.
  view_->SendMessage(WM_SIZE, 0, MAKELPARAM(640, 380));
  // Column 1 is 7 units of 8 pixels, rows are 16 pixels: row 2 lies at
  // y 16 to 32.
  ClickAt(POINT{20, 24});
  EXPECT_EQ(view_->m_pSheet->GetSelectedRow(nullptr), 2);
  EXPECT_EQ(FormModel().StyleAt(3, 2).backColor, 0x9B9B9Bu);
  // y 40 lies between 32 and 48, which is row 3.
  ClickAt(POINT{20, 40});
  EXPECT_EQ(view_->m_pSheet->GetSelectedRow(nullptr), 3);
  ClickAt(POINT{20, 8}, true);  // a double click on the "Port" header
  EXPECT_EQ(view_->m_pSheet->GetSelectedRow(nullptr), 0) << "the sort cleared the row";
  EXPECT_EQ(view_->m_pSheet->SortColumn(), 1);
  EXPECT_EQ(FormModel().CellText(1, 2), " S01 P02") << "order 2 first";
  // A second double click on the same header reverses the order, so P01 moves up to row 2.
  ClickAt(POINT{20, 8}, true);
  EXPECT_EQ(FormModel().CellText(1, 2), " S01 P01");

  ::SendMessage(Control(), WM_RBUTTONDOWN, 0, MAKELPARAM(20, 24));
  ::SendMessage(Control(), WM_RBUTTONDOWN, 0, MAKELPARAM(20, 40));
  EXPECT_EQ(view_->answers, (std::vector<short>{1, 0})) << "the callback's answers come back to the view";

  // Counts from here, so earlier paints do not help the check. Invalidating and then updating
  // makes the control paint at once.
  g_draws = 0;
  ::InvalidateRect(Control(), nullptr, TRUE);
  ::UpdateWindow(Control());
  EXPECT_GT(g_draws, 0) << "owner-drawn cells are drawn by the callback";
}

TEST_F(SsFormTest, PrintingAViewWithoutItsOwnHeaderRecord) {
  g_draws = 0;
  // CTestTable does not override Print, so this runs the base class version.
  view_->Print();
  ASSERT_EQ(FormModel().printJobs().size(), 1u);
  const vbx::PrintJob& job = FormModel().printJobs()[0];
  EXPECT_EQ(job.jobName, "");
  EXPECT_EQ(job.header.find("Device:"), std::string::npos);
  // The centre and right-hand marks stand next to each other, so there is no text between them.
  EXPECT_NE(job.header.find("/c/r/n"), std::string::npos) << "an empty title and right-hand text";
  ASSERT_EQ(win::PrintedDocuments().size(), 1u);
  EXPECT_TRUE(win::PrintedDocuments()[0].Ended());
  EXPECT_EQ(g_draws, 0) << "no owner-drawn cell goes through the callback while printing";
}

}  // namespace
