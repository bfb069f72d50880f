// The programs' code page: text is UTF-8.
//
// Every text the platform draws, measures, shows in a host window or hands
// to a file is a byte string in UTF-8, as the device database, the INI
// files and Linux itself keep it. A byte that does not belong to a valid
// UTF-8 sequence (a text written by an older tool, or a block filled from a
// device) is read as its Windows-1252 character, so no byte is lost or
// shown as a replacement mark. Texts are cut only between characters
// (FitText, CopyFitted), so a fixed field never ends in half of one. Pure
// functions; no state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace win {

// The Unicode code point of one Windows-1252 byte.
char32_t AnsiToUnicode(unsigned char c);

// The bytes of the character at s[i] (i < s.size()): 2 to 4 for a valid
// UTF-8 sequence, else 1.
std::size_t CharSize(std::string_view s, std::size_t i);
// The character at s[i] (i < s.size()); *size gets its byte count.
char32_t CharAt(std::string_view s, std::size_t i, std::size_t* size);
// Whether s is the beginning of a UTF-8 character that is not whole yet.
bool IsCharStart(std::string_view s);
// Whether s is valid UTF-8 throughout.
bool IsUtf8(std::string_view s);
// The text as valid UTF-8: valid sequences as they are, any other byte as
// its Windows-1252 character.
std::string ToUtf8(std::string_view s);

// The most bytes of s, at most max, that end between two characters.
std::size_t FitText(std::string_view s, std::size_t max);
// Copies s into out (size bytes): at most size - 1 bytes, cut between two
// characters, and a NUL. Nothing for size 0.
void CopyFitted(char* out, std::size_t size, std::string_view s);

// The start of the character before byte i (0 at the start), and of the
// one after the character at i (s.size() at the end): caret steps.
std::size_t PrevChar(std::string_view s, std::size_t i);
std::size_t NextChar(std::string_view s, std::size_t i);

}  // namespace win
