// CTokenizer: splits a text at one delimiter character, token by token.
// Callers assign m_strText and walk it with a position that each getter
// moves one past the delimiter it stopped at; the drelmax.ini column layouts
// ("header,width") and the action lists of the combo boxes are split so.
#pragma once

#include <cstdint>

#include "platform/afx/cstring.h"
#include "platform/win/windef.h"

class CTokenizer {
 public:
  virtual ~CTokenizer() = default;

  // Each takes the position (in and out), the delimiter and the output. The
  // token runs from the position to the next delimiter or the end; the
  // position is set one past that delimiter. A position beyond the end gives
  // an empty token and moves one on. Numbers are the token's leading signed
  // decimal digits (0 for an empty or non-numeric token), cut to the width.
  virtual void NextByte(int& pos, char delim, BYTE& out);
  virtual void NextLong(int& pos, char delim, std::int32_t& out);
  virtual void NextInt(int& pos, char delim, std::int16_t& out);
  // Copies at most size - 1 characters and a NUL.
  virtual void NextText(int& pos, char delim, char* out, int size);
  virtual void NextToken(int& pos, char delim, CString& out);

  CString m_strText;
};
