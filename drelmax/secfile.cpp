// .sec files: writing and the checked reading. See secfile.h.
#include "drelmax/secfile.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <optional>

#include "drelmax/secprof.h"

namespace secfile {
namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kNull = "(null)";
// ReadSections skips a line that begins with a semicolon, so this text guides a person and takes
// no part in reading. It has to list the columns in the order Format writes them: the numbers, the
// security type, then the texts.
constexpr const char* kEntryComment =
    ";nNumberOfNodes,nFirstNodeIndex,nLastNodeIndex,nSlot,nPort,nSecureTypeID,"
    "lAuthCfgSecurityType,szLocString,szMACAddr,szStatusMACAddr,szSecureClass,szSecureType";
constexpr const char* kNodeComment =
    ";nNextInSet,nSegmentType,nSegment,nSlot,nPort,"
    "szSegString,szMACAddr,szAccessType,szAccessEnum,szHostName";

// The order here is the column order of a record, for writing and for reading, and kEntryNames and
// entry_ranges in Parse are indexed in step with it. lAuthCfgSecurityType is absent because it is
// the seventh number and takes a path of its own in Format and ReadRecord.
const le::Field kEntryNumbers[] = {secentry::nNumberOfNodes, secentry::nFirstNodeIndex, secentry::nLastNodeIndex,
                                   secentry::nSlot,          secentry::nPort,           secentry::nSecureTypeID};
const le::Field kEntryTexts[] = {secentry::szLocString, secentry::szMACAddr, secentry::szStatusMACAddr,
                                 secentry::szSecureClass, secentry::szSecureType};
const le::Field kNodeNumbers[] = {nodeentry::nNextInSet, nodeentry::nSegmentType, nodeentry::nSegment,
                                  nodeentry::nSlot, nodeentry::nPort};
const le::Field kNodeTexts[] = {nodeentry::szSegString, nodeentry::szMACAddr, nodeentry::szAccessType,
                                nodeentry::szAccessEnum, nodeentry::szHostName};
// Names for the fault sentences, indexed by column, so the first text, szLocString, stands at 7,
// after the seven numbers.
const char* const kEntryNames[] = {"nNumberOfNodes", "nFirstNodeIndex", "nLastNodeIndex", "nSlot", "nPort",
                                   "nSecureTypeID", "lAuthCfgSecurityType", "szLocString", "szMACAddr",
                                   "szStatusMACAddr", "szSecureClass", "szSecureType"};
const char* const kNodeNames[] = {"nNextInSet", "nSegmentType", "nSegment", "nSlot", "nPort", "szSegString",
                                  "szMACAddr", "szAccessType", "szAccessEnum", "szHostName"};

// Writes the low 16 bits as a signed number, so a stored 40000 becomes -25536. ReadRecord masks
// the parsed value with 0xFFFF, which gives 40000 again in a column whose range admits negatives,
// such as nSegment.
std::string Number(const BYTE* r, le::Field f) {
  return std::to_string(static_cast<short>(static_cast<WORD>(le::get(r, f))));
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

// A text of blanks alone gives an empty string. A CR is no blank here, so ReadSections has to take
// it off before it trims a line.
std::string Trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && Blank(s[a])) ++a;
  while (b > a && Blank(s[b - 1])) --b;
  return std::string(s.substr(a, b - a));
}

// The sections of the text: lower-cased section -> lower-cased key -> value.
using Sections = std::map<std::string, std::map<std::string, std::string>>;

std::string Lower(std::string s) {
  // The cast keeps bytes above 0x7F from reaching tolower as negative values, which would be
  // undefined behaviour.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Reads the text in one pass and returns the fault as a sentence, or an empty string. Blank lines,
// comments, keys before the first section and lines without an equals sign are passed over. After
// a fault *out may hold the sections read so far.
std::string ReadSections(std::string_view text, Sections* out) {
  if (text.size() > kMaxFileSize) return "the file is larger than 64 MiB";
  if (text.find('\0') != std::string_view::npos) return "the file holds a NUL byte";
  std::string* section = nullptr;
  std::string current;
  std::size_t line_no = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    // The last line may lack its line feed; at then moves past the end of the text and the loop
    // stops.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The length leaves out the line end but includes blanks around the text, and comment lines
    // are measured too.
    if (line.size() > kMaxLine) return "line " + std::to_string(line_no) + " is longer than 511 characters";
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      const std::size_t close = t.find(']');
      if (close == std::string::npos) return "line " + std::to_string(line_no) + " does not parse";
      // Text after the closing bracket is ignored. A section that comes up again adds to the
      // earlier one, and a section without keys still enters the map, so that Parse can tell an
      // empty [Target] from none.
      current = Lower(Trim(std::string_view(t).substr(1, close - 1)));
      section = &current;
      (*out)[current];
      continue;
    }
    // The first equals sign divides the line and later ones belong to the value: a=b=c gives the
    // key a and the value b=c.
    const std::size_t eq = t.find('=');
    if (!section || eq == std::string::npos) continue;
    auto& keys = (*out)[current];
    const std::string key = Lower(Trim(std::string_view(t).substr(0, eq)));
    std::string value = Trim(std::string_view(t).substr(eq + 1));
    // One pair of quotes around the whole value is dropped. A record value begins with a number,
    // so the quotes of its last field stay for SplitFields.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // emplace leaves a key that is already there alone; an assignment would let the last of two
    // equal keys win.
    keys.emplace(key, value);
  }
  return "";
}

// Lower-cases both names to match the stored keys. No value means that the section or key is
// absent, which differs from a key with an empty value.
std::optional<std::string> Value(const Sections& s, const char* section, const std::string& key) {
  const auto sec = s.find(Lower(section));
  if (sec == s.end()) return std::nullopt;
  const auto k = sec->second.find(Lower(key));
  if (k == sec->second.end()) return std::nullopt;
  return k->second;
}

bool ParseNumber(const std::string& text, long lo, long hi, long* out) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  // Refuses an empty text and a lone sign. With six digits at most strtol cannot overflow, so the
  // range test below sees the true number; 000005 passes as 5, while 0000005 is refused.
  if (i == text.size() || text.size() - i > 6) return false;
  for (std::size_t k = i; k < text.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
  const long v = std::strtol(text.c_str(), nullptr, 10);
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Splits a record line at its commas, quoted fields taken whole.
bool SplitFields(const std::string& line, std::vector<std::string>* fields, std::vector<bool>* quoted) {
  // At the top of each round at stands on the first character of a field. The line a,,"b,c" gives
  // a, an empty field and b,c, with the quoted flag set for the last one.
  std::size_t at = 0;
  for (;;) {
    std::string field;
    bool q = false;
    if (at < line.size() && line[at] == '"') {
      q = true;
      ++at;
      for (;;) {
        if (at >= line.size()) return false;
        if (line[at] == '"') {
          // Two quotes in a row inside a quoted field stand for one, which undoes the doubling in
          // FieldText.
          if (at + 1 < line.size() && line[at + 1] == '"') {
            field += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        field += line[at++];
      }
      // After the closing quote comes a comma or the end of the line; even a blank there makes the
      // line unreadable.
      if (at < line.size() && line[at] != ',') return false;
    } else {
      const std::size_t comma = line.find(',', at);
      field = line.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      at = comma == std::string::npos ? line.size() : comma;
    }
    fields->push_back(field);
    quoted->push_back(q);
    // When the line ends in a comma, at is still on that comma here, so one more round adds an
    // empty last field: a, gives two fields.
    if (at >= line.size()) return true;
    ++at;  // the comma
  }
}

bool IsMac(const std::string& s) {
  if (s.size() != 12) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool KnownId(CQ7SecureProfile* profile, long id) {
  // The id 0 passes without a look at the catalogue, even when there is no profile. The walk below
  // stops at the row whose id is 0, so the catalogue has to end with such a row.
  if (id == 0) return true;
  if (!profile) return false;
  const SpCatalogue rows = profile->GetCatalogue();
  for (int i = 0; rows && rows[i][kSpId] != 0; ++i)
    if (rows[i][kSpId] == id) return true;
  return false;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string FieldText(std::string_view text) {
  if (text.empty()) return kNull;
  // Control characters are replaced before the quoting test, because a tab at the end becomes a
  // blank, and an unquoted blank at the end of a record line would be trimmed away on reading.
  std::string t(text);
  for (char& c : t)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  // A real text "(null)" is quoted because ReadRecord clears the unquoted word. A quote in the
  // middle needs no quoting by itself: a"b stays as it is, while a,"b becomes "a,""b".
  const bool quote = t.find(',') != std::string::npos || t.front() == '"' || Blank(t.front()) || Blank(t.back()) ||
                     t == kNull;
  if (!quote) return t;
  std::string out = "\"";
  for (char c : t) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string Format(const Header& h, const CSecureTables& tables) {
  std::string s;
  s += std::string("[Target]") + kCrLf + "IP=" + h.ip + kCrLf;
  s += "SecureType=" + std::to_string(h.secure_type) + kCrLf + kCrLf;
  s += std::string("[Agent]") + kCrLf + "Name=" + h.name + kCrLf + "Version=" + h.version + kCrLf + kCrLf;
  s += std::string(kEntryComment) + kCrLf;
  const SecTable& e = tables.entries();
  s += std::string("[SecureEntries]") + kCrLf + "NumberOfEntry=" + std::to_string(e.count) + kCrLf;
  for (int i = 0; i < e.count; ++i) {
    const BYTE* r = tables.Entry(i);
    // Keys count from 1 and table positions from 0, so record 0 is written under key 1. Parse asks
    // for the keys from 1 up to the count and refuses a gap.
    s += std::to_string(i + 1) + "=";
    for (const le::Field f : kEntryNumbers) s += Number(r, f) + ",";
    // The low 16 bits as a signed number, with no comma after it, since each text below brings its
    // own in front.
    s += std::to_string(static_cast<short>(static_cast<WORD>(le::get(r, secentry::lAuthCfgSecurityType) & 0xFFFF)));
    for (const le::Field f : kEntryTexts) s += "," + FieldText(le::get_text(r, f));
    s += kCrLf;
  }
  s += std::string(kCrLf) + kNodeComment + kCrLf;
  const SecTable& n = tables.nodes();
  s += std::string("[AccessNodes]") + kCrLf + "NumberOfAccessNodes=" + std::to_string(n.count) + kCrLf;
  for (int i = 0; i < n.count; ++i) {
    const BYTE* r = tables.Node(i);
    s += std::to_string(i + 1) + "=";
    for (const le::Field f : kNodeNumbers) s += Number(r, f) + ",";
    for (std::size_t k = 0; k < std::size(kNodeTexts); ++k) s += (k ? "," : "") + FieldText(le::get_text(r, kNodeTexts[k]));
    s += kCrLf;
  }
  return s;
}

namespace {

// The fields of record `key` of a section into rec; the fault or "".
std::string ReadRecord(const std::string& line, const std::string& where, std::size_t numbers,
                       const le::Field* number_fields, std::size_t number_count, const le::Field* text_fields,
                       std::size_t text_count, const char* const* names, BYTE* rec,
                       const std::vector<std::pair<long, long>>& ranges, bool* all_zero) {
  std::vector<std::string> f;
  std::vector<bool> q;
  // The field count must match exactly: 7 numbers and 5 texts for an entry, 5 and 5 for a node.
  if (!SplitFields(line, &f, &q) || f.size() != numbers + text_count) return where + " does not parse";
  *all_zero = true;
  for (std::size_t i = 0; i < numbers; ++i) {
    long v = 0;
    if (!ParseNumber(f[i], ranges[i].first, ranges[i].second, &v))
      return where + ": " + names[i] + " \"" + f[i] + "\" is out of range";
    // An entry passes seven numbers but six number fields, so its seventh goes to
    // lAuthCfgSecurityType. A node passes five of both and never takes that branch. In either case
    // -1 is stored as 65535.
    if (i < number_count) le::put(rec, number_fields[i], static_cast<DWORD>(v) & 0xFFFF);
    else le::put(rec, secentry::lAuthCfgSecurityType, static_cast<DWORD>(static_cast<WORD>(v)));
    *all_zero = *all_zero && v == 0;
  }
  for (std::size_t k = 0; k < text_count; ++k) {
    std::string t = f[numbers + k];
    if (!q[numbers + k] && t == kNull) t.clear();
    // A text has to be at least one byte shorter than its field, so a field of 13 bytes takes 12
    // characters.
    if (t.size() >= text_fields[k].size) return where + ": " + names[numbers + k] + " is too long";
    le::put_text(rec, text_fields[k], t);
    *all_zero = *all_zero && t.empty();
  }
  return "";
}

}  // namespace

// Works from the outside in: the raw text, the header against the device, both counts, then the
// records, and the first fault ends it. Records gather in a local Loaded that is moved to *out at
// the end, so a fault leaves *out as it was.
std::string Parse(std::string_view text, const Header& expect, CQ7SecureProfile* profile, Loaded* out) {
  if (text.starts_with("\xEF\xBB\xBF")) return "it begins with a UTF-8 byte-order mark, which a .sec file does not have";
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return "the file is empty";
  Sections s;
  if (std::string fault = ReadSections(text, &s); !fault.empty()) return fault;
  if (!s.contains("target")) return "it has no [Target] section, so it is no security configuration file";
  const auto ip = Value(s, "Target", "IP");
  if (!ip || ip->empty()) return "its [Target] section names no IP address";
  if (*ip != expect.ip) return "it was saved from the device " + *ip;
  long type = 0;
  // A missing SecureType is read as an empty text, which ParseNumber refuses, so it ends in the
  // same message as a wrong one.
  if (!ParseNumber(Value(s, "Target", "SecureType").value_or(""), -32768, 32767, &type) || type != expect.secure_type)
    return "it was saved from another kind of agent (SecureType " + Value(s, "Target", "SecureType").value_or("") + ")";
  const std::string name = Value(s, "Agent", "Name").value_or("");
  if (strcasecmp(name.c_str(), expect.name.c_str()) != 0) return "it was saved from another agent type (" + name + ")";
  long entries = 0, nodes = 0;
  if (!ParseNumber(Value(s, "SecureEntries", "NumberOfEntry").value_or(""), 0, kMaxRecords, &entries))
    return "NumberOfEntry is missing or out of range";
  if (!ParseNumber(Value(s, "AccessNodes", "NumberOfAccessNodes").value_or(""), 0, kMaxRecords, &nodes))
    return "NumberOfAccessNodes is missing or out of range";
  // Node indexes count from 0: with 3 nodes an index may be 0 to 2, and with no nodes 0 is the one
  // value accepted.
  const long last_node = nodes > 0 ? nodes - 1 : 0;
  Loaded loaded;
  // One range per number column, in the order of kEntryNumbers with the security type last. The
  // number of nodes may equal the node count, while the two indexes stay below it.
  const std::vector<std::pair<long, long>> entry_ranges = {
      {0, nodes}, {0, last_node}, {0, last_node}, {0, 255}, {0, 255}, {0, 32767}, {-32768, 32767}};
  // Maps slot and port to the entry that holds them, so that a duplicate can be reported with the
  // number of the earlier entry.
  std::map<std::pair<long, long>, long> places;
  for (long k = 1; k <= entries; ++k) {
    const std::string where = "entry " + std::to_string(k);
    const auto line = Value(s, "SecureEntries", std::to_string(k));
    if (!line) return where + " is missing";
    std::vector<BYTE> rec(secentry::kSize, 0);
    bool zero = false;
    if (std::string fault = ReadRecord(*line, where, 7, kEntryNumbers, 6, kEntryTexts, 5, kEntryNames, rec.data(),
                                       entry_ranges, &zero);
        !fault.empty())
      return fault;
    if (!KnownId(profile, le::get(rec.data(), secentry::nSecureTypeID)))
      return where + ": nSecureTypeID " + std::to_string(le::get(rec.data(), secentry::nSecureTypeID)) +
             " is no secure type of this agent";
    std::string mac(le::get_text(rec.data(), secentry::szMACAddr));
    if (!mac.empty() && !IsMac(mac)) return where + ": szMACAddr \"" + mac + "\" is not 12 hexadecimal digits";
    le::put_text(rec.data(), secentry::szMACAddr, Upper(mac));
    std::string status(le::get_text(rec.data(), secentry::szStatusMACAddr));
    // The status address may carry two stars after its 12 digits, 14 characters in all. The stars
    // are left out of the digit test but stored with the address.
    const std::string bare = status.size() == 14 && status.ends_with("**") ? status.substr(0, 12) : status;
    if (!status.empty() && !IsMac(bare))
      return where + ": szStatusMACAddr \"" + status + "\" is not 12 hexadecimal digits";
    le::put_text(rec.data(), secentry::szStatusMACAddr, Upper(status));
    // An all-zero record is kept, marked removed, so that later records keep their positions. It
    // stays out of the location test, where a second one would count as a duplicate of slot 0,
    // port 0.
    if (zero) {
      le::put(rec.data(), secentry::nEntryState, SE_STATE_REMOVED);
    } else {
      const std::pair<long, long> place{le::get(rec.data(), secentry::nSlot), le::get(rec.data(), secentry::nPort)};
      if (const auto it = places.find(place); it != places.end())
        return where + " has the location of entry " + std::to_string(it->second);
      places[place] = k;
    }
    loaded.entries.push_back(std::move(rec));
  }
  const std::vector<std::pair<long, long>> node_ranges = {
      {0, last_node}, {0, 3}, {-32768, 32767}, {0, 255}, {0, 255}};
  for (long k = 1; k <= nodes; ++k) {
    const std::string where = "node " + std::to_string(k);
    const auto line = Value(s, "AccessNodes", std::to_string(k));
    if (!line) return where + " is missing";
    std::vector<BYTE> rec(nodeentry::kSize, 0);
    bool zero = false;
    if (std::string fault = ReadRecord(*line, where, 5, kNodeNumbers, 5, kNodeTexts, 5, kNodeNames, rec.data(),
                                       node_ranges, &zero);
        !fault.empty())
      return fault;
    // An empty node keeps its place because entries and nodes refer to nodes by index. It skips
    // the address and access tests, which it could not pass.
    if (zero) {
      le::put(rec.data(), nodeentry::nEntryState, SE_STATE_REMOVED);
    } else {
      const std::string mac(le::get_text(rec.data(), nodeentry::szMACAddr));
      if (!IsMac(mac)) return where + ": szMACAddr \"" + mac + "\" is not 12 hexadecimal digits";
      le::put_text(rec.data(), nodeentry::szMACAddr, Upper(mac));
      const std::string access(le::get_text(rec.data(), nodeentry::szAccessType));
      const std::string value(le::get_text(rec.data(), nodeentry::szAccessEnum));
      // Both access texts are compared with case, unlike section names, keys and the agent name.
      if (access != "Allowed" && access != "Not Allowed") return where + ": szAccessType \"" + access + "\" is unknown";
      if (value != "nodeAllow" && value != "nodeNotAllow") return where + ": szAccessEnum \"" + value + "\" is unknown";
    }
    loaded.nodes.push_back(std::move(rec));
  }
  *out = std::move(loaded);
  return "";
}

}  // namespace secfile
