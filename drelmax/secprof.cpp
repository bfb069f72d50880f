// The constant tables of the two families and the profile operations.
#include "drelmax/secprof.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "drelmax/iniprof.h"
#include "drelmax/resource.h"
#include "drelmax/tokenize.h"
#include "include/corvan.h"
#include "platform/afx/app.h"
#include "platform/win/controls.h"
#include "platform/win/message.h"
#include "platform/win/module.h"

using namespace drelmax;

namespace {

// ---- q7 -------------------------------------------------------------------------

constexpr WORD kQ7Catalogue[][7] = {
    {1, 0, 0, 0, 0, 0, 1},  {2, 1, 0, 1, 0, 0, 1},  {3, 0, 1, 0, 0, 0, 1},  {4, 0, 1, 0, 0, 0, 2},
    {5, 0, 1, 0, 0, 0, 3},  {6, 0, 1, 0, 0, 0, 4},  {7, 1, 1, 1, 0, 0, 1},  {8, 1, 1, 1, 0, 0, 2},
    {9, 1, 1, 1, 0, 0, 3},  {10, 1, 1, 1, 0, 0, 4}, {11, 2, 0, 0, 1, 1, 1}, {12, 2, 0, 0, 1, 1, 2},
    {13, 2, 0, 0, 1, 2, 1}, {14, 2, 0, 0, 1, 2, 2}, {15, 3, 0, 0, 1, 1, 1}, {16, 3, 0, 0, 1, 1, 2},
    {17, 3, 0, 0, 1, 2, 1}, {18, 3, 0, 0, 1, 2, 2}, {19, 2, 0, 1, 1, 1, 1}, {20, 2, 0, 1, 1, 1, 2},
    {21, 2, 0, 1, 1, 2, 1}, {22, 2, 0, 1, 1, 2, 2}, {23, 3, 0, 1, 1, 1, 1}, {24, 3, 0, 1, 1, 1, 2},
    {25, 3, 0, 1, 1, 2, 1}, {26, 3, 0, 1, 1, 2, 2}, {27, 2, 1, 0, 1, 2, 1}, {28, 2, 1, 0, 1, 2, 2},
    {29, 3, 1, 0, 1, 2, 1}, {30, 3, 1, 0, 1, 2, 2}, {31, 2, 1, 1, 1, 2, 1}, {32, 2, 1, 1, 1, 2, 2},
    {33, 3, 1, 1, 1, 2, 1}, {34, 3, 1, 1, 1, 2, 2}, {0, 0, 0, 0, 0, 0, 0},
};

// The numbers the agent uses for each catalogue id. They are not the catalogue's own codes: learn
// mode 2 there is 5 here, and 1 is 4. The soft action is one above the catalogue's for ids 2 to
// 34, while id 1 is 1 throughout. The four values of each row differ as a set from those of every
// other row, so MatchAgentValues can map them back to one id. The zero id ends the table.
constexpr SpAgentValues kQ7AgentValues[] = {
    {1, 1, 1, 1, 1},  {2, 2, 4, 5, 2},  {3, 3, 1, 1, 2},  {4, 3, 1, 1, 3},  {5, 3, 1, 1, 4},  {6, 3, 1, 1, 5},
    {7, 4, 4, 5, 2},  {8, 4, 4, 5, 3},  {9, 4, 4, 5, 4},  {10, 4, 4, 5, 5}, {11, 5, 5, 4, 2}, {12, 5, 5, 4, 3},
    {13, 5, 5, 3, 2}, {14, 5, 5, 3, 3}, {15, 5, 3, 4, 2}, {16, 5, 3, 4, 3}, {17, 5, 3, 3, 2}, {18, 5, 3, 3, 3},
    {19, 6, 5, 7, 2}, {20, 6, 5, 7, 3}, {21, 6, 5, 6, 2}, {22, 6, 5, 6, 3}, {23, 6, 3, 7, 2}, {24, 6, 3, 7, 3},
    {25, 6, 3, 6, 2}, {26, 6, 3, 6, 3}, {27, 7, 5, 3, 2}, {28, 7, 5, 3, 3}, {29, 7, 3, 3, 2}, {30, 7, 3, 3, 3},
    {31, 8, 5, 6, 2}, {32, 8, 5, 6, 3}, {33, 8, 3, 6, 2}, {34, 8, 3, 6, 3}, {0, 0, 0, 0, 0},
};

// The label of agent value n is the n-th text of its list.
constexpr auto kQ7Labels = [] {
  // Built at compile time from kQ7AgentValues, so the two tables cannot drift apart. It relies on
  // the string ids of each list being consecutive in resource.h, with value 1 at the base id.
  std::array<SpLabels, std::size(kQ7AgentValues)> t{};
  for (std::size_t i = 0; i < t.size(); ++i) {
    const SpAgentValues& v = kQ7AgentValues[i];
    // Stopping here leaves the last element all zero, which is the end mark GetMibLabels looks
    // for.
    if (v.id == 0) break;
    // Example: id 27 has security type 7, so its label is IDS_Q7_SECURITY_TYPE + 6.
    t[i] = {v.id, IDS_Q7_SECURITY_TYPE + v.security_type - 1, IDS_Q7_LEARN_MODE + v.learn - 1,
            IDS_Q7_HARD_ACTION + v.hard_action - 1, IDS_Q7_SOFT_ACTION + v.soft_action - 1};
  }
  return t;
}();

// Translates an action code, kept as item data in the combo box, into the catalogue's hard and
// soft action. Code 6 gives hard 2 and soft 2; codes 1 to 4 have hard 0 and soft 1 to 4. Code 0
// ends the table and cannot be used as an action.
constexpr SpAction kActions[] = {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 0, 4}, {5, 2, 1},
                                 {6, 2, 2}, {7, 1, 1}, {8, 1, 2}, {0, 0, 0}};

// Picks the text list by the three flags soft, hard and eavesdrop. The end row is recognised by
// its zero list id, because 0 is an ordinary value for a flag.
constexpr SpActionList kQ7ActionLists[] = {{0, 1, 0, IDS_ACTIONS_HARD},
                                           {0, 1, 1, IDS_ACTIONS_HARD},
                                           {0, 0, 1, IDS_ACTIONS_EAVESDROP},
                                           {1, 0, 0, IDS_ACTIONS_SOFT},
                                           {0, 0, 0, 0}};

// ---- q4 -------------------------------------------------------------------------

constexpr WORD kQ4Catalogue[][7] = {
    {1, 0, 0, 0, 0, 0, 1},  {2, 1, 0, 1, 0, 0, 1},  {3, 0, 1, 0, 0, 0, 1},  {4, 0, 1, 0, 0, 0, 2},
    {5, 0, 1, 0, 0, 0, 3},  {6, 0, 1, 0, 0, 0, 4},  {7, 2, 0, 0, 1, 1, 1},  {8, 2, 0, 0, 1, 1, 2},
    {9, 2, 0, 0, 1, 2, 1},  {10, 2, 0, 0, 1, 2, 2}, {11, 2, 0, 1, 1, 1, 1}, {12, 2, 0, 1, 1, 1, 2},
    {13, 2, 0, 1, 1, 2, 1}, {14, 2, 0, 1, 1, 2, 2}, {0, 0, 0, 0, 0, 0, 0},
};

// Row order does not matter here, since no two rows share the same three flags.
constexpr SpActionList kQ4ActionLists[] = {{1, 0, 0, IDS_Q4_ACTIONS_SOFT},
                                           {0, 0, 1, IDS_Q4_ACTIONS_EAVESDROP},
                                           {0, 1, 1, IDS_Q4_ACTIONS_HARD},
                                           {0, 1, 0, IDS_Q4_ACTIONS_HARD},
                                           {0, 0, 0, 0}};

constexpr UINT kOn = IDS_Q4_ON, kOff = IDS_Q4_OFF, kOther = IDS_Q4_OTHER;
constexpr UINT kNoAction = IDS_Q4_NO_ACTION, kTrap = IDS_Q4_SEND_TRAP, kPartition = IDS_Q4_PARTITION,
               kTrapPartition = IDS_Q4_SEND_TRAP_PARTITION;
constexpr UINT kNoLearn = IDS_Q4_NO_AUTO_LEARN, kContinuous = IDS_Q4_CONTINUOUS_LEARN,
               kOneShot = IDS_Q4_ONE_SHOT_LEARN;

// String ids of the texts sent to a host secure board or port: status, transmit, learn mode and
// action. These are resource ids, unlike the numbers in the match tables below, which are the
// values read back.
constexpr SpPortValues kQ4HostSecureValues[] = {
    {1, kOn, kOff, kNoLearn, kNoAction},     {2, kOn, kOn, kContinuous, kNoAction},
    {3, kOn, kOther, kOther, kNoAction},     {4, kOn, kOther, kOther, kTrap},
    {5, kOn, kOther, kOther, kPartition},    {6, kOn, kOther, kOther, kTrapPartition},
    {7, kOn, kOff, kOneShot, kNoAction},     {8, kOn, kOff, kOneShot, kTrap},
    {9, kOn, kOff, kOneShot, kPartition},    {10, kOn, kOff, kOneShot, kTrapPartition},
    {11, kOn, kOn, kOneShot, kNoAction},     {12, kOn, kOn, kOneShot, kTrap},
    {13, kOn, kOn, kOneShot, kPartition},    {14, kOn, kOn, kOneShot, kTrapPartition},
    {0, 0, 0, 0, 0},
};
// The same for the other boards. There is no row for id 2 or for ids above 6, so the text lookups
// return 1 for them and BuildEntrySet fails.
constexpr SpPortValues kQ4OtherValues[] = {
    {1, kOn, kOther, kOther, kNoAction},  {3, kOn, kOther, kOther, kNoAction},
    {4, kOn, kOther, kOther, kTrap},      {5, kOn, kOther, kOther, kPartition},
    {6, kOn, kOther, kOther, kTrapPartition}, {0, 0, 0, 0, 0},
};

// Security type: two 16-bit words, the first in the low half.
constexpr DWORD Words(WORD first, WORD second) { return first | (static_cast<DWORD>(second) << 16); }

// The numeric side: a port's security type (transmit in the low word, status in the high word),
// its learn mode and its action. Ids 3 to 6 have texts in kQ4HostSecureValues but no row here, so
// a reading never matches them and GetPortValues returns 1 for them.
constexpr SpPortMatch kQ4HostSecureMatch[] = {
    {1, Words(3, 3), 2, 2},  {2, Words(2, 3), 3, 2},  {7, Words(3, 2), 4, 2},  {8, Words(3, 2), 4, 3},
    {9, Words(3, 2), 4, 4},  {10, Words(3, 2), 4, 5}, {11, Words(2, 2), 4, 2}, {12, Words(2, 2), 4, 3},
    {13, Words(2, 2), 4, 4}, {14, Words(2, 2), 4, 5}, {0, 0, 0, 0},
};
// Ids 3 to 6 appear three times, because three different readings stand for the same type. Row
// order matters: MatchAgentValues accepts any of the three, but the lookups by id stop at the
// first, so moving rows changes what GetPortValues and GetBoardValues return.
constexpr SpPortMatch kQ4OtherMatch[] = {
    {1, Words(1, 3), 1, 2}, {3, Words(1, 2), 1, 2}, {4, Words(1, 2), 1, 3}, {5, Words(1, 2), 1, 4},
    {6, Words(1, 2), 1, 5}, {3, Words(3, 2), 2, 2}, {4, Words(3, 2), 2, 3}, {5, Words(3, 2), 2, 4},
    {6, Words(3, 2), 2, 5}, {3, Words(0, 0), 0, 2}, {4, Words(0, 0), 0, 3}, {5, Words(0, 0), 0, 4},
    {6, Words(0, 0), 0, 5}, {0, 0, 0, 0},
};

// Returns an empty string for id 0 or when the resource is not found, since the buffer starts
// zeroed. Texts longer than 511 characters are cut.
CString Load(UINT id) {
  char buf[512] = {};
  if (id != 0) LoadString(AfxGetResourceHandle(), id, buf, sizeof buf);
  return CString(buf);
}

// Each "%s" (or "%d") of a format in turn replaced by the next argument.
CString Fill(UINT format_id, std::initializer_list<std::string> args) {
  // The format is scanned by hand rather than passed to printf, so a number must come as text even
  // for "%d". Example: "%s, %d" with {"A", "3"} gives "A, 3".
  const std::string format = Load(format_id).str();
  std::string out;
  auto arg = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd')) {
      // A placeholder with no argument left vanishes from the output; arguments left over are
      // ignored. Inserted text is not scanned again, so a percent sign inside an argument is
      // harmless.
      if (arg != args.end()) out += *arg++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return CString(out);
}

void Zero(BYTE* instance) {
  if (instance) std::memset(instance, 0, SP_INSTANCE_SIZE);
}

}  // namespace

// ---- CQ7SecureProfile -------------------------------------------------------------

CQ7SecureProfile::CQ7SecureProfile() {
  CIniProfile ini;
  char context[41] = {};
  // Two steps: the Agent section names the current context, and that context's own section names
  // the section that holds the type names. Both GetSecureTypeName and SetSecureTypeName use the
  // section found here, so it is fixed for the life of the object.
  ini.GetString(IDS_INI_FILE, "Agent", "CurrentContext", 0, context, sizeof context);
  ini.GetString(IDS_INI_FILE, context, "SecureProfiles", 0, m_szNamesSection, sizeof m_szNamesSection);
  // With no section configured, the name comes from the string resource instead.
  if (m_szNamesSection[0] == '\0') {
    std::string names;
    CIniProfile::Load(IDS_SECURE_PROFILES, &names);
    std::snprintf(m_szNamesSection, sizeof m_szNamesSection, "%s", names.c_str());
  }
}

const WORD* CQ7SecureProfile::CatalogueRow(WORD id) {
  // The table is walked as a flat run of WORDs, seven to a row, so the stride must change together
  // with the column count. The result points into the constant table and needs no release.
  for (const WORD* row = GetCatalogue()[0]; row[0] != 0; row += 7)
    if (row[0] == id) return row;
  return nullptr;
}

// Writes the chosen action into the caller's record, then looks for the catalogue row equal to it.
// Example: code 6 sets both actions to 2, and a record whose other columns equal those of q7 row
// 14 then yields id 14. A code not in the action table leaves the record as it was, but the match
// still runs.
int CQ7SecureProfile::MatchActionChoice(WORD* record, HWND combo, int, CString& name, WORD* id) {
  const LRESULT sel = SendMessage(combo, CB_GETCURSEL, 0, 0);
  const WORD code = static_cast<WORD>(SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
  WORD hard = 0, soft = 0;
  if (LookupAction(GetActionTable(), code, &hard, &soft)) {
    record[kSpHardAction] = hard;
    record[kSpSoftAction] = soft;
  }
  return MatchCatalogue(record, name, id);
}

// Returns 0 whether or not a row matched. Without a match *id and name keep the caller's values,
// so set them beforehand to tell the two cases apart.
int CQ7SecureProfile::MatchCatalogue(const WORD* record, CString& name, WORD* id) {
  for (const WORD* row = GetCatalogue()[0]; row[0] != 0; row += 7) {
    // Column 0 is left out of the comparison: the record's own id may be stale, and only the six
    // properties decide.
    if (std::memcmp(row + 1, record + 1, 6 * sizeof(WORD)) != 0) continue;
    *id = row[0];
    GetSecureTypeName(row[0], name);
    break;
  }
  return 0;
}

int CQ7SecureProfile::GetMibLabels(WORD id, CString& security_type, CString& learn, CString& hard, CString& soft) {
  for (const SpLabels* l = GetLabelTable(); l->id != 0; ++l) {
    if (l->id != id) continue;
    security_type = Load(l->security_type);
    learn = Load(l->learn);
    hard = Load(l->hard_action);
    soft = Load(l->soft_action);
    return 0;
  }
  return 1;
}

// The forward lookup; MatchAgentValues is its inverse. The outputs are written only when the id is
// found.
int CQ7SecureProfile::GetAgentValues(WORD id, DWORD* security_type, DWORD* learn, DWORD* hard, DWORD* soft) {
  for (const SpAgentValues* v = GetAgentValueTable(); v->id != 0; ++v) {
    if (v->id != id) continue;
    *security_type = v->security_type;
    *learn = v->learn;
    *hard = v->hard_action;
    *soft = v->soft_action;
    return 0;
  }
  return 1;
}

int CQ7SecureProfile::MatchAgentValues(DWORD security_type, DWORD learn, DWORD hard, DWORD soft, WORD, WORD* id,
                                       CString& name) {
  for (const SpAgentValues* v = GetAgentValueTable(); v->id != 0; ++v) {
    // All four values must agree; there is no nearest match. As in MatchCatalogue, 0 is returned
    // even when nothing fits and the outputs stay untouched.
    if (v->security_type != security_type || v->learn != learn || v->hard_action != hard || v->soft_action != soft)
      continue;
    *id = v->id;
    GetSecureTypeName(v->id, name);
    break;
  }
  return 0;
}

// Compares the configured names exactly, including case. If two types carry the same name, the
// lower id wins. The name of each row passed is fetched through the profile again, so a renamed
// type is found by its new name.
int CQ7SecureProfile::FindSecureTypeByName(const char* name, WORD* id) {
  for (const WORD* row = GetCatalogue()[0]; row[0] != 0; row += 7) {
    CString n;
    GetSecureTypeName(row[0], n);
    if (std::strcmp(n, name) == 0) {
      *id = row[0];
      return 0;
    }
  }
  *id = 0;
  return 1;
}

// Steps through the types: start with *id at 0 and pass the last result back in. The search is for
// *id + 1 exactly, so catalogue ids must stay consecutive or the walk ends at the gap. With filter
// 0 it goes on to the next row that is id 1 or has no learning, eavesdrop or hard intrusion
// protection.
int CQ7SecureProfile::NextSecureType(int filter, CString& name, WORD* id) {
  SpCatalogue table = GetCatalogue();
  std::size_t i = 0;
  while (table[i][0] != 0 && table[i][0] != *id + 1) ++i;
  if (filter == 0)
    while (table[i][0] != 0 && !(table[i][0] == 1 || (table[i][kSpLearn] == 0 && table[i][kSpEavesdrop] == 0 &&
                                                       table[i][kSpHardIntrusion] == 0)))
      ++i;
  // At the end *id keeps the last value: after q7 id 34 the search for 35 stops at the zero row
  // and returns 1.
  if (table[i][0] == 0) return 1;
  *id = table[i][0];
  GetSecureTypeName(*id, name);
  return 0;
}

// The soft intrusion flag decides. An id not in the catalogue answers 1, as if it had a list.
int CQ7SecureProfile::HasNodeAccessList(WORD id) {
  const WORD* row = CatalogueRow(id);
  return row ? row[kSpSoftIntrusion] : 1;
}

// Copies one row as 14 bytes, low byte first, whatever the machine's byte order. In the q7 table
// position 33 gives id 34, position 34 writes the all-zero end row and returns 1, and position 35
// returns 1 without writing.
int CQ7SecureProfile::GetCatalogueRow(BYTE* out, int position) {
  SpCatalogue table = GetCatalogue();
  // Checks that no end row lies before the position, so the table is never indexed beyond its end
  // row.
  for (int i = 0; i < position; ++i)
    if (table[i][0] == 0) return 1;
  const WORD* row = table[position];
  for (int c = 0; c < 7; ++c) {
    out[2 * c] = static_cast<BYTE>(row[c]);
    out[2 * c + 1] = static_cast<BYTE>(row[c] >> 8);
  }
  return row[0] != 0 ? 0 : 1;
}

int CQ7SecureProfile::FormatSecureType(WORD id, CString& out) {
  const WORD* row = id != 0 ? CatalogueRow(id) : nullptr;
  if (row == nullptr) return 1;
  CString name, soft_intrusion, learn, hard_intrusion, eavesdrop, hard, soft, format;
  GetSecureTypeName(id, name);
  SoftIntrusionText(row[kSpSoftIntrusion], soft_intrusion);
  LearnModeText(row[kSpLearn], learn);
  HardIntrusionText(row[kSpHardIntrusion], hard_intrusion);
  EavesdropText(row[kSpEavesdrop], eavesdrop);
  HardActionText(row[kSpHardAction], hard);
  SoftActionText(row[kSpSoftAction], soft);
  // The seven texts fill the placeholders by position, so this order must agree with that of
  // IDS_ROW_FORMAT.
  out = Fill(IDS_ROW_FORMAT, {name.str(), soft_intrusion.str(), learn.str(), hard_intrusion.str(), eavesdrop.str(),
                              hard.str(), soft.str()});
  return 0;
}

void CQ7SecureProfile::GetSecureTypeName(WORD id, CString& out) {
  char key[8], name[SP_NAME_MAX + 1] = {};
  // The key is the id in decimal; a WORD has at most five digits, so eight bytes are enough.
  std::snprintf(key, sizeof key, "%u", id);
  CIniProfile().GetString(IDS_INI_FILE, m_szNamesSection, key, IDS_INVALID_SECURE_TYPE, name, sizeof name);
  out = name;
}

void CQ7SecureProfile::SetSecureTypeName(WORD id, const char* name) {
  char key[8];
  std::snprintf(key, sizeof key, "%u", id);
  CIniProfile().WriteString(m_szNamesSection, key, name, IDS_INI_FILE);
}

// Prepares the six values that create, modify or delete a q7 entry. The instance is filled before
// the checks, so on a return of 1 it has already changed, while objects, values, *count and
// *security_type have not.
int CQ7SecureProfile::BuildEntrySet(WORD id, WORD state, WORD slot, WORD port, const char* mac, WORD,
                                    CString& objects, CString& values, BYTE* instance, WORD* count,
                                    DWORD* security_type) {
  Zero(instance);
  instance[4] = static_cast<BYTE>(slot);
  instance[5] = static_cast<BYTE>(port);
  UINT status = 0;
  switch (state) {
    case 1: status = IDS_ENTRY_CREATE; break;
    // States 2 and 4 are both sent as a modification.
    case 2:
    case 4: status = IDS_ENTRY_MODIFY; break;
    case 3: status = IDS_ENTRY_DELETE; break;
    default: return 1;
  }
  CString sec, learn, hard, soft;
  DWORD v_sec = 0, v_learn = 0, v_hard = 0, v_soft = 0;
  if (GetMibLabels(id, sec, learn, hard, soft) != 0 || GetAgentValues(id, &v_sec, &v_learn, &v_hard, &v_soft) != 0)
    return 1;
  // The agent's learn value 3 is the single MAC mode, the only one in which the caller's address
  // is sent. Any other mode, or an empty address, sends twelve zeros so that the value list keeps
  // its six items.
  const std::string mac_value = v_learn == 3 && mac != nullptr && *mac != '\0' ? mac : "000000000000";
  objects = Load(IDS_Q7_ENTRY_OBJECTS);
  values = Fill(IDS_Q7_ENTRY_VALUES, {mac_value, sec.str(), learn.str(), hard.str(), soft.str(), Load(status).str()});
  *count = 6;
  *security_type = v_sec;
  return 0;
}

int CQ7SecureProfile::BuildNodeSet(WORD state, WORD slot, WORD port, WORD segment_type, WORD segment,
                                   const char* mac, const char* access_enum, CString& objects, WORD* count,
                                   CString& values, BYTE* instance) {
  UINT status = 0;
  switch (state) {
    case 1: status = IDS_NODE_CREATE; break;
    case 2: status = IDS_NODE_MODIFY; break;
    case 3: status = IDS_NODE_DELETE; break;
    default: return 1;
  }
  objects = Load(IDS_Q7_NODE_OBJECTS);
  values = Fill(IDS_Q7_NODE_VALUES, {access_enum ? access_enum : "", Load(status).str()});
  *count = 2;
  // Clearing must come first: the fields below are scattered, and the bytes between them have to
  // be zero.
  Zero(instance);
  // Layout: segment type in bytes 0 and 1, low byte first, slot in 4, port in 5, the MAC address
  // from 6 and the low byte of the segment in 43.
  instance[0] = static_cast<BYTE>(segment_type);
  instance[1] = static_cast<BYTE>(segment_type >> 8);
  instance[4] = static_cast<BYTE>(slot);
  instance[5] = static_cast<BYTE>(port);
  vMacTextToBytes(instance + 6, mac ? mac : "");
  instance[43] = static_cast<BYTE>(segment);
  return 0;
}

// Adds the actions allowed for the three flags to the combo box. Entries already there are not
// removed, and a combination without a row adds nothing; the result is 0 either way.
int CQ7SecureProfile::FillActionList(HWND combo, WORD soft, WORD hard, WORD eavesdrop) {
  for (const SpActionList* row = GetActionListTable(); row->list != 0; ++row) {
    if (row->soft != soft || row->hard != hard || row->eavesdrop != eavesdrop) continue;
    CTokenizer split;
    split.m_strText = Load(row->list);
    int pos = 0;
    // The resource text is a run of "text,code" pairs. At most ten are read, and an empty text
    // ends the list sooner.
    for (int pair = 0; pair < 10; ++pair) {
      CString text;
      std::int32_t code = 0;
      split.NextToken(pos, ',', text);
      split.NextLong(pos, ',', code);
      if (text.IsEmpty()) break;
      const LRESULT item = SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(text)));
      // The code is attached at the index CB_ADDSTRING returned, because a sorted combo box may
      // not put the new item last. MatchActionChoice reads this code back.
      SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(code));
    }
    break;
  }
  return 0;
}

BOOL CQ7SecureProfile::UsesSingleMac(WORD id) {
  const WORD* row = CatalogueRow(id);
  // Catalogue learn mode 3 is the single MAC mode. An unknown id counts as using one.
  return row == nullptr || row[kSpLearn] == 3;
}

BOOL CQ7SecureProfile::LookupAction(const SpAction* table, WORD code, WORD* hard, WORD* soft) {
  for (; table->code != 0; ++table) {
    if (table->code != code) continue;
    *hard = table->hard;
    *soft = table->soft;
    return TRUE;
  }
  return FALSE;
}

SpCatalogue CQ7SecureProfile::GetCatalogue() { return kQ7Catalogue; }
const SpAction* CQ7SecureProfile::GetActionTable() { return kActions; }
const SpAgentValues* CQ7SecureProfile::GetAgentValueTable() { return kQ7AgentValues; }
const SpLabels* CQ7SecureProfile::GetLabelTable() { return kQ7Labels.data(); }
const SpActionList* CQ7SecureProfile::GetActionListTable() { return kQ7ActionLists; }

void CQ7SecureProfile::GetRowFormat(CString& out) { out = Load(IDS_ROW_FORMAT); }

void CQ7SecureProfile::SoftActionText(int value, CString& out) {
  // Soft action 1 and any value outside 2 to 4 read "None"; for the hard action below, "None" is 0
  // and an unknown value gives an empty text.
  out = value == 2 ? "Send Trap" : value == 3 ? "Partition" : value == 4 ? "Send Trap and Partition" : "None";
}

void CQ7SecureProfile::HardActionText(int value, CString& out) {
  out = value == 0 ? "None" : value == 1 ? "Jam w/Auto-Heal" : value == 2 ? "Partition" : "";
}

void CQ7SecureProfile::EavesdropText(int value, CString& out) { out = value == 1 ? "On" : "Off"; }
void CQ7SecureProfile::HardIntrusionText(int value, CString& out) { out = value == 1 ? "On" : "Off"; }
void CQ7SecureProfile::SoftIntrusionText(int value, CString& out) { out = value == 1 ? "On" : "Off"; }

void CQ7SecureProfile::LearnModeText(int value, CString& out) {
  out = value == 1 ? "Continuous Auto-Learn" : value == 2 ? "One-Shot Auto-Learn" : value == 3 ? "Single MAC" : "Off";
}

// ---- CQ4SecureProfile -------------------------------------------------------------

SpCatalogue CQ4SecureProfile::GetCatalogue() { return kQ4Catalogue; }
const SpActionList* CQ4SecureProfile::GetActionListTable() { return kQ4ActionLists; }

// Every board kind other than SP_BOARD_HOST_SECURE uses the shared table for other boards.
// GetPortMatchTable must split the kinds the same way, since BuildEntrySet combines texts from one
// with numbers from the other.
const SpPortValues* CQ4SecureProfile::GetPortValueTable(WORD board_kind) {
  return board_kind == SP_BOARD_HOST_SECURE ? kQ4HostSecureValues : kQ4OtherValues;
}

const SpPortMatch* CQ4SecureProfile::GetPortMatchTable(WORD board_kind) {
  return board_kind == SP_BOARD_HOST_SECURE ? kQ4HostSecureMatch : kQ4OtherMatch;
}

// The hard action is ignored, as the q4 match tables hold none. The board kind matters: the same
// numbers can mean a type on one kind and nothing on the other. No match leaves *id and name alone
// and still returns 0.
int CQ4SecureProfile::MatchAgentValues(DWORD security_type, DWORD learn, DWORD, DWORD soft, WORD board_kind,
                                       WORD* id, CString& name) {
  for (const SpPortMatch* m = GetPortMatchTable(board_kind); m->id != 0; ++m) {
    if (m->security_type != security_type || m->learn != learn || m->soft_action != soft) continue;
    *id = m->id;
    GetSecureTypeName(m->id, name);
    break;
  }
  return 0;
}

int CQ4SecureProfile::GetBoardValues(WORD id, WORD board_kind, DWORD* status, DWORD* action) {
  for (const SpPortMatch* m = GetPortMatchTable(board_kind); m->id != 0; ++m) {
    if (m->id != id) continue;
    *status = m->security_type >> 16;
    *action = m->soft_action;
    return 0;
  }
  return 1;
}

// Takes the security type apart again. Example: id 4 on another board stops at Words(1, 2), 1, 3,
// which gives transmit 1, status 2, learn 1 and action 3.
int CQ4SecureProfile::GetPortValues(WORD id, WORD board_kind, DWORD* status, DWORD* action, DWORD* learn,
                                    DWORD* transmit) {
  for (const SpPortMatch* m = GetPortMatchTable(board_kind); m->id != 0; ++m) {
    if (m->id != id) continue;
    *status = m->security_type >> 16;
    *action = m->soft_action;
    *learn = m->learn;
    *transmit = m->security_type & 0xFFFF;
    return 0;
  }
  return 1;
}

int CQ4SecureProfile::GetBoardValueTexts(WORD id, WORD board_kind, CString& status, CString& action) {
  for (const SpPortValues* v = GetPortValueTable(board_kind); v->id != 0; ++v) {
    if (v->id != id) continue;
    status = Load(v->status);
    action = Load(v->action);
    return 0;
  }
  return 1;
}

int CQ4SecureProfile::GetPortValueTexts(WORD id, WORD board_kind, CString& status, CString& action, CString& learn,
                                        CString& transmit) {
  for (const SpPortValues* v = GetPortValueTable(board_kind); v->id != 0; ++v) {
    if (v->id != id) continue;
    status = Load(v->status);
    action = Load(v->action);
    learn = Load(v->learn);
    transmit = Load(v->transmit);
    return 0;
  }
  return 1;
}

// Port 0 addresses the whole board, any other port a single one. Only state 3 is told apart; all
// others set the type. The object and value lists are emptied first, so they are empty after a
// return of 1.
int CQ4SecureProfile::BuildEntrySet(WORD id, WORD state, WORD slot, WORD port, const char*, WORD board_kind,
                                    CString& objects, CString& values, BYTE* instance, WORD* count,
                                    DWORD* security_type) {
  objects.Empty();
  values.Empty();
  Zero(instance);
  instance[4] = static_cast<BYTE>(slot);
  instance[5] = static_cast<BYTE>(port);
  const bool remove = state == 3;
  // A delete is sent as type 1 with its status text replaced by Off. Both value tables have a row
  // for id 1, so a delete succeeds whatever id the caller passed.
  if (remove) id = 1;
  const WORD kind = board_kind == SP_BOARD_HOST_SECURE ? SP_BOARD_HOST_SECURE : SP_BOARD_OTHER;
  DWORD status_word = 0, action_word = 0;
  if (port != 0) {
    CString status, action, learn, transmit;
    if (GetPortValueTexts(id, kind, status, action, learn, transmit) != 0) return 1;
    if (remove) status = Load(IDS_Q4_OFF);
    // Only host secure ports take learn mode and transmit as well. Object list, value list and
    // *count must agree, so change the three together.
    if (kind == SP_BOARD_HOST_SECURE) {
      objects = Load(IDS_Q4_PORT_OBJECTS);
      values = Fill(IDS_Q4_PORT_VALUES, {status.str(), action.str(), learn.str(), transmit.str()});
      *count = 4;
    } else {
      objects = Load(IDS_Q4_PLAIN_PORT_OBJECTS);
      values = Fill(IDS_Q4_PLAIN_PORT_VALUES, {status.str(), action.str()});
      *count = 2;
    }
    // Packs status in the low word and action in the high word: id 4 on another board has status 2
    // and action 3, giving 0x00030002. For an id with texts but no numbers, such as 3 on a host
    // secure board, the caller's value stays. A delete yields the numbers of type 1.
    if (GetBoardValues(id, kind, &status_word, &action_word) == 0)
      *security_type = (status_word & 0xFFFF) | (action_word << 16);
  } else {
    CString status, action;
    if (GetBoardValueTexts(id, kind, status, action) != 0) return 1;
    if (remove) status = Load(IDS_Q4_OFF);
    objects = Load(IDS_Q4_BOARD_OBJECTS);
    values = Fill(IDS_Q4_BOARD_VALUES, {status.str(), action.str()});
    *count = 2;
    if (GetBoardValues(id, kind, &status_word, &action_word) == 0) *security_type = status_word & 0xFFFF;
  }
  return 0;
}

// For q4 the slot and port travel as values and only the MAC address goes into the instance,
// unlike the q7 node, whose instance carries them all. The segment and access arguments are not
// used.
int CQ4SecureProfile::BuildNodeSet(WORD state, WORD slot, WORD port, WORD, WORD, const char* mac, const char*,
                                   CString& objects, WORD* count, CString& values, BYTE* instance) {
  UINT status = 0;
  switch (state) {
    case 1:
    case 2: status = IDS_Q4_NODE_VALID; break;  // a modified node is sent valid again
    case 3: status = IDS_Q4_NODE_INVALID; break;
    default: return 1;
  }
  objects = Load(IDS_Q4_NODE_OBJECTS);
  values = Fill(IDS_Q4_NODE_VALUES, {std::to_string(slot), std::to_string(port), Load(status).str()});
  *count = 3;
  Zero(instance);
  vMacTextToBytes(instance + 6, mac ? mac : "");
  return 0;
}
