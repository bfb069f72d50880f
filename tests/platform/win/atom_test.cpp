// Atoms and registered messages: the shared range, case, references,
// integer atoms and the limits of names.
#include "platform/win/atom.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/win/loop.h"
#include "platform/win/message.h"
#include "platform/win/window.h"

namespace {

// The buffer has room for the longest name, 255 characters and the NUL. An unknown atom gives
// length 0 and so an empty string.
std::string name_of(ATOM a) {
  char buf[300];
  UINT n = GetAtomName(a, buf, sizeof buf);
  return std::string(buf, n);
}

TEST(AtomTest, RegisteredMessagesAndAtomsShareOneRangeAndIgnoreCase) {
  UINT topo = RegisterWindowMessage("wm_Topo_Objs");
  EXPECT_GE(topo, 0xC000u);
  EXPECT_LE(topo, 0xFFFFu);
  EXPECT_EQ(RegisterWindowMessage("WM_TOPO_OBJS"), topo);
  EXPECT_NE(RegisterWindowMessage("wm_MSTopo_Objs"), topo);

  ATOM reply = AddAtom("KELSECURE STATUS REPLY");
  EXPECT_GE(reply, kFirstStringAtom);
  // This registers a message under a name that is already an atom. The message then holds the
  // number by itself, which is why the name is still found after the atom's only reference is
  // dropped below.
  EXPECT_EQ(RegisterWindowMessage("kelsecure status reply"), reply) << "an atom and a message of one name";
  EXPECT_EQ(FindAtom("Kelsecure Status Reply"), reply);
  EXPECT_EQ(FindAtom("wm_topo_objs"), topo) << "a registered message is an atom too";
  EXPECT_EQ(name_of(reply), "KELSECURE STATUS REPLY") << "the first spelling is kept";
  EXPECT_EQ(DeleteAtom(reply), 0);
  EXPECT_EQ(FindAtom("KELSECURE STATUS REPLY"), reply) << "the registered message keeps the number";
  // DeleteAtom answers 0 for success and the atom itself for failure.
  EXPECT_EQ(DeleteAtom(topo), topo) << "a registered message has no reference to drop";
}

TEST(AtomTest, ReferencesAreCountedAndNumbersAreNotReusedSoon) {
  ATOM a = AddAtom("CLICK");
  // The second add takes another reference to the same atom, so two deletes are needed before the
  // name is gone.
  EXPECT_EQ(AddAtom("click"), a);
  EXPECT_EQ(DeleteAtom(a), 0);
  EXPECT_EQ(FindAtom("CLICK"), a) << "one reference left";
  EXPECT_EQ(DeleteAtom(a), 0);
  EXPECT_EQ(FindAtom("CLICK"), 0);
  EXPECT_EQ(name_of(a), "");
  EXPECT_EQ(DeleteAtom(a), a) << "deleting once too often fails";

  // Seeded with the number just freed, so reuse of that one is caught too. Each pass frees its
  // atom at once, which would tempt a simple allocator to hand out the same number again.
  std::set<ATOM> seen{a};
  std::size_t before = win::AtomCount();
  for (int i = 0; i < 200; ++i) {
    ATOM b = AddAtom(("event " + std::to_string(i)).c_str());
    ASSERT_NE(b, 0);
    EXPECT_TRUE(seen.insert(b).second) << "number reused after " << i;
    DeleteAtom(b);
  }
  EXPECT_EQ(win::AtomCount(), before);
}

TEST(AtomTest, IntegerAtomsAndTheLimitsOfNames) {
  struct Row {
    const char* name;
    ATOM added;  // what AddAtom answers; kFirstStringAtom: some string atom
  };
  // 49151 is 0xBFFF, the last number below the string atoms; 49152 is 0xC000, where they begin, so
  // it is refused as an integer atom.
  const Row rows[] = {
      {"#123", 123},      {"#49151", 0xBFFF},       {"#0", 0}, {"#49152", 0}, {"#", 0},
      {"#12a", kFirstStringAtom},  // not a number: an ordinary name
      {"", 0},
  };
  for (const Row& r : rows) {
    ATOM a = AddAtom(r.name);
    // The number of a string atom is not known beforehand, so only its range is checked, and its
    // reference is dropped again.
    if (r.added == kFirstStringAtom) {
      EXPECT_GE(a, kFirstStringAtom) << r.name;
      DeleteAtom(a);
    } else {
      EXPECT_EQ(a, r.added) << r.name;
    }
  }
  EXPECT_EQ(FindAtom("#123"), 123);
  EXPECT_EQ(name_of(123), "#123");
  EXPECT_EQ(DeleteAtom(123), 0) << "integer atoms are never stored";
  EXPECT_EQ(AddAtom(nullptr), 0);
  EXPECT_EQ(RegisterWindowMessage(""), 0u);

  std::string longest(kMaxAtomName, 'n');
  ATOM a = AddAtom(longest.c_str());
  EXPECT_NE(a, 0);
  EXPECT_EQ(name_of(a), longest);
  EXPECT_EQ(AddAtom((longest + "n").c_str()), 0) << "over 255 characters";
  char small[4];
  // Four bytes hold three characters and the NUL; the answer counts the characters without the
  // NUL.
  EXPECT_EQ(GetAtomName(a, small, sizeof small), 3u);
  EXPECT_STREQ(small, "nnn");
  EXPECT_EQ(GetAtomName(a, small, 0), 0u);
  DeleteAtom(a);
}

// A window can take an atom's number as a message number.
std::vector<UINT> g_got;
// Only numbers from 0xC000 up are kept, so the messages of creating and destroying the window stay
// out of the list.
LRESULT recording_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m >= 0xC000) g_got.push_back(m);
  return DefWindowProc(h, m, w, l);
}

TEST(AtomTest, AnAtomNumberServesAsAReplyMessage) {
  WNDCLASS wc;
  wc.lpfnWndProc = recording_proc;
  wc.lpszClassName = "AtomTestWnd";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND h = CreateWindow("AtomTestWnd", "", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
  ATOM reply = AddAtom("Q7 SHOW NODE REPLY");
  PostMessage(h, reply, 0, 0);
  // A posted message waits in the queue; the window procedure sees it only once the queue is
  // pumped.
  win::PumpMessages();
  EXPECT_EQ(g_got, (std::vector<UINT>{reply}));
  // The window goes first, because a class cannot be unregistered while one of its windows exists.
  DestroyWindow(h);
  DeleteAtom(reply);
  EXPECT_TRUE(UnregisterClass("AtomTestWnd", HINSTANCE{}));
}

}  // namespace
