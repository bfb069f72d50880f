// CString operations over std::string, with the class library's clamping of
// positions and lengths.
#include "platform/afx/cstring.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Implements CString as a thin layer over one std::string, s_. Pointer arguments pass through nz
// before the C library or std::string sees them, and int positions are range-checked or clamped
// before they become std::size_t. The substring calls funnel into Mid(first, count), and the
// ordering operators into Compare. GetBuffer and ReleaseBuffer form a pair: between them the
// length may include padding, so the other calls give meaningful results only after the release.
const char* nz(const char* s) { return s ? s : ""; }

// Folds ASCII letters only, whatever the locale; bytes above 127 come back unchanged.
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

CString::CString(const char* s, int length) {
  if (!s || length <= 0) return;
  // Stops at a NUL inside the first `length` bytes: never reads past the text.
  const void* nul = std::memchr(s, '\0', static_cast<std::size_t>(length));
  // Takes the shorter of the text and `length`: "abcdef" with 3 gives "abc", and "ab" with 10
  // gives "ab".
  std::size_t n = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - s) : static_cast<std::size_t>(length);
  s_.assign(s, n);
}

CString::CString(char ch, int repeat) {
  if (repeat > 0) s_.assign(static_cast<std::size_t>(repeat), ch);
}

CString& CString::operator=(const char* s) {
  s_ = nz(s);
  return *this;
}

CString& CString::operator=(char ch) {
  s_.assign(1, ch);
  return *this;
}

char CString::GetAt(int index) const {
  return index >= 0 && index < GetLength() ? s_[static_cast<std::size_t>(index)] : '\0';
}

void CString::SetAt(int index, char ch) {
  if (index >= 0 && index < GetLength()) s_[static_cast<std::size_t>(index)] = ch;
}

CString& CString::operator+=(const CString& s) {
  s_ += s.s_;
  return *this;
}

CString& CString::operator+=(const char* s) {
  s_ += nz(s);
  return *this;
}

CString& CString::operator+=(char ch) {
  s_ += ch;
  return *this;
}

CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
CString operator+(const CString& a, const char* b) { return CString(a.s_ + nz(b)); }
CString operator+(const char* a, const CString& b) { return CString(nz(a) + b.s_); }
CString operator+(const CString& a, char b) { return CString(a.s_ + b); }
CString operator+(char a, const CString& b) { return CString(a + b.s_); }

int CString::Compare(const char* s) const { return sign(std::strcmp(s_.c_str(), nz(s))); }

// Walks both texts in step until the folded bytes differ or both end together. A text that is a
// prefix of the other meets its NUL first and so sorts lower.
int CString::CompareNoCase(const char* s) const {
  const char* a = s_.c_str();
  const char* b = nz(s);
  for (;; ++a, ++b) {
    char x = fold(*a);
    char y = fold(*b);
    // Compared as unsigned, so bytes above 127 sort after ASCII even where char is signed. Folding
    // is to lower case, so '_' (95) sorts before every letter.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    if (x == '\0') return 0;
  }
}

// The order depends on the collation locale in force at the time of the call.
int CString::Collate(const char* s) const { return sign(std::strcoll(s_.c_str(), nz(s))); }

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  int len = GetLength();
  // `first` is clamped before `count`, whose upper limit depends on it. On "abcde", Mid(2, 10)
  // becomes 2 and 3, giving "cde"; Mid(7, 1) becomes 5 and 0, giving an empty text. The start thus
  // never passes the end, where substr would throw.
  first = std::clamp(first, 0, len);
  count = std::clamp(count, 0, len - first);
  return CString(s_.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const {
  count = std::clamp(count, 0, GetLength());
  return Mid(GetLength() - count, count);
}

CString CString::SpanIncluding(const char* set) const {
  std::size_t n = std::strspn(s_.c_str(), nz(set));
  return CString(s_.substr(0, n));
}

CString CString::SpanExcluding(const char* set) const {
  std::size_t n = std::strcspn(s_.c_str(), nz(set));
  return CString(s_.substr(0, n));
}

void CString::MakeUpper() {
  for (char& c : s_)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void CString::MakeLower() {
  for (char& c : s_) c = fold(c);
}

void CString::MakeReverse() { std::reverse(s_.begin(), s_.end()); }

void CString::TrimLeft() {
  // Counts the blanks first and erases them once, so the remaining text is moved a single time.
  std::size_t i = 0;
  while (i < s_.size() && blank(s_[i])) ++i;
  s_.erase(0, i);
}

void CString::TrimRight() {
  // The n > 0 test comes first, so an all-blank text ends at 0 and the unsigned index never wraps.
  std::size_t n = s_.size();
  while (n > 0 && blank(s_[n - 1])) --n;
  s_.resize(n);
}

int CString::Find(char ch) const {
  std::size_t p = s_.find(ch);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* sub) const {
  std::size_t p = s_.find(nz(sub));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char ch) const {
  std::size_t p = s_.rfind(ch);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const char* set) const {
  std::size_t p = s_.find_first_of(nz(set));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

void CString::Format(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  // The first vsnprintf uses up `ap`, so the second pass needs its own copy of the arguments.
  va_list again;
  va_copy(again, ap);
  int n = std::vsnprintf(nullptr, 0, nz(format), ap);
  va_end(ap);
  // A formatting error leaves the text empty rather than keeping the old value.
  if (n < 0) {
    va_end(again);
    s_.clear();
    return;
  }
  // One more byte than the text, for the NUL vsnprintf writes: "%d" with 42 measures 2 and needs
  // 3. The separate buffer also keeps s_ intact while it is formatted, so an argument may point to
  // this object's own text.
  std::vector<char> buf(static_cast<std::size_t>(n) + 1);
  std::vsnprintf(buf.data(), buf.size(), nz(format), again);
  va_end(again);
  s_.assign(buf.data(), static_cast<std::size_t>(n));
}

char* CString::GetBuffer(int min_length) {
  // Growing pads with NULs and raises GetLength until the buffer is released. GetBuffer(10) on
  // "abc" makes the length 10; if the caller writes "hello" and its NUL, ReleaseBuffer(-1) brings
  // it to 5.
  if (min_length > GetLength()) s_.resize(static_cast<std::size_t>(min_length), '\0');
  return s_.data();
}

void CString::ReleaseBuffer(int new_length) {
  if (new_length < 0) {
    s_.resize(std::strlen(s_.c_str()));
  } else if (static_cast<std::size_t>(new_length) < s_.size()) {
    // Only ever shortens; a larger new_length leaves the size as it is.
    s_.resize(static_cast<std::size_t>(new_length));
  }
}

char* CString::GetBufferSetLength(int length) {
  // Unlike GetBuffer this also cuts a longer text, and a negative length counts as 0.
  s_.resize(static_cast<std::size_t>(length < 0 ? 0 : length), '\0');
  return s_.data();
}

// Compares whole lengths, bytes after an embedded NUL included; the overloads taking const char*
// stop at the first NUL.
bool operator==(const CString& a, const CString& b) { return a.str() == b.str(); }
bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return !(a == b); }
bool operator!=(const CString& a, const char* b) { return !(a == b); }
bool operator!=(const char* a, const CString& b) { return !(a == b); }
bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
bool operator<(const CString& a, const char* b) { return a.Compare(b) < 0; }
// The CString has to be the object of Compare, so the operands are swapped and the test is
// mirrored: a < b is b > a.
bool operator<(const char* a, const CString& b) { return b.Compare(a) > 0; }
bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
bool operator>(const CString& a, const char* b) { return a.Compare(b) > 0; }
bool operator>(const char* a, const CString& b) { return b.Compare(a) < 0; }
bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
bool operator<=(const CString& a, const char* b) { return a.Compare(b) <= 0; }
bool operator<=(const char* a, const CString& b) { return b.Compare(a) >= 0; }
bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
bool operator>=(const CString& a, const char* b) { return a.Compare(b) >= 0; }
bool operator>=(const char* a, const CString& b) { return b.Compare(a) <= 0; }
