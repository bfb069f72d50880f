// The object model's basics: GUID texts, BSTRs, VARIANT copies and
// conversions, the run-time count, and the standard font object.
#include "platform/win/ole.h"

#include <gtest/gtest.h>

#include "platform/win/olefont.h"

namespace {

TEST(OleTest, GuidTextsRoundTripAndBadTextsAreRefused) {
  // The first two of the eight trailing bytes form the fourth group of the text, 9A17, and the
  // other six the last group.
  const GUID g{0x6F1C2A41, 0x3B8E, 0x4D52, {0x9A, 0x17, 0x5C, 0x0E, 0x8B, 0x2D, 0x7A, 0x01}};
  EXPECT_EQ(win::GuidText(g), "{6F1C2A41-3B8E-4D52-9A17-5C0E8B2D7A01}");
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"{6F1C2A41-3B8E-4D52-9A17-5C0E8B2D7A01}", true},
      {"{6f1c2a41-3b8e-4d52-9a17-5c0e8b2d7a01}", true},
      {"6F1C2A41-3B8E-4D52-9A17-5C0E8B2D7A01", false},    // no braces
      {"{6F1C2A41-3B8E-4D52-9A17-5C0E8B2D7A0}", false},   // short
      {"{6F1C2A41-3B8E-4D52-9A17-5C0E8B2D7A0G}", false},  // not hex
      {"{6F1C2A41+3B8E-4D52-9A17-5C0E8B2D7A01}", false},  // a wrong separator
      {"", false},
  };
  // Only the outcome is compared for a refused text; the content of out is checked after success
  // alone.
  for (const Case& c : cases) {
    CLSID out;
    EXPECT_EQ(CLSIDFromString(c.text, &out) == S_OK, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, g) << c.text;
    }
  }
  // The text has 38 characters: 32 hex digits, 4 hyphens and 2 braces. With the NUL that makes 39,
  // so a buffer of 38 is refused outright and not given a shortened text.
  char buf[38];
  EXPECT_EQ(StringFromGUID2(g, buf, sizeof buf), 0) << "39 bytes are needed";
  char ok[39];
  EXPECT_EQ(StringFromGUID2(g, ok, sizeof ok), 39);
}

TEST(OleTest, BstrsKeepLengthAndAreCounted) {
  // Counted against a starting value, so strings that live elsewhere in the process do not disturb
  // the check.
  const std::size_t before = win::LiveBstrCount();
  BSTR a = SysAllocString("Graph");
  // The length is passed along because strlen would stop at the inner NUL and give 2.
  BSTR b = SysAllocStringLen("ab\0cd", 5);
  EXPECT_EQ(SysStringLen(a), 5u);
  EXPECT_EQ(SysStringLen(b), 5u) << "an inner NUL is kept";
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(win::LiveBstrCount(), before + 2);
  SysFreeString(a);
  SysFreeString(b);
  // Freeing null is allowed and must leave the count alone, as allocating from null added nothing
  // to it.
  SysFreeString(nullptr);
  EXPECT_EQ(win::LiveBstrCount(), before);
}

TEST(OleTest, VariantsCopyClearAndConvert) {
  VARIANT s;
  s.vt = VT_BSTR;
  s.bstrVal = SysAllocString("Arial");
  VARIANT copy;
  ASSERT_EQ(VariantCopy(&copy, &s), S_OK);
  // The pointers must differ because each variant frees its own string: both are cleared below,
  // and a shared one would be freed twice.
  EXPECT_NE(copy.bstrVal, s.bstrVal) << "a copy of its own";
  EXPECT_STREQ(copy.bstrVal, "Arial");
  VariantClear(&copy);
  VariantClear(&s);
  EXPECT_EQ(s.vt, VT_EMPTY);

  struct Case {
    VARTYPE from;
    LONG value;
    VARTYPE to;
    HRESULT hr;
    LONG out;
  } cases[] = {
      {VT_I2, -7, VT_I4, S_OK, -7},
      {VT_I4, 0xC0C0C0, VT_I4, S_OK, 0xC0C0C0},
      {VT_I4, 32767, VT_I2, S_OK, 32767},
      {VT_I4, 40000, VT_I2, DISP_E_OVERFLOW, 0},
      {VT_I4, 5, VT_BOOL, S_OK, VARIANT_TRUE},
      {VT_I4, 5, VT_BSTR, DISP_E_TYPEMISMATCH, 0},
  };
  for (const Case& c : cases) {
    VARIANT in, out;
    in.vt = c.from;
    // The value has to go into the member that vt names, since the conversion reads that one.
    if (c.from == VT_I2) in.iVal = static_cast<short>(c.value);
    else in.lVal = c.value;
    // A value that does not fit is refused, not cut: 32767 is the largest short, so 40000 gives
    // DISP_E_OVERFLOW. Numbers and strings are not converted into each other in either direction.
    EXPECT_EQ(VariantChangeType(&out, &in, 0, c.to), c.hr) << c.value;
    if (c.hr != S_OK) continue;
    EXPECT_EQ(out.vt, c.to);
    // The result is read from the member of the target type. For VT_BOOL any nonzero number
    // becomes VARIANT_TRUE, which is -1, so 5 does not stay 5.
    EXPECT_EQ(c.to == VT_I2 ? out.iVal : c.to == VT_BOOL ? out.boolVal : out.lVal, c.out) << c.value;
  }
  VARIANT bad;
  bad.vt = VT_BSTR;
  bad.bstrVal = SysAllocString("12");
  VARIANT out;
  EXPECT_EQ(VariantChangeType(&out, &bad, 0, VT_I4), DISP_E_TYPEMISMATCH);
  VariantClear(&bad);
}

TEST(OleTest, InitializeIsCountedAndCanBeMadeToFail) {
  // The count is shared by the whole process, so this test needs every earlier one to have
  // balanced its calls.
  ASSERT_FALSE(win::OleInitialized());
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  // Two initializations need two of these: the first takes the count from 2 to 1 and the state
  // stays on.
  OleUninitialize();
  EXPECT_TRUE(win::OleInitialized());
  OleUninitialize();
  EXPECT_FALSE(win::OleInitialized());
  win::SetOleInitializeFails(true);
  EXPECT_EQ(OleInitialize(nullptr), E_FAIL);
  EXPECT_FALSE(win::OleInitialized());
  // The switch stays set until it is cleared, and would make OleInitialize fail in later tests.
  // The failed call was not counted, so it needs no OleUninitialize.
  win::SetOleInitializeFails(false);
}

TEST(OleTest, TheFontObjectAnswersThroughIFontAndIDispatch) {
  FONTDESC d;
  d.lpstrName = "Arial";
  // A CY is a whole number of ten-thousandths, so 80000 is a size of 8.
  d.cySize.int64 = 80000;
  d.sWeight = 400;
  IDispatch* disp = nullptr;
  ASSERT_EQ(OleCreateFontIndirect(&d, IID_IFontDisp, reinterpret_cast<void**>(&disp)), S_OK);
  auto font = win::QueryAs<IFont>(disp, IID_IFont);
  ASSERT_TRUE(font);
  CY size;
  font->get_Size(&size);
  EXPECT_EQ(size.int64, 80000);
  // Starts as TRUE so that a get_Bold that writes nothing would be noticed.
  BOOL bold = TRUE;
  font->get_Bold(&bold);
  EXPECT_FALSE(bold);

  VARIANT v;
  DISPPARAMS none;
  ASSERT_EQ(disp->Invoke(DISPID_FONT_NAME, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr), S_OK);
  EXPECT_STREQ(v.bstrVal, "Arial");
  VariantClear(&v);
  // Bold through the dispatch sets the weight IFont reads.
  VARIANT on;
  on.vt = VT_BOOL;
  on.boolVal = VARIANT_TRUE;
  // One positional argument and no named ones.
  DISPPARAMS put{&on, nullptr, 1, 0};
  ASSERT_EQ(disp->Invoke(DISPID_FONT_BOLD, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr), S_OK);
  SHORT weight = 0;
  font->get_Weight(&weight);
  // Turning bold on replaces the weight of 400 with 700: both interfaces work on one state.
  EXPECT_EQ(weight, 700);
  EXPECT_EQ(disp->Invoke(99, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);

  IFont* clone = nullptr;
  ASSERT_EQ(font->Clone(&clone), S_OK);
  clone->put_Name("Courier");
  BSTR name = nullptr;
  font->get_Name(&name);
  EXPECT_STREQ(name, "Arial") << "a clone is a font of its own";
  SysFreeString(name);
  // Clone and OleCreateFontIndirect each hand out a reference that the caller must release.
  clone->Release();
  disp->Release();
  EXPECT_EQ(OleCreateFontIndirect(nullptr, IID_IFont, reinterpret_cast<void**>(&clone)), E_POINTER);
}

}  // namespace
