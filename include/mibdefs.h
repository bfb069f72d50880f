// MIB definitions: what each MIB object name stands for.
//
// Callers name MIB objects by name ("sysName", "q7GxpAuthCfgMacAddr"). The
// MIB access libraries look each name up here for its OID, its syntax and
// access, the field codec's field types that carry its value and, for an
// index object, its part of an instance, its enumeration labels, and for a
// table column its table and the table's index objects. The definitions come
// from the plain-text files shipped in mibs/ (their format: mibs/README.md),
// loaded once per process; one bad entry fails the whole load with an error
// text "file:line: what". This module builds no templates or requests and
// talks to no agent. One thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mib {

// Results of the loading calls.
enum Result : int {
  kOk = 0,
  kFileError = 1,      // a file (or the directory) could not be read
  kBadEntry = 2,       // an entry is wrong; the error names file and line
  kAlreadyLoaded = 3,  // the process has its definitions already
};

// The instance record (INSTREC) that callers fill with index values; index
// fields lie inside it at the offsets the table definitions give.
constexpr std::size_t kInstRecSize = 52;
// Longest object name (the MIB access library's object records hold 41 bytes).
constexpr std::size_t kMaxNameLength = 40;

enum class Kind : std::uint8_t { kNode, kScalar, kTable, kColumn };
enum class Syntax : std::uint8_t {
  kNone,  // nodes and tables
  kInteger,
  kDisplayString,
  kOctetString,
  kPhysAddress,
  kMacAddress,
  kIpAddress,
  kCounter,
  kGauge,
  kTimeTicks,
  kObjectId,
  kOpaque,
};
enum class Access : std::uint8_t { kNone, kNotAccessible, kReadOnly, kReadWrite, kWriteOnly };

// A field of a request block as the field codec reads it: its type number,
// its size in bytes and, for a value, the size of the length field directly
// behind it (0: none). Type 0: the object has no such field.
struct Field {
  std::uint8_t type = 0;
  std::uint16_t size = 0;
  std::uint8_t length = 0;
  friend bool operator==(const Field&, const Field&) = default;
};

struct Label {
  std::string name;
  std::int32_t value = 0;
};

struct Object;

// One index object of a table and the byte where its index field lies in
// the instance record.
struct IndexPart {
  const Object* object = nullptr;
  std::uint16_t offset = 0;
};

struct Object {
  std::string name;
  Kind kind = Kind::kNode;
  std::vector<std::uint32_t> oid;  // a table's own OID; its entry is oid.1
  Syntax syntax = Syntax::kNone;   // scalars and columns only
  Access access = Access::kNone;
  std::uint32_t min_size = 0, max_size = 0;   // octet-string syntaxes: bytes
  std::int64_t min_value = 0, max_value = 0;  // INTEGER: its range
  Field value;                                // the value field
  Field index;                                // the index field; type 0 when the object cannot index
  std::vector<Label> labels;                  // enumeration, in file order
  const Object* table = nullptr;              // a column's table
  std::uint32_t column = 0;                   // a column's number in the entry
  std::vector<IndexPart> indexes;             // a table's index objects, in order
  std::vector<const Object*> columns;         // a table's columns, by number
  std::string file;                           // where it is defined
  int line = 0;

  bool HasValue() const { return kind == Kind::kScalar || kind == Kind::kColumn; }
  bool Settable() const { return access == Access::kReadWrite || access == Access::kWriteOnly; }
  // The number of an enumeration label; none for a label the object lacks.
  std::optional<std::int32_t> LabelValue(std::string_view label) const;
  // The label of a number; empty when the object has none for it.
  std::string_view LabelName(std::int32_t value) const;
};

// A set of definitions loaded from files.
class Registry {
 public:
  // Reads the files in order and replaces the definitions with theirs. On
  // any error the definitions stay as they were and *error (when given)
  // holds "file:line: what" (or "file: what" for an unreadable file).
  int Load(const std::vector<std::string>& files, std::string* error);

  // The object of that exact name (case matters), or null.
  const Object* Find(std::string_view name) const;

  // Which scalar or column an OID falls under: the object whose OID is the
  // longest prefix of it, and the rest of it (the instance; it points into
  // `oid`). No object when none is a prefix (nodes and tables are not
  // considered).
  struct OidMatch {
    const Object* object = nullptr;
    std::span<const std::uint32_t> instance;
  };
  OidMatch FindByOid(std::span<const std::uint32_t> oid) const;

  // Every object, in the order of the files and lines.
  const std::vector<std::unique_ptr<Object>>& objects() const { return objects_; }
  bool empty() const { return objects_.empty(); }

 private:
  struct OidLess {
    using is_transparent = void;
    bool operator()(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) const;
  };
  friend class Loader;
  std::vector<std::unique_ptr<Object>> objects_;
  std::map<std::string, const Object*, std::less<>> by_name_;
  std::map<std::vector<std::uint32_t>, const Object*, OidLess> by_oid_;  // scalars and columns
};

// The process's definitions (empty until loaded).
const Registry& Definitions();

// Loads the process's definitions from the files. Only the first successful
// load takes effect; later calls answer kAlreadyLoaded and change nothing.
int LoadDefinitions(const std::vector<std::string>& files, std::string* error);

// Loads the shipped definitions, every *.mib file of MibsDir() in name
// order, unless the process has definitions already (then 0).
int LoadShippedDefinitions(std::string* error);

// The directory of the shipped definitions: $CORVAN_MIBS_DIR when set;
// else the first of <suite directory>/mibs, mibs/ beside the program,
// $CORVAN_SOURCE_DIR/mibs (the source tree, for tests) and the installed or
// source tree's shipped definitions (win::ShippedDir) that exists; else
// empty. Read anew at every call.
std::string MibsDir();

// The *.mib files of a directory, full paths in name order.
std::vector<std::string> MibFiles(const std::string& dir);

std::string OidToText(std::span<const std::uint32_t> oid);
std::string_view SyntaxName(Syntax syntax);

}  // namespace mib
