// VARKEL's entries: access handles and their lock, MIB requests from object
// names, the profile record and the profile test. See include/varkel.h; the
// profile file is read in varkelprof.cpp.
#include "include/varkel.h"

#include <cstring>
#include <map>

#include "include/corvan.h"
#include "platform/win/host.h"

namespace {

// One open handle. Locks nest, so they are counted instead of flagged.
struct Access {
  int locks = 0;
};

// State shared by all entries of the library. `next` is the id to try first, and a locked_by of 0
// means that nobody holds the lock.
struct Handles {
  std::map<DWORD, Access> open;
  DWORD next = 1;
  DWORD locked_by = 0;
};

Handles& State() {
  static Handles h;
  return h;
}

// 0 is never given out as a handle and so is never open.
bool IsOpen(DWORD handle) { return handle != 0 && State().open.count(handle) != 0; }

// '\r' is trimmed too, so a name list with CR LF line ends works although it is split at '\n'
// alone.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The definitions, loaded at first use.
const mib::Registry* Defs() {
  // Loading is tried only while there are no definitions, so after a failure the next call tries
  // again.
  if (mib::Definitions().empty()) {
    std::string error;
    if (mib::LoadShippedDefinitions(&error) != mib::kOk) {
      OutputDebugString(("VARKEL: MIB definitions: " + error + "\n").c_str());
      return nullptr;
    }
  }
  // A load that succeeds but brings no definitions also gives null.
  return mib::Definitions().empty() ? nullptr : &mib::Definitions();
}

}  // namespace

// ---- The request block ---------------------------------------------------------

namespace mibrequest {

// Checks the size before any field is read, then that all the names counted fit in the block. A
// malformed block gives 0, so callers need no separate test.
WORD Count(const BYTE* block, std::size_t size) {
  if (!block || size < kNamesAt || le::get(block, dwMagic) != kMagic) return 0;
  const WORD n = static_cast<WORD>(le::get(block, wCount));
  return SizeFor(n) <= size ? n : 0;
}

std::string_view Name(const BYTE* block, std::size_t size, std::size_t i) {
  // Going through Count validates the block on each call; an index beyond the names gives an empty
  // text.
  if (i >= Count(block, size)) return {};
  return le::get_text(block, {kNamesAt + i * kNameSize, kNameSize});
}

}  // namespace mibrequest

// ---- Handles and the lock --------------------------------------------------------

DWORD dwOpenMibAccess() {
  // Ids run upward and start again at 1 after 0xFFFFFFFF. Ids still open are skipped, so an old
  // handle is not given out twice while in use.
  Handles& h = State();
  for (DWORD tries = 0; tries < 0xFFFFFFFFu; ++tries) {
    DWORD id = h.next++;
    if (h.next == 0) h.next = 1;
    if (id != 0 && !h.open.count(id)) {
      h.open.emplace(id, Access{});
      return id;
    }
  }
  return 0;
}

void vCloseMibAccess(DWORD handle) {
  Handles& h = State();
  // Closing the holder frees the lock however many times it was taken.
  if (h.open.erase(handle) && h.locked_by == handle) h.locked_by = 0;
}

void vLockMibAccess(DWORD handle, int /*reserved*/) {
  Handles& h = State();
  auto it = h.open.find(handle);
  if (it == h.open.end()) return;
  // The call does not wait: a lock held by another handle is only reported, and this handle then
  // becomes the holder.
  if (h.locked_by != 0 && h.locked_by != handle)
    OutputDebugString("VARKEL: vLockMibAccess: the library is locked by another handle\n");
  ++it->second.locks;
  h.locked_by = handle;
}

void vUnlockMibAccess(DWORD handle) {
  Handles& h = State();
  auto it = h.open.find(handle);
  // An unlock without a matching lock is ignored, so the count cannot drop below zero.
  if (it == h.open.end() || it->second.locks == 0) return;
  // Two locks need two unlocks. The holder is cleared only if it is still this handle, as another
  // may have taken over since.
  if (--it->second.locks == 0 && h.locked_by == handle) h.locked_by = 0;
}

DWORD varkel::MibAccessLockedBy() { return State().locked_by; }

// ---- Requests ----------------------------------------------------------------------

int iBuildMibRequest(DWORD handle, DWORD profile_id, const char* names, int /*reserved*/, WORD count,
                     HGLOBAL* request) {
  // *request is cleared before the other checks, so after a later error the caller holds a null
  // handle and not an old one.
  if (!request) return VK_RC_BADARG;
  *request = HGLOBAL{};
  if (!names) return VK_RC_BADARG;
  if (!IsOpen(handle)) return VK_RC_BADHANDLE;
  if (count == 0 || count > VK_MAX_OBJECTS) return VK_RC_BADCOUNT;
  const mib::Registry* defs = Defs();
  if (!defs) return VK_RC_NODEFS;
  // Profile id 0 means that no profile limits the objects.
  const varkel::ProfileDef* profile = nullptr;
  if (profile_id != 0) {
    profile = varkel::AgentProfiles().Find(profile_id);
    if (!profile) return VK_RC_UNKNOWNPROFILE;
  }

  // All names are resolved before memory is allocated, so the error returns in the loop have
  // nothing to free.
  std::vector<const mib::Object*> objects;
  std::string_view rest(names);
  // Reading stops once `count` names are found; further lines are not looked at.
  while (objects.size() < count && !rest.empty()) {
    std::size_t nl = rest.find('\n');
    std::string_view name = Trim(rest.substr(0, nl));
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    // Blank lines do not count: "a", an empty line and "b" satisfy a count of 2.
    if (name.empty()) continue;
    const mib::Object* o = defs->Find(name);
    if (!o) return VK_RC_UNKNOWNOBJ;
    if (!o->HasValue()) return VK_RC_NOVALUE;
    if (profile && !profile->Has(*o)) return VK_RC_NOTINPROFILE;
    objects.push_back(o);
  }
  // The list ended before `count` names were found.
  if (objects.size() < count) return VK_RC_BADCOUNT;

  HGLOBAL h = hAllocMem(CVM_SHARE, static_cast<DWORD>(mibrequest::SizeFor(count)), __FILE__, __LINE__);
  if (!h) return VK_RC_NOMEM;
  BYTE* p = static_cast<BYTE*>(lpLockMem(h, __FILE__, __LINE__));
  if (!p) {
    // The block is still owned here, so it must be freed when it cannot be locked.
    vFreeMem(h, __FILE__, __LINE__);
    return VK_RC_NOMEM;
  }
  le::put(p, mibrequest::dwMagic, mibrequest::kMagic);
  le::put(p, mibrequest::dwProfileId, profile_id);
  le::put(p, mibrequest::wCount, count);
  // The name stored is the definition's own, not the caller's text.
  for (std::size_t i = 0; i < objects.size(); ++i)
    le::put_text(p, {mibrequest::kNamesAt + i * mibrequest::kNameSize, mibrequest::kNameSize}, objects[i]->name);
  // The block is handed over unlocked; the caller owns it and releases it with vFreeMibRequest.
  vUnlockMem(h, __FILE__, __LINE__);
  *request = h;
  return VK_OK;
}

void vFreeMibRequest(HGLOBAL request) {
  if (request) vFreeMem(request, __FILE__, __LINE__);
}

// ---- Profiles -------------------------------------------------------------------------

int iGetAgentProfile(DWORD handle, DWORD profile_id, BYTE* out) {
  if (!out) return VK_RC_BADARG;
  // Handle 0 is accepted here, unlike in iCheckProfileObject, but any other handle must be open.
  if (handle != 0 && !IsOpen(handle)) return VK_RC_BADHANDLE;
  // Id 0 is never looked up and ends as an unknown profile.
  const varkel::ProfileDef* p = profile_id ? varkel::AgentProfiles().Find(profile_id) : nullptr;
  if (!p) return VK_RC_UNKNOWNPROFILE;
  // `out` must have room for AGENTPROFILE_SIZE bytes. Clearing it first leaves no old bytes around
  // the fields.
  std::memset(out, 0, AGENTPROFILE_SIZE);
  le::put(out, agentprofile::dwProfileId, p->id);
  le::put_text(out, agentprofile::szTypeName, p->type_name);
  le::put_text(out, agentprofile::szVersion, p->version);
  le::put_text(out, agentprofile::szSysObjectId, mib::OidToText(p->sys_object_id));
  le::put_text(out, agentprofile::szDescription, p->description);
  return VK_OK;
}

int iCheckProfileObject(DWORD handle, DWORD profile_id, const char* name) {
  if (!name) return VK_RC_BADARG;
  if (!IsOpen(handle)) return VK_RC_BADHANDLE;
  // The definitions come before the profile and the name, so without them the answer is
  // VK_RC_NODEFS whatever the other arguments are.
  const mib::Registry* defs = Defs();
  if (!defs) return VK_RC_NODEFS;
  const varkel::ProfileDef* p = profile_id ? varkel::AgentProfiles().Find(profile_id) : nullptr;
  if (!p) return VK_RC_UNKNOWNPROFILE;
  const mib::Object* o = defs->Find(Trim(name));
  if (!o) return VK_RC_UNKNOWNOBJ;
  // An object without a value is reported as not in the profile, because Has refuses it.
  return p->Has(*o) ? VK_OK : VK_RC_NOTINPROFILE;
}
