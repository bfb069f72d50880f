// The main frame's tool commands: Vistamere (1210) and Ambrolink (1220) for
// the selected row's device or the start-up address, and Show Nodes (1280)
// for the selected row's slot and port or the whole device; each starts
// its corvan.ini template through the tool command launcher (cmdtmpl.h).
#include <string>

#include "korvel/cmdtmpl.h"
#include "korvel/korvel.h"
#include "korvel/listview.h"
#include "korvel/mainfrm.h"
#include "korvel/viewdoc.h"

void CMainFrame::OnToolVistamere() { LaunchToolCommand(IDS_CT_VSTM); }
void CMainFrame::OnToolAmbrolink() { LaunchToolCommand(IDS_CT_K64VLAN); }

void CMainFrame::LaunchToolCommand(UINT keyId) {
  NETADDR addr{};
  CViewDoc* doc = CurrentDoc();
  char name[64] = {};
  if (!doc || doc->GetSelectedAddress(name, &addr) != 1 || bIsAddrEmpty(&addr)) {
    CKorvelApp* app = KorvelApp();
    if (app) addr = app->m_addr;
  }
  korvel::LaunchTool(keyId, &addr, korvel::ToolValues::All, nullptr, nullptr, nullptr, nullptr);
}

void CMainFrame::OnShowNodes() {
  CViewDoc* doc = CurrentDoc();
  auto* device = dynamic_cast<CDeviceViewDoc*>(doc);
  if (!doc || !device) return;
  const long row = doc->m_pListView ? doc->m_pListView->GetSelectedRow() : -1;
  std::string text, slot, port;
  if (row >= 2 && doc->m_pListView->GetRowText(row, &text, nullptr, &slot, &port)) {
    // The switch view: the row's slot and port on the switch itself.
    if (m_wCurrentView == 0) {
      char own[ADDR_TEXT_SIZE] = {};
      vFormatAddr(&device->m_addr, own);
      text = own;
    }
    NETADDR addr{};
    if (!bTextToAddr(&addr, text.c_str())) return;
    korvel::LaunchTool(IDS_CT_SHOWNODE4, &addr, korvel::ToolValues::ReadCommunity, nullptr, slot.c_str(), port.c_str(),
                       nullptr);
    return;
  }
  korvel::LaunchTool(IDS_CT_SHOWNODE5, &device->m_addr, korvel::ToolValues::ReadCommunity, nullptr, nullptr, nullptr,
                     nullptr);
}
