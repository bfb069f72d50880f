// The switch list under the Qt host offscreen, in a frame of the test's
// own, filled from a configuration and a statistics block with a test
// document: printed to the PDF printer and read back with pdftotext
// (company, date, device, time, title, page number, the 24 labels, no
// symbols), the community list's print without a device line, and known
// pixels of the frame's image (the caption bar, a clicked row in dark grey
// with white text, the symbols of ports 3 and 19, port 3's inverted when
// selected); the image is saved as a PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "tests/korvel/formqt.h"
#include "tests/korvel/listtest.h"

namespace {

using namespace listtest;

using formqt::PdfText;

class ListQtTest : public formqt::FormFixture {
 protected:
  void SetUp() override {
    formqt::FormFixture::SetUp();
    win::StringTable strings = korvel::UtilStrings();
    strings.merge(korvel::SheetStrings());
    strings.merge(korvel::ListStrings());
    instance_ = win::RegisterProgram("KORVEL", strings);
    app_.m_hInstance = instance_;
    korvel::RegisterListMenu(instance_);
    vRegisterSheetEvents();
    vRegisterSheetForm(instance_);
    suite_.WriteCorvanIni("[Registration]\nCompany Name=Corvan Networks\n");
    for (int p = 1; p <= 24; ++p)
      doc.Add("127.0.0.11", 1, p, p == 3 ? PortInfo{"core-sw", "10.0.0.3", "Ethernet Switch", 1} : PortInfo{});
    view_ = dynamic_cast<CPortListView*>(MakeFrame(RUNTIME_CLASS(CSwitchListView), new CTestDoc));
    ASSERT_NE(view_, nullptr);
    view_->SetDocLink(&doc);
    view_->SetUpSheet();
    view_->UpdateCaption();
    CRect client;
    view_->GetClientRect(&client);
    view_->SendMessage(WM_SIZE, 0, MAKELPARAM(client.Width(), client.Height()));
    std::vector<BlockRow> cfg, stats;
    for (int p = 24; p >= 1; --p) {
      cfg.push_back(Cfg(1, p, "100"));
      stats.push_back(Stat(1, p, 1.25f, 0));
    }
    Block c("127.0.0.11", cfg), s("127.0.0.11", stats);
    ASSERT_EQ(view_->OnConfigBlock(c.handle()), 1);
    ASSERT_EQ(view_->OnStatsBlock(s.handle()), 1);
    Show();
  }

  CPortListView* view_ = nullptr;
  CTestPortDoc doc;
};

TEST_F(ListQtTest, PrintTableToPdfReadsBackWithPdftotext) {
  const std::string file = "korvel_list.pdf";
  std::remove(file.c_str());
  host_->SetPdfOutput(file);
  view_->PrintList();
  qttest::Settle();
  host_->SetPdfOutput("");
  const std::string text = PdfText(file);
  for (const char* s : {"Corvan Networks", "Date:", "Device: 127.0.0.11", "Time:", "Switch Port Statistics - core-sw",
                        "Port", "Util %", "core-sw", "Unconnected", "1.250"})
    EXPECT_NE(text.find(s), std::string::npos) << s << " in\n" << text;
  for (int port = 1; port <= 24; ++port) {
    char label[16];
    std::snprintf(label, sizeof label, "S01 P%02d", port);
    EXPECT_NE(text.find(label), std::string::npos) << label;
  }
  EXPECT_TRUE(std::regex_search(text, std::regex("\n *1 *\n"))) << text;
}

class CQtCommunityList : public CCommunityListView {
  DECLARE_DYNCREATE(CQtCommunityList)
};
IMPLEMENT_DYNCREATE(CQtCommunityList, CCommunityListView)

TEST_F(ListQtTest, TheCommunityPrintHasNoDeviceLine) {
  auto* list = new CQtCommunityList;
  CCreateContext context;
  ASSERT_TRUE(list->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), frame_, 0x7777, &context));
  list->OnInitialUpdate();
  list->SetUpSheet();
  list->m_pSheet->SetRowText(1, 1, "Domain");
  list->m_pSheet->SetRowText(2, 1, "Sales");
  list->UpdateCaption();
  const std::string file = "korvel_community.pdf";
  std::remove(file.c_str());
  host_->SetPdfOutput(file);
  list->PrintList();
  qttest::Settle();
  host_->SetPdfOutput("");
  const std::string text = PdfText(file);
  EXPECT_NE(text.find("Switch Community Summary"), std::string::npos) << text;
  EXPECT_NE(text.find("Sales"), std::string::npos) << text;
  EXPECT_EQ(text.find("Device:"), std::string::npos) << text;
  list->DestroyWindow();
}

TEST_F(ListQtTest, TheCaptionBarSelectedRowAndSymbolsAtKnownPixels) {
  const QImage image = Image();
  ASSERT_FALSE(image.isNull());
  ExpectCaptionBar(image);
  ExpectClickedRowAndSymbols("korvel_listview.png");
}

}  // namespace
