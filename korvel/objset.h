// MIB object sets of lvgil.ini and the decoding of replies into row records.
//
// The switch program never hard-codes the MIB objects it asks an agent for:
// each kind of request names a set section of lvgil.ini ([TOPOLOGY],
// [PORTCFG], ...), whose keys ("type:version", either part "*") pick a
// definition section by the agent's type name and version. A definition
// lists the objects ("O1".."On"), maps display labels to them ("I1".."Im")
// and describes the records packed in one bulk value ("EOS1".."EOSj").
// bLoadObjectSet loads one for an agent into a tracked MIBOBJSET block;
// bParseReply decodes a CAgentSrv reply with it into an array of fixed-size
// row records laid out by the caller's column table, growing by ten rows.
// Also here: the lvgil.ini key readers ([General], [LBM] and the keys of a
// definition), the 2000-byte key buffer, and the column tables of the row
// records the program decodes. Requests themselves go out through util.h.
// Results are codes. One thread only.
#pragma once

#include <cstddef>

#include "include/corvan.h"
#include "platform/win/le.h"
#include "platform/win/module.h"
#include "platform/win/windef.h"

class CAgentSrv;

// ---- String ids -------------------------------------------------------------------

constexpr UINT IDS_LVGIL_INI = 2830;  // "lvgil.ini"
constexpr UINT IDS_SEC_GENERAL = 2831;
constexpr UINT IDS_SEC_LBM = 2832;
// [General]
constexpr UINT IDS_KEY_SWSTAT_POLL = 2833;
constexpr UINT IDS_KEY_DOMAINCHG_POLL = 2834;
constexpr UINT IDS_KEY_COMMCHG_POLL = 2835;
// [LBM]
constexpr UINT IDS_KEY_DETECTINTV = 2836;
constexpr UINT IDS_KEY_ANALYSISINTV = 2837;
constexpr UINT IDS_KEY_CFGTIMEOUT = 2838;
constexpr UINT IDS_KEY_DEFDETECTINTV = 2839;
constexpr UINT IDS_KEY_DEFANALYINTV = 2840;
constexpr UINT IDS_KEY_DEFDIFUTIL = 2841;
// The set sections.
constexpr UINT IDS_SET_TOPOLOGY = 2842;
constexpr UINT IDS_SET_PORTCFG = 2843;
constexpr UINT IDS_SET_TOPOBASE = 2844;
constexpr UINT IDS_SET_SHOWNODES = 2845;
constexpr UINT IDS_SET_MATRIXSTATUS = 2846;
constexpr UINT IDS_SET_MATRIXSDBULK = 2847;
constexpr UINT IDS_SET_DOMAINCHG = 2848;
constexpr UINT IDS_SET_TRUNKLIST = 2849;
constexpr UINT IDS_KEY_REMOVEDUPLICATE = 2850;

// Column labels of the row records (the item labels of the definitions).
constexpr UINT IDS_COL_SLOT = 3300;
constexpr UINT IDS_COL_PORT = 3301;
constexpr UINT IDS_COL_IPADDR = 3302;
constexpr UINT IDS_COL_MACADDR = 3303;
constexpr UINT IDS_COL_LOCALSEG = 3304;
constexpr UINT IDS_COL_SEGID = 3305;
constexpr UINT IDS_COL_IFIPADDR = 3306;
constexpr UINT IDS_COL_DOMAINID = 3307;
constexpr UINT IDS_COL_PART = 3308;
constexpr UINT IDS_COL_LINKSTATUS = 3309;
constexpr UINT IDS_COL_MEDIA = 3310;
constexpr UINT IDS_COL_LINK = 3311;
constexpr UINT IDS_COL_SPEED = 3312;
constexpr UINT IDS_COL_MAC_ADDRESS = 3313;
constexpr UINT IDS_COL_STATUS = 3314;
constexpr UINT IDS_COL_DCE = 3315;
constexpr UINT IDS_COL_VENDORTYPE = 3316;
constexpr UINT IDS_COL_AUTHSTATUS = 3317;
constexpr UINT IDS_COL_FROMLSID = 3318;
constexpr UINT IDS_COL_FROMSLOT = 3319;
constexpr UINT IDS_COL_FROMPORT = 3320;
constexpr UINT IDS_COL_TOLSID = 3321;
constexpr UINT IDS_COL_TOSLOT = 3322;
constexpr UINT IDS_COL_TOPORT = 3323;
constexpr UINT IDS_COL_STATE = 3324;
constexpr UINT IDS_COL_ID = 3325;
constexpr UINT IDS_COL_CONFCHNGS = 3326;
constexpr UINT IDS_COL_CONFLSTCHNG = 3327;
constexpr UINT IDS_COL_SA_ADDRESS = 3328;
constexpr UINT IDS_COL_DA_ADDRESS = 3329;
constexpr UINT IDS_COL_TRAFFIC_PKTS = 3330;
constexpr UINT IDS_COL_TRAFFIC_OCTETS = 3331;
constexpr UINT IDS_COL_PAGENO = 3332;
constexpr UINT IDS_COL_BULK = 3333;

// ---- Records ----------------------------------------------------------------------

// The agent key record: the caller fills the profile id (the agent id that
// CAgentSrv holds after identification); bLoadObjectSet fills the type name
// and the version from the agent's profile.
namespace agentkey {
inline constexpr le::Field dwProfileId{0, 4};
inline constexpr le::Field reserved{4, 11};
inline constexpr le::Field szTypeName{15, 32};  // up to 31 characters and a NUL
inline constexpr le::Field szVersion{47, 17};   // up to 16 characters and a NUL
inline constexpr std::size_t kSize = 64;
static_assert(reserved.end() == szTypeName.offset && szTypeName.end() == szVersion.offset && szVersion.end() == kSize);
}  // namespace agentkey

// MIBOBJSET: one tracked block per loaded set, then the items.
namespace mibobjset {
inline constexpr le::Field wEosCount{0, 2};
inline constexpr le::Field hEosTable{2, 2};    // a second tracked block of EOS fields
inline constexpr le::Field wEosRecSize{4, 2};  // EOSStruSize
inline constexpr le::Field wItemCount{6, 2};
inline constexpr std::size_t kItemsAt = 8;
// One item.
inline constexpr le::Field szLabel{0, 61};
inline constexpr le::Field szObject{61, 61};
inline constexpr std::size_t kItemSize = 122;
static_assert(wItemCount.end() == kItemsAt && szObject.end() == kItemSize);
}  // namespace mibobjset

// One field of the records packed in a bulk value.
namespace eosfield {
inline constexpr le::Field wColumnId{0, 2};  // 0 until a reply is decoded
inline constexpr le::Field szLabel{2, 61};
inline constexpr le::Field wOffset{63, 2};
inline constexpr le::Field wSize{65, 2};
inline constexpr le::Field bValueType{67, 1};  // 0 as loaded
inline constexpr le::Field bSpare{68, 1};
inline constexpr std::size_t kSize = 69;
static_assert(szLabel.end() == wOffset.offset && bSpare.end() == kSize);
}  // namespace eosfield

constexpr std::size_t OS_MAX_OBJECTS = 80;
constexpr std::size_t OS_NAME_SIZE = 80;  // an object or definition name: 79 characters
constexpr std::size_t OS_KEYBUF_SIZE = 2000;
constexpr std::size_t OS_ROWBUF_SIZE = 2048;  // decoded records of one reply row
constexpr WORD OS_ROW_GROWTH = 10;

// Row types of a column.
constexpr BYTE RT_LONG = 1;  // 1 and 2: 32-bit
constexpr BYTE RT_LONG2 = 2;
constexpr BYTE RT_WORD = 3;  // 3, 4 and every type not listed: 16-bit
constexpr BYTE RT_WORD2 = 4;
constexpr BYTE RT_TEXT = 5;    // text and a NUL
constexpr BYTE RT_OCTETS = 6;  // 6, 9 and 10: octets
constexpr BYTE RT_BYTE = 7;
constexpr BYTE RT_NETADDR = 8;  // a network address value only
constexpr BYTE RT_OCTETS9 = 9;
constexpr BYTE RT_OCTETS10 = 10;

// One column of a caller's row record: the string id of its label, its
// place in the row, its row type, and whether it is the bulk value whose
// packed records become rows.
struct MIBCOLUMN {
  WORD wLabelId;
  WORD wOffset;
  WORD wSize;
  BYTE bRowType;
  BYTE bBulk;
};

// The caller's reply parse context. wResult receives the request result
// (util.h, iMapReplyCode); on a reply that must be continued bContinue is
// set and hSaved holds the block to resubmit with iRequestMib.
constexpr WORD PR_MODE_WALK = 0;
constexpr WORD PR_MODE_GET = 1;  // a single-instance get: one row whenever data came back
struct PARSECTX {
  CAgentSrv* server = nullptr;
  WORD wRequestId = 0;
  BOOL bContinue = FALSE;
  HGLOBAL hSaved{};
  WORD wResult = 0;
  HGLOBAL hObjSet{};
  WORD wRowSize = 0;
  WORD wColumns = 0;  // at most OS_MAX_COLUMNS
  const MIBCOLUMN* columns = nullptr;
  WORD wMode = PR_MODE_WALK;
};
constexpr WORD OS_MAX_COLUMNS = 20;

// ---- The key buffer -------------------------------------------------------------------

// The 2000-byte block (kept locked) into which section key lists are read,
// made at program start and freed at exit. Without it the loaders use a
// buffer of their own.
HGLOBAL hAllocKeyBuffer();
void vFreeKeyBuffer();

// ---- Loading a set ----------------------------------------------------------------------

// Loads the definition that set section `setSection` of the INI file of
// string `iniFileId` selects for the agent of `agentKey` (its profile id
// filled in; its type name and version are filled here). 1 when loaded:
// *objectCount names, the list of them in `objects` separated by commas
// (at most listSize - 1 characters), and in *set the MIBOBJSET (null when
// the definition has no items). 0 with nothing allocated when the profile is
// unknown, no key matches, the definition name is empty, there are no
// objects or more than OS_MAX_OBJECTS, or the list does not fit.
BOOL bLoadObjectSet(BYTE* agentKey, UINT iniFileId, const char* setSection, WORD* objectCount, char* objects,
                    std::size_t listSize, HGLOBAL* set);

// Frees the EOS table and the set block and zeroes *set.
void vFreeObjectSet(HGLOBAL* set);

// The change polls' set: identifies `agent` on `server` with its own
// communities (the suite's defaults when the device database has none) and
// loads its "DOMAINCHG" set of lvgil.ini into *set, first freeing the set
// held there. 1 when loaded, the set's objects one per line in `objects`
// (at most 199 characters) and their number in *count; else 0 and *set 0.
BOOL bLoadChangeSet(CAgentSrv* server, const NETADDR& agent, HGLOBAL* set, char* objects, WORD* count);

// The object name of the first item whose label equals `label` (case
// matters). 1 when found (cut to size - 1 characters), else 0.
BOOL bFindItemObject(const char* label, HGLOBAL set, char* out, std::size_t size);

// ---- Keys of lvgil.ini and the other suite INI files ------------------------------------

// Reads `key` (default `def`) from the INI file of string `iniFileId`: with
// an agent key record from the definition section that the set section of
// string `sectionId` selects for the agent, where the key's type part must
// be the agent's type name ("*" is taken for the version only); without
// one from the section itself. A set that selects nothing gives the
// default. 1 when the value is not empty; 0 with `out` empty otherwise.
BOOL bGetSetKey(const BYTE* agentKey, UINT iniFileId, UINT sectionId, const char* key, char* out, std::size_t size,
                const char* def);
BOOL bGetSetKeyById(const BYTE* agentKey, UINT iniFileId, UINT sectionId, UINT keyId, char* out, std::size_t size,
                    const char* def);

// [General] and [LBM] of lvgil.ini, each key with its own default
// (SWSTAT_POLL "", DOMAINCHG_POLL "60", COMMCHG_POLL "30"; DETECTINTV "",
// ANALYSISINTV "", CFGTIMEOUT "30", DEFDETECTINTV "5", DEFANALYINTV "30",
// DEFDIFUTIL "5"). As bGetSetKey; 0 also for a key id of neither section.
BOOL bGetGeneralKey(UINT keyId, char* out, std::size_t size);
BOOL bGetLbmKey(UINT keyId, char* out, std::size_t size);

// ---- Row records ------------------------------------------------------------------------

// Decodes a reply (reply code, request id and block as CAgentSrv delivered
// them) into *rows / *rowCount with the context's set and column table.
// 0 when the reply carried no usable data: no block, no answer, noSuchName,
// a request id of 0 or another than the context's, no variable description
// (the block is freed). Otherwise 1: the rows of the reply are appended (a
// row that cannot be decoded ends the decoding and sets the result to
// failed), and the block is freed unless the reply must be continued.
BOOL bParseReply(PARSECTX* ctx, WORD replyCode, WORD requestId, HGLOBAL block, HGLOBAL* rows, WORD* rowCount,
                 BOOL show);

// Copies `row` (rowSize bytes) to position rowCount of *rows, growing the
// block by ten rows when it is full (a new block when there is none). 1 when
// copied (the caller adds 1 to its count), 0 when no memory was left.
BOOL bAppendRow(HGLOBAL* rows, WORD rowCount, WORD rowSize, const BYTE* row);

// Enlarges an existing rows block to hold (rowCount / 10 + 1) * 10 rows
// when it holds fewer; no block stays no block. 0 only for a null `rows`.
BOOL bReserveRows(HGLOBAL* rows, WORD rowCount, WORD rowSize);

// ---- The program's row records --------------------------------------------------------------

namespace korvel {

// The strings of this module, for the program's string table.
win::StringTable ObjSetStrings();

namespace rows {
// Topology rows ([TOPOLOGY], [TOPOBASE]), 37 bytes.
inline constexpr WORD kTopoSize = 37;
inline constexpr MIBCOLUMN kTopo[] = {
    {IDS_COL_SLOT, 0, 2, RT_WORD, 0},          {IDS_COL_PORT, 2, 2, RT_WORD, 0},
    {IDS_COL_IPADDR, 4, 11, RT_NETADDR, 0},    {IDS_COL_MACADDR, 15, 6, RT_OCTETS9, 0},
    {IDS_COL_LOCALSEG, 21, 1, RT_BYTE, 0},     {IDS_COL_SEGID, 22, 4, RT_LONG2, 0},
    {IDS_COL_IFIPADDR, 26, 11, RT_NETADDR, 0},
};
// Port configuration rows ([PORTCFG]), 18 bytes.
inline constexpr WORD kPortCfgSize = 18;
inline constexpr MIBCOLUMN kPortCfg[] = {
    {IDS_COL_SLOT, 0, 2, RT_WORD2, 0},  {IDS_COL_PORT, 2, 2, RT_WORD2, 0},        {IDS_COL_DOMAINID, 4, 4, RT_LONG, 0},
    {IDS_COL_PART, 8, 2, RT_WORD2, 0},  {IDS_COL_LINKSTATUS, 10, 2, RT_WORD2, 0}, {IDS_COL_MEDIA, 12, 2, RT_WORD2, 0},
    {IDS_COL_LINK, 14, 2, RT_WORD2, 0}, {IDS_COL_SPEED, 16, 2, RT_WORD2, 0},
};
// Show-node rows ([SHOWNODES]), 18 bytes.
inline constexpr WORD kShowNodesSize = 18;
inline constexpr MIBCOLUMN kShowNodes[] = {
    {IDS_COL_MAC_ADDRESS, 0, 6, RT_OCTETS9, 0}, {IDS_COL_SLOT, 6, 2, RT_WORD2, 0},
    {IDS_COL_PORT, 8, 2, RT_WORD2, 0},          {IDS_COL_STATUS, 10, 2, RT_WORD2, 0},
    {IDS_COL_DCE, 12, 2, RT_WORD2, 0},          {IDS_COL_VENDORTYPE, 14, 2, RT_WORD2, 0},
    {IDS_COL_AUTHSTATUS, 16, 2, RT_WORD2, 0},
};
// Trunk rows ([TRUNKLIST]), 26 bytes.
inline constexpr WORD kTrunkSize = 26;
inline constexpr MIBCOLUMN kTrunk[] = {
    {IDS_COL_FROMLSID, 0, 8, RT_OCTETS, 0}, {IDS_COL_FROMSLOT, 8, 2, RT_WORD2, 0},
    {IDS_COL_FROMPORT, 10, 2, RT_WORD2, 0}, {IDS_COL_TOLSID, 12, 8, RT_OCTETS, 0},
    {IDS_COL_TOSLOT, 20, 2, RT_WORD2, 0},   {IDS_COL_TOPORT, 22, 2, RT_WORD2, 0},
    {IDS_COL_STATE, 24, 2, RT_WORD2, 0},
};
// Configuration-change rows ([DOMAINCHG]), 12 bytes.
inline constexpr WORD kDomainChgSize = 12;
inline constexpr MIBCOLUMN kDomainChg[] = {
    {IDS_COL_ID, 0, 4, RT_LONG, 0},
    {IDS_COL_CONFCHNGS, 4, 4, RT_LONG, 0},
    {IDS_COL_CONFLSTCHNG, 8, 4, RT_LONG, 0},
};
// Matrix status rows ([MATRIXSTATUS]), 2 bytes.
inline constexpr WORD kMatrixStatusSize = 2;
inline constexpr MIBCOLUMN kMatrixStatus[] = {{IDS_COL_STATUS, 0, 2, RT_WORD2, 0}};
// Matrix rows ([MATRIXSDBULK]), 24 bytes, filled from the records packed in
// the "Bulk" value.
inline constexpr WORD kMatrixSize = 24;
inline constexpr MIBCOLUMN kMatrix[] = {
    {IDS_COL_SA_ADDRESS, 0, 6, RT_OCTETS, 0},  {IDS_COL_DA_ADDRESS, 6, 6, RT_OCTETS, 0},
    {IDS_COL_TRAFFIC_PKTS, 12, 4, RT_LONG, 0}, {IDS_COL_TRAFFIC_OCTETS, 16, 4, RT_LONG, 0},
    {IDS_COL_PAGENO, 20, 4, RT_LONG, 0},       {IDS_COL_BULK, 0, 1400, RT_OCTETS, 1},
};
template <std::size_t N>
constexpr WORD Count(const MIBCOLUMN (&)[N]) {
  return static_cast<WORD>(N);
}
}  // namespace rows

}  // namespace korvel

// A reply of the change polls' walk (request `requestId` with bLoadChangeSet's
// `set`), decoded into "wm_domain_Chg" rows. 1 with the rows (the caller
// frees them) when it decoded with result 0 and at least one row; else 0.
// When the walk goes on, *cont and *saved are set for the same request again
// (untouched otherwise).
BOOL bTakeChangeRows(CAgentSrv* server, WORD requestId, HGLOBAL set, WORD code, WORD replyId, HGLOBAL block,
                     DWORD* cont, HGLOBAL* saved, HGLOBAL* rows, WORD* count);
