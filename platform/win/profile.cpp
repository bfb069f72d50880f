// Private INI profiles: the file model (lines kept as read, so that a rewrite
// changes only what the call asked for), the reads with their copy and
// truncation rules, and the writes with their refusal of text that would add
// a line, a section or a key. Called by every program and by the suite
// libraries that keep settings in INI files.
#include "platform/win/profile.h"

#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/codepage.h"
#include "platform/win/paths.h"

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// One line of the file. `text` is kept byte for byte; the rest is what the
// line means.
struct Line {
  enum class Kind { Other, Section, Key };
  Kind kind = Kind::Other;
  std::string text;
  std::string eol;   // "\n", "\r\n", or "" for a last line without a break
  std::string name;  // section or key name, trimmed
  std::string value;  // key value: trimmed, surrounding quotes removed
};

Line ParseLine(std::string text, std::string eol) {
  Line line;
  std::string_view t = Trim(text);
  if (!t.empty() && t.front() == '[') {
    std::size_t close = t.find(']');
    if (close != std::string_view::npos) {
      line.kind = Line::Kind::Section;
      line.name = Trim(t.substr(1, close - 1));
    }
  } else if (!t.empty() && t.front() != ';') {
    std::size_t eq = t.find('=');
    if (eq != std::string_view::npos) {
      line.kind = Line::Kind::Key;
      line.name = Trim(t.substr(0, eq));
      std::string_view v = Trim(t.substr(eq + 1));
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      line.value = v;
    }
  }
  line.text = std::move(text);
  line.eol = std::move(eol);
  return line;
}

class IniFile {
 public:
  // Reads the file. A missing file is an empty one; false when it exists
  // but cannot be read.
  bool Load(const std::string& path) {
    std::string data;
    bool missing = false;
    if (!win::ReadWholeFile(path, data, &missing)) return missing;
    Parse(data);
    return true;
  }

  std::string Serialize() const {
    std::string out = bom_ ? std::string(kBom) : std::string();
    for (const Line& l : lines_) out += l.text + (l.eol.empty() ? eol_ : l.eol);
    return out;
  }

  // Index of the header of the first section named `name`, or npos.
  std::size_t FindSection(std::string_view name) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
      if (lines_[i].kind == Line::Kind::Section && SameNoCase(lines_[i].name, name)) return i;
    return npos;
  }

  // One past the last line of the section whose header is at `header`.
  std::size_t SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != Line::Kind::Section) ++i;
    return i;
  }

  std::size_t FindKey(std::size_t header, std::string_view key) const {
    for (std::size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
      if (lines_[i].kind == Line::Kind::Key && SameNoCase(lines_[i].name, key)) return i;
    return npos;
  }

  const Line* Value(std::string_view section, std::string_view key) const {
    std::size_t s = FindSection(section);
    if (s == npos) return nullptr;
    std::size_t k = FindKey(s, key);
    return k == npos ? nullptr : &lines_[k];
  }

  // Names of the sections, or of the keys of one section: each once, in the
  // order they first appear, empty names left out.
  std::vector<std::string_view> SectionNames() const { return Names(0, lines_.size(), Line::Kind::Section); }
  std::vector<std::string_view> KeyNames(std::string_view section) const {
    std::size_t s = FindSection(section);
    if (s == npos) return {};
    return Names(s + 1, SectionEnd(s), Line::Kind::Key);
  }

  // The edits answer whether the file changed.
  bool DeleteSection(std::string_view section) {
    bool changed = false;
    for (std::size_t s; (s = FindSection(section)) != npos; changed = true)
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(s),
                   lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(s)));
    return changed;
  }

  bool DeleteKey(std::string_view section, std::string_view key) {
    std::size_t s = FindSection(section);
    if (s == npos) return false;
    bool changed = false;
    for (std::size_t k; (k = FindKey(s, key)) != npos; changed = true)
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(k));
    return changed;
  }

  bool SetKey(std::string_view section, std::string_view key, std::string_view value) {
    std::size_t s = FindSection(section);
    if (s == npos) {
      if (!lines_.empty() && !Trim(lines_.back().text).empty()) Append(lines_.size(), "");
      Append(lines_.size(), "[" + std::string(section) + "]");
      Append(lines_.size(), std::string(key) + "=" + std::string(value));
      return true;
    }
    std::size_t k = FindKey(s, key);
    if (k != npos) {
      std::string text = lines_[k].name + "=" + std::string(value);
      if (text == lines_[k].text) return false;
      lines_[k] = ParseLine(std::move(text), lines_[k].eol);
      return true;
    }
    // At the end of the section: after its last key, so that the blank
    // lines and comments that lead to the next section stay below it. In a
    // section without keys, after the header and the comments right under it.
    std::size_t at = s + 1;
    for (std::size_t i = s + 1, end = SectionEnd(s); i < end; ++i)
      if (lines_[i].kind == Line::Kind::Key) at = i + 1;
    if (at == s + 1)
      while (at < lines_.size() && lines_[at].kind == Line::Kind::Other && Trim(lines_[at].text).starts_with(';')) ++at;
    Append(at, std::string(key) + "=" + std::string(value));
    return true;
  }

  static constexpr std::size_t npos = std::string::npos;

 private:
  void Parse(std::string_view data) {
    if (data.substr(0, kBom.size()) == kBom) {
      bom_ = true;
      data.remove_prefix(kBom.size());
    }
    while (!data.empty()) {
      std::size_t nl = data.find('\n');
      std::string_view text = data.substr(0, nl);
      std::string eol = nl == std::string_view::npos ? "" : "\n";
      if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
        eol = "\r\n";
      }
      // New lines take the break of the file's first line.
      if (lines_.empty() && !eol.empty()) eol_ = eol;
      lines_.push_back(ParseLine(std::string(text), std::move(eol)));
      data.remove_prefix(nl == std::string_view::npos ? data.size() : nl + 1);
    }
  }

  void Append(std::size_t at, std::string text) {
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), ParseLine(std::move(text), eol_));
  }

  std::vector<std::string_view> Names(std::size_t from, std::size_t to, Line::Kind kind) const {
    std::vector<std::string_view> out;
    for (std::size_t i = from; i < to; ++i) {
      const Line& l = lines_[i];
      if (l.kind != kind || l.name.empty()) continue;
      bool seen = false;
      for (std::string_view n : out) seen = seen || SameNoCase(n, l.name);
      if (!seen) out.push_back(l.name);
    }
    return out;
  }

  bool bom_ = false;
  std::string eol_ = "\n";
  std::vector<Line> lines_;
};

// The value form: at most size - 1 bytes, cut between two characters, and
// a NUL.
DWORD CopyValue(std::string_view v, char* buf, DWORD size) {
  const std::size_t n = win::FitText(v, size - 1);
  if (n) std::memcpy(buf, v.data(), n);
  buf[n] = '\0';
  return static_cast<DWORD>(n);
}

// The list form: each name and a NUL, then a second NUL; cut to size - 2
// characters and two NULs when it does not fit.
DWORD CopyList(const std::vector<std::string_view>& names, char* buf, DWORD size) {
  std::string all;
  for (std::string_view n : names) {
    all += n;
    all += '\0';
  }
  if (size < 2) {
    buf[0] = '\0';
    return 0;
  }
  if (all.empty()) {
    buf[0] = buf[1] = '\0';
    return 0;
  }
  if (all.size() + 1 <= size) {
    std::memcpy(buf, all.data(), all.size());
    buf[all.size()] = '\0';
    return static_cast<DWORD>(all.size());
  }
  std::memcpy(buf, all.data(), size - 2);
  buf[size - 2] = buf[size - 1] = '\0';
  return size - 2;
}

std::optional<std::string> PathOf(const char* file) {
  if (!file) return std::nullopt;
  return win::ResolveFile(file);
}

std::optional<std::string> ReadValue(const char* section, const char* key, const char* file) {
  if (!section || !key) return std::nullopt;
  std::optional<std::string> path = PathOf(file);
  IniFile ini;
  if (!path || !ini.Load(*path)) return std::nullopt;
  const Line* l = ini.Value(Trim(section), Trim(key));
  if (!l) return std::nullopt;
  return l->value;
}

bool HasAny(std::string_view s, std::string_view chars) { return s.find_first_of(chars) != std::string_view::npos; }

}  // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* def, char* buf, DWORD size,
                              const char* file) {
  if (!buf || size == 0) return 0;
  if (!section || !key) {
    std::optional<std::string> path = PathOf(file);
    IniFile ini;
    if (!path || !ini.Load(*path)) return CopyList({}, buf, size);
    return CopyList(section ? ini.KeyNames(Trim(section)) : ini.SectionNames(), buf, size);
  }
  if (std::optional<std::string> v = ReadValue(section, key, file)) return CopyValue(*v, buf, size);
  std::string_view d = def ? def : "";
  while (!d.empty() && IsBlank(d.back())) d.remove_suffix(1);
  return CopyValue(d, buf, size);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* file) {
  std::optional<std::string> v = ReadValue(section, key, file);
  if (!v || v->empty()) return static_cast<UINT>(def);
  std::string_view s = *v;
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  long long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    if (n > static_cast<long long>(INT_MAX) + 1) n = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) n = -n;
  if (n > INT_MAX) n = INT_MAX;
  return static_cast<UINT>(static_cast<int>(n));
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file) {
  // With all three NULL the platform flushes its cache; there is none here.
  if (!section) return (!key && !value) ? TRUE : FALSE;
  std::string_view sec = Trim(section);
  if (sec.empty() || HasAny(sec, "]\r\n")) return FALSE;
  std::string_view k = key ? Trim(key) : std::string_view();
  if (key && (k.empty() || HasAny(k, "=\r\n") || k.front() == '[' || k.front() == ';')) return FALSE;
  if (value && HasAny(value, "\r\n")) return FALSE;

  std::optional<std::string> path = PathOf(file);
  IniFile ini;
  if (!path || !ini.Load(*path)) return FALSE;
  bool changed = !key ? ini.DeleteSection(sec) : !value ? ini.DeleteKey(sec, k) : ini.SetKey(sec, k, value);
  if (!changed) return TRUE;
  return win::WriteFileAtomic(*path, ini.Serialize()) ? TRUE : FALSE;
}
