// Agent security profiles: between the security modes a person picks
// (secure types, ids from 1) and the values of a hub agent's MIB, for the
// q7 family (CQ7SecureProfile) and the q4 family (CQ4SecureProfile). A
// profile owns the constant tables of its family, names the secure types
// (drelmax.ini, in the names section of the agent's profile section, which
// the person may rename), formats them for the lists, fills the action
// combo boxes, matches the values read from an agent to a secure type and
// builds the SET requests of the apply cycle: object names and value texts
// (one line each, as CAgentSrv::iSetObjects takes them) and the 52-byte
// instance record.
//
// A catalogue row is seven 16-bit words: id, learn mode (0 off, 1
// continuous auto-learn, 2 one-shot auto-learn, 3 single MAC), soft
// intrusion, eavesdrop protection, hard intrusion (0/1), hard action (0
// none, 1 jam with auto-heal, 2 partition), soft action (1 none, 2 trap,
// 3 partition, 4 trap and partition).
#pragma once

#include <cstdint>

#include "platform/afx/cstring.h"
#include "platform/afx/object.h"
#include "platform/afx/wnd.h"
#include "platform/win/windef.h"

constexpr std::size_t SP_INSTANCE_SIZE = 52;
constexpr int SP_NAME_MAX = 20;

// Board kinds of the q4 tables: a board that can do host-based security,
// and any other.
constexpr WORD SP_BOARD_HOST_SECURE = 1;
constexpr WORD SP_BOARD_OTHER = 0;

// The columns of a catalogue row.
enum SpColumn { kSpId, kSpLearn, kSpSoftIntrusion, kSpEavesdrop, kSpHardIntrusion, kSpHardAction, kSpSoftAction };

// The catalogue: rows of seven words, ended by a row of id 0.
using SpCatalogue = const WORD (*)[7];

struct SpAgentValues {  // a q7 agent value row
  WORD id;
  DWORD security_type, learn, hard_action, soft_action;
};
struct SpLabels {  // the string ids of a q7 id's four labels
  WORD id;
  UINT security_type, learn, hard_action, soft_action;
};
struct SpAction {  // action code, hard action, soft action
  WORD code, hard, soft;
};
struct SpActionList {  // soft intrusion, hard intrusion, eavesdrop, list string id
  WORD soft, hard, eavesdrop;
  UINT list;
};
struct SpPortValues {  // a q4 value text row: status, transmit security, learn mode, action
  WORD id;
  UINT status, transmit, learn, action;
};
struct SpPortMatch {  // a q4 agent value row: security type (first word low), learn mode, soft action
  WORD id;
  DWORD security_type, learn, soft_action;
};

class CQ7SecureProfile : public CObject {
 public:
  // Reads the names section: [Agent] "CurrentContext" names the profile
  // section, whose "SecureProfiles" names it ("Secure Profiles" when empty).
  CQ7SecureProfile();
  ~CQ7SecureProfile() override = default;

  // The combo's selected item data is an action code: its hard and soft
  // action go into the record, then as MatchCatalogue. 0.
  virtual int MatchActionChoice(WORD* record, HWND combo, int table, CString& name, WORD* id);
  // The first catalogue row whose six codes equal the record's: its id and
  // name; nothing changes when none matches. 0.
  virtual int MatchCatalogue(const WORD* record, CString& name, WORD* id);
  virtual int GetMibLabels(WORD id, CString& security_type, CString& learn, CString& hard, CString& soft);
  virtual int GetAgentValues(WORD id, DWORD* security_type, DWORD* learn, DWORD* hard, DWORD* soft);
  // The first agent value row equal to the values (q4: of the board
  // kind's table, hard action not compared): its id and name. 0.
  virtual int MatchAgentValues(DWORD security_type, DWORD learn, DWORD hard, DWORD soft, WORD board_kind, WORD* id,
                               CString& name);
  virtual int FindSecureTypeByName(const char* name, WORD* id);
  // The row of id + 1; with filter 0 the walk goes on to the first row
  // that is id 1 or has no learning, eavesdrop or hard intrusion (what a
  // board without host-based security carries). 0 found, 1 none.
  virtual int NextSecureType(int filter, CString& name, WORD* id);
  // The soft intrusion code of the id, 1 when the id is unknown.
  virtual int HasNodeAccessList(WORD id);
  // Runs the secure type dialog modally over the filter flag's types; on OK
  // its name (at most 20 characters) goes into `name`. The dialog's result.
  virtual int RunSecureTypeDialog(char* name, int filter, CWnd* parent = nullptr);
  // Row `position` of the catalogue as 14 bytes: 0, or 1 at the end.
  virtual int GetCatalogueRow(BYTE* out, int position);
  // Name and the six texts of the id, tab-separated: 0, or 1 for id 0 or
  // an unknown id.
  virtual int FormatSecureType(WORD id, CString& out);
  virtual void GetSecureTypeName(WORD id, CString& out);
  virtual void SetSecureTypeName(WORD id, const char* name);
  // The SET request of a SecureEntry: 0 built, 1 nothing to send.
  virtual int BuildEntrySet(WORD id, WORD state, WORD slot, WORD port, const char* mac, WORD board_kind,
                            CString& objects, CString& values, BYTE* instance, WORD* count, DWORD* security_type);
  // The SET request of a NodeAccessEntry: 0 built, 1 nothing to send.
  virtual int BuildNodeSet(WORD state, WORD slot, WORD port, WORD segment_type, WORD segment, const char* mac,
                           const char* access_enum, CString& objects, WORD* count, CString& values, BYTE* instance);
  // Fills the combo with the action list of the flags. 0.
  virtual int FillActionList(HWND combo, WORD soft, WORD hard, WORD eavesdrop);
  virtual BOOL UsesSingleMac(WORD id);
  virtual BOOL LookupAction(const SpAction* table, WORD code, WORD* hard, WORD* soft);
  virtual SpCatalogue GetCatalogue();
  virtual const SpAction* GetActionTable();
  virtual const SpAgentValues* GetAgentValueTable();
  virtual const SpLabels* GetLabelTable();
  virtual const SpActionList* GetActionListTable();
  virtual void GetRowFormat(CString& out);
  virtual void SoftActionText(int value, CString& out);
  virtual void HardActionText(int value, CString& out);
  virtual void EavesdropText(int value, CString& out);
  virtual void HardIntrusionText(int value, CString& out);
  virtual void LearnModeText(int value, CString& out);
  virtual void SoftIntrusionText(int value, CString& out);

  const char* NamesSection() const { return m_szNamesSection; }

 protected:
  // The catalogue row of the id, null when none.
  const WORD* CatalogueRow(WORD id);

  char m_szNamesSection[41] = {};
};

class CQ4SecureProfile : public CQ7SecureProfile {
 public:
  CQ4SecureProfile() = default;

  int MatchAgentValues(DWORD security_type, DWORD learn, DWORD hard, DWORD soft, WORD board_kind, WORD* id,
                       CString& name) override;
  int BuildEntrySet(WORD id, WORD state, WORD slot, WORD port, const char* mac, WORD board_kind, CString& objects,
                    CString& values, BYTE* instance, WORD* count, DWORD* security_type) override;
  int BuildNodeSet(WORD state, WORD slot, WORD port, WORD segment_type, WORD segment, const char* mac,
                   const char* access_enum, CString& objects, WORD* count, CString& values, BYTE* instance) override;
  SpCatalogue GetCatalogue() override;
  const SpActionList* GetActionListTable() override;

  virtual const SpPortValues* GetPortValueTable(WORD board_kind);
  virtual const SpPortMatch* GetPortMatchTable(WORD board_kind);
  // Of the first agent value row of the id: the security type's second
  // word and the soft action. 0, or 1 for an unknown id.
  virtual int GetBoardValues(WORD id, WORD board_kind, DWORD* status, DWORD* action);
  // Status and action texts of the id.
  virtual int GetBoardValueTexts(WORD id, WORD board_kind, CString& status, CString& action);
  // The security type's second word, the soft action, the learn mode and
  // the security type's first word.
  virtual int GetPortValues(WORD id, WORD board_kind, DWORD* status, DWORD* action, DWORD* learn, DWORD* transmit);
  // Status, action, learn mode and transmit security texts.
  virtual int GetPortValueTexts(WORD id, WORD board_kind, CString& status, CString& action, CString& learn,
                                CString& transmit);
};
