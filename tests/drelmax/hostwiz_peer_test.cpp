// The KelSecure wizard on the simulated q7 and q4 hubs, real windows under
// the null host driven through their controls, opened by Wizard Add through
// the wizard selection dialog: the choices on the intrusion, learn mode and
// action pages give the secure type or a box saying what is wrong on both
// families; a port gives one entry, a slot with port "All" one per port
// without an entry, "All" every host-secure board's ports; an unknown typed port beeps;
// the values stay for the next entry; the learn mode page checks its MAC;
// Apply puts the entries on the agent (snmpwalk -v1), then the road back.
#include "drelmax/host5wiz.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "drelmax/devcfg.h"
#include "drelmax/dlgres.h"
#include "drelmax/enawiz.h"
#include "drelmax/seclist.h"
#include "drelmax/secprof.h"
#include "drelmax/wizres.h"
#include "platform/afx/app.h"
#include "platform/win/dialog.h"
#include "tests/drelmax/wizdrive.h"

namespace {

using namespace drelmax;
using drelmaxtest::T;
using drelmaxtest::W;

constexpr int kUntouched = 0;

std::string Bare(const std::string& v) {
  std::string out;
  for (char c : v)
    if (std::isxdigit(static_cast<unsigned char>(c))) out += static_cast<char>(std::toupper(c));
  return out;
}

// (intrusion, eavesdrop, learn radio, action) -> the secure type or a box;
// the cases of one hub run in one wizard, one port each.
struct Case {
  const char* what;
  bool intrusion, eavesdrop;
  int learn;  // kUntouched, or the radio clicked
  const char* mac;
  const char* action;
  WORD slot, port;
  WORD id;  // 0: a box (both off, or no mode matches)
};

class HostWizard : public drelmaxtest::WizardTest {
 protected:
  void TearDown() override {
    win::TheNullHost().SetModalScript(nullptr);
    WizardTest::TearDown();
  }
  static void Press(HWND dlg, UINT id) {
    ::SendMessage(dlg, WM_COMMAND, id, MAKELPARAM(::GetDlgItem(dlg, static_cast<int>(id)).raw(), BN_CLICKED));
  }
  // Wizard Add with HardwareSupport 1: dialog 106 asks, `button` answers.
  CSecWindowLink* Add(CMainFrame* f, UINT button) {
    win::TheNullHost().SetModalScript([button](HWND h) { Press(h, button); });
    CSecWindowLink* made = nullptr;
    CIniProfile().WriteString(f->m_szProfileSection, "HardwareSupport", "1", IDS_INI_FILE);
    f->SendMessage(WM_COMMAND, ID_CONFIG_WIZARD_ADD);
    win::PumpMessages();
    win::TheNullHost().SetModalScript(nullptr);
    made = f->m_pWizard;
    return made;
  }
  CHostSecureWizard* Open(CMainFrame* f) {
    CSecWindowLink* made = Add(f, IDC_WIZSEL_HOST);
    return made ? dynamic_cast<CHostSecureWizard*>(made->Window()) : nullptr;
  }
  static void SetBox(CWnd* page, UINT id, bool on) {
    if ((::IsDlgButtonChecked(page->m_hWnd, static_cast<int>(id)) == BST_CHECKED) != on) Click(page, id);
  }
  static void TypeMac(CHostSecureWizard* w, const char* mac) {
    ::SetWindowText(Item(w->LearnModePage(), IDC_LM_MAC), mac);
  }
  // The host location page's slot and port (0: "All"), then Next.
  void Locate(CHostSecureWizard* w, WORD slot, WORD port) {
    ASSERT_EQ(w->GetActiveIndex(), 0);
    ASSERT_TRUE(Pick(w->LocationPage(), IDC_HL_COMPONENT, slot)) << slot;
    ASSERT_TRUE(Pick(w->LocationPage(), IDC_HL_PORT, port)) << port;
    Click(w->LocationPage(), IDC_HW_NEXT);
    ASSERT_EQ(w->GetActiveIndex(), 1);
  }
  // The checks, then Next.
  static void Protect(CHostSecureWizard* w, bool intrusion, bool eavesdrop) {
    SetBox(w->IntrusionPage(), IDC_IN_INTRUSION, intrusion);
    SetBox(w->IntrusionPage(), IDC_IN_EAVESDROP, eavesdrop);
    Click(w->IntrusionPage(), IDC_HW_NEXT);
  }
  // A whole entry through the pages to Finish (intrusion control on, the
  // learn mode page untouched).
  void Entry(CHostSecureWizard* w, WORD slot, WORD port, const char* action) {
    ASSERT_NO_FATAL_FAILURE(Locate(w, slot, port));
    Protect(w, true, false);
    ASSERT_EQ(w->GetActiveIndex(), 2);
    Click(w->LearnModePage(), IDC_HW_NEXT);
    ASSERT_EQ(w->GetActiveIndex(), 3);
    ASSERT_TRUE(PickText(w->ActionPage(), IDC_ACT_COMBO, action)) << action;
    Click(w->ActionPage(), IDC_ACT_FINISH);
    ASSERT_EQ(w->GetActiveIndex(), 0);
  }
  // The cases through the pages of one wizard on the hub.
  void RunCases(const char* address, const std::vector<Case>& cases) {
    CMainFrame* f = Start(address);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(RunRead(f));
    CHostSecureWizard* w = Open(f);
    ASSERT_NE(w, nullptr) << "dialog 106 chose the KelSecure wizard";
    EXPECT_EQ(f->m_bReady, 0);
    EXPECT_EQ(wintest::TextOf(w->m_hWnd), std::string("KelSecure Wizard - ") + address);
    EXPECT_FALSE(IsWindowEnabled(Item(w->LocationPage(), IDC_HW_BACK)));
    // The frame's parameters: intrusion control 1, eavesdrop 0, one-shot 2.
    EXPECT_EQ(W(w->Params(), hostparams::wIntrusion), 1);
    EXPECT_EQ(W(w->Params(), hostparams::wEavesdrop), 0);
    EXPECT_EQ(W(w->Params(), hostparams::wLearnMode), 2);
    bool first = true;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      ASSERT_EQ(At(f, c.slot, c.port), nullptr);
      const int entries = f->m_tables.entries().count;
      ASSERT_NO_FATAL_FAILURE(Locate(w, c.slot, c.port));
      if (first) {
        // The page shows its boxes clear although the frame asks for
        // intrusion control: the values are not shown.
        EXPECT_EQ(::IsDlgButtonChecked(w->IntrusionPage()->m_hWnd, IDC_IN_INTRUSION), BST_UNCHECKED);
        EXPECT_EQ(::IsDlgButtonChecked(w->IntrusionPage()->m_hWnd, IDC_IN_EAVESDROP), BST_UNCHECKED);
        first = false;
      }
      const std::size_t next_boxes = win::TheNullHost().Boxes().size();
      Protect(w, c.intrusion, c.eavesdrop);
      if (!c.intrusion && !c.eavesdrop) {
        EXPECT_EQ(win::TheNullHost().Boxes().size(), next_boxes + 1);
        EXPECT_EQ(LastBox(), "Tick Intrusion Control, Eavesdrop Protection or both, then press Next");
        EXPECT_EQ(w->GetActiveIndex(), 1) << "the wizard stays";
        Click(w->IntrusionPage(), IDC_HW_BACK);
        EXPECT_EQ(w->GetActiveIndex(), 0);
        continue;
      }
      EXPECT_EQ(win::TheNullHost().Boxes().size(), next_boxes);
      if (c.intrusion) {
        ASSERT_EQ(w->GetActiveIndex(), 2);
        if (c.learn != kUntouched) {
          Click(w->LearnModePage(), static_cast<UINT>(c.learn));
          EXPECT_TRUE(IsWindowEnabled(Item(w->LearnModePage(), IDC_LM_MAC)));
          TypeMac(w, c.mac);
        }
        Click(w->LearnModePage(), IDC_HW_NEXT);
      } else {
        // Eavesdrop protection alone: no user to learn, straight on; Back
        // reaches the learn mode page, and Back and Next skip it again.
        ASSERT_EQ(w->GetActiveIndex(), 3);
        Click(w->ActionPage(), IDC_ACT_HOST_BACK);
        ASSERT_EQ(w->GetActiveIndex(), 2);
        Click(w->LearnModePage(), IDC_HW_BACK);
        ASSERT_EQ(w->GetActiveIndex(), 1);
        Click(w->IntrusionPage(), IDC_HW_NEXT);
      }
      ASSERT_EQ(w->GetActiveIndex(), 3);
      ASSERT_TRUE(PickText(w->ActionPage(), IDC_ACT_COMBO, c.action)) << c.action;
      const std::size_t boxes = win::TheNullHost().Boxes().size();
      Click(w->ActionPage(), IDC_ACT_FINISH);
      EXPECT_EQ(w->GetActiveIndex(), 0) << "Finish starts the next entry";
      if (c.id == 0) {
        EXPECT_EQ(win::TheNullHost().Boxes().size(), boxes + 1);
        EXPECT_EQ(LastBox(), "The choices match no security mode of this agent");
        EXPECT_EQ(f->m_tables.entries().count, entries) << "nothing handed over";
        continue;
      }
      EXPECT_EQ(win::TheNullHost().Boxes().size(), boxes);
      const BYTE* e = At(f, c.slot, c.port);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(W(e, secentry::nSecureTypeID), c.id);
      EXPECT_EQ(W(e, secentry::nEntryState), SE_STATE_NEW);
      EXPECT_EQ(W(e, secentry::nEditMark), SE_MARK_ADDED);
      CString name;
      f->m_pProfile->GetSecureTypeName(c.id, name);
      EXPECT_EQ(T(e, secentry::szSecureType), std::string(name));
      char location[64] = {};
      f->m_pDevCfg->GetLocationText(c.slot, c.port, location);
      EXPECT_EQ(T(e, secentry::szLocString), location) << "the read cycle's text of the place";
      if (c.learn == IDC_LM_DEFINE) { EXPECT_EQ(T(e, secentry::szMACAddr), "02AA000000D1") << "kept upper-case"; }
      EXPECT_EQ(f->m_tables.entries().count, entries + 1);
    }
    if (std::string(address) == "127.0.0.21") {
      // Exit; Apply puts the three entries on the agent.
      Click(w->LocationPage(), IDC_HW_EXIT);
      win::PumpMessages();
      EXPECT_EQ(f->m_pWizard, nullptr);
      EXPECT_EQ(f->m_bReady, 1);
      ASSERT_TRUE(RunApply(f));
      EXPECT_EQ(f->m_nApplyErrors, 0);
      const auto types = Walk(address, "q7GxpAuthCfgSecurType");
      const auto learn = Walk(address, "q7GxpAuthCfgAddrLearnMode");
      for (const char* at : {"6.5", "6.6", "6.7"}) EXPECT_EQ(types.count(at), 1u) << at;
      // ids 13, 24 and 2: hardIntrusCtrl (5), hardIntrusEavesProt (6), eavesdropProt (2).
      if (types.count("6.5")) { EXPECT_EQ(types.at("6.5"), "5"); }
      if (types.count("6.6")) { EXPECT_EQ(types.at("6.6"), "6"); }
      if (types.count("6.7")) { EXPECT_EQ(types.at("6.7"), "2"); }
      if (learn.count("6.6")) { EXPECT_EQ(learn.at("6.6"), "3") << "single MAC"; }
      const auto macs = Walk(address, "q7GxpAuthCfgMacAddr");
      if (macs.count("6.6")) { EXPECT_EQ(Bare(macs.at("6.6")), "02AA000000D1") << macs.at("6.6"); }
      // The road back.
      for (WORD port : {5, 6, 7})
        if (BYTE* r = At(f, 6, port)) DeleteEntry(r);
      ASSERT_TRUE(RunApply(f));
      const auto after = Walk(address, "q7GxpAuthCfgSecurType");
      for (const char* at : {"6.5", "6.6", "6.7"}) EXPECT_EQ(after.count(at), 0u) << at;
    }
  }
  static int EntriesOnSlot(CMainFrame* f, WORD slot) {
    int n = 0;
    for (int i = 0; i < f->m_tables.entries().count; ++i) {
      const BYTE* e = f->m_tables.Entry(i);
      n += W(e, secentry::nSlot) == slot && W(e, secentry::nEntryState) != SE_STATE_REMOVED;
    }
    return n;
  }
};

TEST_F(HostWizard, TheChoicesPickTheSecureTypeOnQ7) {
  RunCases("127.0.0.21",
           {{"intrusion, learnt once", true, false, kUntouched, "", "Partition the port", 6, 5, 13},
            {"both, the user defined", true, true, IDC_LM_DEFINE, "02aa000000d1", "Jam port and send trap", 6, 6, 24},
            {"eavesdrop only", false, true, kUntouched, "", "None", 6, 7, 2},
            {"neither", false, false, kUntouched, "", "", 6, 8, 0}});
}

TEST_F(HostWizard, TheChoicesPickTheSecureTypeOnQ4) {
  RunCases("127.0.0.22",
           {{"intrusion, learnt once", true, false, kUntouched, "", "Partition the port", 4, 9, 9},
            {"the user defined: q4 has no single MAC mode", true, false, IDC_LM_DEFINE, "02AA000000D2",
             "Partition the port", 4, 10, 0}});
}

TEST_F(HostWizard, LocationsExpandToThePortsWithoutAnEntry) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  CHostSecureWizard* w = Open(f);
  ASSERT_NE(w, nullptr);

  // Only the host-secure boards are offered: 2, 4 and 6, after "All".
  std::vector<DWORD> slots;
  const HWND component = Item(w->LocationPage(), IDC_HL_COMPONENT);
  for (LRESULT i = 0; i < ::SendMessage(component, CB_GETCOUNT, 0, 0); ++i)
    slots.push_back(static_cast<DWORD>(::SendMessage(component, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
  EXPECT_EQ(slots, (std::vector<DWORD>{0, 2, 4, 6}));
  EXPECT_EQ(Items(w->LocationPage(), IDC_HL_COMPONENT).front(), "All");
  ASSERT_TRUE(Pick(w->LocationPage(), IDC_HL_COMPONENT, 0));
  EXPECT_EQ(Items(w->LocationPage(), IDC_HL_PORT), (std::vector<std::string>{"All"})) << "slot 0: all ports";

  // A slot with port "All": one entry per port that has none (6.2 has one).
  ASSERT_EQ(CountAt(f, 6, 2), 1);
  const int on_slot6 = EntriesOnSlot(f, 6), on_slot3 = EntriesOnSlot(f, 3), on_slot8 = EntriesOnSlot(f, 8);
  ASSERT_NO_FATAL_FAILURE(Entry(w, 6, 0, "Partition the port"));
  EXPECT_EQ(EntriesOnSlot(f, 6), on_slot6 + 11);
  for (WORD port = 1; port <= 12; ++port) {
    EXPECT_EQ(CountAt(f, 6, port), 1) << port;
    if (port != 2) { EXPECT_EQ(W(At(f, 6, port), secentry::nSecureTypeID), 13) << port; }
  }
  EXPECT_EQ(At(f, 6, 0), nullptr) << "the slot itself gets no entry";
  EXPECT_EQ(f->m_pSecureList->LastRowIndex() + 1, f->m_tables.entries().count) << "the list refilled";

  // The values stay for the next entry; the slot again is refused (3170).
  EXPECT_EQ(Shown(w->LocationPage(), IDC_HL_COMPONENT), Items(w->LocationPage(), IDC_HL_COMPONENT)[3]);
  EXPECT_EQ(Shown(w->LocationPage(), IDC_HL_PORT), "All");

  // A typed port: text that names no port beeps and the wizard stays; the
  // name of a port, in any case, selects it.
  ASSERT_TRUE(Pick(w->LocationPage(), IDC_HL_COMPONENT, 4));
  const std::vector<std::string> ports = Items(w->LocationPage(), IDC_HL_PORT);
  ASSERT_EQ(ports.size(), 13u);
  const HWND port_combo = Item(w->LocationPage(), IDC_HL_PORT);
  const std::size_t beeps = win::TheNullHost().Beeps().size();
  ::SetWindowText(port_combo, "Port 99");
  Click(w->LocationPage(), IDC_HW_NEXT);
  EXPECT_EQ(win::TheNullHost().Beeps().size(), beeps + 1);
  EXPECT_EQ(w->GetActiveIndex(), 0);
  std::string typed = ports[4];
  for (char& ch : typed) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  ::SetWindowText(port_combo, typed.c_str());
  Click(w->LocationPage(), IDC_HW_NEXT);
  ASSERT_EQ(w->GetActiveIndex(), 1) << typed;
  Click(w->IntrusionPage(), IDC_HW_BACK);
  EXPECT_EQ(Shown(w->LocationPage(), IDC_HL_PORT), ports[4]) << "the port it named";
  ASSERT_NO_FATAL_FAILURE(Entry(w, 4, 4, "Jam port"));
  EXPECT_EQ(CountAt(f, 4, 4), 1);
  EXPECT_EQ(W(At(f, 4, 4), secentry::nSecureTypeID), 11);

  // "All": the ports of every host-secure board without an entry; the
  // boards without host security get none.
  const std::size_t boxes = win::TheNullHost().Boxes().size();
  ASSERT_NO_FATAL_FAILURE(Entry(w, 0, 0, "Partition the port"));
  EXPECT_EQ(win::TheNullHost().Boxes().size(), boxes);
  for (WORD slot : {2, 4, 6})
    for (WORD port = 1; port <= 12; ++port) EXPECT_EQ(CountAt(f, slot, port), 1) << slot << "." << port;
  EXPECT_EQ(W(At(f, 4, 4), secentry::nSecureTypeID), 11) << "the entry there stays as it was";
  EXPECT_EQ(EntriesOnSlot(f, 3), on_slot3);
  EXPECT_EQ(EntriesOnSlot(f, 8), on_slot8);

  // A location that has an entry: 3170, nothing added.
  const int entries = f->m_tables.entries().count;
  ASSERT_NO_FATAL_FAILURE(Entry(w, 2, 3, "Partition the port"));
  EXPECT_EQ(LastBox(), "An entry is already defined at this location.\r Use the Modify operation.");
  EXPECT_EQ(f->m_tables.entries().count, entries);

  // The window's own Close ends it as Exit does.
  w->SendMessage(WM_CLOSE);
  win::PumpMessages();
  EXPECT_EQ(f->m_pWizard, nullptr);
  EXPECT_EQ(f->m_bReady, 1);
}

TEST_F(HostWizard, TheLearnModePageChecksItsMac) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  CHostSecureWizard* w = Open(f);
  ASSERT_NE(w, nullptr);
  ASSERT_NO_FATAL_FAILURE(Locate(w, 6, 9));
  Protect(w, true, false);
  ASSERT_EQ(w->GetActiveIndex(), 2);
  EXPECT_FALSE(IsWindowEnabled(Item(w->LearnModePage(), IDC_LM_MAC)));
  Click(w->LearnModePage(), IDC_LM_DEFINE);
  EXPECT_TRUE(IsWindowEnabled(Item(w->LearnModePage(), IDC_LM_MAC)));
  Click(w->LearnModePage(), IDC_LM_ONCE);
  EXPECT_FALSE(IsWindowEnabled(Item(w->LearnModePage(), IDC_LM_MAC)));
  Click(w->LearnModePage(), IDC_LM_DEFINE);
  for (const char* bad : {"02AA000000E", "02AA000000E11", "02-AA-00-00-00-E1", "02AA000000EG"}) {
    SCOPED_TRACE(bad);
    const std::size_t boxes = win::TheNullHost().Boxes().size();
    TypeMac(w, bad);
    Click(w->LearnModePage(), IDC_HW_NEXT);
    EXPECT_EQ(win::TheNullHost().Boxes().size(), boxes + 1);
    EXPECT_EQ(LastBox(), "Enter the MAC Address as 12 hexadecimal digits (KT004)");
    EXPECT_EQ(w->GetActiveIndex(), 2) << "the page stays";
  }
  // Back with a bad MAC keeps the entry's MAC (empty) and the page's text.
  Click(w->LearnModePage(), IDC_HW_BACK);
  ASSERT_EQ(w->GetActiveIndex(), 1);
  EXPECT_EQ(T(w->EntryCopy(), secentry::szMACAddr), "");
  Click(w->IntrusionPage(), IDC_HW_NEXT);
  ASSERT_EQ(w->GetActiveIndex(), 2);
  EXPECT_EQ(wintest::TextOf(Item(w->LearnModePage(), IDC_LM_MAC)), "02AA000000EG");
  TypeMac(w, "02aa000000e1");
  Click(w->LearnModePage(), IDC_HW_NEXT);
  ASSERT_EQ(w->GetActiveIndex(), 3);
  EXPECT_EQ(T(w->EntryCopy(), secentry::szMACAddr), "02AA000000E1");
  // Help records context 11; Exit ends the wizard, Config is enabled.
  AfxClearHelpCalls();
  Click(w->ActionPage(), IDC_ACT_HELP);
  ASSERT_EQ(AfxHelpCalls().size(), 1u);
  EXPECT_EQ(AfxHelpCalls()[0].data, 11u);
  Click(w->ActionPage(), IDC_ACT_EXIT);
  win::PumpMessages();
  EXPECT_EQ(f->m_pWizard, nullptr);
  EXPECT_EQ(f->m_bReady, 1);
  EXPECT_EQ(At(f, 6, 9), nullptr);
}

TEST_F(HostWizard, TheSelectionDialogStartsEitherWizardOrNone) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  EXPECT_EQ(Add(f, IDCANCEL), nullptr);
  EXPECT_EQ(f->m_bReady, 1);
  CSecWindowLink* made = Add(f, IDC_WIZSEL_NODE);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<CEnetNodeAccessWizard*>(made->Window()), nullptr);
  EXPECT_EQ(f->m_bReady, 0);
  made->Window()->SendMessage(WM_CLOSE);
  win::PumpMessages();
  ASSERT_EQ(f->m_pWizard, nullptr);
  // Closing the main window with the KelSecure wizard open: the fixture's
  // leak report checks that everything it held goes.
  CHostSecureWizard* w = Open(f);
  ASSERT_NE(w, nullptr);
  ASSERT_NO_FATAL_FAILURE(Entry(w, 6, 10, "Partition the port"));
  const HWND wnd = w->m_hWnd;
  f->SendMessage(WM_CLOSE);
  win::PumpMessages();
  EXPECT_FALSE(IsWindow(wnd));
  app_->m_pMainWnd = nullptr;
}

}  // namespace
