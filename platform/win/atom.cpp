// The atom table: names to numbers in 0xC000-0xFFFF, with reference counts,
// the permanent numbers of registered messages and window class names.
#include "platform/win/atom.h"

#include <cstring>
#include <string>
#include <unordered_map>

namespace {

struct Entry {
  std::string name;      // as first given
  unsigned refs = 0;     // AddAtom references
  unsigned classes = 0;  // window class references
  bool message = false;  // a registered message: never deleted
  bool live() const { return refs != 0 || classes != 0 || message; }
};

struct Table {
  std::unordered_map<std::string, ATOM> by_key;  // upper-cased name
  std::unordered_map<ATOM, Entry> by_atom;
  ATOM next = kFirstStringAtom;
};

Table& table() {
  static Table t;
  return t;
}

std::string key_of(const char* name) {
  std::string k(name);
  for (char& c : k)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return k;
}

bool valid_name(const char* name) {
  if (!name) return false;
  std::size_t n = std::strlen(name);
  return n >= 1 && n <= kMaxAtomName;
}

// "#nnn" with nnn a decimal in 1..0xBFFF: the integer atom; 0 when the name
// is no integer atom name; -1 when it is one out of range.
long integer_atom(const char* name) {
  if (name[0] != '#') return 0;
  long v = 0;
  const char* p = name + 1;
  if (*p == '\0') return -1;
  for (; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;  // "#abc" is an ordinary name
    v = v * 10 + (*p - '0');
    if (v >= kFirstStringAtom) return -1;
  }
  return v == 0 ? -1 : v;
}

// The entry for the name, made when missing; 0 when the table is full.
ATOM find_or_add(const char* name, Entry** out) {
  Table& t = table();
  std::string key = key_of(name);
  auto it = t.by_key.find(key);
  if (it != t.by_key.end()) {
    *out = &t.by_atom[it->second];
    return it->second;
  }
  constexpr std::size_t kRange = 0x10000 - kFirstStringAtom;
  if (t.by_atom.size() >= kRange) return 0;
  ATOM a = t.next;
  while (t.by_atom.count(a)) a = a == 0xFFFF ? kFirstStringAtom : static_cast<ATOM>(a + 1);
  t.next = a == 0xFFFF ? kFirstStringAtom : static_cast<ATOM>(a + 1);
  t.by_key.emplace(std::move(key), a);
  Entry& e = t.by_atom[a];
  e.name = name;
  *out = &e;
  return a;
}

void drop_if_dead(ATOM a) {
  Table& t = table();
  auto it = t.by_atom.find(a);
  if (it == t.by_atom.end() || it->second.live()) return;
  t.by_key.erase(key_of(it->second.name.c_str()));
  t.by_atom.erase(it);
}

}  // namespace

ATOM AddAtom(const char* name) {
  if (!valid_name(name)) return 0;
  long n = integer_atom(name);
  if (n < 0) return 0;
  if (n > 0) return static_cast<ATOM>(n);
  Entry* e = nullptr;
  ATOM a = find_or_add(name, &e);
  if (a) ++e->refs;
  return a;
}

ATOM FindAtom(const char* name) {
  if (!valid_name(name)) return 0;
  long n = integer_atom(name);
  if (n < 0) return 0;
  if (n > 0) return static_cast<ATOM>(n);
  Table& t = table();
  auto it = t.by_key.find(key_of(name));
  return it == t.by_key.end() ? 0 : it->second;
}

ATOM DeleteAtom(ATOM atom) {
  if (atom != 0 && atom < kFirstStringAtom) return 0;  // integer atoms are not stored
  Table& t = table();
  auto it = t.by_atom.find(atom);
  if (it == t.by_atom.end() || it->second.refs == 0) return atom;
  --it->second.refs;
  drop_if_dead(atom);
  return 0;
}

UINT GetAtomName(ATOM atom, char* buffer, int size) {
  if (!buffer || size <= 0 || atom == 0) return 0;
  std::string name;
  if (atom < kFirstStringAtom) {
    name = "#" + std::to_string(atom);
  } else {
    Table& t = table();
    auto it = t.by_atom.find(atom);
    if (it == t.by_atom.end()) {
      buffer[0] = '\0';
      return 0;
    }
    name = it->second.name;
  }
  std::size_t n = name.size() < static_cast<std::size_t>(size - 1) ? name.size() : static_cast<std::size_t>(size - 1);
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  return static_cast<UINT>(n);
}

UINT RegisterWindowMessage(const char* name) {
  // Integer-atom names are ordinary names here: a message number is always
  // in the shared range.
  if (!valid_name(name)) return 0;
  Entry* e = nullptr;
  ATOM a = find_or_add(name, &e);
  if (a) e->message = true;
  return a;
}

namespace win {

ATOM AddClassAtom(const char* name) {
  if (!valid_name(name)) return 0;
  Entry* e = nullptr;
  ATOM a = find_or_add(name, &e);
  if (a) ++e->classes;
  return a;
}

void ReleaseClassAtom(ATOM atom) {
  Table& t = table();
  auto it = t.by_atom.find(atom);
  if (it == t.by_atom.end() || it->second.classes == 0) return;
  --it->second.classes;
  drop_if_dead(atom);
}

std::size_t AtomCount() { return table().by_atom.size(); }

}  // namespace win
