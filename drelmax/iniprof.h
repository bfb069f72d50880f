// CIniProfile: DRELMAX's settings in drelmax.ini.
//
// Stateless; made as a local object wherever a setting is read or written.
// A file, section, key or default is given either as text or as a string
// table id (an Arg converts from both); an id is loaded into a 30-character
// buffer, so a name given by id has at most 29 characters, and a default id
// of 0 or one that cannot be loaded is an empty default. The file is the
// bare name, which the platform resolves in the suite directory: the one
// drelmax.ini of the suite (the directory of the program file stood for it).
#pragma once

#include <string>

#include "platform/afx/object.h"
#include "platform/win/windef.h"

class CIniProfile : public CObject {
 public:
  // A text or a string id.
  struct Arg {
    Arg(int string_id) : id(static_cast<UINT>(string_id)) {}  // NOLINT: implicit
    Arg(UINT string_id) : id(string_id) {}                    // NOLINT: implicit
    Arg(const char* value) : text(value), is_text(true) {}      // NOLINT: implicit
    UINT id = 0;
    const char* text = nullptr;
    bool is_text = false;
  };

  // The integer read, else the default.
  int GetInt(Arg file, Arg section, Arg key, int def) const;
  // Puts the default into buf (at most size bytes), then reads the value:
  // the count of characters copied. 0 for a null buffer or before the
  // instance is set; the default's length when the section, key or file
  // name cannot be loaded.
  int GetString(Arg file, Arg section, Arg key, Arg def, char* buf, int size) const;
  // Nonzero on success; 0 before the instance is set or when an id cannot
  // be loaded. The file id comes last.
  BOOL WriteString(Arg section, Arg key, const char* value, Arg file) const;
  // The number as "%d" through WriteString.
  BOOL WriteInt(Arg section, Arg key, int value, Arg file) const;

  // An id loaded as the class loads names: at most 29 characters; false
  // when it cannot be loaded (a text argument is taken as it is).
  static bool Load(Arg arg, std::string* out);
};
