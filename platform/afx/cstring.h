// CString: the class library's text value.
//
// A byte string (the programs' texts are 8-bit) with the class library's
// operations: length, characters, concatenation, comparison (exact, without
// case, by collation), substrings, search, case changes, trimming, printf-
// style formatting, and the buffer protocol (GetBuffer lets a C function
// write into it, ReleaseBuffer fixes the length). Positions and lengths are
// ints; out-of-range arguments are clamped, never read past the text. It
// converts to const char* implicitly, as the programs expect; a null const
// char* is taken as the empty text.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/windef.h"

class CString {
 public:
  CString() = default;
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString(const char* s) : s_(s ? s : "") {}  // NOLINT: implicit, as the class library's
  CString(const char* s, int length);
  CString(char ch, int repeat = 1);
  explicit CString(std::string s) : s_(std::move(s)) {}
  explicit CString(std::string_view s) : s_(s) {}

  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(const char* s);
  CString& operator=(char ch);

  int GetLength() const { return static_cast<int>(s_.size()); }
  BOOL IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }

  // '\0' outside the text; SetAt outside the text does nothing.
  char GetAt(int index) const;
  char operator[](int index) const { return GetAt(index); }
  void SetAt(int index, char ch);

  operator const char*() const { return s_.c_str(); }  // NOLINT: implicit
  const std::string& str() const { return s_; }

  CString& operator+=(const CString& s);
  CString& operator+=(const char* s);
  CString& operator+=(char ch);
  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, const char* b);
  friend CString operator+(const char* a, const CString& b);
  friend CString operator+(const CString& a, char b);
  friend CString operator+(char a, const CString& b);

  // <0, 0, >0 as strcmp; NoCase folds ASCII letters; Collate orders as the
  // C locale's strcoll.
  int Compare(const char* s) const;
  int CompareNoCase(const char* s) const;
  int Collate(const char* s) const;

  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Left(int count) const;
  CString Right(int count) const;
  // The leading run of characters that are (are not) in the set.
  CString SpanIncluding(const char* set) const;
  CString SpanExcluding(const char* set) const;

  void MakeUpper();
  void MakeLower();
  void MakeReverse();
  // Blanks: space, tab, newline, carriage return, vertical tab, form feed.
  void TrimLeft();
  void TrimRight();

  // The position of the first (last) match, or -1.
  int Find(char ch) const;
  int Find(const char* sub) const;
  int ReverseFind(char ch) const;
  int FindOneOf(const char* set) const;

  // printf-style; the text is replaced.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // A writable buffer of at least min_length characters (and a NUL) holding
  // the text; ReleaseBuffer(-1) takes the length up to the first NUL,
  // ReleaseBuffer(n) keeps n characters (clamped to the buffer).
  char* GetBuffer(int min_length);
  void ReleaseBuffer(int new_length = -1);
  char* GetBufferSetLength(int length);
  void FreeExtra() { s_.shrink_to_fit(); }

 private:
  std::string s_;
};

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, const char* b);
bool operator==(const char* a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, const char* b);
bool operator!=(const char* a, const CString& b);
bool operator<(const CString& a, const CString& b);
bool operator<(const CString& a, const char* b);
bool operator<(const char* a, const CString& b);
bool operator>(const CString& a, const CString& b);
bool operator>(const CString& a, const char* b);
bool operator>(const char* a, const CString& b);
bool operator<=(const CString& a, const CString& b);
bool operator<=(const CString& a, const char* b);
bool operator<=(const char* a, const CString& b);
bool operator>=(const CString& a, const CString& b);
bool operator>=(const CString& a, const char* b);
bool operator>=(const char* a, const CString& b);
