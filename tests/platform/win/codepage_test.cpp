// The code page: where a text is cut so that no character is split, and how
// any text becomes valid UTF-8 (a stray byte as its Windows-1252 character).
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CodePage, ACutNeverSplitsACharacter) {
  struct Case {
    const char* text;
    std::size_t max;
    std::size_t fits;
    const char* edge;
  } cases[] = {
      {"sw24-lab", 25, 8, "a short text is whole"},
      {"abcdef", 3, 3, "ASCII is cut at the byte"},
      {"B\xC3\xBCro", 2, 1, "not inside the two bytes of \xC3\xBC"},
      {"B\xC3\xBCro", 3, 3, "right after \xC3\xBC"},
      {"\xE2\x82\xAC\xE2\x82\xAC", 5, 3, "not inside the three bytes of \xE2\x82\xAC"},
      {"\xF0\x9F\x98\x80!", 3, 0, "not inside a four-byte character"},
      {"B\xFCro", 2, 2, "a stray byte is a character of its own"},
      {"\xC3\xC3\xBC", 2, 1, "a lead byte without its follower is a stray byte"},
      {"\xE0\x80\x80", 2, 2, "an overlong form is three stray bytes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(win::FitText(c.text, c.max), c.fits) << c.edge;
    char out[32];
    win::CopyFitted(out, c.max + 1, c.text);
    EXPECT_EQ(std::string(out), std::string(c.text).substr(0, c.fits)) << c.edge;
  }
}

TEST(CodePage, AnyTextBecomesValidUtf8) {
  struct Case {
    const char* text;
    const char* utf8;
    bool valid;
  } cases[] = {
      {"B\xC3\xBCro-\xC3\xB1-\xE2\x82\xAC", "B\xC3\xBCro-\xC3\xB1-\xE2\x82\xAC", true},
      {"B\xFCro-\xF1-\x80", "B\xC3\xBCro-\xC3\xB1-\xE2\x82\xAC", false},  // Windows-1252
      {"\xC3\xBC\xFC", "\xC3\xBC\xC3\xBC", false},                        // both in one text
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC", false},            // a surrogate is not a character
      {"\xE2\x82", "\xC3\xA2\xE2\x80\x9A", false},                        // cut short at the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(win::ToUtf8(c.text), c.utf8) << c.text;
    EXPECT_EQ(win::IsUtf8(c.text), c.valid) << c.text;
    EXPECT_TRUE(win::IsUtf8(win::ToUtf8(c.text)));
  }
}

}  // namespace
