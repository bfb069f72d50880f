// GLYFSET's device symbols drawn into a memory bitmap: every label named
// has a bitmap of its own and any other label the generic one; the symbol
// is fitted to the cell with its proportions kept and the cell's colour
// around it; 51/8 draws it inverted, 204/32 as it is.
#include "include/glyfset.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/win/bitmaprc.h"
#include "platform/win/gdi.h"
#include "platform/win/module.h"

namespace {

class GlyfsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = glyfset::RegisterGlyfsetModule();
    dc_ = CreateCompatibleDC(HDC{});
    ASSERT_TRUE(dc_);
    HDC screen = GetDC(HWND{});
    bitmap_ = CreateCompatibleBitmap(screen, 64, 32);  // colour, as the screen's
    ReleaseDC(HWND{}, screen);
    ASSERT_TRUE(bitmap_);
    old_ = SelectObject(dc_, bitmap_);
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  // The pixels of a 16 x 16 cell at (x, 0) after drawing the label.
  std::vector<COLORREF> Draw(const char* label, WORD symbol, WORD size, RECT cell = RECT{0, 0, 16, 16}) {
    vDrawDeviceSymbol(dc_, &cell, label, symbol, size, RGB(192, 192, 192));
    std::vector<COLORREF> out;
    for (int y = cell.top; y < cell.bottom; ++y)
      for (int x = cell.left; x < cell.right; ++x) out.push_back(GetPixel(dc_, x, y));
    return out;
  }

  HINSTANCE module_;
  HDC dc_;
  HBITMAP bitmap_, old_;
};

TEST_F(GlyfsetTest, EveryLabelHasItsOwnSymbolAndOthersTheGenericOne) {
  const char* labels[] = {"TRUNK",          "SUBNET",          "UNKDEV",          "UNCNCT",
                          "Ethernet Switch", "q7 Chassis Hub", "q4 Ethernet Hub", "q4 Token-Ring Hub",
                          "SNMP Agent"};
  std::set<std::vector<COLORREF>> drawn;
  for (const char* label : labels) {
    EXPECT_STREQ(glyfset::GlyphName(label), label);
    ASSERT_NE(win::FindBitmap(module_, label), nullptr) << label;
    drawn.insert(Draw(label, 204, 32));
  }
  EXPECT_EQ(drawn.size(), std::size(labels)) << "no two labels look alike";
  EXPECT_STREQ(glyfset::GlyphName("Fibre Bridge"), kGlyfsetGeneric);
  EXPECT_STREQ(glyfset::GlyphName(""), kGlyfsetGeneric);
  EXPECT_STREQ(glyfset::GlyphName("uncnct"), "uncnct") << "names match without case";
  EXPECT_EQ(Draw("Fibre Bridge", 204, 32), Draw(kGlyfsetGeneric, 204, 32));
  EXPECT_EQ(drawn.count(Draw("Fibre Bridge", 204, 32)), 0u);
}

TEST_F(GlyfsetTest, TheRasterOperationInvertsTheSelectedRowsSymbol) {
  EXPECT_EQ(glyfset::RasterOp(51, 8), static_cast<DWORD>(NOTSRCCOPY));
  EXPECT_EQ(glyfset::RasterOp(204, 32), static_cast<DWORD>(SRCCOPY));
  const std::vector<COLORREF> plain = Draw("UNCNCT", 204, 32);
  const std::vector<COLORREF> inverted = Draw("UNCNCT", 51, 8);
  ASSERT_EQ(plain.size(), inverted.size());
  for (std::size_t i = 0; i < plain.size(); ++i)
    EXPECT_EQ(inverted[i], plain[i] ^ 0xFFFFFFu) << "pixel " << i;
  EXPECT_EQ(plain[0], RGB(255, 255, 255)) << "the symbol's own background";
}

TEST_F(GlyfsetTest, TheSymbolIsFittedToTheCellWithTheColourAround) {
  // A 32 x 16 cell: the 16 x 16 symbol in its middle, grey either side.
  const std::vector<COLORREF> wide = Draw("TRUNK", 204, 32, RECT{0, 0, 32, 16});
  auto at = [&](int x, int y) { return wide[static_cast<std::size_t>(y * 32 + x)]; };
  EXPECT_EQ(at(0, 8), RGB(192, 192, 192));
  EXPECT_EQ(at(7, 8), RGB(192, 192, 192));
  EXPECT_EQ(at(24, 8), RGB(192, 192, 192));
  EXPECT_EQ(at(8, 0), RGB(255, 255, 255)) << "the symbol starts at x 8";
  EXPECT_EQ(at(8 + 3, 6), RGB(0, 0, 160)) << "the trunk's bar";
  // Nothing for what cannot be drawn.
  vDrawDeviceSymbol(dc_, nullptr, "TRUNK", 204, 32, 0);
  RECT empty{5, 5, 5, 9};
  vDrawDeviceSymbol(dc_, &empty, "TRUNK", 204, 32, 0);
  vDrawDeviceSymbol(dc_, &empty, nullptr, 204, 32, 0);
  EXPECT_EQ(GetPixel(dc_, 5, 5), at(5, 5));
}

}  // namespace
