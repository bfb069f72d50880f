// A table form view (CSSForm) in a frame of the test's own under the Qt host
// offscreen: the frame's image, points of its windows in it, the PDF
// printer's output read back with pdftotext, and the checks every table
// form shares (the grey caption bar with its title in white; a clicked row
// in dark grey with white text and its device symbol inverted).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "include/glyfset.h"
#include "korvel/ssform.h"
#include "platform/afx/app.h"
#include "platform/afx/create.h"
#include "platform/afx/doc.h"
#include "platform/afx/frame.h"
#include "platform/qt/qthost.h"
#include "platform/qt/qtwindow.h"
#include "platform/win/input.h"
#include "tests/korvel/psstest.h"
#include "tests/korvel/sheetqt.h"
#include "tests/platform/qt/qttest.h"

namespace formqt {

using qttest::PdfText;

class FormFixture : public psstest::SheetFixture {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(qttest::InstallOffscreenHost()); }
  void SetUp() override {
    psstest::SheetFixture::SetUp();
    host_ = win::qt::CurrentQtHost();
    ASSERT_NE(host_, nullptr);
    glyfset::RegisterGlyfsetModule();
  }
  void TearDown() override {
    if (frame_ && ::IsWindow(frame_->m_hWnd)) frame_->DestroyWindow();
    app_.m_pMainWnd = nullptr;
    qttest::Settle();
    psstest::SheetFixture::TearDown();
  }

  // The frame (700 x 600 at 20, 20) with one view of `viewClass` on `doc`,
  // initially updated; the view, or null.
  CSSForm* MakeFrame(const CRuntimeClass* viewClass, CDocument* doc) {
    CCreateContext context;
    context.m_pNewViewClass = viewClass;
    context.m_pCurrentDoc = doc;
    frame_ = new CFrameWnd;
    EXPECT_TRUE(frame_->Create(nullptr, "Lanvigil", WS_OVERLAPPEDWINDOW, CRect(20, 20, 720, 620), nullptr, nullptr,
                               0, &context));
    app_.m_pMainWnd = frame_;
    frame_->InitialUpdateFrame(doc, TRUE);
    form_ = dynamic_cast<CSSForm*>(CWnd::FromHandlePermanent(::GetDlgItem(frame_->m_hWnd, AFX_IDW_PANE_FIRST)));
    return form_;
  }
  void Show() {
    frame_->ShowWindow(SW_SHOW);
    qttest::Settle();
  }

  HWND Control() const { return form_->m_pSheetCtl->m_hWnd; }
  // The frame's image and a point of a window (its window rectangle's
  // coordinates with `window`, else its client's) in it.
  QImage Image() {
    ::InvalidateRect(frame_->m_hWnd, nullptr, TRUE);
    ::RedrawWindow(form_->m_hWnd, nullptr, HRGN{}, RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    qttest::Settle();
    return host_->WindowOf(frame_->m_hWnd)->image();
  }
  QPoint At(HWND hwnd, POINT p, bool window = false) { return sheetqt::PointIn(host_, frame_->m_hWnd, hwnd, p, window); }

  // The caption bar: grey, with the title in white over its middle.
  void ExpectCaptionBar(const QImage& image) { sheetqt::ExpectCaptionBar(host_, frame_->m_hWnd, form_->m_hWnd, image); }

  // The port table's rows are 16 pixels and its symbol column follows
  // column 1 (8 pixels a unit); port 3 (row 4) has a switch attached, port 19
  // (row 20) nothing. Row 4 is clicked: dark grey with white text, its
  // symbol inverted, the other rows' unchanged; the image goes to `png`.
  void ExpectClickedRowAndSymbols(const char* png) {
    QImage image = Image();
    ASSERT_FALSE(image.isNull());
    const int left = static_cast<int>(form_->m_pSheet->ColumnWidth(1)) * 8;
    auto symbol = [&](const QImage& im, int row) {
      std::vector<QRgb> px;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) px.push_back(im.pixel(At(Control(), POINT{left + x, (row - 1) * 16 + y})));
      return px;
    };
    const auto port3 = symbol(image, 4), port19 = symbol(image, 20);
    EXPECT_NE(port3, port19) << "a switch and nothing attached differ";

    const LPARAM at = MAKELPARAM(200, 4 * 16 - 8);  // row 4, the Name column
    ::SendMessage(Control(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessage(Control(), WM_LBUTTONUP, 0, at);
    qttest::Settle();
    ASSERT_EQ(form_->m_pSheet->GetSelectedRow(nullptr), 4);
    image = Image();
    ASSERT_TRUE(host_->Grab(frame_->m_hWnd).save(png));
    EXPECT_EQ(image.pixel(At(Control(), POINT{300, 4 * 16 - 3})), qttest::Rgb(RGB(0x9B, 0x9B, 0x9B)))
        << "the clicked row";
    int whiteText = 0;
    for (int x = left + 4 + 16; x < 200; ++x)
      for (int y = 3 * 16; y < 4 * 16; ++y)
        whiteText += image.pixel(At(Control(), POINT{x, y})) == qttest::Rgb(RGB(255, 255, 255));
    EXPECT_GT(whiteText, 5) << "its text in white";
    const auto selected = symbol(image, 4);
    int inverted = 0;
    for (std::size_t i = 0; i < selected.size(); ++i)
      inverted += (selected[i] & 0xFFFFFF) == ((port3[i] ^ 0xFFFFFF) & 0xFFFFFF);
    EXPECT_GT(inverted, 150) << "the selected row's symbol is inverted";
    EXPECT_EQ(symbol(image, 20), port19) << "the other rows keep theirs";
  }

  win::qt::QtHost* host_ = nullptr;
  CWinApp app_{"FormQtTest"};
  CFrameWnd* frame_ = nullptr;
  CSSForm* form_ = nullptr;
};

}  // namespace formqt
