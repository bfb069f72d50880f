// File > Save and File > Load of the main window on the simulated q7 hub:
// the saved file is the tables as the read cycle built them, a second save
// to the name asks first, a save that cannot be written keeps the old file,
// a load brings back the saved records unmarked and refills the list, a
// file of another device is refused by name with nothing changed, and Load
// waits for a ready frame.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "drelmax/mainfrm.h"
#include "drelmax/secfile.h"
#include "drelmax/seclist.h"
#include "platform/win/nullhost.h"
#include "tests/common/savetraps.h"
#include "tests/drelmax/framedrive.h"

namespace {

using drelmaxtest::FrameTest;

std::string Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> Texts(const CSecureTables& t) {
  std::vector<std::string> out;
  for (int i = 0; i < t.entries().count; ++i)
    out.emplace_back(le::get_text(t.Entry(i), secentry::szLocString));
  for (int i = 0; i < t.nodes().count; ++i) out.emplace_back(le::get_text(t.Node(i), nodeentry::szMACAddr));
  return out;
}

using SecFileFrame = FrameTest;

TEST_F(SecFileFrame, SaveAndLoadTheTablesOfTheQ7Hub) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  ASSERT_GT(f->m_tables.entries().count, 0);
  const std::string path = suite_.dir() + "/hub21.sec";

  win::TheNullHost().QueueFileAnswer(suite_.dir() + "/hub21");
  f->OnSave();
  const std::string saved = Read(path);
  EXPECT_EQ(saved, secfile::Format(f->SecFileHeader(), f->m_tables));
  EXPECT_EQ(saved.substr(0, 32), "[Target]\r\nIP=127.0.0.21\r\nSecureT");
  EXPECT_NE(saved.find("Name=Q700\r\n"), std::string::npos) << saved;
  const auto texts = Texts(f->m_tables);

  // The same name again: the dialog asks; No asks for another name (none).
  win::TheNullHost().Reset();
  win::TheNullHost().QueueFileAnswer(path);
  win::TheNullHost().QueueAnswer(IDNO);
  f->OnSave();
  ASSERT_EQ(win::TheNullHost().Boxes().size(), 1u);
  EXPECT_NE(win::TheNullHost().Boxes()[0].text.find("already exists"), std::string::npos);

  // A place that cannot be written: the box, and the old file stays.
  win::TheNullHost().Reset();
  EXPECT_FALSE(f->SaveSecFile(suite_.dir() + "/no such dir/hub21.sec"));
  ASSERT_EQ(win::TheNullHost().Boxes().size(), 1u);
  EXPECT_EQ(win::TheNullHost().Boxes()[0].text, "Error Creating File");
  EXPECT_EQ(win::TheNullHost().Boxes()[0].caption, "File Error");
  std::filesystem::create_directory(path + ".d");
  EXPECT_FALSE(f->SaveSecFile(path + ".d")) << "a directory is no file to replace";
  EXPECT_TRUE(std::filesystem::is_directory(path + ".d"));
  EXPECT_EQ(Read(path), saved);

  // Through another user's link in a shared sticky directory: refused, its
  // target kept; through the user's own link: written; into a FIFO: refused.
  if (geteuid() == 0) {
    corvan::test::SaveTraps traps(suite_.dir(), ".sec");
    ASSERT_TRUE(traps.ready());
    for (const auto& [p, written] : {std::pair{traps.planted, false}, {traps.own, true}, {traps.fifo, false}}) {
      win::TheNullHost().Reset();
      EXPECT_EQ(f->SaveSecFile(p.string()), written ? TRUE : FALSE) << p;
      EXPECT_EQ(win::TheNullHost().Boxes().size(), written ? 0u : 1u) << p;
      if (!written) {
        EXPECT_EQ(win::TheNullHost().Boxes()[0].text, "Error Creating File");
      }
    }
    EXPECT_EQ(Read(traps.victim.string()), corvan::test::SaveTraps::kVictimText);
    EXPECT_EQ(Read(traps.own_target.string()), saved);
    EXPECT_TRUE(traps.FifoStillFifo());
  }

  // Changed tables come back as saved, unmarked, and the list shows them.
  for (int i = 0; i < f->m_tables.entries().count; ++i) {
    le::put(f->m_tables.Entry(i), secentry::nEditMark, SE_MARK_MODIFIED);
    le::put(f->m_tables.Entry(i), secentry::nEntryState, SE_STATE_MODIFIED);
    le::put_text(f->m_tables.Entry(i), secentry::szLocString, "changed");
  }
  win::TheNullHost().Reset();
  win::TheNullHost().QueueFileAnswer(path);
  f->OnLoad();
  EXPECT_TRUE(win::TheNullHost().Boxes().empty()) << win::TheNullHost().Boxes()[0].text;
  EXPECT_EQ(Texts(f->m_tables), texts);
  for (int i = 0; i < f->m_tables.entries().count; ++i) {
    EXPECT_EQ(le::get(f->m_tables.Entry(i), secentry::nEditMark), SE_MARK_NONE);
    const WORD state = static_cast<WORD>(le::get(f->m_tables.Entry(i), secentry::nEntryState));
    EXPECT_TRUE(state == SE_STATE_LOADED || state == SE_STATE_REMOVED);
  }
  EXPECT_EQ(f->m_pSecureList->LastRowIndex() + 1, f->m_tables.entries().count);
  EXPECT_EQ(secfile::Format(f->SecFileHeader(), f->m_tables), saved) << "a load then a save writes the same file";

  // Another device's file: refused by name and address, nothing changes.
  std::string other = saved;
  other.replace(other.find("IP=127.0.0.21"), 13, "IP=127.0.0.23");
  {
    std::ofstream o(suite_.dir() + "/hub23.sec", std::ios::binary);
    o << other;
  }
  for (int i = 0; i < f->m_tables.entries().count; ++i)
    le::put_text(f->m_tables.Entry(i), secentry::szLocString, "kept");
  const auto kept = Texts(f->m_tables);
  win::TheNullHost().Reset();
  EXPECT_FALSE(f->LoadSecFile(suite_.dir() + "/hub23.sec"));
  ASSERT_EQ(win::TheNullHost().Boxes().size(), 1u);
  EXPECT_EQ(win::TheNullHost().Boxes()[0].caption, "File Error");
  EXPECT_NE(win::TheNullHost().Boxes()[0].text.find(suite_.dir() + "/hub23.sec"), std::string::npos);
  EXPECT_NE(win::TheNullHost().Boxes()[0].text.find("127.0.0.23"), std::string::npos);
  EXPECT_EQ(Texts(f->m_tables), kept);

  // While the frame is not ready, Load says why and opens no dialog.
  f->m_bReady = 0;
  win::TheNullHost().Reset();
  win::TheNullHost().QueueFileAnswer(path);
  f->OnLoad();
  ASSERT_EQ(win::TheNullHost().Boxes().size(), 1u);
  EXPECT_TRUE(win::TheNullHost().FileDialogs().empty());
  EXPECT_EQ(Texts(f->m_tables), kept);
  f->m_bReady = 1;
}

}  // namespace
