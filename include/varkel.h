// VARKEL, the MIB access library: access handles and their lock, requests
// made from MIB object names, and agent profiles.
//
// The agent server (CAgentSrv) opens a handle, and between a lock and an
// unlock of it turns a newline-separated list of object names into a MIB
// request (a tracked block that VARHOP, include/varhop.h, makes request
// blocks from), reads an agent's profile record and asks whether the agent's
// profile has an object. Names are looked up in the MIB definitions
// (include/mibdefs.h, loaded on first use); profiles come from the agent
// profile file "profiles.ini" in the suite directory (format below), read
// once per process. The profile table is also what the agent-profile lookup
// ("KELPIE.DLL") uses to give an agent its profile id, so the ids are
// assigned in that one file. Errors are results; nothing here talks to an
// agent. One thread only.
//
// The profile file: one section "[Profile <id>]" per profile (id a decimal
// number from 1 to 2147483647; it is the profile id that the callers pass),
// with the keys
//   TypeName     the agent type name, 1 to 31 characters (required)
//   Version      the agent version text, at most 16 characters
//   SysObjectID  the sysObjectID of the agents of this profile, dotted; an
//                agent whose sysObjectID begins with it is of this profile,
//                and the longest such match wins (empty: never matched)
//   Description  free text, at most 79 characters
//   Objects, Objects2, Objects3, ...   MIB names (objects, tables or nodes
//                of the definitions) or dotted OIDs, separated by blanks or
//                commas: the profile has every object at or below one of them
// Any other section or key, an unknown name, a bad OID, a repeated id or a
// text too long fails the whole file; the error names the file, the section
// and the key, and the process then has no profiles.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "include/mibdefs.h"
#include "platform/win/le.h"
#include "platform/win/windef.h"

// ---- Results -----------------------------------------------------------------

// What the entries answer besides 0. The agent server hands them to its
// requester unchanged, so they keep clear of its own results (-1, 100 to 110)
// and of the programs' request results (1004 to 1011).
constexpr int VK_OK = 0;
constexpr int VK_RC_BADHANDLE = 401;       // not an open MIB access handle
constexpr int VK_RC_NODEFS = 402;          // the MIB definitions could not be loaded
constexpr int VK_RC_UNKNOWNOBJ = 403;      // a name that the definitions do not have
constexpr int VK_RC_NOTINPROFILE = 404;    // the agent's profile does not have the object
constexpr int VK_RC_UNKNOWNPROFILE = 405;  // no profile has that id (or the id is 0)
constexpr int VK_RC_BADCOUNT = 406;        // object count 0, above VK_MAX_OBJECTS, or more than the names given
constexpr int VK_RC_NOMEM = 407;
constexpr int VK_RC_NOVALUE = 408;         // a node or a table: a name without a value to request
constexpr int VK_RC_BADARG = 409;          // a null pointer

// The most objects one request may name.
constexpr WORD VK_MAX_OBJECTS = 80;

// ---- AGENTPROFILE --------------------------------------------------------------

// The profile record that iGetAgentProfile fills: callers give at least
// AGENTPROFILE_SIZE bytes and read the type name and the version.
constexpr std::size_t AGENTPROFILE_SIZE = 430;
namespace agentprofile {
inline constexpr le::Field dwProfileId{0, 4};
inline constexpr le::Field szTypeName{4, 32};     // up to 31 characters and a NUL
inline constexpr le::Field szSysObjectId{36, 48}; // dotted, up to 47 characters
inline constexpr le::Field szVersion{84, 17};     // up to 16 characters and a NUL
inline constexpr le::Field szDescription{101, 80};
static_assert(szTypeName.offset == 4 && szVersion.offset == 84, "callers read these two at fixed offsets");
static_assert(szTypeName.end() <= szSysObjectId.offset && szSysObjectId.end() <= szVersion.offset);
static_assert(szVersion.end() <= szDescription.offset && szDescription.end() <= AGENTPROFILE_SIZE);
}  // namespace agentprofile

// ---- The MIB request ------------------------------------------------------------

// A request from iBuildMibRequest: a tracked block of the objects' names, in
// the order given, and the profile id it was checked against. VARHOP reads
// it; callers only pass its handle on and free it with vFreeMibRequest.
namespace mibrequest {
inline constexpr DWORD kMagic = 0x5145524D;  // "MREQ"
inline constexpr le::Field dwMagic{0, 4};
inline constexpr le::Field dwProfileId{4, 4};
inline constexpr le::Field wCount{8, 2};
inline constexpr std::size_t kNamesAt = 10;
inline constexpr std::size_t kNameSize = mib::kMaxNameLength + 1;
constexpr std::size_t SizeFor(std::size_t count) { return kNamesAt + count * kNameSize; }
// The name of object i of a locked request block of `size` bytes; empty when
// the block is no request or has no object i.
std::string_view Name(const BYTE* block, std::size_t size, std::size_t i);
// The object count of a locked request block; 0 when it is no request.
WORD Count(const BYTE* block, std::size_t size);
}  // namespace mibrequest

// ---- Entries ---------------------------------------------------------------------

// A new access handle, nonzero; 0 when none can be had. Handles are not
// reused soon after they are closed.
DWORD dwOpenMibAccess();
// Closes the handle (a handle that is not open is left alone).
void vCloseMibAccess(DWORD handle);
// Takes and gives back the library for one caller's exclusive use. Locks of
// one handle nest; the program has one thread, so the lock only records who
// holds it (MibAccessLockedBy). `reserved` is 0.
void vLockMibAccess(DWORD handle, int reserved);
void vUnlockMibAccess(DWORD handle);

// Builds a request from the first `count` names of `names` (one name a
// line; blanks around a name and empty lines are passed over). With a
// profile id other than 0 every object must be in that profile. 0 with the
// request's handle in *request; else a VK_RC_* code and *request null.
// `reserved` is 0.
int iBuildMibRequest(DWORD handle, DWORD profile_id, const char* names, int reserved, WORD count,
                     HGLOBAL* request);
// Frees a request (the null handle is left alone).
void vFreeMibRequest(HGLOBAL request);

// Fills the first AGENTPROFILE_SIZE bytes of `out` with the profile's
// record. The handle may be 0. 0 when filled; VK_RC_UNKNOWNPROFILE,
// VK_RC_BADHANDLE or VK_RC_BADARG with `out` untouched.
int iGetAgentProfile(DWORD handle, DWORD profile_id, BYTE* out);
// 0 when the profile has the object; VK_RC_NOTINPROFILE when it does not;
// VK_RC_UNKNOWNOBJ, VK_RC_UNKNOWNPROFILE, VK_RC_BADHANDLE, VK_RC_NODEFS or
// VK_RC_BADARG otherwise.
int iCheckProfileObject(DWORD handle, DWORD profile_id, const char* name);

// ---- Agent profiles, for the agent-profile lookup and for tests ------------------

namespace varkel {

inline constexpr const char* kProfileFile = "profiles.ini";

struct ProfileDef {
  DWORD id = 0;
  std::string type_name;
  std::string version;
  std::string description;
  std::vector<std::uint32_t> sys_object_id;            // empty: no agent matches it
  std::vector<std::vector<std::uint32_t>> subtrees;    // the objects at or below these
  std::vector<std::string> entries;                    // the Objects words, as written

  // Whether the profile has the object (a scalar or a column).
  bool Has(const mib::Object& object) const;
};

class ProfileTable {
 public:
  // Reads a profile file, resolving its names in `defs`. On any error the
  // table stays as it was and *error (when given) says what and where.
  // 0 (VK_OK), or VK_RC_UNKNOWNPROFILE for a file that is missing or wrong.
  int Load(const std::string& path, const mib::Registry& defs, std::string* error);

  const ProfileDef* Find(DWORD id) const;
  // The profile of an agent by its sysObjectID: the one whose SysObjectID
  // is the longest prefix of it; null when none is.
  const ProfileDef* MatchObjectId(std::span<const std::uint32_t> sys_object_id) const;
  const std::vector<ProfileDef>& profiles() const { return profiles_; }

 private:
  std::vector<ProfileDef> profiles_;  // in id order
};

// The process's profiles: the profile file of the suite directory, read at
// the first call (after the shipped MIB definitions are loaded). A file that
// is missing or wrong gives an empty table; the error goes to the debug
// output once and stays in ProfileError().
const ProfileTable& AgentProfiles();
const std::string& ProfileError();
// Reads the file again (a test that wrote a new one, a tool that changed it).
int ReloadAgentProfiles(std::string* error);

// The handle that holds the lock now, 0 when none does.
DWORD MibAccessLockedBy();

}  // namespace varkel
