// UTF-8 with Windows-1252 for stray bytes (codepage.h).
#include "platform/win/codepage.h"

#include <cstring>

namespace win {

// Splits byte strings into characters by one test: CharSize checks the whole sequence at an index
// and answers 1 when it is not valid. Decoding, conversion, cutting and caret steps build on that
// answer, so they agree on where a character ends. LeadOf holds the ranges behind it, which
// IsCharStart applies to a sequence that is still short.
char32_t AnsiToUnicode(unsigned char c) {
  // 0x80..0x9F differ from Latin-1; the five unassigned bytes stay as they are.
  static constexpr char16_t k80[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
  };
  if (c >= 0x80 && c < 0xA0) return k80[c - 0x80];
  return c;
}

namespace {

bool Continuation(std::string_view s, std::size_t i) {
  return i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
}

// The length of the sequence a lead byte starts and the range its second
// byte must lie in (overlong forms, surrogates and code points beyond
// U+10FFFF are not valid); 0 for a byte that starts none.
struct Lead {
  std::size_t size;
  unsigned char lo, hi;
};

Lead LeadOf(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return {2, 0x80, 0xBF};
  if (c == 0xE0) return {3, 0xA0, 0xBF};
  // Has to come before the E1 to EF test, which includes 0xED but allows second bytes up to 0xBF.
  if (c == 0xED) return {3, 0x80, 0x9F};
  if (c >= 0xE1 && c <= 0xEF) return {3, 0x80, 0xBF};
  if (c == 0xF0) return {4, 0x90, 0xBF};
  if (c >= 0xF1 && c <= 0xF3) return {4, 0x80, 0xBF};
  if (c == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// U+20AC takes the three-byte branch and becomes E2 82 AC.
void Append(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

}  // namespace

std::size_t CharSize(std::string_view s, std::size_t i) {
  if (i >= s.size()) return 1;
  const Lead lead = LeadOf(static_cast<unsigned char>(s[i]));
  // A sequence cut off by the end of the text counts as single bytes, so s[i + 1] below exists.
  if (lead.size == 0 || i + lead.size > s.size()) return 1;
  const auto second = static_cast<unsigned char>(s[i + 1]);
  if (second < lead.lo || second > lead.hi) return 1;
  for (std::size_t k = 2; k < lead.size; ++k)
    if (!Continuation(s, i + k)) return 1;
  return lead.size;
}

char32_t CharAt(std::string_view s, std::size_t i, std::size_t* size) {
  const std::size_t n = CharSize(s, i);
  if (size) *size = n;
  if (i >= s.size()) return 0;
  const auto c = static_cast<unsigned char>(s[i]);
  if (n == 1) return AnsiToUnicode(c);
  // Keeps the lead byte's payload: the mask is 0x1F for two bytes, 0x0F for three and 0x07 for
  // four.
  char32_t u = c & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) u = (u << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return u;
}

bool IsCharStart(std::string_view s) {
  if (s.empty()) return false;
  const Lead lead = LeadOf(static_cast<unsigned char>(s[0]));
  // False for a sequence with all its bytes, valid or not, since more input would not complete it.
  if (lead.size == 0 || s.size() >= lead.size) return false;
  if (s.size() > 1) {
    const auto second = static_cast<unsigned char>(s[1]);
    if (second < lead.lo || second > lead.hi) return false;
  }
  for (std::size_t k = 2; k < s.size(); ++k)
    if (!Continuation(s, k)) return false;
  return true;
}

bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); i += CharSize(s, i))
    if (CharSize(s, i) == 1 && static_cast<unsigned char>(s[i]) >= 0x80) return false;
  return true;
}

std::string ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = 0;
    const char32_t u = CharAt(s, i, &n);
    if (n > 1) out.append(s.substr(i, n));
    else Append(out, u);
    i += n;
  }
  return out;
}

// For "a" followed by a three-byte character and max 3 the result is 1: the second character would
// end at 4.
std::size_t FitText(std::string_view s, std::size_t max) {
  if (s.size() <= max) return s.size();
  std::size_t at = 0;
  while (at < s.size()) {
    const std::size_t n = CharSize(s, at);
    if (at + n > max) break;
    at += n;
  }
  return at;
}

void CopyFitted(char* out, std::size_t size, std::string_view s) {
  if (!out || size == 0) return;
  // One byte is kept back for the NUL, so size 1 gives an empty string.
  const std::size_t n = FitText(s, size - 1);
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
}

std::size_t PrevChar(std::string_view s, std::size_t i) {
  if (i == 0) return 0;
  if (i > s.size()) i = s.size();
  // Looks for a sequence that starts two to four bytes back and ends exactly at i. If there is
  // none, the byte before i is a character by itself, be it ASCII or stray.
  for (std::size_t back = 2; back <= 4 && back <= i; ++back)
    if (CharSize(s, i - back) == back) return i - back;
  return i - 1;
}

std::size_t NextChar(std::string_view s, std::size_t i) {
  if (i >= s.size()) return s.size();
  return i + CharSize(s, i);
}

}  // namespace win
