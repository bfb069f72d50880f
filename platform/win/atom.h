// Atoms and registered window messages: one table, one number range.
//
// A name (case-insensitive, 1 to 255 characters) maps to a number in
// 0xC000-0xFFFF. AddAtom counts references and DeleteAtom drops one;
// RegisterWindowMessage makes the number permanent. An atom and a registered
// message of the same name are the same number, so a window can take the atom
// of a name as its reply message. "#nnn" names integer atoms (1-0xBFFF),
// which are not stored. Numbers of deleted atoms are not handed out again
// soon. Window class names live here too. One thread only.
#pragma once

#include "platform/win/windef.h"

constexpr ATOM kFirstStringAtom = 0xC000;
constexpr std::size_t kMaxAtomName = 255;

constexpr ATOM MAKEINTATOM(WORD n) { return n; }

// The atom of the name, a new one or one more reference; 0 for an empty or
// over-long name, "#0", or a full table.
ATOM AddAtom(const char* name);
// The atom of the name, or 0 when there is none.
ATOM FindAtom(const char* name);
// Drops one reference; 0 when done, the atom itself when it was no atom or
// had no reference left to drop (a registered message keeps its number).
ATOM DeleteAtom(ATOM atom);
// Copies the name (at most size - 1 characters and a NUL) and answers the
// number of characters copied; 0 for no atom. Integer atoms give "#nnn".
UINT GetAtomName(ATOM atom, char* buffer, int size);

// The message number of the name (0xC000-0xFFFF), the same for the same name
// in any case; 0 for an empty name or a full table.
UINT RegisterWindowMessage(const char* name);

namespace win {

// For window classes: a reference that only ReleaseClassAtom drops.
ATOM AddClassAtom(const char* name);
void ReleaseClassAtom(ATOM atom);
// Live entries in the table (tests).
std::size_t AtomCount();

}  // namespace win
