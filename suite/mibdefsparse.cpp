// Reading MIB definition files into a Registry: the line format, the
// syntax table that gives each syntax its default field types, the checks
// of field-type overrides, and the resolution of tables, columns and index
// objects across all files of one load. Called by Registry::Load; the
// lookups are in mibdefs.cpp. The first error ends the load.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <unordered_map>

#include "include/mibdefs.h"
#include "platform/win/paths.h"

namespace mib {

namespace {

// The BER tags of values.
constexpr std::uint8_t kTagInteger = 0x02, kTagOctets = 0x04, kTagNull = 0x05, kTagOid = 0x06, kTagIpAddress = 0x40,
                       kTagCounter = 0x41, kTagGauge = 0x42, kTagTimeTicks = 0x43, kTagOpaque = 0x44;

// The tag each value field type carries, types 1 to 20 (0: none).
constexpr std::uint8_t kValueTypeTag[21] = {
    0,           kTagInteger, 0,           kTagOctets, kTagOctets,    kTagIpAddress, kTagOctets,
    kTagInteger, kTagOid,     kTagCounter, kTagGauge,  kTagTimeTicks, kTagInteger,   kTagOctets,
    kTagNull,    kTagOpaque,  kTagOctets,  kTagOctets, kTagOid,       kTagOid,       kTagOctets,
};

constexpr std::uint32_t kMaxOidLength = 128;
// Limits the sizes written in a file, so that they fit the 16-bit size of a Field.
constexpr std::uint32_t kMaxFieldSize = 4096;
// The largest size OCTET STRING takes. With the 4 bytes its variable rule adds, the default field
// is 1028 bytes, which still fits the 16-bit size that Apply narrows to.
constexpr std::uint32_t kMaxStringSize = 1024;

// How a syntax's field is sized: a fixed size, or the syntax's largest
// size in bytes plus `size`.
struct FieldRule {
  // 0 means no field; Apply then returns an empty Field.
  std::uint8_t type;
  std::uint16_t size;
  bool plus_max = false;
};

// One syntax as the files spell it, with its sizes and default fields.
// Strings that take a size have one rule for a variable size (m < n) and
// one for a fixed size (m = n).
struct SyntaxInfo {
  // Compared exactly, case included, and after ParseEntry has joined two-word names with one
  // space. Two names may share one Syntax, as Counter and Counter32 do.
  std::string_view name;
  Syntax syntax;
  // What field overrides are checked against: CheckValueField wants a field type with this same
  // tag, and CheckIndexField picks its rules by it.
  std::uint8_t tag;
  std::uint32_t size_limit;          // largest size a file may give; 0: takes no size
  std::uint32_t min_size, max_size;  // the sizes without one given
  FieldRule value_var, value_fixed;
  FieldRule index_var, index_fixed;
};

// Used for syntaxes that have no default index field. ResolveTable refuses such a column as an
// index unless its entry gives an index option of its own.
constexpr FieldRule kNoField{0, 0};

// DisplayStrings are sent counted (type 17, as 16 on the wire): never with
// the NUL that type 4 would add, which agents refuse; they decode with a
// NUL behind the bytes. Variable-length strings index with their length
// first (type 16), fixed ones without (type 3).
// clang-format off
constexpr SyntaxInfo kSyntaxes[] = {
    {"INTEGER", Syntax::kInteger, kTagInteger, 0, 0, 0, {1, 4}, {1, 4}, {1, 4}, {1, 4}},
    {"Integer32", Syntax::kInteger, kTagInteger, 0, 0, 0, {1, 4}, {1, 4}, {1, 4}, {1, 4}},
    {"DisplayString", Syntax::kDisplayString, kTagOctets, 255, 0, 255, {17, 5, true}, {17, 5, true},
     {16, 1, true}, {3, 0, true}},
    {"OCTET STRING", Syntax::kOctetString, kTagOctets, kMaxStringSize, 0, 255, {16, 4, true}, {3, 0, true},
     {16, 1, true}, {3, 0, true}},
    {"PhysAddress", Syntax::kPhysAddress, kTagOctets, 0, 0, 6, {6, 6}, {6, 6}, {16, 7}, {16, 7}},
    {"MacAddress", Syntax::kMacAddress, kTagOctets, 0, 6, 6, {6, 6}, {6, 6}, {6, 6}, {6, 6}},
    {"IpAddress", Syntax::kIpAddress, kTagIpAddress, 0, 0, 0, {5, 11}, {5, 11}, {5, 11}, {5, 11}},
    {"Counter", Syntax::kCounter, kTagCounter, 0, 0, 0, {9, 4}, {9, 4}, {1, 4}, {1, 4}},
    {"Counter32", Syntax::kCounter, kTagCounter, 0, 0, 0, {9, 4}, {9, 4}, {1, 4}, {1, 4}},
    {"Gauge", Syntax::kGauge, kTagGauge, 0, 0, 0, {10, 4}, {10, 4}, {1, 4}, {1, 4}},
    {"Gauge32", Syntax::kGauge, kTagGauge, 0, 0, 0, {10, 4}, {10, 4}, {1, 4}, {1, 4}},
    {"TimeTicks", Syntax::kTimeTicks, kTagTimeTicks, 0, 0, 0, {11, 4}, {11, 4}, {1, 4}, {1, 4}},
    {"OBJECT IDENTIFIER", Syntax::kObjectId, kTagOid, 0, 0, 0, {8, 130}, {8, 130}, kNoField, kNoField},
    {"Opaque", Syntax::kOpaque, kTagOpaque, 255, 0, 255, {15, 4, true}, {15, 4, true}, kNoField, kNoField},
};
// clang-format on

const SyntaxInfo* FindSyntaxInfo(std::string_view name) {
  for (const SyntaxInfo& s : kSyntaxes)
    if (s.name == name) return &s;
  return nullptr;
}

// Returns the first row with this syntax, so an object written as Counter32 is reported as
// "Counter" and Integer32 as "INTEGER".
const SyntaxInfo& InfoOf(Syntax syntax) {
  for (const SyntaxInfo& s : kSyntaxes)
    if (s.syntax == syntax) return s;
  return kSyntaxes[0];
}

// max_size counts only for rules with plus_max: DisplayString (0..9) with {17, 5, true} gets 9 + 5
// = 14 bytes, while IpAddress with {5, 11} gets 11. Defaults have no separate length field, hence
// the 0.
Field Apply(FieldRule r, std::uint32_t max_size) {
  if (r.type == 0) return {};
  std::uint32_t size = r.plus_max ? max_size + r.size : r.size;
  return {r.type, static_cast<std::uint16_t>(size), 0};
}

// Each word keeps its own line number, because an entry can run over several lines and an error
// should point at the line of the bad word.
struct Token {
  std::string text;
  int line = 0;
};

// A comma separates words just as a space does, so lists such as "up(1), down(2)" need no special
// parsing, and '\r' lets files with CRLF line ends read the same. A line that starts with any of
// these characters counts as a continuation.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == ',' || c == '\f' || c == '\v'; }
// Plain ASCII tests, so the locale has no say in which names a file may use.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsName(std::string_view s) {
  if (s.empty() || s.size() > kMaxNameLength || !IsLetter(s[0])) return false;
  for (char c : s)
    if (!IsLetter(c) && !IsDigit(c) && c != '-') return false;
  return true;
}

// Accepts the text only if all of it is one decimal number that fits T: "12x" fails, as does
// "70000" for 16 bits, and a minus sign works only for signed types. After a failure out may still
// have changed, since "12x" stores 12 before the trailing letter is noticed.
template <class T>
bool ParseNumber(std::string_view s, T& out) {
  if (s.empty() || s[0] == '+') return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

std::string Quote(std::string_view s) { return "'" + std::string(s) + "'"; }

std::string_view KindName(Kind k) {
  switch (k) {
    case Kind::kNode: return "node";
    case Kind::kScalar: return "scalar";
    case Kind::kTable: return "table";
    case Kind::kColumn: return "column";
  }
  return "?";
}

std::string Where(const Object& o) { return o.file + ":" + std::to_string(o.line); }

}  // namespace

// Parses the files of one load and resolves them into a Registry.
class Loader {
 public:
  explicit Loader(std::string* error) : error_(error) {}

  bool ReadFile(const std::string& path);
  // Lets Registry::Load tell a file that could not be read from one with a bad entry, as ReadFile
  // returns false for both.
  bool file_error() const { return file_error_; }
  bool Resolve();
  void MoveInto(Registry& r);

 private:
  // Holds the table by name, because the table may be defined further down or in a later file.
  // ResolveColumns looks it up once all files are read.
  struct PendingColumn {
    Object* object;
    std::string table;
  };
  struct PendingIndex {
    std::string name;
    // Empty when the file gives no offset; ResolveTable then places the field right behind the one
    // before it.
    std::optional<std::uint16_t> offset;
  };
  struct PendingTable {
    Object* object;
    std::vector<PendingIndex> indexes;
  };

  // Returns false so that a parser can report and leave in one statement. The message names file_,
  // the file being read, so this fits only errors found while parsing; the resolving steps run
  // after the last file and use FailAt, which takes the place from the object.
  bool Fail(int line, const std::string& what) {
    if (error_) *error_ = file_ + ":" + std::to_string(line) + ": " + what;
    return false;
  }
  bool FailAt(const Object& o, const std::string& what) {
    if (error_) *error_ = Where(o) + ": " + what;
    return false;
  }

  bool ParseEntry(std::vector<Token>& words);
  Object* NewObject(const Token& name, Kind kind);
  bool ParseOid(const Token& t, std::vector<std::uint32_t>& oid);
  bool ParseSyntax(const std::vector<Token>& w, std::size_t& pos, Object& o, const SyntaxInfo*& info);
  bool ParseAccess(const Token& t, Object& o);
  bool ParseOptions(const std::vector<Token>& w, std::size_t pos, Object& o, const SyntaxInfo& info);
  bool ParseLabels(const std::vector<Token>& w, std::size_t& pos, Object& o);
  bool ParseFieldSpec(const Token& t, bool with_length, Field& f);
  bool CheckValueField(const Token& t, const Object& o, const SyntaxInfo& info);
  bool CheckIndexField(const Token& t, const SyntaxInfo& info, const Field& f);
  bool ResolveColumns();
  bool ResolveTable(PendingTable& p);
  bool CheckOids();

  // May be null, when the caller wants no message; it is tested before each write.
  std::string* error_;
  bool file_error_ = false;
  std::string file_;
  // Owns the objects. Each has its own allocation, so the plain pointers in names_, in the pending
  // lists and between objects stay valid while this vector grows and when MoveInto hands it to the
  // Registry.
  std::vector<std::unique_ptr<Object>> objects_;
  // Spans all files of the load, so a name can be used once across them and a node can be referred
  // to from a later file.
  std::unordered_map<std::string, Object*> names_;
  std::vector<PendingColumn> columns_;
  std::vector<PendingTable> tables_;
};

// Collects the words of an entry and parses it only when the next line that is not indented shows
// that it is complete. An error in an entry therefore comes up after later lines have been read,
// and the line number kept in each word is what places it correctly.
bool Loader::ReadFile(const std::string& path) {
  file_ = path;
  std::string text;
  bool missing = false;
  if (!win::ReadWholeFile(path, text, &missing)) {
    if (error_) *error_ = path + (missing ? ": no such file" : ": cannot be read");
    file_error_ = true;
    return false;
  }
  // Gather the words of each entry: a line that starts with a blank
  // continues the entry above it.
  std::vector<Token> entry;
  int line = 0;
  std::size_t pos = 0;
  // The <= gives an empty last line after a final newline, and for an empty file; it has no words
  // and is skipped. Without a final newline, end is the text's size and pos moves one past it,
  // which ends the loop.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view l(text.data() + pos, end - pos);
    ++line;
    pos = end + 1;
    // A '#' starts a comment wherever it stands, even inside a word. The cut comes before the
    // words are split, so a line with only a comment has no words and does not break up the entry
    // around it.
    if (std::size_t hash = l.find('#'); hash != std::string_view::npos) l = l.substr(0, hash);
    std::vector<Token> words;
    for (std::size_t i = 0; i < l.size();) {
      if (IsBlank(l[i])) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < l.size() && !IsBlank(l[j])) ++j;
      words.push_back({std::string(l.substr(i, j - i)), line});
      i = j;
    }
    if (words.empty()) continue;
    // l[0] exists here, because a line with at least one word is not empty.
    if (IsBlank(l[0])) {
      if (entry.empty()) return Fail(line, "continuation line with no entry above it");
      entry.insert(entry.end(), words.begin(), words.end());
      continue;
    }
    if (!entry.empty() && !ParseEntry(entry)) return false;
    entry = std::move(words);
  }
  // The last entry has no line after it to set off its parsing. A file without entries is
  // accepted.
  return entry.empty() || ParseEntry(entry);
}

// Registers the name at once, before the rest of the entry is parsed. If a later word is bad the
// half-filled object stays behind, which does no harm as the error ends the load and the Loader is
// dropped with all it holds. The returned pointer is borrowed from objects_; null means the error
// is already reported.
Object* Loader::NewObject(const Token& name, Kind kind) {
  if (!IsName(name.text)) {
    Fail(name.line, "bad name " + Quote(name.text) + " (a letter, then letters, digits and '-', at most " +
                        std::to_string(kMaxNameLength) + " characters)");
    return nullptr;
  }
  if (auto it = names_.find(name.text); it != names_.end()) {
    Fail(name.line, "duplicate name " + name.text + " (first defined at " + Where(*it->second) + ")");
    return nullptr;
  }
  auto o = std::make_unique<Object>();
  o->name = name.text;
  o->kind = kind;
  o->file = file_;
  o->line = name.line;
  Object* p = o.get();
  objects_.push_back(std::move(o));
  names_.emplace(p->name, p);
  return p;
}

// Changes the words in place so that NAME, OID, SYNTAX and the rest are one word each, then picks
// the form by the first word. The minimum word counts and the fixed positions below hold only
// after this merging.
bool Loader::ParseEntry(std::vector<Token>& w) {
  // The reference stays valid through the merging, as only words behind w[0] are erased.
  const std::string& kind = w[0].text;
  int line = w[0].line;
  // Merge the two-word syntaxes and a size written apart ("DisplayString (0..9)").
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    // starts_with lets a size cling to the second word, as in "STRING(0..32)". With the size
    // apart, "OCTET", "STRING" and "(0..32)" become "OCTET STRING" here, and the next test adds
    // the size in the same pass, giving "OCTET STRING(0..32)".
    if ((w[i].text == "OCTET" && w[i + 1].text.starts_with("STRING")) ||
        (w[i].text == "OBJECT" && w[i + 1].text == "IDENTIFIER")) {
      w[i].text += " " + w[i + 1].text;
      w.erase(w.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
    // The merge above may have taken the entry's last word.
    if (i > 0 && i + 1 < w.size() && w[i + 1].text.starts_with("(") && FindSyntaxInfo(w[i].text)) {
      w[i].text += w[i + 1].text;
      w.erase(w.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
  }
  auto need = [&](std::size_t n, const char* form) {
    return w.size() >= n ? true : Fail(w.back().line, "incomplete entry; the form is: " + std::string(form));
  };
  if (kind == "node") {
    if (!need(3, "node NAME OID")) return false;
    if (w.size() > 3) return Fail(w[3].line, "unexpected " + Quote(w[3].text));
    Object* o = NewObject(w[1], Kind::kNode);
    return o && ParseOid(w[2], o->oid);
  }
  if (kind == "scalar") {
    if (!need(5, "scalar NAME OID SYNTAX ACCESS [options]")) return false;
    Object* o = NewObject(w[1], Kind::kScalar);
    if (!o || !ParseOid(w[2], o->oid)) return false;
    std::size_t pos = 3;
    const SyntaxInfo* info = nullptr;
    if (!ParseSyntax(w, pos, *o, info)) return false;
    if (pos >= w.size()) return Fail(w.back().line, "scalar " + o->name + " needs an access");
    return ParseAccess(w[pos], *o) && ParseOptions(w, pos + 1, *o, *info);
  }
  if (kind == "column") {
    if (!need(6, "column NAME TABLE N SYNTAX ACCESS [options]")) return false;
    Object* o = NewObject(w[1], Kind::kColumn);
    if (!o) return false;
    // The column number becomes a sub-identifier of the column's OID, so it has the same 16-bit
    // limit that ParseOid sets.
    if (!ParseNumber(w[3].text, o->column) || o->column == 0 || o->column > 0xFFFF)
      return Fail(w[3].line, "bad column number " + Quote(w[3].text) + " (1 to 65535)");
    // The object has no OID yet; ResolveColumns builds it from the table's.
    columns_.push_back({o, w[2].text});
    std::size_t pos = 4;
    const SyntaxInfo* info = nullptr;
    if (!ParseSyntax(w, pos, *o, info)) return false;
    if (pos >= w.size()) return Fail(w.back().line, "column " + o->name + " needs an access");
    return ParseAccess(w[pos], *o) && ParseOptions(w, pos + 1, *o, *info);
  }
  if (kind == "table") {
    if (!need(5, "table NAME OID index IDX[@OFFSET]...")) return false;
    Object* o = NewObject(w[1], Kind::kTable);
    if (!o || !ParseOid(w[2], o->oid)) return false;
    if (w[3].text != "index") return Fail(w[3].line, "expected 'index' instead of " + Quote(w[3].text));
    PendingTable p{o, {}};
    for (std::size_t i = 4; i < w.size(); ++i) {
      std::string_view t = w[i].text;
      PendingIndex idx;
      std::size_t at = t.find('@');
      // Without an '@', at is npos and substr takes the whole word. "ifIndex@4" gives the name
      // "ifIndex" and offset 4.
      idx.name = std::string(t.substr(0, at));
      if (at != std::string_view::npos) {
        std::uint16_t off = 0;
        // Only the start of the field is checked here. Its size belongs to a column that may not
        // be defined yet, so ResolveTable checks the end.
        if (!ParseNumber(t.substr(at + 1), off) || off >= kInstRecSize)
          return Fail(w[i].line,
                      "bad index offset in " + Quote(t) + " (0 to " + std::to_string(kInstRecSize - 1) + ")");
        idx.offset = off;
      }
      if (!IsName(idx.name)) return Fail(w[i].line, "bad index object name " + Quote(t));
      p.indexes.push_back(std::move(idx));
    }
    tables_.push_back(std::move(p));
    return true;
  }
  return Fail(line, "unknown entry " + Quote(kind) + " (node, scalar, table or column)");
}

// The first part may be the name of a node defined earlier, whose numbers are copied in: with
// mib-2 at 1.3.6.1.2.1, "mib-2.1.3" gives 1.3.6.1.2.1.1.3. Names in later places are refused as
// not being numbers. The limits at the end apply to the full OID, with the node's numbers counted.
bool Loader::ParseOid(const Token& t, std::vector<std::uint32_t>& oid) {
  std::string_view s = t.text;
  auto bad = [&](const std::string& why) { return Fail(t.line, "bad OID " + Quote(s) + ": " + why); };
  oid.clear();
  std::size_t pos = 0;
  bool first = true;
  // The <= makes a trailing dot yield one more, empty part, so "1.3." is refused instead of being
  // read as 1.3.
  while (pos <= s.size()) {
    std::size_t dot = s.find('.', pos);
    if (dot == std::string_view::npos) dot = s.size();
    std::string_view part = s.substr(pos, dot - pos);
    pos = dot + 1;
    if (part.empty()) return bad("empty sub-identifier");
    if (first && IsLetter(part[0])) {
      auto it = names_.find(std::string(part));
      if (it == names_.end()) return bad("unknown node " + Quote(part) + " (define it on an earlier line)");
      if (it->second->kind != Kind::kNode)
        return bad(Quote(part) + " is a " + std::string(KindName(it->second->kind)) + ", not a node");
      oid = it->second->oid;
    } else {
      std::uint32_t v = 0;
      if (!ParseNumber(part, v)) return bad("sub-identifier " + Quote(part) + " is not a number");
      if (part.size() > 1 && part[0] == '0') return bad("sub-identifier " + Quote(part) + " has a leading zero");
      if (v > 0xFFFF) return bad("sub-identifier " + Quote(part) + " does not fit 16 bits");
      oid.push_back(v);
    }
    first = false;
  }
  if (oid.size() < 2) return bad("fewer than two sub-identifiers");
  // BER packs the first two numbers into one as 40 * first + second. Under 0 and 1 the second must
  // stay below 40 or it would read as the next top: 0.40 would encode like 1.0. Under 2 there is
  // no next top, so 2.100 is allowed.
  if (oid[0] > 2 || (oid[0] < 2 && oid[1] >= 40)) return bad("no such top of the OID tree");
  if (oid.size() > kMaxOidLength) return bad("longer than " + std::to_string(kMaxOidLength) + " sub-identifiers");
  return true;
}

// Fills in the syntax, its range or sizes, and the default value and index fields, then moves pos
// to the word behind. The defaults must be in place before ParseOptions runs, as its overrides
// replace them. info returns the syntax's row for checking those overrides.
bool Loader::ParseSyntax(const std::vector<Token>& w, std::size_t& pos, Object& o, const SyntaxInfo*& info) {
  const Token& t = w[pos];
  std::string_view s = t.text;
  std::string_view name = s.substr(0, s.find('('));
  info = FindSyntaxInfo(name);
  if (!info) return Fail(t.line, "unknown syntax " + Quote(name));
  o.syntax = info->syntax;
  std::string_view range;
  if (name.size() < s.size()) {
    if (s.back() != ')') return Fail(t.line, "bad size or range in " + Quote(s));
    // Takes what lies between the parentheses: "DisplayString(0..9)" leaves "0..9". Empty
    // parentheses leave an empty range, which counts as none given.
    range = s.substr(name.size() + 1, s.size() - name.size() - 2);
  }
  // A single number serves as both ends, so "(6)" means 6..6, a fixed size.
  std::string_view lo = range, hi = range;
  if (std::size_t dots = range.find(".."); dots != std::string_view::npos) {
    lo = range.substr(0, dots);
    hi = range.substr(dots + 2);
  }
  if (info->syntax == Syntax::kInteger) {
    o.min_value = INT32_MIN;
    o.max_value = INT32_MAX;
    if (!range.empty()) {
      std::int32_t a = 0, b = 0;
      if (!ParseNumber(lo, a) || !ParseNumber(hi, b) || a > b)
        return Fail(t.line, "bad range in " + Quote(s) + " (m..n, 32-bit, m <= n)");
      o.min_value = a;
      o.max_value = b;
    }
  } else {
    o.min_size = info->min_size;
    o.max_size = info->max_size;
    if (!range.empty()) {
      std::uint32_t a = 0, b = 0;
      if (info->size_limit == 0) return Fail(t.line, std::string(name) + " takes no size or range");
      // Zero may be the lower end but not the upper one, so a string given a size can hold at
      // least one byte.
      if (!ParseNumber(lo, a) || !ParseNumber(hi, b) || a > b || b == 0 || b > info->size_limit)
        return Fail(t.line, "bad size in " + Quote(s) +
                                " (n or m..n, m <= n, 1 <= n <= " + std::to_string(info->size_limit) + ")");
      o.min_size = a;
      o.max_size = b;
    }
  }
  bool fixed = o.min_size == o.max_size;
  // A fixed size can do without a count: OCTET STRING (6) gets type 3 with 6 bytes, while OCTET
  // STRING (0..32) gets type 16 with 32 + 4 = 36.
  o.value = Apply(fixed ? info->value_fixed : info->value_var, o.max_size);
  // The same two strings index as type 3 with 6 bytes and as type 16 with 32 + 1 = 33. An upper
  // size of 255 gives 256 and passes the test below; (0..300) would give 301 and so ends up with
  // no default index.
  o.index = Apply(fixed ? info->index_fixed : info->index_var, o.max_size);
  // A counted index holds its length in one byte.
  if (o.index.type == 16 && o.index.size > 256) o.index = {};
  ++pos;
  return true;
}

bool Loader::ParseAccess(const Token& t, Object& o) {
  static const std::pair<std::string_view, Access> kAccess[] = {{"read-only", Access::kReadOnly},
                                                                {"read-write", Access::kReadWrite},
                                                                {"write-only", Access::kWriteOnly},
                                                                {"not-accessible", Access::kNotAccessible}};
  for (auto& [name, a] : kAccess)
    if (t.text == name) {
      o.access = a;
      return true;
    }
  return Fail(t.line, "unknown access " + Quote(t.text) + " (read-only, read-write, write-only, not-accessible)");
}

// Options may come in any order, each at most once. value and index take one word each, while
// labels takes words until one has no '('. An option not given leaves the default from
// ParseSyntax.
bool Loader::ParseOptions(const std::vector<Token>& w, std::size_t pos, Object& o, const SyntaxInfo& info) {
  bool seen_labels = false, seen_value = false, seen_index = false;
  while (pos < w.size()) {
    const Token& t = w[pos];
    bool* seen = t.text == "labels"  ? &seen_labels
                 : t.text == "value" ? &seen_value
                 : t.text == "index" ? &seen_index
                                     : nullptr;
    if (!seen) return Fail(t.line, "unexpected " + Quote(t.text) + " (options: labels, value, index)");
    if (*seen) return Fail(t.line, "option " + t.text + " given twice");
    *seen = true;
    ++pos;
    if (t.text == "labels") {
      if (!ParseLabels(w, pos, o)) return false;
      continue;
    }
    if (pos >= w.size()) return Fail(t.line, t.text + " needs TYPE/SIZE");
    const Token& spec = w[pos++];
    if (t.text == "value") {
      if (!ParseFieldSpec(spec, true, o.value) || !CheckValueField(spec, o, info)) return false;
    } else {
      if (!ParseFieldSpec(spec, false, o.index) || !CheckIndexField(spec, info, o.index)) return false;
    }
  }
  return true;
}

bool Loader::ParseLabels(const std::vector<Token>& w, std::size_t& pos, Object& o) {
  // pos already stands behind the word "labels", so the step back finds the line to blame when the
  // list is empty or the syntax is wrong.
  const int line = w[pos - 1].line;
  if (o.syntax != Syntax::kInteger) return Fail(line, "labels need an INTEGER syntax");
  for (; pos < w.size(); ++pos) {
    const Token& t = w[pos];
    std::string_view s = t.text;
    std::size_t open = s.find('(');
    if (open == std::string_view::npos) break;  // the next option
    std::string_view name = s.substr(0, open);
    std::int32_t v = 0;
    // The test for ')' must come first: once it holds, the word has at least one character behind
    // the '(', so the length s.size() - open - 2 cannot wrap. For "up(1)" open is 2 and the number
    // is the one character at 3.
    if (s.back() != ')' || !IsName(name) || !ParseNumber(s.substr(open + 1, s.size() - open - 2), v))
      return Fail(t.line, "bad label " + Quote(s) + " (name(number))");
    // The range is already set, as ParseSyntax runs before the options; without one written it is
    // all of 32 bits.
    if (v < o.min_value || v > o.max_value) return Fail(t.line, "label " + Quote(s) + " lies outside the range");
    for (const Label& l : o.labels) {
      // Names and numbers must both be unique, so that LabelValue and LabelName undo each other.
      if (l.name == name) return Fail(t.line, "label " + Quote(name) + " given twice");
      if (l.value == v)
        return Fail(t.line, "label number " + std::to_string(v) + " given twice (" + l.name + " and " +
                                std::string(name) + ")");
    }
    o.labels.push_back({std::string(name), v});
  }
  if (o.labels.empty()) return Fail(line, "labels needs at least one name(number)");
  return true;
}

// Splits at '/': "17/14" is type 17 with 14 bytes, and "3/32/2" adds a 2-byte length field, which
// only value fields may have. Counting stops at four parts, enough to know that there are too
// many. f is written only when every part has passed.
bool Loader::ParseFieldSpec(const Token& t, bool with_length, Field& f) {
  std::string_view s = t.text;
  std::string_view parts[3];
  std::size_t n = 0;
  for (std::size_t pos = 0; pos <= s.size() && n < 4; ++n) {
    std::size_t slash = s.find('/', pos);
    if (slash == std::string_view::npos) slash = s.size();
    if (n < 3) parts[n] = s.substr(pos, slash - pos);
    pos = slash + 1;
  }
  std::uint32_t type = 0, size = 0, length = 0;
  if (n < 2 || n > (with_length ? 3u : 2u) || !ParseNumber(parts[0], type) || !ParseNumber(parts[1], size) ||
      (n == 3 && !ParseNumber(parts[2], length)))
    return Fail(t.line, "bad field " + Quote(s) + (with_length ? " (TYPE/SIZE or TYPE/SIZE/LENGTH)" : " (TYPE/SIZE)"));
  if (type < 1 || type > 20) return Fail(t.line, "unknown field type " + std::to_string(type));
  if (size == 0 || size > kMaxFieldSize) return Fail(t.line, "bad field size " + std::to_string(size));
  if (n == 3 && length != 1 && length != 2 && length != 4) return Fail(t.line, "a length field has 1, 2 or 4 bytes");
  f = {static_cast<std::uint8_t>(type), static_cast<std::uint16_t>(size), static_cast<std::uint8_t>(length)};
  return true;
}

// Checks only fields written in a file; the defaults from Apply do not come through here.
bool Loader::CheckValueField(const Token& t, const Object& o, const SyntaxInfo& info) {
  const Field& f = o.value;
  std::string tn = "field type " + std::to_string(f.type);
  // ParseFieldSpec has already held the type to 1 to 20, so the index stays inside the table.
  // Types 2 and 14 carry tags that no row of kSyntaxes has, so they are refused for each syntax.
  if (kValueTypeTag[f.type] != info.tag)
    return Fail(t.line, tn + " does not carry " + std::string(info.name) + " values");
  // The smallest size the field type can work with. For the integer types the exact sizes are
  // tested in the switch, and 1 stays as a minimum that they meet anyway.
  std::uint32_t least = 1;
  switch (f.type) {
    case 1:
    case 7:
    case 9:
    case 10:
    case 11:
    case 12:
      if (f.size != 1 && f.size != 2 && f.size != 4) return Fail(t.line, tn + " has 1, 2 or 4 bytes");
      break;
    case 5:
    case 13: least = 11; break;  // an address record
    case 8: least = 4; break;
    case 18: least = 6; break;
    case 19: least = 12; break;
    case 15:
    case 16:
    case 20: least = 5; break;
    case 17: least = 6; break;
  }
  if (f.size < least) return Fail(t.line, tn + " needs at least " + std::to_string(least) + " bytes");
  // Only these types may have a length field beside the data.
  bool lengthed = f.type == 3 || f.type == 4 || f.type == 6 || f.type == 13;
  if (f.length != 0 && !lengthed) return Fail(t.line, tn + " takes no length field");
  // When setting a string, the number of bytes to send must come from somewhere other than a NUL.
  // On a settable DisplayString "3/32" is refused, while "3/32/1" passes through its length field
  // and "17/37" through its own count.
  if (o.Settable() && o.syntax == Syntax::kDisplayString) {
    bool counted = f.type == 16 || f.type == 17 || f.type == 20;
    if (f.type == 4) return Fail(t.line, "settable DisplayString with field type 4, which sends a NUL");
    if (!counted && f.length == 0)
      return Fail(t.line, "settable DisplayString needs a counted field (16, 17, 20) or a length field");
  }
  return true;
}

// Goes by tag rather than by syntax, so counters, gauges and ticks may be indexed like integers.
// An OBJECT IDENTIFIER has no default index field but may be given one here. A tag without a case,
// as Opaque has, leaves ok false and is refused.
bool Loader::CheckIndexField(const Token& t, const SyntaxInfo& info, const Field& f) {
  std::string tn = "index field type " + std::to_string(f.type);
  bool ok = false;
  switch (info.tag) {
    case kTagInteger:
    case kTagCounter:
    case kTagGauge:
    case kTagTimeTicks:
      ok = f.type == 1 || f.type == 7 || f.type == 9 || f.type == 11;
      if (ok && f.size != 1 && f.size != 2 && f.size != 4) return Fail(t.line, tn + " has 1, 2 or 4 bytes");
      break;
    case kTagOctets:
      ok = f.type == 3 || f.type == 4 || f.type == 6 || f.type == 16 || f.type == 20;
      if (ok && f.type == 6 && f.size < 6) return Fail(t.line, tn + " needs 6 bytes");
      // One count byte plus 1 to 255 bytes of data; a longer string could not be counted in one
      // byte.
      if (ok && (f.type == 16 || f.type == 20) && (f.size < 2 || f.size > 256))
        return Fail(t.line, tn + " has a count byte and at most 255 bytes");
      break;
    case kTagIpAddress:
      ok = f.type == 5 || f.type == 13;
      if (ok && f.size < 11) return Fail(t.line, tn + " needs 11 bytes");
      break;
    case kTagOid: ok = f.type == 4 || f.type == 8; break;
  }
  if (!ok) return Fail(t.line, tn + " cannot index " + std::string(info.name) + " values");
  return true;
}

// The order matters: ResolveColumns gives columns their OIDs and hangs them on their tables,
// ResolveTable needs those lists, and CheckOids needs the finished OIDs. Each step runs only if
// the one before succeeded, so the first error message is not overwritten.
bool Loader::Resolve() {
  return ResolveColumns() &&
         std::all_of(tables_.begin(), tables_.end(), [this](PendingTable& p) { return ResolveTable(p); }) &&
         CheckOids();
}

bool Loader::ResolveColumns() {
  for (PendingColumn& c : columns_) {
    auto it = names_.find(c.table);
    if (it == names_.end()) return FailAt(*c.object, "unknown table " + Quote(c.table));
    Object* t = it->second;
    if (t->kind != Kind::kTable)
      return FailAt(*c.object, Quote(c.table) + " is a " + std::string(KindName(t->kind)) + ", not a table");
    c.object->table = t;
    // A column's OID is the table's, then 1 for the entry, then the column number: column 10 of a
    // table at 1.3.6.1.2.1.2.2 is 1.3.6.1.2.1.2.2.1.10.
    c.object->oid = t->oid;
    c.object->oid.push_back(1);
    c.object->oid.push_back(c.object->column);
    t->columns.push_back(c.object);
  }
  return true;
}

bool Loader::ResolveTable(PendingTable& p) {
  Object& t = *p.object;
  if (t.columns.empty()) return FailAt(t, "table " + t.name + " has no columns");
  // Columns arrive in file order and leave in column order. Two with the same number pass here and
  // are caught by CheckOids, as their OIDs are equal.
  std::stable_sort(t.columns.begin(), t.columns.end(),
                   [](const Object* a, const Object* b) { return a->column < b->column; });
  if (p.indexes.empty()) return FailAt(t, "table " + t.name + " names no index objects");
  std::uint32_t next = 0;
  // An index object has to be a column, but it may belong to another table, so tables can share an
  // index.
  for (const PendingIndex& pi : p.indexes) {
    auto it = names_.find(pi.name);
    if (it == names_.end()) return FailAt(t, "unknown index object " + Quote(pi.name));
    const Object* x = it->second;
    if (x->kind != Kind::kColumn)
      return FailAt(t, "index object " + Quote(pi.name) + " is a " + std::string(KindName(x->kind)) + ", not a column");
    if (x->index.type == 0)
      return FailAt(t, "index object " + Quote(pi.name) + " (" + std::string(SyntaxName(x->syntax)) + ") cannot index");
    // Fields without an offset are packed: sizes 4 and 11 land at 0 and 4, and the next would
    // start at 15. An explicit offset also moves the packing on, so with the second at 20 the next
    // one starts at 31.
    std::uint32_t off = pi.offset ? *pi.offset : next;
    if (off + x->index.size > kInstRecSize)
      return FailAt(t, "index field of " + pi.name + " (" + std::to_string(x->index.size) + " bytes at " +
                           std::to_string(off) + ") does not fit the " + std::to_string(kInstRecSize) +
                           "-byte instance record");
    for (const IndexPart& e : t.indexes) {
      if (e.object == x) return FailAt(t, "index object " + pi.name + " named twice");
      // The two byte ranges overlap only if each starts before the other ends. Bytes 0 to 3 and a
      // field at 4 just touch and pass; a field at 3 is refused.
      if (off < e.offset + e.object->index.size && e.offset < off + x->index.size)
        return FailAt(t, "index fields of " + e.object->name + " and " + pi.name + " overlap");
    }
    t.indexes.push_back({x, static_cast<std::uint16_t>(off)});
    next = off + x->index.size;
  }
  return true;
}

// Every OID names one thing (a table's entry counts as its table's), and
// nothing lies under a scalar or a column, or under a table except its own
// entry and columns.
bool Loader::CheckOids() {
  struct Item {
    std::span<const std::uint32_t> oid;
    const Object* object;
    // Position in the load, used to blame the later of two equal OIDs. A table and its entry share
    // one.
    std::size_t order;
    bool entry;
  };
  // Holds the numbers of the entry OIDs, which exist nowhere else. The items only view them, so
  // this must live as long as the items do.
  std::vector<std::vector<std::uint32_t>> entries;
  entries.reserve(objects_.size());
  std::vector<Item> items;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    const Object* o = objects_[i].get();
    items.push_back({o->oid, o, i, false});
    if (o->kind == Kind::kTable) {
      entries.push_back(o->oid);
      entries.back().push_back(1);
      // The view is taken after the 1 is added, because push_back may move the numbers.
      items.push_back({entries.back(), o, i, true});
    }
  }
  auto less = [](const Item& a, const Item& b) {
    return std::lexicographical_compare(a.oid.begin(), a.oid.end(), b.oid.begin(), b.oid.end());
  };
  // A sorted copy finds duplicates as neighbours, while items keeps the load order, so the prefix
  // check below reports the first offender as loaded.
  std::vector<Item> sorted = items;
  std::sort(sorted.begin(), sorted.end(), less);
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const Item& a = sorted[i - 1];
    const Item& b = sorted[i];
    if (!std::equal(a.oid.begin(), a.oid.end(), b.oid.begin(), b.oid.end())) continue;
    const Item& later = a.order > b.order ? a : b;
    const Item& first = a.order > b.order ? b : a;
    return FailAt(*later.object, "duplicate OID " + OidToText(later.oid) + " (already " + first.object->name +
                                     (first.entry ? "'s entry" : "") + " at " + Where(*first.object) + ")");
  }
  // Closed points: scalars, columns and tables; look each OID's proper
  // prefixes up among them.
  std::map<std::vector<std::uint32_t>, const Object*, std::less<>> closed;
  for (const auto& o : objects_)
    if (o->kind != Kind::kNode) closed.emplace(o->oid, o.get());
  for (const Item& it : items) {
    for (std::size_t n = it.oid.size() - 1; n >= 1; --n) {
      auto c = closed.find(std::vector<std::uint32_t>(it.oid.begin(), it.oid.begin() + static_cast<std::ptrdiff_t>(n)));
      if (c == closed.end()) continue;
      const Object* over = c->second;
      // A table may have its own entry and its own columns below it. A node, another table or
      // another table's column there is refused.
      bool own = over->kind == Kind::kTable && (it.object == over || it.object->table == over);
      if (!own)
        return FailAt(*it.object, "OID " + OidToText(it.oid) + " lies under the " + std::string(KindName(over->kind)) +
                                      " " + over->name + " (" + Where(*over) + ")");
    }
  }
  return true;
}

// Moving the vector leaves the objects where they are, so pointers between them, such as a
// column's table, remain valid. Both maps are rebuilt, as their old entries point to objects the
// registry has just given up.
void Loader::MoveInto(Registry& r) {
  r.objects_ = std::move(objects_);
  r.by_name_.clear();
  r.by_oid_.clear();
  for (const auto& o : r.objects_) {
    r.by_name_.emplace(o->name, o.get());
    // Objects without a value stay out of this map, because FindByOid counts on its keys not lying
    // under one another.
    if (o->HasValue()) r.by_oid_.emplace(o->oid, o.get());
  }
}

// The registry is changed only by the last step, so on a failure it keeps what it held before. An
// empty list of files succeeds and leaves it empty.
int Registry::Load(const std::vector<std::string>& files, std::string* error) {
  if (error) error->clear();
  Loader loader(error);
  for (const std::string& f : files) {
    if (!loader.ReadFile(f)) return loader.file_error() ? kFileError : kBadEntry;
  }
  if (!loader.Resolve()) return kBadEntry;
  loader.MoveInto(*this);
  return kOk;
}

std::string_view SyntaxName(Syntax syntax) {
  // Needs its own test, since InfoOf falls back to the first row and would answer "INTEGER".
  if (syntax == Syntax::kNone) return "none";
  return InfoOf(syntax).name;
}

}  // namespace mib
