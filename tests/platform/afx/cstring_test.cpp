// CString: substrings and searches at their edges, comparisons, the buffer
// protocol and formatting.
#include "platform/afx/cstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

TEST(CStringTest, SubstringsClampAtTheEdges) {
  // The text has 8 characters at indexes 0 to 7, and the rows are measured against that. Mid(6,
  // 100) has only 2 characters left to give, so it returns "il", and Mid(20, 2) starts beyond them
  // all.
  const CString s("Lanvigil");
  struct Row {
    const char* name;
    CString got;
    const char* want;
  };
  const std::vector<Row> rows = {
      {"Mid from 3", s.Mid(3), "vigil"},
      {"Mid 3, 2", s.Mid(3, 2), "vi"},
      {"Mid count past the end", s.Mid(6, 100), "il"},
      {"Mid start past the end", s.Mid(20, 2), ""},
      {"Mid negative start", s.Mid(-3, 2), "La"},
      {"Mid negative count", s.Mid(2, -1), ""},
      {"Left past the end", s.Left(50), "Lanvigil"},
      {"Left negative", s.Left(-1), ""},
      {"Right 3", s.Right(3), "gil"},
      {"Right past the end", s.Right(99), "Lanvigil"},
      {"SpanIncluding", CString("10.0.0.1 x").SpanIncluding("0123456789."), "10.0.0.1"},
      {"SpanExcluding", CString("S1P2,rest").SpanExcluding(",;"), "S1P2"},
      {"counted constructor stops at a NUL", CString("ab\0cd", 5), "ab"},
      {"counted constructor", CString("abcdef", 3), "abc"},
      {"repeat", CString('-', 4), "----"},
      {"null text", CString(static_cast<const char*>(nullptr)), ""},
  };
  // EXPECT_STREQ takes C strings, so got converts to const char* and the contents are compared,
  // not the pointers.
  for (const Row& r : rows) EXPECT_STREQ(r.got, r.want) << r.name;
  // Index 8 equals the length, so this asks for the terminator's place and not for a character.
  EXPECT_EQ(s.GetAt(8), '\0') << "past the end";
  EXPECT_EQ(s[0], 'L');
}

TEST(CStringTest, SearchAndCase) {
  CString s("Port 1, Port 2");
  EXPECT_EQ(s.Find('P'), 0);
  // "Port 1, " takes indexes 0 to 7, which puts the second "Port" at 8.
  EXPECT_EQ(s.Find("Port 2"), 8);
  EXPECT_EQ(s.Find("port"), -1);
  EXPECT_EQ(s.ReverseFind('P'), 8);
  // The comma stands at 6 and the 2 at 13. The earliest position in the text wins, whatever the
  // order in the set.
  EXPECT_EQ(s.FindOneOf(",2"), 6);
  EXPECT_EQ(s.Find('\x7f'), -1);
  s.MakeUpper();
  EXPECT_STREQ(s, "PORT 1, PORT 2");
  s.MakeLower();
  EXPECT_STREQ(s, "port 1, port 2");
  s.MakeReverse();
  EXPECT_STREQ(s, "2 trop ,1 trop");
  CString t(" \t value \r\n");
  t.TrimLeft();
  EXPECT_STREQ(t, "value \r\n");
  t.TrimRight();
  EXPECT_STREQ(t, "value");
}

TEST(CStringTest, Comparisons) {
  CString a("DEFAULT");
  EXPECT_TRUE(a == "DEFAULT");
  EXPECT_TRUE("DEFAULT" == a);
  EXPECT_TRUE(a != "default");
  EXPECT_EQ(a.CompareNoCase("default"), 0);
  // "default" is the whole beginning of "defaults", so the shorter text sorts first.
  EXPECT_LT(a.CompareNoCase("defaults"), 0);
  EXPECT_GT(a.Compare("ABC"), 0);
  EXPECT_TRUE(CString("abc") < CString("abd"));
  EXPECT_TRUE(CString("b") > "a");
  EXPECT_TRUE(CString("") == static_cast<const char*>(nullptr)) << "null is the empty text";
  EXPECT_TRUE(CString("a") <= "a");
  EXPECT_TRUE(CString("a") >= "a");
}

TEST(CStringTest, ConcatenationAndAssignment) {
  CString s = "Kestralis";
  s += " - ";
  s += CString("10.0.0.1");
  s += '!';
  EXPECT_STREQ(s, "Kestralis - 10.0.0.1!");
  // Two literals cannot be added, so a CString has to take part in the first + for the rest to
  // chain.
  EXPECT_STREQ("[" + CString("x") + ']', "[x]");
  CString n;
  n = static_cast<const char*>(nullptr);
  EXPECT_TRUE(n.IsEmpty());
  n = 'z';
  EXPECT_EQ(n.GetLength(), 1);
  n.SetAt(5, 'q');
  EXPECT_STREQ(n, "z") << "SetAt outside the text does nothing";
  n.Empty();
  EXPECT_TRUE(n.IsEmpty());
}

TEST(CStringTest, BufferProtocol) {
  CString s("old");
  // The 16 characters asked for must cover the strcpy below, which writes 12 and a NUL. Writing
  // through p does not update the length, so ReleaseBuffer without an argument has to count up to
  // the NUL.
  char* p = s.GetBuffer(16);
  std::strcpy(p, "written by C");
  s.ReleaseBuffer();
  EXPECT_EQ(s.GetLength(), 12);
  EXPECT_STREQ(s, "written by C");
  p = s.GetBuffer(0);
  EXPECT_EQ(p[0], 'w') << "the buffer holds the text";
  s.ReleaseBuffer(7);
  EXPECT_STREQ(s, "written");
  s.ReleaseBuffer(100);
  EXPECT_STREQ(s, "written") << "a length beyond the buffer is clamped";
  // The length is fixed at 3 up front, so the copy needs neither a NUL nor a ReleaseBuffer after
  // it.
  std::memcpy(s.GetBufferSetLength(3), "abc", 3);
  EXPECT_STREQ(s, "abc");
}

TEST(CStringTest, FormatGrowsToFit) {
  CString s;
  s.Format("%s,S%dP%d", "10.1.2.3", 2, 14);
  EXPECT_STREQ(s, "10.1.2.3,S2P14");
  std::string big(5000, 'x');
  // 5000 characters and the two angle brackets make 5002.
  s.Format("<%s>", big.c_str());
  EXPECT_EQ(s.GetLength(), 5002);
}

}  // namespace
