// The class registration table (regdb.h): a tree of keys in memory, the
// open-key handles, and the built-in classes' create functions.
#include "platform/win/regdb.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/win/handle.h"

namespace {

// Keeps a tree of named keys and a map of create functions in one process-wide table, and answers
// the registry and class-creation calls from them. A call turns its handle into a path of names,
// appends the subkey's names and walks the tree from the root, so handles hold no pointers into
// it. Names are compared through this ASCII-only lower-casing, while each key remembers the
// spelling it was made with. Creating an object needs both halves: a create function in the map
// and the class's CLSID key in the tree.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

struct Key {
  std::string name;
  std::string value;
  std::map<std::string, std::unique_ptr<Key>> children;  // by lower-case name: name order ignoring case
};

// An open key is its path from the root, looked up again at every call, so
// a handle to a deleted key finds nothing.
struct OpenKey {
  // Since this is a path and not a pointer, a handle whose key was deleted works again once a key
  // is made at the same path.
  std::vector<std::string> path;
};

struct Table {
  Key root;
  HandleTable<HKEY, OpenKey> open{2};  // 1 is HKEY_CLASSES_ROOT
  std::map<std::string, win::CreateObjectFn> classes;  // by the class id's text
};

// The table is built on the first call, so it is ready even for a caller that runs during static
// initialisation.
Table& T() {
  static Table t;
  return t;
}

// Appends to out, which already holds the path of the open key. "A\B" adds A and B; "\A", "A\\B"
// and "A\" are refused, perhaps after some names were added, so a caller must drop out on failure.
bool SplitPath(const char* subkey, std::vector<std::string>* out) {
  if (!subkey) return true;
  std::string_view s(subkey);
  while (!s.empty()) {
    const std::size_t cut = s.find('\\');
    const std::string_view part = s.substr(0, cut);
    if (part.empty()) return false;
    out->emplace_back(part);
    if (cut == std::string_view::npos) break;
    s.remove_prefix(cut + 1);
    // A trailing backslash has to be caught here, because the loop would otherwise end on the
    // empty rest and report success.
    if (s.empty()) return false;
  }
  return true;
}

// The path of an open key; false for a handle that is no open key.
bool PathOf(HKEY key, std::vector<std::string>* out) {
  // The root is a fixed handle value with no entry in the open table; its path is the empty one.
  if (key == HKEY_CLASSES_ROOT) {
    out->clear();
    return true;
  }
  const OpenKey* k = T().open.Get(key);
  if (!k) return false;
  *out = k->path;
  return true;
}

// An empty path gives the root. With create set the result is never null; without it, null means
// that some name on the way is missing. A new key keeps the caller's spelling in name, and later
// lookups in another case find that same key.
Key* Find(const std::vector<std::string>& path, bool create) {
  Key* k = &T().root;
  for (const std::string& name : path) {
    auto it = k->children.find(Lower(name));
    if (it == k->children.end()) {
      if (!create) return nullptr;
      auto child = std::make_unique<Key>();
      child->name = name;
      it = k->children.emplace(Lower(name), std::move(child)).first;
    }
    k = it->second.get();
  }
  return k;
}

// The key at key\subkey (made when create), with its full path.
Key* Resolve(HKEY key, const char* subkey, bool create, std::vector<std::string>* path_out, LONG* err) {
  std::vector<std::string> path;
  if (!PathOf(key, &path)) {
    *err = ERROR_BADKEY;
    return nullptr;
  }
  // The whole subkey is checked before Find runs, so a malformed path given to a creating call
  // leaves no half-made keys behind.
  if (!SplitPath(subkey, &path)) {
    *err = ERROR_BADKEY;
    return nullptr;
  }
  Key* k = Find(path, create);
  if (!k) {
    *err = ERROR_BADKEY;
    return nullptr;
  }
  if (path_out) *path_out = std::move(path);
  *err = ERROR_SUCCESS;
  return k;
}

// Each success adds a new entry to the open table, even for a key that is already open, and
// RegCloseKey has to remove it. *out is a null handle on failure.
LONG Open(HKEY key, const char* subkey, HKEY* out, bool create) {
  if (!out) return ERROR_INVALID_PARAMETER;
  *out = HKEY{};
  std::vector<std::string> path;
  LONG err;
  if (!Resolve(key, subkey, create, &path, &err)) return err;
  const HKEY h = T().open.Add(std::make_unique<OpenKey>(OpenKey{std::move(path)}));
  if (!h) return ERROR_OUTOFMEMORY;
  *out = h;
  return ERROR_SUCCESS;
}

std::string ClassKeyPath(REFCLSID clsid) { return "CLSID\\" + win::GuidText(clsid); }

// The default value of a path under the root; false when there is no key.
bool ValueAt(const std::string& path, std::string* out) {
  LONG err;
  const Key* k = Resolve(HKEY_CLASSES_ROOT, path.c_str(), false, nullptr, &err);
  if (!k) return false;
  *out = k->value;
  return true;
}

// At most ten digits are taken, so v stays below 10^10 and cannot overflow before the range check:
// 4294967295 passes, 4294967296 does not. *out is left alone on failure.
bool ParseDecimal(const std::string& s, DWORD* out) {
  if (s.empty() || s.size() > 10) return false;
  unsigned long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return false;
  *out = static_cast<DWORD>(v);
  return true;
}

}  // namespace

LONG RegOpenKey(HKEY key, const char* subkey, HKEY* out) { return Open(key, subkey, out, false); }

LONG RegCreateKey(HKEY key, const char* subkey, HKEY* out) { return Open(key, subkey, out, true); }

LONG RegCloseKey(HKEY key) {
  // The root was never added to the open table, so closing it succeeds without removing anything.
  if (key == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
  return T().open.Remove(key) ? ERROR_SUCCESS : ERROR_BADKEY;
}

LONG RegEnumKey(HKEY key, DWORD index, char* name, DWORD size) {
  LONG err;
  const Key* k = Resolve(key, nullptr, false, nullptr, &err);
  if (!k) return err;
  if (index >= k->children.size()) return ERROR_NO_MORE_ITEMS;
  auto it = k->children.begin();
  // The index counts from the start of the map as it is now. With A, B and C, deleting A after
  // reading index 0 makes C the answer for index 1 and B is skipped.
  std::advance(it, index);
  const std::string& n = it->second->name;
  // The size must cover the NUL: a four-letter name needs 5.
  if (!name || size < n.size() + 1) return ERROR_MORE_DATA;
  std::memcpy(name, n.c_str(), n.size() + 1);
  return ERROR_SUCCESS;
}

LONG RegQueryValue(HKEY key, const char* subkey, char* value, LONG* size) {
  if (!size) return ERROR_INVALID_PARAMETER;
  LONG err;
  const Key* k = Resolve(key, subkey, false, nullptr, &err);
  if (!k) return err;
  const LONG need = static_cast<LONG>(k->value.size() + 1);
  if (!value) {
    *size = need;
    return ERROR_SUCCESS;
  }
  if (*size < need) {
    *size = need;
    return ERROR_MORE_DATA;
  }
  std::memcpy(value, k->value.c_str(), k->value.size() + 1);
  *size = need;
  return ERROR_SUCCESS;
}

LONG RegSetValue(HKEY key, const char* subkey, DWORD type, const char* value, DWORD) {
  // The size argument is not used; the value is read up to its NUL.
  if (type != REG_SZ || !value) return ERROR_INVALID_PARAMETER;
  LONG err;
  Key* k = Resolve(key, subkey, true, nullptr, &err);
  if (!k) return err;
  k->value = value;
  return ERROR_SUCCESS;
}

LONG RegDeleteKey(HKEY key, const char* subkey) {
  std::vector<std::string> path;
  LONG err;
  // Resolving first proves that the whole path exists, so the Find of the parent below cannot
  // return null. A null or empty subkey deletes the key the handle itself stands for.
  if (!Resolve(key, subkey, false, &path, &err)) return err;
  if (path.empty()) return ERROR_ACCESS_DENIED;
  const std::string last = Lower(path.back());
  path.pop_back();
  // The map owns the child, so erasing it frees the whole subtree.
  Find(path, false)->children.erase(last);
  return ERROR_SUCCESS;
}

HRESULT CLSIDFromProgID(const char* prog_id, CLSID* out) {
  if (!prog_id || !out) return E_INVALIDARG;
  *out = CLSID{};
  // A backslash would let the text reach a nested key instead of a ProgID directly under the root.
  if (!*prog_id || std::strchr(prog_id, '\\')) return CO_E_CLASSSTRING;
  std::string text;
  if (!ValueAt(std::string(prog_id) + "\\CLSID", &text)) return CO_E_CLASSSTRING;
  return win::ParseGuid(text, out) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT OleRegGetMiscStatus(REFCLSID clsid, DWORD aspect, DWORD* out) {
  if (!out) return E_INVALIDARG;
  *out = 0;
  const std::string path = ClassKeyPath(clsid);
  std::string text;
  if (!ValueAt(path, &text)) return REGDB_E_CLASSNOTREG;
  DWORD v = 0;
  // A missing key, an empty value and text that is not a decimal number all fall through to the
  // general MiscStatus, and from there to 0.
  if (ValueAt(path + "\\MiscStatus\\" + std::to_string(aspect), &text) && ParseDecimal(text, &v)) {
    *out = v;
  } else if (ValueAt(path + "\\MiscStatus", &text) && ParseDecimal(text, &v)) {
    *out = v;
  }
  return S_OK;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!win::OleInitialized()) return CO_E_NOTINITIALIZED;
  std::string ignored;
  auto it = T().classes.find(win::GuidText(clsid));
  // Removing the CLSID key alone is enough to end up here, though the create function is still in
  // the map. The value read is of no interest, just whether the key exists.
  if (it == T().classes.end() || !ValueAt(ClassKeyPath(clsid), &ignored)) return REGDB_E_CLASSNOTREG;
  // Tested after the lookup, so an unknown class with an outer object reports REGDB_E_CLASSNOTREG.
  if (outer) return CLASS_E_NOAGGREGATION;
  return it->second(iid, out);
}

namespace win {

void RegisterOleClass(const OleClassInfo& info) {
  const std::string id = GuidText(info.clsid);
  const std::string key = ClassKeyPath(info.clsid);
  RegSetValue(HKEY_CLASSES_ROOT, info.prog_id.c_str(), REG_SZ, info.name.c_str(), 0);
  RegSetValue(HKEY_CLASSES_ROOT, (info.prog_id + "\\CLSID").c_str(), REG_SZ, id.c_str(), 0);
  RegSetValue(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, info.name.c_str(), 0);
  RegSetValue(HKEY_CLASSES_ROOT, (key + "\\ProgID").c_str(), REG_SZ, info.prog_id.c_str(), 0);
  // Written as decimal text because OleRegGetMiscStatus reads it back with ParseDecimal.
  RegSetValue(HKEY_CLASSES_ROOT, (key + "\\MiscStatus").c_str(), REG_SZ, std::to_string(info.misc_status).c_str(), 0);
  T().classes[id] = info.create;
}

bool UnregisterOleClass(REFCLSID clsid) {
  const std::string id = GuidText(clsid);
  auto it = T().classes.find(id);
  if (it == T().classes.end()) return false;
  T().classes.erase(it);
  std::string prog_id;
  // The ProgID has to be read before the CLSID key is deleted below, since it is stored underneath
  // that key.
  if (ValueAt(ClassKeyPath(clsid) + "\\ProgID", &prog_id) && !prog_id.empty())
    RegDeleteKey(HKEY_CLASSES_ROOT, prog_id.c_str());
  RegDeleteKey(HKEY_CLASSES_ROOT, ClassKeyPath(clsid).c_str());
  return true;
}

// Open handles are not closed: they still count in OpenKeyCount, and those to named keys find
// nothing until their paths are made again.
void ClearRegistrationTable() {
  T().root.children.clear();
  T().classes.clear();
}

std::size_t OpenKeyCount() { return T().open.size(); }

}  // namespace win
