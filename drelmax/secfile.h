// .sec files: the security configuration DRELMAX holds (target, agent,
// both tables) as INI text, written by File > Save and read back by File >
// Load. Lines end with CR LF. Texts of the records are written as they are
// unless that would not read back: a text that holds a comma, begins with a
// double quote, has a blank at either end or reads "(null)" is written in
// double quotes with inner quotes doubled, and a control character becomes
// a blank; an empty text is "(null)". A file is read once, by the profile
// reader's rules (sections and keys in any case, blanks around names and
// values dropped, the first of two equal keys taken), and checked whole
// before anything is taken from it. Pure functions; the frame shows the
// dialogs and the messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drelmax/sectable.h"

class CQ7SecureProfile;

namespace secfile {

constexpr std::size_t kMaxFileSize = 64u << 20;
constexpr std::size_t kMaxLine = 511;
constexpr long kMaxRecords = 65531;

// [Target] and [Agent] of a file.
struct Header {
  std::string ip;
  int secure_type = 0;
  std::string name;
  std::string version;
};

// The file's text for the header and the records in use of both tables.
std::string Format(const Header& header, const CSecureTables& tables);

// The records of a file that passed every check: 165-byte entries and
// 154-byte nodes, marks and states 0, all-zero records in state 5.
struct Loaded {
  std::vector<std::vector<BYTE>> entries;
  std::vector<std::vector<BYTE>> nodes;
};

// Checks the file text against the device it is loaded for (IP, SecureType
// and Name must match; Version may differ) and the profile's catalogue:
// empty with the records in *out, or the first fault as a sentence (for
// another device's file, the address it was saved from). *saved_ip gets
// the file's [Target] IP.
std::string Parse(std::string_view text, const Header& expect, CQ7SecureProfile* profile, Loaded* out);

// A text field as written (quoted when needed); exposed for tests.
std::string FieldText(std::string_view text);

}  // namespace secfile
