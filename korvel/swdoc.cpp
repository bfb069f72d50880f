// The switch view's document. See swdoc.h.
#include "korvel/swdoc.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "include/flomen.h"
#include "include/varhop.h"
#include "korvel/dceng.h"
#include "korvel/frameutil.h"
#include "korvel/graphvw.h"
#include "korvel/korvel.h"
#include "korvel/listview.h"
#include "korvel/maputil.h"
#include "korvel/mainfrm.h"
#include "korvel/objset.h"
#include "korvel/util.h"
#include "platform/afx/app.h"
#include "platform/win/codepage.h"
#include "platform/win/atom.h"
#include "snmp/agentsrv.h"
#include <cctype>
#include <cstdlib>

// Collects a switch's ports in two walks that run one after the other, then opens the pop-up and
// refreshes the panes. Attach makes the engine, Validate sends the topology request, OnTopoReply
// follows it with the show-nodes request, and OnNodesReply finishes through OnCollectionDone.
// Replies come back as registered window messages, and TakeWalkReply handles both kinds, choosing
// the members by its flag. The two walks share m_bContinue and m_hSaved, so they must not overlap.
// The busy state begun in Validate spans both walks and has to be ended once, on success or
// failure.
UINT CSwitchViewDoc::s_wmTopo = RegisterWindowMessage("wm_Topo_Objs");
UINT CSwitchViewDoc::s_wmNodes = RegisterWindowMessage("wm_ShowNode_Objs");

BEGIN_MESSAGE_MAP(CSwitchViewDoc, CDeviceViewDoc)
ON_REGISTERED_MESSAGE(CSwitchViewDoc::s_wmTopo, CSwitchViewDoc::OnTopoReply)
ON_REGISTERED_MESSAGE(CSwitchViewDoc::s_wmNodes, CSwitchViewDoc::OnNodesReply)
END_MESSAGE_MAP()

namespace {
// Null when there is no main window or it is of another class, so callers test the answer.
CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }
}  // namespace

CSwitchViewDoc::CSwitchViewDoc(const NETADDR* addr) : CDeviceViewDoc(DOC_SWITCH, addr) {}

// In a destructor the call resolves to this class's own ClosePopups, which calls the base version
// itself.
CSwitchViewDoc::~CSwitchViewDoc() { ClosePopups(); }

// Replaces any engine of an earlier attach, so pointers to the old engine or its agent server must
// not be kept across this call. Answers 0 when the switch could not be identified.
int CSwitchViewDoc::Attach(int restart) {
  CDeviceViewDoc::Attach(restart);
  delete m_pEngine;
  m_pEngine = new CDCEng;
  m_pEngine->CreateAgent(m_hWnd);
  m_pEngine->SetTarget(&m_addr, nullptr, nullptr, 0, nullptr);
  return iIdentifyWithRetry(m_pEngine->m_pAgentSrv, nullptr) == -1 ? 0 : 1;
}

// Every handle is zeroed after it is freed, so clearing twice, or ClosePopups afterwards, frees
// nothing again. The engine and the object sets stay, since Request replaces a set itself.
void CSwitchViewDoc::ClearCollection() {
  if (m_dwPopup) vDestroyPopup(m_dwPopup);
  m_dwPopup = 0;
  m_dwGraph = 0;
  if (m_pGraphView) m_pGraphView->DeleteAllGraphs();
  if (m_pListView) m_pListView->ClearRows();
  FreeDeviceTable();
  if (!m_pPool) m_pPool = new CGrowArray(devrec::kSize);
  vFreeBlock(m_hTopoRows);
  vFreeBlock(m_hNodesRows);
  m_hTopoRows = m_hNodesRows = HGLOBAL{};
  m_wTopoCount = m_wNodesCount = 0;
  if (m_hSaved) vFreeXltrReq(m_hSaved);
  m_hSaved = HGLOBAL{};
  m_bContinue = FALSE;
  // With the ids at 0, a late reply that fails to parse can't end the busy state of a newer
  // collection.
  m_wTopoId = m_wNodesId = 0;
  m_wTopoDone = m_wNodesDone = 0;
}

int CSwitchViewDoc::Validate(int mode) {
  // A collection of before is cleared first, so a second validation
  // neither doubles the nodes nor leaves a pop-up polling.
  ClearCollection();
  if (m_pListView) m_pListView->UpdateCaption();
  m_wMode = static_cast<WORD>(mode);
  // Busy begins only when a request went out; otherwise no reply would come to end it.
  if (Request(true)) vBeginBusy();
  m_strStatus = "Getting Configuration...";
  return 1;
}

void CSwitchViewDoc::Restart(int flag) {
  ClearCollection();
  // Makes RefreshViews show graph 1 rather than graph 2.
  m_wUtil = 1;
  m_wErrors = 0;
  Attach(flag);
  if (flag) {
    Validate(1);
  } else if (CMainFrame* f = Frame()) {
    f->StartConfigJob(&m_addr);
  }
}

// Once the engine is gone, Request answers 0 and TakeWalkReply rejects whatever still arrives,
// because both look for its agent server first.
void CSwitchViewDoc::ClosePopups() {
  if (m_dwPopup) vDestroyPopup(m_dwPopup);
  m_dwPopup = 0;
  CDeviceViewDoc::ClosePopups();
  delete m_pEngine;
  m_pEngine = nullptr;
  vFreeBlock(m_hTopoRows);
  vFreeBlock(m_hNodesRows);
  m_hTopoRows = m_hNodesRows = HGLOBAL{};
  m_wTopoCount = m_wNodesCount = 0;
  if (m_hSaved) vFreeXltrReq(m_hSaved);
  m_hSaved = HGLOBAL{};
  vFreeObjectSet(&m_hTopoSet);
  vFreeObjectSet(&m_hNodesSet);
}

// Loads the object names from the profile's section, turns them into lines and starts the walk.
// Answers 1 only when the request was accepted. The names and their count are kept at index 0 for
// topology and 1 for show-nodes, because a walk that continues must ask for the same objects.
int CSwitchViewDoc::Request(bool topology) {
  if (!m_pEngine || !m_pEngine->m_pAgentSrv) return 0;
  BYTE key[agentkey::kSize] = {};
  DWORD agent = 0;
  m_pEngine->GetProfileIds(nullptr, nullptr, &agent);
  le::put(key, agentkey::dwProfileId, agent);
  HGLOBAL& set = topology ? m_hTopoSet : m_hNodesSet;
  vFreeObjectSet(&set);
  char objects[OS_KEYBUF_SIZE];
  WORD count = 0;
  const std::size_t limit = topology ? 300 : 200;  // 299 and 199 characters
  if (!bLoadObjectSet(key, IDS_LVGIL_INI, topology ? "TOPOLOGY" : "SHOWNODES", &count, objects, limit, &set))
    return 0;
  vCommasToLines(objects);
  m_strObjects[topology ? 0 : 1] = objects;
  m_wObjects[topology ? 0 : 1] = count;
  WORD& id = topology ? m_wTopoId : m_wNodesId;
  id = 0;
  return iRequestMib(m_pEngine->m_pAgentSrv, topology ? s_wmTopo : s_wmNodes, objects, count, VH_WALK, m_hWnd, &id,
                     &m_bContinue, &m_hSaved, nullptr) == 0
             ? 1
             : 0;
}

// One reply of the topology or the show-nodes walk. Answers true once the
// walk is complete and its rows handed to the engine; a walk that goes on is
// asked again behind its last row (every row is kept), and a failure ends
// the busy state.
bool CSwitchViewDoc::TakeWalkReply(bool topology, WPARAM code, LPARAM lp) {
  // The parameter packs two words: 0x12340005 means request 5 with its reply in block 0x1234.
  const WORD id = LOWORD(static_cast<DWORD>(lp));
  const HGLOBAL block{HIWORD(static_cast<DWORD>(lp))};
  WORD& request = topology ? m_wTopoId : m_wNodesId;
  HGLOBAL& rows = topology ? m_hTopoRows : m_hNodesRows;
  WORD& count = topology ? m_wTopoCount : m_wNodesCount;
  PARSECTX ctx;
  ctx.server = m_pEngine ? m_pEngine->m_pAgentSrv : nullptr;
  ctx.wRequestId = request;
  ctx.hObjSet = topology ? m_hTopoSet : m_hNodesSet;
  ctx.wRowSize = topology ? korvel::rows::kTopoSize : korvel::rows::kShowNodesSize;
  ctx.wColumns = topology ? korvel::rows::Count(korvel::rows::kTopo) : korvel::rows::Count(korvel::rows::kShowNodes);
  ctx.columns = topology ? korvel::rows::kTopo : korvel::rows::kShowNodes;
  if (!ctx.server || !bParseReply(&ctx, static_cast<WORD>(code), id, block, &rows, &count, TRUE)) {
    // Only a failure of the current request ends the busy state; a stray reply with another id
    // leaves it alone.
    if (id == request && request) vEndBusy();
    return false;
  }
  if (ctx.bContinue) {
    m_bContinue = ctx.bContinue;
    m_hSaved = ctx.hSaved;
    const int k = topology ? 0 : 1;
    // The new id is taken over only when the request was accepted. The rows so far stay in the
    // member, and the next reply adds to them.
    WORD next = 0;
    if (iRequestMib(ctx.server, topology ? s_wmTopo : s_wmNodes, m_strObjects[k].c_str(), m_wObjects[k], VH_WALK,
                    m_hWnd, &next, &m_bContinue, &m_hSaved, nullptr) == 0)
      request = next;
    else
      vEndBusy();
    return false;
  }
  if (ctx.wResult != 0) {
    vEndBusy();
    return false;
  }
  // A complete walk without rows still counts as done. The engine pointer is non-null here, since
  // ctx.server came from it.
  if (rows) {
    if (topology)
      m_pEngine->AddTopologyRows(rows, count, this);
    else
      m_pEngine->AddShowNodeRows(rows, count, this);
    vFreeBlock(rows);
    // These are references, so the document's own handle and count are reset and the freed block
    // is not released again later.
    rows = HGLOBAL{};
    count = 0;
  }
  return true;
}

// Starts the second walk once the first is complete. If that request fails, busy ends here and the
// nodes flag stays 0, so OnCollectionDone opens no pop-up.
LRESULT CSwitchViewDoc::OnTopoReply(WPARAM code, LPARAM lp) {
  if (!TakeWalkReply(true, code, lp)) return 1;
  if (!Request(false)) vEndBusy();
  m_wTopoDone = 1;
  return 1;
}

LRESULT CSwitchViewDoc::OnNodesReply(WPARAM code, LPARAM lp) {
  if (!TakeWalkReply(false, code, lp)) return 1;
  m_wNodesDone = 1;
  OnCollectionDone();
  vEndBusy();
  return 1;
}

int CSwitchViewDoc::OnCollectionDone() {
  // Both tables are needed: the steps below work on the records built from them together.
  if (!m_wTopoDone || !m_wNodesDone) return 0;
  ChooseAddresses();
  MarkTrunks();
  if (!ClassifyPorts()) return 0;
  DWORD id1 = 0, id2 = 0, id3 = 0;
  if (m_pEngine) m_pEngine->GetProfileIds(&id1, &id2, &id3);
  CMainFrame* frame = Frame();
  // The count is raised while the pop-up opens and the views refresh, and nothing returns in
  // between, so it always comes down again.
  if (frame) ++frame->m_wPopupCreating;
  m_dwPopup = OpenSwitchPopup(&m_addr, id1, id2, id3);
  RefreshViews();
  if (frame) --frame->m_wPopupCreating;
  m_strStatus = "";
  return 1;
}

// Labels the graphs after the first record, or after the switch alone when there are none. A port
// without a usable name gets the address with its place: slot 2 and port 7 add ", S02 P07". The
// name "Unconnected" counts as none, in any letter case.
int CSwitchViewDoc::RefreshViews() {
  char label[64] = {};
  int slot = 1, port = 1;
  char swText[32];
  vAddrToText(&m_addr, swText, sizeof swText);
  if (m_wEntries > 0) {
    const BYTE* r = Record(0);
    const std::string s(le::get_text(r, devrec::szSlot)), p(le::get_text(r, devrec::szPort));
    slot = std::atoi(s.c_str());
    port = std::atoi(p.c_str());
    char name[64] = {};
    const int found = FindPortInfo(swText, s.c_str(), p.c_str(), PI_NAME, name, nullptr);
    std::string n = name;
    std::string lower;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // accented characters can give.
    for (char c : n) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!found || n.empty() || lower == "unconnected")
      std::snprintf(label, sizeof label, "%s, S%02d P%02d", swText, slot, port);
    else
      win::CopyFitted(label, sizeof label, n);
  } else {
    std::snprintf(label, sizeof label, "%s", swText);
  }
  if (m_pGraphView) {
    CWnd* parent = m_pGraphView->GetParent();
    m_pGraphView->AddGraph(parent, 2, &m_addr, 1, slot, port, label);
    // Only the id of this second graph is kept in m_dwGraph.
    m_dwGraph = m_pGraphView->AddGraph(parent, 1, &m_addr, 1, slot, port, label);
    m_pGraphView->ShowGraph(m_wUtil ? 1 : 2);
  }
  if (CMainFrame* f = Frame()) f->RecalcLayout();
  return 1;
}
