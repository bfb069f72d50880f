// Procedure instances: a callback as a 32-bit value in a block and back,
// only as the type it was made with.
#include "platform/win/procinst.h"

#include <gtest/gtest.h>

#include "platform/win/le.h"

namespace {

// Resp and Other share a signature, so their tokens can differ only by function; Narrow has
// another type.
BOOL Resp(DWORD, const BYTE*, WORD) { return TRUE; }
BOOL Other(DWORD, const BYTE*, WORD) { return FALSE; }
int Narrow(int v) { return v; }

TEST(ProcInstance, SurvivesA32BitFieldAndComesBackAsItsOwnType) {
  const DWORD v = MakeProcInstance(&Resp, HINSTANCE{});
  ASSERT_NE(v, 0u);
  BYTE block[16] = {};
  // Offset 10 is no multiple of 4, so the value is stored and read through the byte helpers.
  le::wr32(block, 10, v);
  auto* fn = ProcFromInstance<BOOL(DWORD, const BYTE*, WORD)>(le::rd32(block, 10));
  ASSERT_EQ(fn, &Resp);
  EXPECT_TRUE(fn(1, nullptr, 0));
}

TEST(ProcInstance, OneTokenPerFunctionAndNoneForOtherValuesOrTypes) {
  EXPECT_EQ(MakeProcInstance(&Resp, HINSTANCE{}), MakeProcInstance(&Resp, HINSTANCE{}));
  EXPECT_NE(MakeProcInstance(&Resp, HINSTANCE{}), MakeProcInstance(&Other, HINSTANCE{}));
  const DWORD narrow = MakeProcInstance(&Narrow, HINSTANCE{});
  struct Case {
    const char* what;
    DWORD value;
  } cases[] = {
      {"zero", 0},
      {"a small number", 10},
      {"a 16-bit handle", 0xC123},
      {"past the table", 0x7FFFFFFF},
      {"a token of another type", narrow},
  };
  // The last row is a valid token, so its null comes from the type check; the next line gets the
  // function back under its own type.
  for (const Case& c : cases)
    EXPECT_EQ(ProcFromInstance<BOOL(DWORD, const BYTE*, WORD)>(c.value), nullptr) << c.what;
  EXPECT_EQ(ProcFromInstance<int(int)>(narrow), &Narrow);
  // A null function gives 0, which the zero row turns back into null.
  EXPECT_EQ(MakeProcInstance<int(int)>(nullptr, HINSTANCE{}), 0u);
}

}  // namespace
