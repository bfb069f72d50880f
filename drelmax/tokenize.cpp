// CTokenizer: the getters all take the token the same way (Take) and
// differ only in what they make of it.
#include "drelmax/tokenize.h"

#include <cstring>
#include <string>

namespace {

std::string Take(const CString& text, int& pos, char delim) {
  const std::string& s = text.str();
  if (pos < 0 || static_cast<std::size_t>(pos) > s.size()) {
    ++pos;
    return {};
  }
  std::size_t end = s.find(delim, static_cast<std::size_t>(pos));
  if (end == std::string::npos) end = s.size();
  std::string token = s.substr(static_cast<std::size_t>(pos), end - static_cast<std::size_t>(pos));
  pos = static_cast<int>(end) + 1;
  return token;
}

// The leading signed decimal digits, as a 32-bit number (wrapping as the
// platform's conversion does).
std::int32_t Number(const std::string& token) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '-' || token[i] == '+')) negative = token[i++] == '-';
  std::uint32_t v = 0;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) v = v * 10u + static_cast<std::uint32_t>(token[i] - '0');
  return static_cast<std::int32_t>(negative ? 0u - v : v);
}

}  // namespace

void CTokenizer::NextByte(int& pos, char delim, BYTE& out) {
  out = static_cast<BYTE>(Number(Take(m_strText, pos, delim)));
}

void CTokenizer::NextLong(int& pos, char delim, std::int32_t& out) { out = Number(Take(m_strText, pos, delim)); }

void CTokenizer::NextInt(int& pos, char delim, std::int16_t& out) {
  out = static_cast<std::int16_t>(Number(Take(m_strText, pos, delim)));
}

void CTokenizer::NextText(int& pos, char delim, char* out, int size) {
  const std::string token = Take(m_strText, pos, delim);
  if (out == nullptr || size <= 0) return;
  const std::size_t n = std::min(token.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(out, token.data(), n);
  out[n] = '\0';
}

void CTokenizer::NextToken(int& pos, char delim, CString& out) { out = CString(Take(m_strText, pos, delim)); }
