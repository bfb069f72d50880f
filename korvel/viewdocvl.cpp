// The domain document: the ports of one switch domain on all its switches,
// collected by the topology engine (request 0x43), one statistics pop-up
// per switch, the report flags the domain list asks, the periodic check of
// the domain's configuration-change counter and the load balance phases.
// See viewdoc.h.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "include/flomen.h"
#include "include/setkav.h"
#include "korvel/frameutil.h"
#include "korvel/graphvw.h"
#include "korvel/korvel.h"
#include "korvel/lbmblk.h"
#include "korvel/lbmext.h"
#include "korvel/listview.h"
#include "korvel/mainfrm.h"
#include "korvel/maputil.h"
#include "include/varhop.h"
#include "korvel/objset.h"
#include "korvel/resource.h"
#include "korvel/trafview.h"
#include "korvel/util.h"
#include "korvel/viewdoc.h"
#include "korvel/vlantopo.h"
#include "platform/afx/app.h"
#include "platform/win/atom.h"
#include "platform/win/host.h"
#include "platform/win/memory.h"
#include "platform/win/procinst.h"
#include "snmp/agentsrv.h"

// Windows gives the same message number to every registration of this text in a session. The
// message map and the iRequestMib call in ChangePollTick both use this member, so the replies to
// the poll end in OnDomainChg.
UINT CVlanViewDoc::s_wmDomainChg = RegisterWindowMessage("wm_domain_Chg");

BEGIN_MESSAGE_MAP(CVlanViewDoc, CDeviceViewDoc)
ON_REGISTERED_MESSAGE(CVlanViewDoc::s_wmDomainChg, CVlanViewDoc::OnDomainChg)
END_MESSAGE_MAP()

namespace {

// The cast yields null when there is no main window or it is of another class, so callers test the
// result before they use it.
CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }
HGLOBAL H(const BYTE* b, le::Field f) { return HGLOBAL{static_cast<WORD>(le::get(b, f))}; }

// The fallback is returned only when the string resource cannot be loaded. A resource text longer
// than 127 characters is cut by the buffer.
std::string LoadText(UINT id, const char* fallback) {
  char buf[128];
  if (LoadString(hGetUtilInstance(), id, buf, sizeof buf) == 0) return fallback;
  return buf;
}

// A list block of `n` items of `size` bytes (tracked, 0x42), filled by `fill`.
template <class Fill>
HGLOBAL MakeList(WORD n, std::size_t size, Fill fill) {
  const HGLOBAL h = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(n * size));
  win::GlobalLockGuard g(h);
  // A null result means the block could not be locked, and nothing is left for the caller to free.
  // Otherwise the caller owns the block until it hands it on, as BuildDeviceTable does to the
  // device table.
  if (!g) {
    vFreeBlock(h);
    return HGLOBAL{};
  }
  for (WORD k = 0; k < n; ++k) fill(g.data() + k * size, k);
  return h;
}

// The configured text wins, and the fallback stands in when the key is missing or empty. A text
// that starts with no number gives 0, and ChangePollTick then asks on every armed tick. Only the
// low 16 bits are kept, so 65596 would become 60.
WORD PeriodOf(UINT key, const char* fallback) {
  char text[16] = {};
  if (!bGetGeneralKey(key, text, sizeof text) || !text[0]) std::snprintf(text, sizeof text, "%s", fallback);
  return static_cast<WORD>(std::strtoul(text, nullptr, 10));
}

}  // namespace

// Returns 0 when no domain document is registered; DestroyPopups skips such a slot. The interval
// depends on the document's port count, so the device table has to be filled before the pop-ups
// are opened.
DWORD OpenDomainPopup(const NETADDR* addr, DWORD id1, DWORD id2, DWORD id3) {
  CDeviceViewDoc* doc = korvel::Docs().domain;
  if (!doc) return 0;
  char file[32] = {};
  if (LoadString(hGetUtilInstance(), IDS_KORVEL_INI, file, sizeof file) == 0) std::snprintf(file, sizeof file, "korvel.ini");
  return OpenDevicePopup(addr, hGetMainFrameWnd(), PopupCallback(POPUP_CB_VLAN), id1, id2, id3, PopupInterval(doc->EntryCount()), file);
}

// ---- Life ----------------------------------------------------------------------------

CVlanViewDoc::CVlanViewDoc(const char* domain, const NETADDR* addr) : CDeviceViewDoc(DOC_DOMAIN, addr) {
  m_strDomain = domain ? domain : "";
  m_hState = hAllocBlock(UT_BLOCK_FLAGS, vlanstate::kSize);
  // The block stays locked until the destructor, so m_pState can be used directly everywhere. It
  // is null when the lock failed, which is why the methods test it. Fields not set here are read
  // later as they are, so they count on a zeroed block.
  m_pState = static_cast<BYTE*>(lpLockBlock(m_hState));
  const WORD period = PeriodOf(IDS_KEY_DOMAINCHG_POLL, "60");
  if (m_pState) {
    le::put(m_pState, vlanstate::wPeriod, period);
    // Starting one short of the period makes the first armed tick ask at once: with 60 the counter
    // starts at 59 and the next tick reaches 60. Later requests are a full period apart.
    le::put(m_pState, vlanstate::wPollTicks, static_cast<WORD>(period - 1));
  }
}

CVlanViewDoc::~CVlanViewDoc() {
  // The order matters: ClosePopups still needs the state block for the pop-up handles and m_pData
  // to unlock the switch list, and FreeData then frees what m_pData holds.
  ClosePopups();
  FreeData();
  if (m_pState) {
    HGLOBAL set = H(m_pState, vlanstate::hChgSet);
    vFreeObjectSet(&set);
    // The saved state of a walk belongs to the document between two requests, so one that is still
    // pending is released here.
    if (const HGLOBAL saved = H(m_pState, vlanstate::hSaved)) vFreeXltrReq(saved);
  }
  vUnlockBlock(m_hState);
  vFreeBlock(m_hState);
  m_pState = nullptr;
}

DWORD CVlanViewDoc::Popup(int i) const {
  if (!m_pState || i < 0 || i >= static_cast<int>(vlanstate::kMaxSwitches)) return 0;
  return le::rd32(m_pState, vlanstate::kPopupsAt + 4 * static_cast<std::size_t>(i));
}

// The count is capped at kMaxSwitches because the pop-up handles and the reported flags are arrays
// of that length in the state block. Loops bounded by this value cannot index past them.
WORD CVlanViewDoc::SwitchCount() const {
  if (!m_pData) return 0;
  return m_pData->wSwitches < vlanstate::kMaxSwitches ? m_pData->wSwitches : static_cast<WORD>(vlanstate::kMaxSwitches);
}

void CVlanViewDoc::DestroyPopups() {
  if (!m_pState) return;
  for (std::size_t i = 0; i < vlanstate::kMaxSwitches; ++i) {
    const DWORD h = le::rd32(m_pState, vlanstate::kPopupsAt + 4 * i);
    if (h) vDestroyPopup(h);
    // Clearing the slot makes a second call harmless. ClearCollection, ClosePopups and the
    // destructor can all come through here in turn.
    le::wr32(m_pState, vlanstate::kPopupsAt + 4 * i, 0);
  }
}

void CVlanViewDoc::FreeData() {
  // The switch list is unlocked with the report map.
  delete m_pReports;
  m_pReports = nullptr;
  // BuildReportMap keeps this lock for as long as m_pSwitches is set. It has to be given back
  // before FreeDomainData releases the data, and the null pointer afterwards prevents a second
  // unlock.
  if (m_pSwitches && m_pData) vUnlockBlock(m_pData->hSwitches);
  m_pSwitches = nullptr;
  if (m_pData) {
    CVlanTopoEng::FreeDomainData(m_pData);
    delete m_pData;
    m_pData = nullptr;
  }
}

int CVlanViewDoc::Attach(int restart) {
  if (!CDeviceViewDoc::Attach(restart)) return 0;
  FreeData();
  delete m_pSrv;
  // The agent server is bound to the window it is created with, so attaching replaces the old one.
  // The domain data goes as well, and a new collection has to supply it.
  m_pSrv = new CAgentSrv(m_hWnd);
  return 1;
}

void CVlanViewDoc::ClosePopups() {
  DestroyPopups();
  CDeviceViewDoc::ClosePopups();
  delete m_pSrv;
  m_pSrv = nullptr;
  delete m_pReports;
  m_pReports = nullptr;
  // The domain data itself stays, only the lock and the map go. A later SwitchReported can
  // therefore build the map again from m_pData.
  if (m_pSwitches && m_pData) vUnlockBlock(m_pData->hSwitches);
  m_pSwitches = nullptr;
}

// What a collection left: the pop-ups, the graphs, the list rows, the
// device table, the domain data copy and the report flags. A second
// validation then neither doubles a row nor leaves a pop-up polling.
void CVlanViewDoc::ClearCollection() {
  DestroyPopups();
  m_dwGraph = 0;
  if (m_pGraphView) m_pGraphView->DeleteAllGraphs();
  if (m_pListView) m_pListView->ClearRows();
  FreeDeviceTable();
  // FreeDeviceTable deletes the record pool together with the table, and AddPort refuses every
  // port without one, so a new pool is made here.
  if (!m_pPool) m_pPool = new CGrowArray(devrec::kSize);
  FreeData();
  if (m_pState)
    for (std::size_t i = 0; i < vlanstate::kMaxSwitches; ++i) le::wr16(m_pState, vlanstate::kReportedAt + 2 * i, 0);
}

// ---- Collection ------------------------------------------------------------------------

int CVlanViewDoc::Validate(int mode) {
  if (m_pListView) m_pListView->UpdateCaption();
  // Before the first configuration result the engine finds no domain: the
  // trunk list's validation, after the result, starts the collection.
  CMainFrame* frame = Frame();
  if (!frame || !frame->GetConfigResult()) return 0;
  // The old results go before the engine starts, so a collection that fails leaves empty views and
  // not the ports of the previous run.
  ClearCollection();
  if (!StartCollection(mode, 0x43, true)) return 0;
  // This is paired with the one vEndBusy on each path through CollectionCallback. When the start
  // fails no callback is expected, so the busy state is not entered.
  vBeginBusy();
  return 1;
}

// Returns 1 when the engine accepted the request; the result then arrives through TopoDone. With
// `fresh` the frame's engine is replaced, so nothing it collected earlier is used again. Without
// it an existing engine is kept.
int CVlanViewDoc::StartCollection(int mode, WORD bits, bool fresh) {
  CMainFrame* frame = Frame();
  if (!frame) return 0;
  m_wMode = static_cast<WORD>(mode);
  if (fresh) {
    delete frame->m_pTopoEng;
    frame->m_pTopoEng = nullptr;
  }
  if (!frame->m_pTopoEng) frame->m_pTopoEng = new CVlanTopoEng;
  TOPO_REQUEST r;
  r.target = m_addr;
  std::snprintf(r.szDomain, sizeof r.szDomain, "%s", m_strDomain.c_str());
  r.wBits = bits;
  r.pfnDone = &CVlanViewDoc::TopoDone;
  // The window handle, not the document pointer, travels with the request. TopoDone compares it
  // with the current domain document and drops the result when they differ.
  r.dwUser = static_cast<DWORD>(m_hWnd.raw());
  r.wRefresh = static_cast<WORD>(mode);
  r.nGlobal = -1;
  r.wAbort = 1;
  if (frame->m_pTopoEng->StartDomain(&r)) {
    m_strStatus = LoadText(IDS_GETTING_CONFIG, "Getting Configuration...");
    return 1;
  }
  // A refused request ends the run: the frame is told by a posted message, handled after this call
  // has returned, and the mode goes back to 0.
  frame->PostMessage(CMainFrame::s_wmTerminate);
  m_wMode = 0;
  return 0;
}

// The engine's callback carries the document's window: a document gone
// since is not called.
void CVlanViewDoc::TopoDone(WORD status, DWORD user) {
  CDeviceViewDoc* doc = korvel::Docs().domain;
  if (!doc || doc->GetSafeHwnd().raw() != static_cast<WORD>(user)) return;
  static_cast<CVlanViewDoc*>(doc)->CollectionCallback(status);
}

void CVlanViewDoc::CollectionCallback(WORD status) {
  m_strStatus = status == 0 ? "" : LoadText(IDS_FAILED, "Failed");
  CMainFrame* frame = Frame();
  if (status != 0) {
    // The busy state ends before the message box opens, so the user does not answer it under a
    // busy cursor.
    vEndBusy();
    iFrameStringBox(IDS_LV022, nullptr, MB_ICONSTOP);
    if (frame) frame->PostMessage(CMainFrame::s_wmTerminate);
    return;
  }
  // The document works on its own copy, because the engine belongs to the frame and the next fresh
  // collection deletes it. BuildDeviceTable takes over the copy and FreeData deletes it; only a
  // failed copy is deleted here.
  auto* data = new DOMAINDATA;
  if (!frame || !frame->m_pTopoEng || !frame->m_pTopoEng->CopyDomainData(data)) {
    delete data;
    vEndBusy();
    return;
  }
  BuildDeviceTable(data);
  OnCollectionDone();
  vEndBusy();
  // A load balance run asked for before the restart starts now.
  if (frame && frame->m_wStartLbmAfterRestart) {
    frame->m_wStartLbmAfterRestart = 0;
    frame->StartLbm();
  }
}

// Takes ownership of `data` and turns each topology row into one port of the device table. Node
// lists become separate blocks owned by the port's entry, and the first node of each kind is also
// written to the record. Returns the number of ports in the table.
int CVlanViewDoc::BuildDeviceTable(DOMAINDATA* data) {
  FreeData();
  m_pData = data;
  if (!m_pPool) m_pPool = new CGrowArray(devrec::kSize);
  {
    win::GlobalLockGuard rows(data->hRows);
    // The row count is not trusted alone: the loop also ends at the last row that lies wholly
    // inside the locked block.
    for (WORD i = 0; rows && i < data->wPorts && (i + 1u) * vtrow::kSize <= rows.size(); ++i) {
      const BYTE* row = rows.data() + i * vtrow::kSize;
      const NETADDR agent = corvan::ReadAddr(row, vtrow::agent.offset);
      char sw[ADDR_TEXT_SIZE], slot[8], port[8];
      // Port keys contain the switch address as vAddrToText writes it. MarkTrunks builds its keys
      // with the same function; another text form would make the look-ups miss.
      vAddrToText(&agent, sw);
      std::snprintf(slot, sizeof slot, "%u", static_cast<unsigned>(le::get(row, vtrow::wSlot)));
      std::snprintf(port, sizeof port, "%u", static_cast<unsigned>(le::get(row, vtrow::wPort)));
      BYTE entry[devent::kSize] = {};
      BYTE record[devrec::kSize] = {};
      const WORD nodes = static_cast<WORD>(le::get(row, vtrow::wNodes));
      if (win::GlobalLockGuard n(H(row, vtrow::hNodes)); nodes && n) {
        // Each MAC takes an 8 byte slot of which 6 are used. The smaller count wins: 5 announced
        // nodes in a block of 32 bytes give 4.
        const WORD count = static_cast<WORD>(std::min<std::size_t>(nodes, n.size() / 8));
        const HGLOBAL list = MakeList(count, macnode::kSize, [&](BYTE* item, WORD k) {
          char mac[MAC_TEXT_SIZE];
          vMacToHex(n.data() + k * 8u, mac);
          le::put_text(item, macnode::szMac, mac);
        });
        if (list && count) {
          le::put(entry, devent::wMacCount, count);
          le::put(entry, devent::hMacList, list.raw());
          char mac[MAC_TEXT_SIZE];
          vMacToHex(n.data(), mac);
          le::put_text(record, devrec::szMac, mac);
          // ClassifyByMac looks the device up by these binary bytes, so the text and the binary
          // form of the first MAC are set together.
          std::memcpy(record + devrec::mac.offset, n.data(), 6);
        } else {
          // A list that cannot be built does not cost the port. It is still added, with a count of
          // 0 and no list handle.
          vFreeBlock(list);
        }
      }
      const WORD hubs = static_cast<WORD>(le::get(row, vtrow::wHubAgents));
      if (win::GlobalLockGuard a(H(row, vtrow::hHubAgents)); hubs && a) {
        const WORD count = static_cast<WORD>(std::min<std::size_t>(hubs, a.size() / vthub::kSize));
        const HGLOBAL list = MakeList(count, addrnode::kSize, [&](BYTE* item, WORD k) {
          const BYTE* hub = a.data() + k * vthub::kSize;
          const NETADDR h = corvan::ReadAddr(hub, vthub::addr.offset);
          char text[ADDR_TEXT_SIZE];
          vFormatAddr(&h, text);
          le::put_text(item, addrnode::szAddr, text);
          le::put(item, addrnode::dwValue, le::get(hub, vthub::dwSegmentId));
        });
        if (list && count) {
          le::put(entry, devent::wAddrCount, count);
          le::put(entry, devent::hAddrList, list.raw());
          // The first hub address is only provisional. ChooseAddresses may put another address
          // from the list in its place once all ports are known.
          const NETADDR first = corvan::ReadAddr(a.data(), vthub::addr.offset);
          char text[ADDR_TEXT_SIZE];
          vFormatAddr(&first, text);
          le::put_text(record, devrec::szAddr, text);
          corvan::WriteAddr(record, devrec::addr.offset, first);
        } else {
          vFreeBlock(list);
        }
      }
      // The lists pass to the table only when AddPort succeeds; after a failure they are still
      // owned here and have to be freed.
      if (!AddPort(sw, slot, port, entry, record)) {
        vFreeBlock(H(entry, devent::hAddrList));
        vFreeBlock(H(entry, devent::hMacList));
      }
    }
  }
  // This has to follow the loop, because the choice counts on how many ports each address occurs.
  ChooseAddresses();
  if (CMainFrame* frame = Frame(); frame && m_pState) {
    BYTE e[cfgdomain::kSize] = {};
    // The domain's id is kept for CheckChanges, which finds the domain's row in a reply by it and
    // does nothing while it is 0.
    if (frame->FindDomain(m_strDomain.c_str(), e, nullptr))
      le::put(m_pState, vlanstate::dwDomainId, le::get(e, cfgdomain::dwId));
  }
  return m_wEntries;
}

int CVlanViewDoc::OnCollectionDone() {
  // Without access to the device database no pop-up is opened and the change poll is not armed.
  if (!ClassifyPorts()) return 0;
  CMainFrame* frame = Frame();
  // The counter tells the frame that pop-ups are being created. No return lies between this line
  // and the decrement below, so the two stay balanced.
  if (frame) ++frame->m_wPopupCreating;
  const WORD n = SwitchCount();
  if (m_pData && m_pSrv && m_pState) {
    win::GlobalLockGuard list(m_pData->hSwitches);
    // The closing flag is tested before each switch, so a frame that begins to close does not get
    // further pop-ups.
    for (WORD i = 0; list && i < n && !(frame && frame->m_wClosing); ++i) {
      const BYTE* s = list.data() + vtswitch::kEntriesAt + i * vtswitch::kSize;
      if (vtswitch::kEntriesAt + (i + 1u) * vtswitch::kSize > list.size()) break;
      const NETADDR agent = corvan::ReadAddr(s, vtswitch::agent.offset);
      // Each switch with its own communities from the device store, the
      // suite's defaults when it has none.
      char read[UT_COMMUNITY_SIZE] = {}, write[UT_COMMUNITY_SIZE] = {};
      WORD timeout = 0;
      bGetCommunities(&agent, read, write, &timeout);
      // One agent server serves all switches in turn. The target has to be set before the
      // identification, and the ids are read only after it, or they would belong to the previous
      // switch.
      m_pSrv->vAssignNewTarget(&agent, read, write, timeout, 0, 0, 0, 3, nullptr);
      iIdentifyWithRetry(m_pSrv, nullptr);
      DWORD id1 = 0, id2 = 0, id3 = 0;
      m_pSrv->vGetProfileIds(&id1, &id2, &id3);
      le::wr32(m_pState, vlanstate::kPopupsAt + 4u * i, OpenDomainPopup(&agent, id1, id2, id3));
    }
  }
  RefreshViews();
  if (frame) --frame->m_wPopupCreating;
  // The poll starts only now, when the ports, the pop-ups and the domain id are in place.
  if (m_pState) le::put(m_pState, vlanstate::wArmed, 1);
  return 1;
}

// The graphs show the first port of the table. Returns 0 without touching them when the table is
// empty.
int CVlanViewDoc::RefreshViews() {
  if (m_wEntries == 0) return 0;
  const BYTE* r = Record(0);
  if (!r) return 0;
  const std::string sw(le::get_text(r, devrec::szSwitch)), s(le::get_text(r, devrec::szSlot)),
      p(le::get_text(r, devrec::szPort));
  NETADDR addr{};
  bTextToAddr(&addr, sw.c_str());
  const int slot = std::atoi(s.c_str()), port = std::atoi(p.c_str());
  char name[64] = {};
  const int found = FindPortInfo(sw.c_str(), s.c_str(), p.c_str(), PI_NAME, name, nullptr);
  std::string label = found ? name : "";
  if (label.empty() || strcasecmp(label.c_str(), "unconnected") == 0) {
    // The port's label in the domain list.
    char text[ADDR_TEXT_SIZE], l[64];
    vFormatAddr(&addr, text);
    // Slot 3 and port 7 give a label that ends in ", S03 P07". It is used when the port has no
    // name or is called "unconnected".
    std::snprintf(l, sizeof l, "%s, S%02d P%02d", text, slot, port);
    label = l;
  }
  if (m_pGraphView) {
    CWnd* parent = m_pGraphView->GetParent();
    m_pGraphView->AddGraph(parent, 2, &addr, 1, slot, port, label.c_str());
    // The port is added as both graph kinds, but only the handle of kind 1 is remembered. Which
    // one is visible follows m_wUtil.
    m_dwGraph = m_pGraphView->AddGraph(parent, 1, &addr, 1, slot, port, label.c_str());
    m_pGraphView->ShowGraph(m_wUtil ? 1 : 2);
  }
  if (CMainFrame* f = Frame()) f->RecalcLayout();
  return 1;
}

void CVlanViewDoc::Restart(int flag) {
  ClearCollection();
  m_wUtil = 1;
  m_wErrors = 0;
  m_wTrafficFilled = m_wRecommendFilled = m_wPreShown = 0;
  if (m_pState) {
    le::put(m_pState, vlanstate::dwLastChange, 0);
    le::put(m_pState, vlanstate::wBoxOpen, 0);
    le::put(m_pState, vlanstate::wArmed, 0);
    // The counter is set one short of the period again, so the first tick after the next arming
    // asks at once.
    le::put(m_pState, vlanstate::wPollTicks, static_cast<WORD>(le::get(m_pState, vlanstate::wPeriod) - 1));
  }
  Attach(flag);
  // With a flag the collection starts directly. Without one the configuration is read first, for
  // the address of this document.
  if (flag) {
    Validate(1);
  } else if (CMainFrame* f = Frame()) {
    f->StartConfigJob(&m_addr);
  }
}

// ---- The domain list's questions --------------------------------------------------------

void CVlanViewDoc::BuildReportMap() {
  // The map is built on the first question after a collection and kept until FreeData or
  // ClosePopups drops it. It leads from the address text to the switch's index, which is also its
  // index in the reported flags.
  if (m_pReports || !m_pData) return;
  m_pReports = new CStrMap(25);
  m_pSwitches = static_cast<const BYTE*>(lpLockBlock(m_pData->hSwitches));
  // The map stays empty when the list cannot be locked. SwitchReported tests m_pSwitches, so it
  // then finds no switch.
  if (!m_pSwitches) return;
  for (WORD i = 0; i < SwitchCount(); ++i) {
    const NETADDR a = corvan::ReadAddr(m_pSwitches + vtswitch::kEntriesAt + i * vtswitch::kSize, vtswitch::agent.offset);
    char text[ADDR_TEXT_SIZE];
    vFormatAddr(&a, text);
    m_pReports->SetAt(text, i);
  }
}

// LV_REPORTED_FIRST asks about this switch alone and marks it. LV_REPORTED_ALL marks it and asks
// whether all have reported. Other values ask the same without marking. For two switches,
// LV_REPORTED_ALL gives 0 after the first and 1 after the second.
int CVlanViewDoc::SwitchReported(const NETADDR* agent, int what) {
  if (!agent || !m_pState) return 0;
  BuildReportMap();
  char text[ADDR_TEXT_SIZE];
  vFormatAddr(agent, text);
  DWORD i = 0;
  if (m_pReports && m_pSwitches && m_pReports->Lookup(text, i) && i < SwitchCount()) {
    const NETADDR a = corvan::ReadAddr(m_pSwitches + vtswitch::kEntriesAt + i * vtswitch::kSize, vtswitch::agent.offset);
    // The text only leads to a candidate; the binary addresses decide before a flag is touched.
    if (bIsAddrEqual(&a, agent)) {
      const std::size_t at = vlanstate::kReportedAt + 2 * i;
      // The list's question: 1 when the switch delivers for the first time.
      if (what == LV_REPORTED_FIRST) {
        const bool before = le::rd16(m_pState, at) != 0;
        le::wr16(m_pState, at, 1);
        return before ? 0 : 1;
      }
      if (what == LV_REPORTED_ALL) le::wr16(m_pState, at, 1);
    }
  }
  // A switch that is not in the domain's list is no first delivery.
  if (what == LV_REPORTED_FIRST) return 0;
  for (WORD k = 0; k < SwitchCount(); ++k)
    if (le::rd16(m_pState, vlanstate::kReportedAt + 2u * k) == 0) return 0;
  return 1;
}

// ---- The change poll --------------------------------------------------------------------

void CVlanViewDoc::ChangePollTick() {
  if (!m_pState || !le::get(m_pState, vlanstate::wArmed)) return;
  const WORD ticks = static_cast<WORD>(le::get(m_pState, vlanstate::wPollTicks) + 1);
  le::put(m_pState, vlanstate::wPollTicks, ticks);
  if (ticks < le::get(m_pState, vlanstate::wPeriod)) return;
  // The counter restarts before the request is tried, so a failed attempt waits a whole period and
  // is not repeated on the next tick.
  le::put(m_pState, vlanstate::wPollTicks, 0);
  if (!m_pSrv) return;
  const NETADDR agent = KorvelApp()->m_switchAgent;
  HGLOBAL set = H(m_pState, vlanstate::hChgSet);
  char objects[OS_KEYBUF_SIZE];
  WORD count = 0;
  const BOOL loaded = bLoadChangeSet(m_pSrv, agent, &set, objects, &count);
  // The handle is stored before the result is tested, so whatever the call left in it is still
  // freed by the destructor.
  le::put(m_pState, vlanstate::hChgSet, set.raw());
  if (!loaded) return;
  m_strObjects = objects;
  m_wObjects = count;
  WORD request = 0;
  BOOL cont = static_cast<BOOL>(le::get(m_pState, vlanstate::wContinue));
  HGLOBAL saved = H(m_pState, vlanstate::hSaved);
  iRequestMib(m_pSrv, s_wmDomainChg, objects, count, VH_WALK, m_hWnd, &request, &cont, &saved, nullptr);
  le::put(m_pState, vlanstate::wRequestId, request);
  le::put(m_pState, vlanstate::wContinue, static_cast<DWORD>(cont));
  le::put(m_pState, vlanstate::hSaved, saved.raw());
}

// The low word of lp is the request id, the high word the handle of the reply block. Without state
// or server the block is released here; otherwise bTakeChangeRows receives it.
LRESULT CVlanViewDoc::OnDomainChg(WPARAM code, LPARAM lp) {
  const WORD id = LOWORD(static_cast<DWORD>(lp));
  const HGLOBAL block{HIWORD(static_cast<DWORD>(lp))};
  if (!m_pState || !m_pSrv) {
    if (block) vFreeXltrReq(block);
    return 1;
  }
  HGLOBAL rows{};
  WORD count = 0;
  DWORD cont = 0;
  HGLOBAL saved{};
  const BOOL got = bTakeChangeRows(m_pSrv, static_cast<WORD>(le::get(m_pState, vlanstate::wRequestId)),
                                   H(m_pState, vlanstate::hChgSet), static_cast<WORD>(code), id, block, &cont, &saved,
                                   &rows, &count);
  if (cont) {
    // The next reply of a walk that goes on: the same request again.
    le::put(m_pState, vlanstate::wContinue, cont);
    le::put(m_pState, vlanstate::hSaved, saved.raw());
  }
  if (got) {
    // The rows are passed to the frame before this document checks them, because CheckChanges may
    // open a message box. They are freed only after both have read them.
    if (CMainFrame* f = Frame()) f->ShareDomainChanges(this, count, rows);
    CheckChanges(count, rows);
  }
  vFreeBlock(rows);
  return 1;
}

void CVlanViewDoc::CheckChanges(WORD count, HGLOBAL rows) {
  if (!m_pState) return;
  const DWORD domain = le::get(m_pState, vlanstate::dwDomainId);
  if (domain == 0) return;
  DWORD value = 0;
  bool found = false;
  {
    win::GlobalLockGuard g(rows);
    for (WORD i = 0; g && i < count && (i + 1u) * chgrow::kSize <= g.size() && !found; ++i) {
      const BYTE* row = g.data() + i * chgrow::kSize;
      if (le::get(row, chgrow::dwId) != domain) continue;
      value = le::get(row, chgrow::dwLast);
      found = true;
    }
  }
  // A reply without the domain's row says nothing about it.
  if (!found) return;
  const DWORD last = le::get(m_pState, vlanstate::dwLastChange);
  // The first value is only a baseline. With 0 stored, a reply of 17 is saved silently, another 17
  // changes nothing, and 18 then opens the box. A reply of 0 resets the baseline.
  if (last == 0 || value == 0) {
    le::put(m_pState, vlanstate::dwLastChange, value);
    return;
  }
  if (last == value) return;
  // The new value is stored before the box opens, so the same change is not announced twice.
  // Changes that arrive while the box is open are recorded without a second box.
  le::put(m_pState, vlanstate::dwLastChange, value);
  if (le::get(m_pState, vlanstate::wBoxOpen)) return;
  le::put(m_pState, vlanstate::wBoxOpen, 1);
  iFrameStringBox(IDS_LV032, nullptr, MB_ICONINFORMATION);
  if (m_pState) le::put(m_pState, vlanstate::wBoxOpen, 0);
}

// ---- Load balance phases -------------------------------------------------------------------

void CVlanViewDoc::PhaseChanged(int phase) {
  static const char* const kTexts[] = {"Detection Phase...", "Getting Configuration...", "Analysis Phase...",
                                       "Analyzing - Traffic Matrix Available", "Balancing...",
                                       "Recommendation Available", "Completed", "Unknown"};
  CMainFrame* frame = Frame();
  const CLbmAnalysis* analysis = KorvelApp()->m_pLbmAnalysis;
  // A flag is set only by a fill that succeeded: a sheet that could not be
  // filled is neither shown nor printed.
  if (phase == 4 && frame && analysis) {
    // The pane may be absent or of another class. The cast then gives null and the phase only
    // changes the status text.
    if (auto* view = dynamic_cast<CTrafView*>(frame->GetPaneView(1, IDP_TRAFFIC))) {
      vBeginBusy();
      int filled = 0;
      {
        win::GlobalLockGuard info(analysis->hBalInfo());
        // The block is read as balance information only when it is at least that large; otherwise
        // the fill counts as failed.
        if (info.data() && info.size() >= lbmblk::kBalInfoSize) filled = view->FillTraffic(info.data(), IDS_PRETRAFFIC);
      }
      vEndBusy();
      if (filled) m_wTrafficFilled = m_wPreShown = 1;
    }
  }
  if (phase == 6 && frame && analysis) {
    if (auto* view = dynamic_cast<CRecommendView*>(frame->GetPaneView(1, IDP_RECOMMEND))) {
      vBeginBusy();
      const int filled = view->FillRecommend(analysis->RecommendCount(), analysis->hRecommend());
      if (filled) view->RenderRecommend();
      vEndBusy();
      if (filled) {
        m_wRecommendFilled = 1;
        // The recommendation comes to the front only when the domain view is the current one, so
        // another view is not pushed aside.
        if (frame->m_wCurrentView == 1) frame->ShowDomainPanes(IDP_RECOMMEND);
      }
    }
  }
  if (phase == 8) ShowTraffic(0);
  int k;
  if (phase >= 1 && phase <= 7)
    k = phase - 1;
  else if (phase == 8)
    k = 3;
  else
    k = 7;
  // The string ids run in the order of kTexts, so one index serves both. Phase 4 gives index 3,
  // and phase 8 shares that text; 0 or 9 gives index 7, "Unknown".
  m_strStatus = LoadText(IDS_PHASE_DETECTION + static_cast<UINT>(k), kTexts[k]);
}

// Fills the traffic sheet from the snapshot before (`pre`) or after the balancing. The flags
// change only after a successful fill, so m_wPreShown keeps naming the last snapshot that was
// filled in.
int CVlanViewDoc::ShowTraffic(int pre) {
  CMainFrame* frame = Frame();
  auto* view = frame ? dynamic_cast<CTrafView*>(frame->GetPaneView(1, IDP_TRAFFIC)) : nullptr;
  if (!view) return 0;
  const CLbmAnalysis* analysis = KorvelApp()->m_pLbmAnalysis;
  const HGLOBAL snapshot = analysis ? (pre ? analysis->hPreTraffic() : analysis->hPostTraffic()) : HGLOBAL{};
  // Without the snapshot nothing changes.
  if (!snapshot) return 0;
  vBeginBusy();
  int filled = 0;
  {
    win::GlobalLockGuard info(snapshot);
    if (info.data() && info.size() >= lbmblk::kBalInfoSize)
      filled = view->FillTraffic(info.data(), pre ? IDS_PRETRAFFIC : IDS_POSTTRAFFIC);
  }
  vEndBusy();
  if (!filled) return 0;
  m_wPreShown = pre ? 1 : 0;
  m_wTrafficFilled = 1;
  return 1;
}
