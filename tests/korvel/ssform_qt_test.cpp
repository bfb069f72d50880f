// A table view under the Qt host offscreen, in a frame of the test's own:
// 24 port rows with device symbols drawn by GLYFSET. Printed to the PDF
// printer and read back with pdftotext (company, date, device, time, title,
// page number, the labels); checked at known pixels of the frame's image
// (the grey caption bar, a clicked row in dark grey, symbols that differ by
// label and the selected row's inverted); the image is saved as a PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "include/glyfset.h"
#include "korvel/ssform.h"
#include "tests/korvel/formqt.h"

namespace {

class CTestDoc : public CDocument {};

int g_draws = 0;
// The symbol column: port 3 has a switch attached, the others nothing.
int DrawSymbol(WORD row, WORD col, HDC dc, const RECT* cell, WORD selRow, WORD, void*) {
  if (row == 1 || col != 2) return 0;
  ++g_draws;
  const char* label = row == 4 ? "Ethernet Switch" : "UNCNCT";
  if (row == selRow) vDrawDeviceSymbol(dc, cell, label, 51, 8, 0xC0C0C0);
  else vDrawDeviceSymbol(dc, cell, label, 204, 32, 0xC0C0C0);
  return 0;
}

class CPortTable : public CSSForm {
  DECLARE_DYNCREATE(CPortTable)

 public:
  void OnInitialUpdate() override {
    CSSForm::OnInitialUpdate();
    m_pSheet->InitSheet(12, 6);
    const std::vector<COLDESC> cols = psstest::PortColumns();
    m_pSheet->DefineColumns(6, cols.data(), SHEET_SELROW, DrawSymbol, nullptr, nullptr);
    for (int p = 1; p <= 24; ++p) {
      char row[64];
      std::snprintf(row, sizeof row, "S01 P%02d\t\t%s\t1.250\t0.000\t100", p, p == 3 ? "core-sw" : "Unconnected");
      m_pSheet->SetRowText(p + 1, 1, row);
    }
    SetCaption("Switch Port Statistics - sw1");
    // As the program's lists do: the sheet takes the view's client size.
    CRect client;
    GetClientRect(&client);
    OnSize(0, client.Width(), client.Height());
  }
  void Print() override {
    BYTE info[PRINTINFO_SIZE] = {};
    NETADDR a;
    bTextToAddr(&a, "127.0.0.11");
    std::memcpy(info + printinfo::addr.offset, a.bytes, NETADDR_SIZE);
    le::put_text(info, printinfo::szTitle, "Switch Port Statistics - sw1");
    m_pSheet->Print(info);
  }
};
IMPLEMENT_DYNCREATE(CPortTable, CSSForm)

class SsFormQtTest : public formqt::FormFixture {
 protected:
  void SetUp() override {
    formqt::FormFixture::SetUp();
    app_.m_hInstance = instance_;
    vRegisterSheetEvents();
    vRegisterSheetForm(instance_);
    suite_.WriteCorvanIni("[Registration]\nCompany Name=Corvan Networks\n");
    g_draws = 0;
    view_ = dynamic_cast<CPortTable*>(MakeFrame(RUNTIME_CLASS(CPortTable), new CTestDoc));
    ASSERT_NE(view_, nullptr);
    Show();
  }

  CPortTable* view_ = nullptr;
};

TEST_F(SsFormQtTest, PrintTableToPdfReadsBackWithPdftotext) {
  const std::string file = "korvel_ports.pdf";
  std::remove(file.c_str());
  host_->SetPdfOutput(file);
  g_draws = 0;
  view_->Print();
  EXPECT_EQ(g_draws, 0) << "no symbols on paper";
  qttest::Settle();
  host_->SetPdfOutput("");

  const std::string text = formqt::PdfText(file);
  for (const char* s : {"Corvan Networks", "Date:", "Device: 127.0.0.11", "Time:", "Switch Port Statistics - sw1",
                        "Port", "Util %", "core-sw"})
    EXPECT_NE(text.find(s), std::string::npos) << s << " in\n" << text;
  for (int port = 1; port <= 24; ++port) {
    char label[16];
    std::snprintf(label, sizeof label, "S01 P%02d", port);
    EXPECT_NE(text.find(label), std::string::npos) << label;
  }
  // The footer's page number stands alone on its line.
  EXPECT_TRUE(std::regex_search(text, std::regex("\n *1 *\n"))) << text;
}

TEST_F(SsFormQtTest, TheCaptionBarSelectedRowAndSymbolsAtKnownPixels) {
  const QImage image = Image();
  ASSERT_FALSE(image.isNull());
  ExpectCaptionBar(image);
  ExpectClickedRowAndSymbols("korvel_ssform.png");
}

}  // namespace
