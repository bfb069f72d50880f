// The drive of DRELMAX's wizards in the main frame's tests on the simulated
// hubs: real pages under the null host, worked through their controls as a
// person would (clicks, combo selections, typed texts), and the frame's
// tables read back by location. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drelmax/cmdres.h"
#include "drelmax/iniprof.h"
#include "drelmax/mainfrm.h"
#include "drelmax/resource.h"
#include "drelmax/secwnds.h"
#include "platform/win/controls.h"
#include "platform/win/nullhost.h"
#include "tests/drelmax/framedrive.h"
#include "tests/platform/win/wintest.h"

namespace drelmaxtest {

inline std::string T(const BYTE* r, le::Field f) { return std::string(le::get_text(r, f)); }
// Keeps the low 16 bits of the field's value, so it suits fields that are no wider than a WORD.
inline WORD W(const BYTE* r, le::Field f) { return static_cast<WORD>(le::get(r, f)); }

class WizardTest : public FrameTest {
 protected:
  // Config > Wizard Add with the profile's HardwareSupport; the window the
  // frame holds then, as W.
  template <class Wiz>
  Wiz* OpenWizard(CMainFrame* f, const char* hardware) {
    // The value has to be in the profile before the command is sent, as the wizard is opened
    // within that call.
    CIniProfile().WriteString(f->m_szProfileSection, "HardwareSupport", hardware, drelmax::IDS_INI_FILE);
    f->SendMessage(WM_COMMAND, drelmax::ID_CONFIG_WIZARD_ADD);
    win::PumpMessages();
    // Null stands for two cases, no wizard at all and a wizard of another class, so a test must
    // check the result before using it.
    return f->m_pWizard ? dynamic_cast<Wiz*>(f->m_pWizard->Window()) : nullptr;
  }
  static HWND Item(CWnd* page, UINT id) { return ::GetDlgItem(page->m_hWnd, static_cast<int>(id)); }
  // A hidden control fails the test rather than being clicked, as a person could not reach it. The
  // ASSERT leaves only this function: the calling test runs on unless it checks for a fatal
  // failure itself.
  static void Click(CWnd* page, UINT id) {
    ASSERT_TRUE(IsWindowVisible(Item(page, id))) << id;
    wintest::Click(Item(page, id));
    win::PumpMessages();
  }
  // Selects the combo item of that data (or text) as a person would.
  static bool Pick(CWnd* page, UINT id, DWORD data) {
    const HWND combo = Item(page, id);
    const auto n = ::SendMessage(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      // The first item with the data wins if several share it. The cast cuts the result to 32 bits
      // so that it compares equal to a DWORD.
      if (static_cast<DWORD>(::SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) != data) continue;
      ::SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      // CB_SETCURSEL does not notify the parent, so the selection change is sent by hand; without
      // it the page's handler would never run and the page would keep its old state.
      page->SendMessage(WM_COMMAND, id, MAKELPARAM(combo.raw(), CBN_SELCHANGE));
      return true;
    }
    return false;
  }
  static bool PickText(CWnd* page, UINT id, const char* text) {
    const HWND combo = Item(page, id);
    // A start index of -1 searches the list from the top, and the whole text must match, though
    // case is ignored. No match gives a negative result, and the selection stays as it was.
    const auto i = ::SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    if (i < 0) return false;
    ::SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    page->SendMessage(WM_COMMAND, id, MAKELPARAM(combo.raw(), CBN_SELCHANGE));
    return true;
  }
  // Returns an empty string when nothing is selected. CB_GETLBTEXT takes no buffer size, so item
  // texts must stay under 128 characters, here and in Items.
  static std::string Shown(CWnd* page, UINT id) {
    const HWND combo = Item(page, id);
    const auto sel = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
    char buf[128] = {};
    if (sel >= 0) ::SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buf));
    return buf;
  }
  static std::vector<std::string> Items(CWnd* page, UINT id) {
    const HWND combo = Item(page, id);
    std::vector<std::string> out;
    const auto n = ::SendMessage(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char buf[128] = {};
      ::SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
      out.emplace_back(buf);
    }
    return out;
  }
  // Gives the first live entry at the place, or null. Removed entries stay in the table with their
  // slot and port, so the state must be tested too. The pointer leads into the frame's own table:
  // writing through it changes the entry.
  static BYTE* At(CMainFrame* f, WORD slot, WORD port) {
    for (int i = 0; i < f->m_tables.entries().count; ++i) {
      BYTE* e = f->m_tables.Entry(i);
      if (W(e, secentry::nSlot) == slot && W(e, secentry::nPort) == port &&
          W(e, secentry::nEntryState) != SE_STATE_REMOVED)
        return e;
    }
    return nullptr;
  }
  // Counts what At cannot tell apart, since At stops at its first match: 2 here means a duplicate
  // entry for the place.
  static int CountAt(CMainFrame* f, WORD slot, WORD port) {
    int n = 0;
    for (int i = 0; i < f->m_tables.entries().count; ++i) {
      const BYTE* e = f->m_tables.Entry(i);
      n += W(e, secentry::nSlot) == slot && W(e, secentry::nPort) == port &&
           W(e, secentry::nEntryState) != SE_STATE_REMOVED;
    }
    return n;
  }
  static std::vector<std::string> NodesAt(CMainFrame* f, WORD slot, WORD port) {
    std::vector<std::string> out;
    for (int i = 0; i < f->m_tables.nodes().count; ++i) {
      const BYTE* n = f->m_tables.Node(i);
      if (W(n, nodeentry::nSlot) == slot && W(n, nodeentry::nPort) == port &&
          W(n, nodeentry::nEntryState) != SE_STATE_REMOVED)
        out.push_back(T(n, nodeentry::szMACAddr));
    }
    // Sorted so that tests can compare with a fixed list whatever the order of the table; repeated
    // addresses are kept.
    std::sort(out.begin(), out.end());
    return out;
  }
  bool RunApply(CMainFrame* f) {
    f->OnApplyChanges();
    // Being ready is not enough: the apply state must also be 4, or be 1 together with read state
    // 1 and read step 1. Apply state 1 with the read at any other step keeps the wait going.
    return RunUntil(f, [f] {
      return f->m_bReady == 1 &&
             (f->m_nApplyState == 4 || (f->m_nApplyState == 1 && f->m_nReadState == 1 && f->m_nReadStep == 1));
    });
  }
  // Copies the mark and the state to their saved fields before overwriting the state; the mark
  // itself stays. A second call on the same record would save SE_STATE_DELETE as the old state and
  // lose the real one.
  static void Delete(BYTE* r, le::Field saved_mark, le::Field mark, le::Field saved_state, le::Field state) {
    le::put(r, saved_mark, W(r, mark));
    le::put(r, saved_state, W(r, state));
    le::put(r, state, SE_STATE_DELETE);
  }
  static void DeleteEntry(BYTE* r) {
    // The four arguments have the same type, so the compiler would accept them in a wrong order:
    // each saved field goes before the field it is copied from.
    Delete(r, secentry::nSavedEditMark, secentry::nEditMark, secentry::nSavedEntryState, secentry::nEntryState);
  }
  // An empty result means that no box has been shown, or that the last one had no text.
  std::string LastBox() {
    const auto& boxes = win::TheNullHost().Boxes();
    return boxes.empty() ? std::string() : boxes.back().text;
  }
};

}  // namespace drelmaxtest
