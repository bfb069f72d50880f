// The framework base of DRELMAX: the command-line parser (and what it
// writes to the debug output), the frame base and view, the settings
// accessor on the suite's drelmax.ini, the tokenizer and the application's
// start and end.
#include <gtest/gtest.h>

#include "drelmax/mainfrm.h"
#include "drelmax/seclist.h"

#include <fstream>
#include <string>

#include "drelmax/corvapp.h"
#include "drelmax/iniprof.h"
#include "drelmax/resource.h"
#include "drelmax/secapp.h"
#include "drelmax/tokenize.h"
#include "platform/afx/afxres.h"
#include "platform/afx/doctmpl.h"
#include "platform/win/dialog.h"
#include "platform/win/atom.h"
#include "platform/win/ctl3d.h"
#include "tests/drelmax/drelmaxtest.h"

namespace {

using drelmaxtest::DrelmaxTest;

// Field order matters: Parse and the case table fill this struct by position, so it must follow
// the argument order of ParseCommandLine. Fields a case leaves out default to 0 or empty, and the
// defaulted comparison then requires the parser to have left them empty too.
struct Parsed {
  int result = 0;
  std::string address{}, read{}, write{}, host{}, timeout{}, extra{};
  bool operator==(const Parsed&) const = default;
};

// GoogleTest finds this operator through the type's namespace and uses it to print both sides of a
// failed EXPECT_EQ readably.
std::ostream& operator<<(std::ostream& o, const Parsed& p) {
  return o << p.result << " n=" << p.address << " r=" << p.read << " w=" << p.write << " h=" << p.host
           << " t=" << p.timeout << " x=" << p.extra;
}

class CommandLine : public DrelmaxTest {
 protected:
  // Returns the strings along with the code even when parsing fails, so that the cases can check
  // what the parser had stored before it stopped.
  Parsed Parse(const char* text) {
    CString a, r, w, h, t, x;
    const int rc = app_->ParseCommandLine(a, r, w, h, t, x, text);
    return {rc, a.str(), r.str(), w.str(), h.str(), t.str(), x.str()};
  }
};

// Result 0 means the whole line was read, 300 that there was none, 301 a bad option letter or a
// lone dash, and 302 a bad value or a stray word. Parsing stops at the first error, but options
// already read keep their values.
TEST_F(CommandLine, TakesEachOptionUpToItsLimit) {
  // The alphabet plus one digit makes 27 characters, one over the limit. The parser keeps the
  // first 26, returns 302 and never reaches the -n that follows, so the expected address is empty.
  const std::string community27 = "abcdefghijklmnopqrstuvwxyz1";
  // A named string, because the table stores only its c_str() pointer, which must stay valid until
  // the loop below has run.
  const std::string long27 = "-r" + community27 + " -n10.0.0.1";
  struct Case {
    const char* what;
    const char* text;
    Parsed expect;
  };
  const Case cases[] = {
      {"address and communities", "-n127.0.0.21 -rpublic -wprivate", {0, "127.0.0.21", "public", "private"}},
      {"every option", "\t -n127.0.0.22 -rr -ww -hhost-22 -t5000 -xabc",
       {0, "127.0.0.22", "r", "w", "host-22", "5000", "abc"}},
      {"a blank between -n and its value", "-n 127.0.0.21", {302}},
      {"an unknown letter before -n", "-q -n127.0.0.21", {301}},
      {"a dash at the end", "-n1.2.3.4 -", {301, "1.2.3.4"}},
      {"a community of 27 characters", long27.c_str(), {302, "", community27.substr(0, 26)}},
      {"a tab does not end a value", "-nab\tcd -h1", {0, "ab\tcd", "", "", "1"}},
      {"a stray word keeps what came before", "-n127.0.0.21 now", {302, "127.0.0.21"}},
      {"an extra value over 5 characters", "-x123456", {302, "", "", "", "", "", "12345"}},
      {"a time-out of 8 characters", "-t12345678", {0, "", "", "", "", "12345678"}},
      {"the empty line", "", {300}},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.text), c.expect) << c.what;
  EXPECT_EQ(Parse(nullptr), Parsed{300}) << "no command line";
}

TEST_F(CommandLine, TheDebugOutputShowsNoCommunity) {
  const char* const lines[] = {
      "-n127.0.0.21 -rsecret1 -wsecret2",
      "-rabcdefghijklmnopqrstuvwxyzsecret1 -wsecret2",  // longer than 26: the rest too
      "-q -rsecret1 -wsecret2",                          // not read at all
      "-x12345-rsecret1\t-wsecret2",
  };
  // The last line hides a community inside the value of -x: a tab does not end a value, so no
  // separate -r or -w option is ever parsed there, and the text must still be kept out of the
  // output.
  for (const char* line : lines) {
    // Empties the recorded debug text, so that each check sees the output of its own line alone.
    win::TheNullHost().Reset();
    Parse(line);
    const std::string out = win::TheNullHost().DebugText();
    EXPECT_EQ(out.find("secret1"), std::string::npos) << line << ": " << out;
    EXPECT_EQ(out.find("secret2"), std::string::npos) << line << ": " << out;
    // Without this check the two searches above would also pass if nothing had been written.
    EXPECT_NE(out.find("VQ:CommandLine: "), std::string::npos) << out;
  }
  win::TheNullHost().Reset();
  Parse("-n127.0.0.21 -rpublic -wprivate");
  // Each community becomes a single asterisk whatever its length, while the address stays
  // readable.
  EXPECT_EQ(win::TheNullHost().DebugText(), "\nVQ:CommandLine: -n127.0.0.21 -r* -w*\n");
}

TEST_F(CommandLine, TheFrameBaseHoldsTheAddressAndTheViewReadsTheFrame) {
  // Must be set before the frame is constructed: the constructor parses it, and the members are
  // checked before Create is called.
  app_->m_lpCmdLine = "-n127.0.0.23 -rreader -wwriter -x7";
  auto* frame = new CCorvaneMainFrame;
  NETADDR expect;
  bTextToAddr(&expect, "127.0.0.23");
  EXPECT_TRUE(bIsAddrEqual(&frame->m_addrTarget, &expect));
  EXPECT_EQ(frame->m_strReadCommunity.str(), "reader");
  EXPECT_EQ(frame->m_strExtra.str(), "7");
  ASSERT_TRUE(frame->Create(nullptr, "Kestralis", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
  // Windows gives the same number for the same registered name, so equality shows that the frame's
  // message values stand for exactly these strings.
  EXPECT_EQ(RegisterWindowMessage("WM_QMTX_DB_CHANGE"), WM_QMTX_DB_CHANGE);
  EXPECT_EQ(RegisterWindowMessage("WM_QMTX_SYSTEM_SHUTDOWN"), WM_QMTX_SYSTEM_SHUTDOWN);
  EXPECT_EQ(frame->SendMessage(WM_QMTX_DB_CHANGE, 0, 42), 1) << "database changes are ignored";

  app_->m_lpCmdLine = "-n 127.0.0.23";  // unreadable: the view's own address stays empty
  auto* view = new CCorvaneView;
  EXPECT_TRUE(bIsAddrEmpty(&view->m_addrTarget));
  ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), frame, AFX_IDW_PANE_FIRST));
  EXPECT_TRUE(bIsAddrEqual(view->GetTargetAddress(), &expect)) << "the accessors read the frame";
  char text[8];
  view->GetWriteCommunity(text, sizeof text);
  EXPECT_STREQ(text, "writer");
  // The size counts the terminator: 4 bytes hold three characters of "reader" and the closing
  // null.
  view->GetReadCommunity(text, 4);
  EXPECT_STREQ(text, "rea");
  NETADDR other;
  bTextToAddr(&other, "127.0.0.22");
  // Setting through the view writes the frame's member as well, so both go on sharing one target.
  view->SetTargetAddress(&other);
  EXPECT_TRUE(bIsAddrEqual(&frame->m_addrTarget, &other));
  frame->DestroyWindow();
}

using IniProfile = DrelmaxTest;

TEST_F(IniProfile, ReadsAndWritesTheSuitesDrelmaxIni) {
  // Append mode keeps the sections the suite has already written, among them the one read below
  // for SecureType.
  std::ofstream(Ini(), std::ios::app) << "\n[q7GxpAuthCfgMacAddr\nq7GxpAut]\nkey=cut\n[Test]\nnumber=42\ntext=hello\n";
  CIniProfile ini;
  char buf[64];
  EXPECT_EQ(ini.GetInt(drelmax::IDS_INI_FILE, "Test", "number", 7), 42);
  EXPECT_EQ(ini.GetInt(drelmax::IDS_INI_FILE, "Test", "missing", 7), 7);
  EXPECT_EQ(ini.GetInt("drelmax.ini", "Q4 Hub", "SecureType", 0), 2);
  // The result is the number of characters copied without the terminator, 5 for "hello". The
  // fourth argument is the string id of the default, and 0 stands for an empty default.
  EXPECT_EQ(ini.GetString(drelmax::IDS_INI_FILE, "Test", "text", 0, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "hello");
  EXPECT_EQ(ini.GetString(drelmax::IDS_INI_FILE, "Test", "missing", drelmax::IDS_SECURE_PROFILES, buf, sizeof buf), 15);
  EXPECT_STREQ(buf, "Secure Profiles") << "a missing key gives the default";
  EXPECT_EQ(ini.GetString(drelmax::IDS_INI_FILE, "Test", "missing", 0, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  // A section named by id is cut to 29 characters (here across a newline,
  // so that the section above is the one with those 29).
  EXPECT_EQ(ini.GetString(drelmax::IDS_INI_FILE, drelmax::IDS_Q7_ENTRY_OBJECTS, "key", 0, buf, sizeof buf), 0)
      << "no section is named with a line break";
  // A buffer of 3 bytes takes two characters and the terminator, and the result counts what was
  // copied, not the full length of the value.
  EXPECT_EQ(ini.GetString(drelmax::IDS_INI_FILE, "Test", "text", 0, buf, 3), 2);
  EXPECT_STREQ(buf, "he");
  // A null buffer gives 0 even though the size passed with it is 8.
  EXPECT_EQ(ini.GetString(drelmax::IDS_INI_FILE, "Test", "text", 0, nullptr, 8), 0);
  EXPECT_EQ(ini.GetString(drelmax::IDS_INI_FILE, 9999, "text", drelmax::IDS_TITLE, buf, sizeof buf), 9)
      << "a section id that cannot be loaded leaves the default";
  EXPECT_STREQ(buf, "Kestralis");

  // The write calls take the file last, whereas the read calls take it first.
  EXPECT_TRUE(ini.WriteString("Test", "text", "again", drelmax::IDS_INI_FILE));
  EXPECT_TRUE(ini.WriteInt("Test", "count", -3, drelmax::IDS_INI_FILE));
  EXPECT_EQ(ini.GetInt(drelmax::IDS_INI_FILE, "Test", "count", 0), -3);
  EXPECT_EQ(ini.GetString(drelmax::IDS_INI_FILE, "Test", "text", 0, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "again");
  // Here the id names the key; one that cannot be loaded makes the write fail.
  EXPECT_FALSE(ini.WriteString("Test", 9999, "x", drelmax::IDS_INI_FILE));
  EXPECT_FALSE(ini.WriteString("Test", "line", "two\nlines", drelmax::IDS_INI_FILE)) << "a value adds no line";
}

// Load cuts the string to 29 characters, and the lookup uses the cut text, so a section is found
// only under its shortened name.
TEST_F(IniProfile, AnIdLongerThan29CharactersIsCut) {
  std::string name;
  ASSERT_TRUE(CIniProfile::Load(drelmax::IDS_NO_TIMER, &name));
  EXPECT_EQ(name, "Out of System Timers: try clo");
  std::ofstream(Ini(), std::ios::app) << "\n[Out of System Timers: try clo]\nkey=found\n";
  char buf[16];
  EXPECT_EQ(CIniProfile().GetString(drelmax::IDS_INI_FILE, drelmax::IDS_NO_TIMER, "key", 0, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "found");
}

TEST(Tokenizer, SplitsAtTheDelimiter) {
  CTokenizer t;
  t.m_strText = "a,,b";
  int pos = 0;
  CString token;
  t.NextToken(pos, ',', token);
  EXPECT_EQ(token.str(), "a");
  t.NextToken(pos, ',', token);
  EXPECT_EQ(token.str(), "");
  t.NextToken(pos, ',', token);
  EXPECT_EQ(token.str(), "b");
  // The position moves past the token and one delimiter even when the text ends instead: "b"
  // starts at 3, so it ends up at 5 in a text of 4 characters.
  EXPECT_EQ(pos, 5);
  t.NextToken(pos, ',', token);
  EXPECT_EQ(token.str(), "") << "beyond the end";
  // Reading beyond the end still advances by one, so the position cannot be used as an index
  // without a check.
  EXPECT_EQ(pos, 6);

  t.m_strText = "-12x,300,70000,Header text,99999999999";
  pos = 0;
  std::int16_t i = 0;
  BYTE b = 0;
  std::int32_t l = 0;
  char text[7];
  t.NextInt(pos, ',', i);
  EXPECT_EQ(i, -12);
  // 300 is cut to its low 8 bits: 300 - 256 = 44. Reading "-12x" above stopped at the first
  // character that is no digit.
  t.NextByte(pos, ',', b);
  EXPECT_EQ(b, 44);
  t.NextInt(pos, ',', i);
  EXPECT_EQ(i, 4464) << "70000 cut to 16 bits";
  // Seven bytes hold "Header" and the terminator. The position still passes the whole token, so
  // the next call starts at the number and not at " text".
  t.NextText(pos, ',', text, sizeof text);
  EXPECT_STREQ(text, "Header");
  t.NextLong(pos, ',', l);
  // The low 32 bits are kept, which gives 1215752191; the value is not clamped to the largest
  // 32-bit number.
  EXPECT_EQ(l, static_cast<std::int32_t>(99999999999LL & 0xFFFFFFFF));
  // The variable still holds the previous number, so this also shows that an empty token
  // overwrites it with 0.
  t.NextLong(pos, ',', l);
  EXPECT_EQ(l, 0) << "an empty token";
}

using SecureApp = DrelmaxTest;

TEST_F(SecureApp, StartsWithCtl3dAndTheCoreLibraryAndAnswersTrue) {
  win::ResetCtl3d();
  // The count may already include starts made by earlier tests in the same process, so only the
  // difference is checked.
  const int startups = corvan::CoreStartups();
  // Written before InitInstance, which then fails to set up the stack yet still answers TRUE.
  suite_.WriteCorvanIni("[Velquist]\nProtocols=\n");  // no transport
  app_->m_lpCmdLine = "-n127.0.0.21";
  EXPECT_TRUE(app_->InitInstance());
  // An ASSERT, since the lines below index the first two entries of the log.
  ASSERT_GE(win::Ctl3dLog().size(), 2u);
  EXPECT_EQ(win::Ctl3dLog()[0].call, "Ctl3dRegister");
  EXPECT_EQ(win::Ctl3dLog()[0].instance, instance_);
  EXPECT_EQ(win::Ctl3dLog()[1].call, "Ctl3dAutoSubclass");
  EXPECT_TRUE(win::Ctl3dSubclassing()) << "always, with no 3-D switch";
  EXPECT_EQ(corvan::CoreStartups(), startups + 1);
  EXPECT_TRUE(app_->VBXEnabled());
  ASSERT_EQ(app_->DocTemplates().size(), 1u);
  EXPECT_EQ(app_->DocTemplates()[0]->m_nIDResource, drelmax::IDR_MAINFRAME);
  EXPECT_EQ(app_->DocTemplates()[0]->m_pDocClass, RUNTIME_CLASS(CSecureDoc));
  EXPECT_EQ(app_->DocTemplates()[0]->m_pFrameClass, RUNTIME_CLASS(CMainFrame));
  EXPECT_EQ(app_->DocTemplates()[0]->m_pViewClass, RUNTIME_CLASS(CSecureView));
  // No transport is set up here: the main frame says so (KT001) and is gone.
  win::PumpMessages();
  // Searches all boxes, so the test depends neither on their order nor on how many there are.
  bool said = false;
  for (const auto& b : win::TheNullHost().Boxes()) said |= b.text == "Failed to initialize the Stack (KT001)";
  EXPECT_TRUE(said);
  EXPECT_EQ(app_->m_pMainWnd, nullptr);
  // The About command reaches the application: dialog 100, modal.
  std::vector<std::string> seen;
  // The script runs while the dialog is up: it reads the caption, the text and the button, then
  // sends IDOK to close the dialog.
  win::TheNullHost().SetModalScript([&](HWND dialog) {
    char text[64];
    GetWindowText(dialog, text, sizeof text);
    seen.push_back(text);
    GetDlgItemText(dialog, drelmax::IDC_ABOUT_TEXT, text, sizeof text);
    seen.push_back(text);
    GetDlgItemText(dialog, IDOK, text, sizeof text);
    seen.push_back(text);
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  // The command goes straight to the application, because no main window is left to route it.
  app_->OnCmdMsg(ID_APP_ABOUT, 0, nullptr, nullptr);
  // The script holds a reference to the local list of texts, so it is removed before that list
  // goes out of scope.
  win::TheNullHost().SetModalScript(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"About Kestralis", "Kestralis Version 1.0", "OK"}));
  app_->ExitInstance();
  EXPECT_EQ(win::Ctl3dLog().back().call, "Ctl3dUnregister");
  EXPECT_FALSE(win::Ctl3dSubclassing());
}

}  // namespace
