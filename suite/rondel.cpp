// "RONDEL.DLL": the service template library over the text file rondel.tpl
// in the suite directory. The file format and the entries are described in
// include/rondel.h; this module parses the file into one image per service
// and hands the images out.
#include "include/rondel.h"

#include <cstdint>
#include <optional>
#include <span>

#include "platform/win/host.h"
#include "platform/win/module.h"
#include "platform/win/paths.h"

namespace {

// One instruction: seven little-endian words.
constexpr std::size_t kInstrSize = 14;
// Each field is an offset and a width in bytes. Their order is also the index into Instr::words,
// which ParseLine relies on through its slot numbers: kOidOffset at byte 2 is words[1], and kSize
// at byte 8 is words[4].
constexpr le::Field kKind{0, 2};
constexpr le::Field kOidOffset{2, 2};
constexpr le::Field kType{4, 2};
constexpr le::Field kData{6, 2};
constexpr le::Field kSize{8, 2};
constexpr le::Field kExtra1{10, 2};
constexpr le::Field kExtra2{12, 2};
static_assert(kExtra2.end() == kInstrSize);

// These repeat values of kKinds for the kinds that Parse treats specially, so the two must agree:
// the header comes first and only once, scalar, table and previous count as objects, and
// endobjects ends that count.
constexpr WORD kHeaderKind = 1;
constexpr WORD kScalarKind = 2;
constexpr WORD kTableKind = 3;
constexpr WORD kPreviousKind = 5;
constexpr WORD kEndOfObjectsKind = 12;
constexpr WORD kInlineBit = 0x4000;
constexpr std::size_t kMaxOid = 128;

struct Named {
  const char* name;
  WORD value;
};

// Kinds 4 and 6 have no name here, yet a line may still begin with such a number, because
// NameOrNumber falls back to numbers.
constexpr Named kKinds[] = {{"header", 1}, {"scalar", 2},  {"table", 3},  {"previous", 5},   {"index", 7}, {"length", 8},
                            {"marker", 9}, {"walk", 10},   {"bound", 11}, {"endobjects", 12}};
constexpr Named kRequests[] = {{"get", 1},         {"getnext", 2},    {"set", 3},
                               {"walk", 4},        {"walkbounded", 5}, {"walkpacked", 6},
                               {"walkpackedbounded", 7}, {"trap", 8}};
constexpr Named kFieldTypes[] = {{"integer", 1},   {"none", 2},         {"octets", 3},    {"text", 4},
                                 {"netaddr", 5},   {"mac", 6},          {"integer7", 7},  {"oid16", 8},
                                 {"counter", 9},   {"gauge", 10},       {"ticks", 11},    {"unsigned", 12},
                                 {"addrbody", 13}, {"opaqueout", 14},   {"opaque", 15},   {"counted", 16},
                                 {"countedtext", 17}, {"oid16cap", 18}, {"oid32", 19},    {"counted20", 20}};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Carriage return counts as blank, so a file with CRLF line ends parses like one with plain
// newlines.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  return s;
}

// 0..limit, decimal or 0x hex.
std::optional<std::uint32_t> Number(std::string_view s, std::uint32_t limit = 0xFFFF) {
  if (s.empty()) return std::nullopt;
  unsigned base = 10;
  // Needs at least one character after the prefix. A bare "0x" stays decimal and fails at the 'x'.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  std::uint64_t v = 0;
  for (char c : s) {
    unsigned d;
    if (c >= '0' && c <= '9')
      d = static_cast<unsigned>(c - '0');
    else if (base == 16 && Lower(c) >= 'a' && Lower(c) <= 'f')
      d = static_cast<unsigned>(Lower(c) - 'a' + 10);
    else
      return std::nullopt;
    v = v * base + d;
    // Checking after each digit keeps v within 32 bits, so the next multiplication cannot overflow
    // the 64-bit value. With the default limit, "70000" passes at 7000 and is refused at 70000.
    if (v > limit) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

// A name of the table, or a number.
std::optional<WORD> NameOrNumber(std::string_view s, std::span<const Named> names) {
  // An empty table is allowed and leaves numbers only; ParseLine passes {} for its purely numeric
  // keys.
  for (const Named& n : names)
    if (SameNoCase(s, n.name)) return n.value;
  if (auto v = Number(s)) return static_cast<WORD>(*v);
  return std::nullopt;
}

// One leading dot is optional: ".1.3.6" and "1.3.6" both give {1, 3, 6}. An empty text, a lone
// dot, "1..3" and "1." are refused.
bool ParseOid(std::string_view s, std::vector<WORD>* out) {
  out->clear();
  if (!s.empty() && s.front() == '.') s.remove_prefix(1);
  while (!s.empty()) {
    const std::size_t dot = s.find('.');
    const std::string_view part = s.substr(0, dot);
    // The digit test comes before Number, which would otherwise accept a hex part such as 0x10.
    if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos) return false;
    auto v = Number(part);
    if (!v) return false;
    out->push_back(static_cast<WORD>(*v));
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
    if (s.empty()) return false;  // a trailing dot
  }
  return !out->empty() && out->size() <= kMaxOid;
}

struct Instr {
  WORD words[7] = {};
  std::vector<WORD> oid;  // stored behind the instructions when not empty
};

// Assembles a service's instructions (an end instruction added) and OIDs.
bool Assemble(const std::vector<Instr>& instrs, std::vector<BYTE>* image, std::string* why) {
  // Instructions come first, then one block per OID: a count word followed by the sub-identifiers.
  // Two instructions, one with an OID of 8 parts, take 3 * 14 = 42 bytes of code plus 2 + 16 for
  // the OID, 60 in all, and that OID's offset is 42.
  const std::size_t code = (instrs.size() + 1) * kInstrSize;
  std::size_t size = code;
  for (const Instr& in : instrs)
    if (!in.oid.empty()) size += 2 + 2 * in.oid.size();
  // OID offsets are stored in 16-bit words, so this limit is also what keeps the cast of "at"
  // below from losing bits.
  if (size > 0xFFFF) {
    *why = "the template is larger than 65535 bytes";
    return false;
  }
  // The zero fill is what makes the end instruction: the loop below never writes the last 14 bytes
  // of the code area, so its kind stays 0.
  image->assign(size, 0);
  std::size_t at = code;
  for (std::size_t i = 0; i < instrs.size(); ++i) {
    Instr in = instrs[i];
    if (!in.oid.empty()) {
      in.words[1] = static_cast<WORD>(at);
      le::wr16(image->data(), at, static_cast<WORD>(in.oid.size()));
      for (std::size_t k = 0; k < in.oid.size(); ++k) le::wr16(image->data(), at + 2 + 2 * k, in.oid[k]);
      at += 2 + 2 * in.oid.size();
    }
    const le::Field fields[7] = {kKind, kOidOffset, kType, kData, kSize, kExtra1, kExtra2};
    for (int w = 0; w < 7; ++w) le::put(image->data() + i * kInstrSize, fields[w], in.words[w]);
  }
  return true;
}

// One instruction line.
bool ParseLine(std::string_view line, Instr* out, std::string* why) {
  std::vector<std::string_view> words;
  while (!(line = Trim(line)).empty()) {
    std::size_t end = 0;
    while (end < line.size() && !Blank(line[end])) ++end;
    words.push_back(line.substr(0, end));
    line.remove_prefix(end);
  }
  // The line must hold at least one word, or words[0] does not exist; Parse skips blank lines
  // before calling. Kind 0 is refused because it would look like the end instruction that Assemble
  // adds.
  auto kind = NameOrNumber(words[0], kKinds);
  if (!kind || *kind == 0) {
    *why = "unknown instruction kind '" + std::string(words[0]) + "'";
    return false;
  }
  Instr in;
  in.words[0] = *kind;
  const bool header = *kind == kHeaderKind;
  bool have_key = false;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string_view w = words[i];
    const std::size_t eq = w.find('=');
    if (eq == std::string_view::npos || eq == 0 || eq + 1 == w.size()) {
      *why = "expected key=value, found '" + std::string(w) + "'";
      return false;
    }
    const std::string_view key = w.substr(0, eq);
    const std::string_view value = w.substr(eq + 1);
    // Index into in.words for the key just read. A key given twice is not an error: the later
    // value replaces the earlier one.
    int slot = -1;
    std::optional<WORD> v;
    // An OID goes into its own vector instead of a word, as its offset is unknown until Assemble
    // lays out the image.
    if (SameNoCase(key, "oid")) {
      if (!ParseOid(value, &in.oid)) {
        *why = "not an OID of at most 128 sub-identifiers of 0..65535: '" + std::string(value) + "'";
        return false;
      }
      continue;
    }
    if (SameNoCase(key, "key")) {
      slot = 1;
      have_key = true;
      v = NameOrNumber(value, {});
    } else if (SameNoCase(key, "type") || (header && SameNoCase(key, "request"))) {
      slot = 2;
      // The same word is read against a different table depending on the kind: in a header "walk"
      // gives 4, while in another instruction "text" gives 4.
      v = header ? NameOrNumber(value, kRequests) : NameOrNumber(value, kFieldTypes);
    } else if (SameNoCase(key, "data") || (header && SameNoCase(key, "part"))) {
      slot = 3;
      v = NameOrNumber(value, {});
    } else if (SameNoCase(key, "size") || (header && SameNoCase(key, "bindings"))) {
      slot = 4;
      v = NameOrNumber(value, {});
    } else if (SameNoCase(key, "x1") || (*kind == 10 && SameNoCase(key, "row"))) {
      slot = 5;
      v = NameOrNumber(value, {});
    } else if (SameNoCase(key, "x2") || (*kind == 10 && SameNoCase(key, "packed"))) {
      slot = 6;
      v = NameOrNumber(value, {});
    } else {
      *why = "unknown key '" + std::string(key) + "'";
      return false;
    }
    if (!v) {
      *why = "bad value '" + std::string(value) + "' for " + std::string(key);
      return false;
    }
    in.words[slot] = *v;
  }
  // Checked after the loop because the keys may come in either order. Assemble would otherwise
  // overwrite the given offset with the one of the OID block.
  if (have_key && !in.oid.empty()) {
    *why = "oid and key both give the OID offset";
    return false;
  }
  *out = std::move(in);
  return true;
}

// ---- The library's state ---------------------------------------------------------

struct Library {
  // True only from a successful InitSvcTemplate until the next init or free; while it is false,
  // GetServiceTemplate answers -1 for every service.
  bool ready = false;
  rondel::TemplateSet templates;
};

Library& lib() {
  static Library l;
  return l;
}

// Returns 0 when loaded, 1 when the file is absent or unreadable, and -1 when its text is refused.
// The previous set is dropped first, so a failed reload leaves no templates rather than the old
// ones.
int InitSvcTemplate() {
  Library& l = lib();
  l.ready = false;
  l.templates.clear();
  const std::optional<std::string> path = win::ResolveFile(rondel::kFileName);
  std::string text;
  bool missing = false;
  if (!path || !win::ReadWholeFile(*path, text, &missing)) {
    OutputDebugString(missing ? "RONDEL: no rondel.tpl in the suite directory; no service templates\n"
                              : "RONDEL: rondel.tpl cannot be read; no service templates\n");
    return 1;
  }
  std::string error;
  if (!rondel::Parse(text, &l.templates, &error)) {
    OutputDebugString(("RONDEL: " + *path + ": " + error + "\n").c_str());
    l.templates.clear();
    return -1;
  }
  l.ready = true;
  return 0;
}

int FreeSvcTemplate() {
  lib().ready = false;
  lib().templates.clear();
  return 0;
}

// Both results cover the same whole image, because the instructions start at its first byte and
// OID offsets are counted from there too. They are built from the address of the stored image,
// which holds only until init or free clears the set. On failure both are left empty.
int GetServiceTemplate(int which, WORD service, le::Bytes* instrs, le::Bytes* oid_base) {
  if (!instrs || !oid_base) return -1;
  *instrs = *oid_base = le::Bytes{};
  Library& l = lib();
  if (!l.ready || which != 1) return -1;
  auto it = l.templates.find(service);
  if (it == l.templates.end()) return -1;
  *instrs = *oid_base = le::Bytes{it->second.data(), it->second.size()};
  return 0;
}

}  // namespace

namespace rondel {

// A section has no end mark, so it is checked and assembled by finish when the next section begins
// or the text ends. On failure the set is emptied, so a caller never gets part of a file, and the
// error names a line.
bool Parse(std::string_view text, TemplateSet* out, std::string* error) {
  out->clear();
  std::optional<WORD> service;
  std::vector<Instr> instrs;
  int line_no = 0;
  std::string why;
  auto fail = [&](int at, const std::string& what) {
    *error = "line " + std::to_string(at) + ": " + what;
    out->clear();
    return false;
  };
  // Faults found by finish concern a whole section, so they are reported at the line of its
  // heading, not at the line where reading had got to.
  int section_line = 0;
  auto finish = [&]() {
    // No section is open before the first heading, nor at the end of a text without sections; both
    // count as success.
    if (!service) return true;
    if (instrs.empty()) {
      why = "service " + std::to_string(*service) + " has no instructions";
      return false;
    }
    // The header announces the bindings of the requests: as many as the
    // template's objects (a walk's packed-row fields behind endobjects are none).
    std::size_t objects = 0;
    // Starts behind the header. For header, scalar, table, endobjects, scalar the count is 2, so
    // the header must say bindings=2.
    for (std::size_t i = 1; i < instrs.size() && instrs[i].words[0] != kEndOfObjectsKind; ++i) {
      const WORD k = instrs[i].words[0];
      if (k == kScalarKind || k == kTableKind || k == kPreviousKind) ++objects;
    }
    if (instrs[0].words[4] != objects) {
      why = "service " + std::to_string(*service) + ": the header announces " + std::to_string(instrs[0].words[4]) +
            " bindings, the template holds " + std::to_string(objects) + " objects";
      return false;
    }
    std::vector<BYTE> image;
    if (!Assemble(instrs, &image, &why)) return false;
    (*out)[*service] = std::move(image);
    return true;
  };
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = Trim(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    ++line_no;
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      // A lone '[' fails here as well, so the size() - 2 below cannot wrap around.
      if (line.back() != ']') return fail(line_no, "a section name must end in ']'");
      if (!finish()) return fail(section_line, why);
      std::string_view name = Trim(line.substr(1, line.size() - 2));
      // The length test guards name[7]. "[Service 0x12]" passes and gives id 18, while "[service]"
      // and "[service12]" are refused.
      if (name.size() < 8 || !SameNoCase(name.substr(0, 7), "service") || !Blank(name[7]))
        return fail(line_no, "expected [service <id>]");
      auto id = Number(Trim(name.substr(8)));
      if (!id) return fail(line_no, "a service id is a number of 0..65535");
      if (*id & kInlineBit) return fail(line_no, "service ids with bit 0x4000 are inline templates, not the library's");
      // The finish call above has already stored the previous section, so a repeat of the id
      // directly before is caught too.
      if (out->count(static_cast<WORD>(*id))) return fail(line_no, "service " + std::to_string(*id) + " given twice");
      service = static_cast<WORD>(*id);
      instrs.clear();
      section_line = line_no;
      continue;
    }
    if (!service) return fail(line_no, "an instruction outside a [service] section");
    Instr in;
    if (!ParseLine(line, &in, &why)) return fail(line_no, why);
    // Together with the next check this guarantees that instrs[0] is the one header, which finish
    // takes for granted when it reads the number of bindings.
    if (instrs.empty() && in.words[0] != kHeaderKind) return fail(line_no, "a template begins with its header");
    if (!instrs.empty() && in.words[0] == kHeaderKind) return fail(line_no, "a second header");
    instrs.push_back(std::move(in));
  }
  // No heading follows the last section, so it is completed here; without this call it would be
  // lost.
  if (!finish()) return fail(section_line, why);
  return true;
}

}  // namespace rondel

namespace suite {

void RegisterRondelModule() {
  using win::Export;
  // The casts make the compiler reject an entry whose signature differs from the function type
  // declared for it, which an export looked up by name could not reveal.
  win::RegisterModule(rondel::kModuleName,
                      {
                          Export("iInitSvcTemplate", static_cast<SvcTemplateInitFn*>(InitSvcTemplate)),
                          Export("iFreeSvcTemplate", static_cast<SvcTemplateFreeFn*>(FreeSvcTemplate)),
                          Export("iGetServiceTemplate", static_cast<GetSvcTemplateFn*>(GetServiceTemplate)),
                      });
}

}  // namespace suite
