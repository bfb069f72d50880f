// Private INI profiles, with the platform's semantics.
//
// Every program keeps its settings in INI files and reads each value with a
// default. Section and key names match without regard to (ASCII) case; blanks
// around names and values are dropped and a value's surrounding double quotes
// removed; CRLF and LF files both read. A write rewrites the whole file
// atomically (paths.h, WriteFileAtomic), keeping comments, blank lines and the
// order of sections and keys; a new key goes at the end of its section, a new
// section at the end of the file. Text written can never add a line, a
// section or a key: a section holding ']' or a line break, a key holding '='
// or a line break or starting with '[' or ';', a value holding a line break,
// and an empty (or blank) section or key name are refused (FALSE, the file
// unchanged). A bare file name resolves in
// the suite directory (paths.h, ResolveFile); a name with a directory part is
// used as given. The files are read at every call (no cache), so another
// process's change is seen at once. One thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/win/windef.h"

// Copies the value of `key` in `section` of `file` to buf and answers the
// number of characters copied, not counting the NUL. When the key or the file
// is missing the default is copied instead (NULL gives "", trailing blanks of
// the default are dropped). A value longer than size - 1 characters is cut to
// size - 1 characters and a NUL, and the answer is size - 1.
// With key NULL: the names of the keys of the section; with section NULL: the
// names of the sections. Each name ends in a NUL and the list in a second NUL;
// the answer counts every character but the last NUL. A list that does not
// fit is cut to size - 2 characters (possibly in the middle of a name) and two
// NULs, and the answer is size - 2. A missing section or file lists nothing.
// buf NULL or size 0: nothing is written, the answer is 0.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* def, char* buf, DWORD size,
                              const char* file);

// The value of `key` read as a decimal number: leading blanks, an optional
// sign, then digits up to the first non-digit ("12abc" is 12, "abc" is 0).
// The default when the key or the file is missing or the value is empty.
// Values beyond the range of int are clamped.
UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* file);

// Sets `key` of `section` to `value`, creating the section, the key or the
// file as needed. value NULL deletes the key; key NULL deletes the section
// with all its keys (every section of that name). Deleting what is not there
// succeeds and leaves the file as it is. FALSE when the text is refused (see
// above), the file name is refused, or the file cannot be read or rewritten;
// the old file is then unchanged.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);

namespace win {
// The names of the keys of `section` of `file`, each once in the order they
// first appear, however long the list (GetPrivateProfileString with a NULL
// key cuts it to its buffer). Empty for a missing section or file.
std::vector<std::string> ProfileKeyNames(const char* section, const char* file);
}  // namespace win
