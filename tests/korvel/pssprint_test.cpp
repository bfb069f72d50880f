// Saving a sheet as a .TAB file, byte for byte (the date line as a
// pattern, LC_ALL=C): with and without a device and a company, no data
// rows, right-aligned numbers, a 129-column traffic sheet; Cancel writes
// nothing, an existing file is replaced only after Yes, a missing directory
// or a file-size limit shows the box and leaves the old file whole. Printing
// on the null host's printer: the header and footer the control gets, and
// the abort window whose Cancel ends the job. Rows as tab-padded text.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/input.h"
#include "platform/win/message.h"
#include "platform/win/surface.h"
#include "platform/win/window.h"
#include "tests/common/savetraps.h"
#include "tests/korvel/psstest.h"

namespace fs = std::filesystem;
using psstest::Col;

namespace {

// This fixes the shape and not the value: the clock may read anything, but each field needs two
// digits, so "Time: 9:05:00" would not match.
constexpr const char* kDateLine = R"(Date: \d\d/\d\d/\d\d, Time: \d\d:\d\d:\d\d)";

// The locale variable and the list of printed documents belong to the whole process, so each test
// sets both up for itself and TearDown puts them back for the tests that follow.
class PssPrintTest : public psstest::SheetFixture {
 protected:
  void SetUp() override {
    // The value is copied into a string before setenv runs, because setenv may invalidate the
    // pointer that getenv returned.
    const char* old = std::getenv("LC_ALL");
    if (old) savedLocale_ = old;
    ::setenv("LC_ALL", "C", 1);
    // The base fixture creates the parent, the control and the sheet, so the locale is in place
    // before they exist.
    psstest::SheetFixture::SetUp();
    win::ForgetPrintedDocuments();
  }
  void TearDown() override {
    // The watcher goes first: the one the abort-window test installs captures that test's locals
    // by reference, and they are gone once its body has ended.
    vbx::SetPrintAbortWatcher(nullptr);
    win::ForgetPrintedDocuments();
    psstest::SheetFixture::TearDown();
    // An empty string stands for no variable, so an LC_ALL that was set but empty also ends up
    // unset, which means the same to setlocale.
    if (savedLocale_.empty()) ::unsetenv("LC_ALL");
    else ::setenv("LC_ALL", savedLocale_.c_str(), 1);
  }
  void Company(const char* name) {
    suite_.WriteCorvanIni(std::string("[Registration]\nCompany Name=") + name + "\n");
  }
  // Builds the zeroed record that SaveAsTab and Print read. A null address leaves the address
  // bytes at zero, and output made from such a record is expected to have no Device line. Callers
  // may pass data() of the temporary straight on, since it lives until the end of the full
  // expression.
  static std::vector<BYTE> Info(const char* address, const char* title) {
    std::vector<BYTE> info(PRINTINFO_SIZE, 0);
    if (address) {
      NETADDR a;
      EXPECT_TRUE(bTextToAddr(&a, address));
      std::memcpy(info.data() + printinfo::addr.offset, a.bytes, NETADDR_SIZE);
    }
    le::put_text(info.data(), printinfo::szTitle, title);
    return info;
  }
  // Binary mode keeps CR LF as it is on disk. A file that cannot be opened comes back as an empty
  // string and not as an error, so it shows up as a failed comparison in the caller.
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The file with its date line checked against the pattern and replaced
  // by "<date>".
  static std::string ReadDated(const fs::path& p) {
    std::string text = Read(p);
    std::smatch m;
    std::regex date(kDateLine);
    EXPECT_TRUE(std::regex_search(text, m, date)) << text;
    // Position and length are taken before replace changes the text they refer to. Without a match
    // the text is returned whole, so the caller's comparison fails and shows it.
    if (!m.empty()) text.replace(static_cast<std::size_t>(m.position(0)), static_cast<std::size_t>(m.length(0)), "<date>");
    return text;
  }
  fs::path Path(const char* name) const { return fs::path(suite_.dir()) / name; }
  // The file dialog takes its answer from the null host's queue while SaveAsTab runs, so the
  // answer has to be queued first. The same goes for the Yes or No to the replace question, which
  // a test queues before it calls Save.
  void Save(const std::vector<BYTE>& info, const fs::path& answer) {
    win::TheNullHost().QueueFileAnswer(answer.string());
    sheet_->SaveAsTab(&parent_, info.data());
  }
  std::string savedLocale_;
};

TEST_F(PssPrintTest, SavedFilesByteForByte) {
  struct Case {
    const char* what;
    const char* company;
    const char* address;
    const char* title;
    bool rows;
    // Six columns make five tabs in each table line, also where cells are empty: "S01 P02" alone
    // is followed by five. An empty company or title still takes a line of its own, while a
    // missing device takes none.
    const char* expected;
  } cases[] = {
      {"device, company and rows", "Corvan Networks", "127.0.0.11", "Switch Port Statistics - sw1", true,
       "Corvan Networks\r\n<date>\r\nDevice: 127.0.0.11\r\nSwitch Port Statistics - sw1\r\n"
       "Port\t\tName\tUtil %\tError %\tMb/s\r\n"
       "S01 P01\t\tstore\t12.346\t0.000\t100 (Trunk)\r\n"
       "S01 P02\t\t\t\t\t\r\n"},
      {"no device, no company", "", nullptr, "Domain Port Statistics", true,
       "\r\n<date>\r\nDomain Port Statistics\r\n"
       "Port\t\tName\tUtil %\tError %\tMb/s\r\n"
       "S01 P01\t\tstore\t12.346\t0.000\t100 (Trunk)\r\n"
       "S01 P02\t\t\t\t\t\r\n"},
      {"no data rows", "Corvan Networks", "127.0.0.11", "", false,
       "Corvan Networks\r\n<date>\r\nDevice: 127.0.0.11\r\n\r\nPort\t\tName\tUtil %\tError %\tMb/s\r\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets a new sheet, so the rows of the case before cannot show up in the "no data
    // rows" file. The control is the same one and is bound again.
    sheet_ = std::make_unique<CPssSheet>();
    sheet_->Adapter().SetControl(&ctl_);
    SetUpPortList();
    if (c.rows) {
      // Row 1 holds the headers, so data starts at row 2. The double tab skips column 2, the
      // owner-drawn symbol, which has no text.
      sheet_->SetRowText(2, 1, "S01 P01\t\tstore\t12.346\t0.000\t100 (Trunk)");
      sheet_->SetRowText(3, 1, "S01 P02");
      // CellText takes the column first, while SetRowText takes the row first: this is Util % of
      // the first data row. The check proves that the space is there to be removed, since the
      // expected file has "12.346" directly before the tab.
      ASSERT_EQ(Model().CellText(4, 2), "12.346 ") << "the sheet keeps the alignment space";
    }
    Company(c.company);
    // The counter gives ports1.TAB, ports2.TAB and so on. With one shared name the second case
    // would raise the replace question and the check for no boxes would fail.
    const fs::path out = Path(("ports" + std::to_string(++n) + ".TAB").c_str());
    Save(Info(c.address, c.title), out);
    EXPECT_EQ(ReadDated(out), c.expected) << c.what;
    EXPECT_TRUE(win::TheNullHost().Boxes().empty()) << c.what;
  }
  const win::FileDialogRequest& asked = win::TheNullHost().FileDialogs().back();
  EXPECT_TRUE(asked.save);
  EXPECT_EQ(asked.initial, "*.TAB");
  EXPECT_EQ(asked.default_ext, "TAB");
  EXPECT_EQ(asked.filter, "Tab Files (*.TAB)|*.TAB|") << "the empty pattern still lists .TAB files";
  EXPECT_TRUE(asked.overwrite_prompt);
}

TEST_F(PssPrintTest, ATrafficSheetOf129ColumnsSaves128TabsALine) {
  std::vector<COLDESC> cols;
  for (WORD j = 1; j <= 129; ++j) cols.push_back(Col(j, 4, 512, 0, j == 1 ? "" : "p"));
  sheet_->InitSheet(12, 129);
  sheet_->DefineColumns(static_cast<int>(cols.size()), cols.data(), SHEET_HEADCOL | SHEET_TRIANGLE, nullptr, nullptr,
                        nullptr);
  sheet_->Resize(3, 129);
  // Written in two parts: a text for SetRowText has fewer than 300 characters.
  std::string left, right;
  // The left part comes to 119 digits and 63 tabs, 182 characters, and the right part to 160
  // digits and 64 tabs, 224. In one piece the row would be 407 characters, over the limit.
  for (int j = 1; j <= 64; ++j) left += std::to_string(j) + (j < 64 ? "\t" : "");
  for (int j = 65; j <= 129; ++j) right += std::to_string(j) + (j < 129 ? "\t" : "");
  sheet_->SetRowText(2, 1, left.c_str());
  sheet_->SetRowText(2, 65, right.c_str());
  const std::string row = left + "\t" + right;
  // With text in the last column alone, the saved line must still carry a tab for each of the 128
  // empty cells before it.
  sheet_->SetRowText(3, 129, "last");
  ASSERT_EQ(Model().CellText(129, 3), "last ");
  const fs::path out = Path("matrix.tab");
  Save(Info(nullptr, "Traffic"), out);
  const std::string text = Read(out);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Each turn cuts one line and moves start past its CR LF. After the loop start is the end of the
  // last complete line, so it equals the file size only if no text follows the final CR LF.
  for (std::size_t e; (e = text.find("\r\n", start)) != std::string::npos; start = e + 2)
    lines.push_back(text.substr(start, e - start));
  EXPECT_EQ(start, text.size()) << "the file ends with the last CR LF";
  ASSERT_EQ(lines.size(), 3u + 3u);
  for (std::size_t i = 3; i < lines.size(); ++i)
    EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), '\t'), 128) << "line " << i;
  EXPECT_EQ(lines[4], row) << "every column without its alignment space";
  EXPECT_EQ(lines[5], std::string(128, '\t') + "last");
}

TEST_F(PssPrintTest, CancelWritesNothingAndAnExistingFileNeedsYes) {
  SetUpPortList();
  sheet_->SetRowText(2, 1, "S01 P01");
  const fs::path out = Path("keep.TAB");
  win::TheNullHost().QueueFileAnswer(std::nullopt);
  sheet_->SaveAsTab(&parent_, Info(nullptr, "T").data());
  EXPECT_FALSE(fs::exists(out));
  // Counting the directory's entries also catches a file saved under some other name, which the
  // check on keep.TAB would miss.
  EXPECT_EQ(std::distance(fs::directory_iterator(suite_.dir()), fs::directory_iterator()), 0) << "nothing at all";

  // The temporary stream closes at the end of the statement, so the old contents are on disk
  // before Save looks at the file.
  std::ofstream(out, std::ios::binary) << "old contents";
  win::TheNullHost().QueueAnswer(IDNO);
  Save(Info(nullptr, "T"), out);
  ASSERT_EQ(win::TheNullHost().Boxes().size(), 1u);
  EXPECT_EQ(win::TheNullHost().Boxes()[0].text, out.string() + " already exists.\nDo you want to replace it?");
  EXPECT_EQ(Read(out), "old contents") << "No keeps the file";

  win::TheNullHost().QueueAnswer(IDYES);
  Save(Info(nullptr, "T"), out);
  // The list of boxes grows over the whole test: one question from the save answered No, one from
  // this save, and no failure box after either.
  EXPECT_EQ(win::TheNullHost().Boxes().size(), 2u);
  EXPECT_NE(Read(out).find("S01 P01\t"), std::string::npos) << "Yes replaces it";
}

TEST_F(PssPrintTest, AFailedSaveShowsTheBoxAndLeavesTheOldFileWhole) {
  SetUpPortList();
  // Each row saves as 45 bytes: 7 and 31 characters of text, five tabs and CR LF. The 200 rows
  // make about 9000 bytes, well past the limit of 1024 set below.
  for (int i = 0; i < 200; ++i) sheet_->SetRowText(2 + i, 1, "S01 P01\t\ta long enough name for the file");
  // A missing directory.
  const fs::path missing = Path("no-such-dir") / "ports.TAB";
  Save(Info(nullptr, "T"), missing);
  ASSERT_EQ(win::TheNullHost().Boxes().size(), 1u);
  EXPECT_EQ(win::TheNullHost().Boxes()[0].text, "LV-049: Cannot save the table to " + missing.string() + ".");
  EXPECT_EQ(win::TheNullHost().Boxes()[0].caption, "Lanvigil");
  EXPECT_FALSE(fs::exists(missing.parent_path()));

  // A file-size limit below the table's size: the write fails part way.
  const fs::path out = Path("ports.TAB");
  std::ofstream(out, std::ios::binary) << "old contents";
  win::TheNullHost().QueueAnswer(IDYES);  // replace it
  // By default SIGXFSZ ends the process when a write passes the limit. With the signal ignored,
  // the write returns an error instead, which is the failure the save has to handle.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  // Lowering the soft limit alone lets the process raise it again afterwards without privileges.
  limit.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  Save(Info(nullptr, "T"), out);
  // The limit applies to the whole process, so it is lifted before anything else writes. It goes
  // before the signal handler is restored, so that no write can meet the limit with the default
  // action back in force.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);
  // Box 0 is the failure for the missing directory, box 1 the replace question and box 2 the
  // failure checked here.
  ASSERT_EQ(win::TheNullHost().Boxes().size(), 3u);
  EXPECT_EQ(win::TheNullHost().Boxes()[2].text, "LV-049: Cannot save the table to " + out.string() + ".");
  EXPECT_EQ(Read(out), "old contents");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(suite_.dir())) names.push_back(e.path().filename().string());
  // A directory iterator gives names in no fixed order, so they are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ports.TAB"})) << "no partial file left beside it";
}

// Saves through links and into what is no file: another user's link in a
// sticky shared directory is refused with LV-049 and its target stays; the
// user's own link writes its target; a FIFO is refused and stays a FIFO.
TEST_F(PssPrintTest, ASaveFollowsOnlyTheLinksTheKernelWouldAndNoFifo) {
  if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs root";
  corvan::test::SaveTraps traps(suite_.dir(), ".TAB");
  ASSERT_TRUE(traps.ready());
  SetUpPortList();
  sheet_->SetRowText(2, 1, "S01 P01");
  const struct {
    fs::path saved;
    bool written;
  } cases[] = {{traps.planted, false}, {traps.own, true}, {traps.fifo, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved.string());
    // The boxes of the case before are dropped, so that back() below can only be one of this case.
    win::TheNullHost().Reset();
    win::TheNullHost().QueueAnswer(IDYES);  // it exists: replace it
    Save(Info(nullptr, "T"), c.saved);
    const std::string failed = "LV-049: Cannot save the table to " + c.saved.string() + ".";
    const auto& boxes = win::TheNullHost().Boxes();
    // Both sides are truth values: the failure text must be the last box when the case is not
    // written, and must not be when it is. The replace question may come before it either way.
    EXPECT_EQ(!boxes.empty() && boxes.back().text == failed, !c.written);
  }
  EXPECT_EQ(Read(traps.victim), corvan::test::SaveTraps::kVictimText);
  EXPECT_NE(Read(traps.own_target).find("S01 P01\t"), std::string::npos);
  // A save that put a new file in place of the link would leave a plain file here.
  EXPECT_TRUE(fs::is_symlink(traps.own) && fs::is_symlink(traps.planted));
  EXPECT_TRUE(traps.FifoStillFifo());
}

TEST_F(PssPrintTest, PrintingHandsTheControlItsHeaderAndFooter) {
  SetUpPortList();
  sheet_->SetRowText(2, 1, "S01 P01\t\tstore");
  Company("Corvan Networks");
  std::vector<BYTE> info = Info("127.0.0.11", "");
  // A title of the whole field: 119 characters are read.
  std::memset(info.data() + printinfo::szTitle.offset, 'T', printinfo::szTitle.size);
  sheet_->Print(info.data());
  ASSERT_EQ(Model().printJobs().size(), 1u);
  const vbx::PrintJob& job = Model().printJobs()[0];
  EXPECT_EQ(job.action, 32);
  EXPECT_EQ(job.abortMsg, "Lanvigil Printing...");
  const std::string title(119, 'T');
  EXPECT_EQ(job.jobName, title);
  // The match covers the whole header, so no text may stand before the first font code or after
  // the last /n. Only the digits of date and time may vary.
  std::regex header(R"(/fn"Arial" /fz"10" /fb1 /fi0 /fu0 /fk0 /fs1/f1/cCorvan Networks/n/lDate: \d\d/\d\d/\d\d/rDevice: 127\.0\.0\.11/n/lTime: \d\d:\d\d:\d\d/c)" +
                    title + "/r/n");
  EXPECT_TRUE(std::regex_match(job.header, header)) << job.header;
  EXPECT_EQ(job.footer, R"(/fn"Arial" /fz"10" /fb0 /fi0 /fu0 /fk0 /fs2/f2/c/p)");
  EXPECT_EQ(job.marginLeft, 1440);
  EXPECT_EQ(job.marginTop, 1440);
  EXPECT_EQ(job.marginRight, 1440);
  EXPECT_EQ(job.marginBottom, 1440);
  EXPECT_TRUE(job.colHeaders);
  EXPECT_FALSE(job.rowHeaders);
  EXPECT_TRUE(job.border);
  EXPECT_TRUE(job.grid);
  EXPECT_FALSE(job.useDataMax);
  EXPECT_EQ(job.type, 0);
  EXPECT_FALSE(sheet_->Printing()) << "the flag is down again";
  ASSERT_EQ(win::PrintedDocuments().size(), 1u) << "the job went to the null host's printer";
  EXPECT_TRUE(win::PrintedDocuments()[0].Ended());
  EXPECT_FALSE(win::PrintedDocuments()[0].Aborted());

  // An empty record: no device, no title.
  sheet_->Print(nullptr);
  const vbx::PrintJob& plain = Model().printJobs()[1];
  EXPECT_EQ(plain.header.find("Device:"), std::string::npos);
  EXPECT_NE(plain.header.find("/r/n/lTime: "), std::string::npos) << "the second line ends empty";
  EXPECT_EQ(plain.jobName, "");
}

TEST_F(PssPrintTest, TheAbortWindowShowsTheMessageAndItsCancelEndsTheJob) {
  SetUpPortList();
  // With a single page, a cancelled job and a complete one would print the same number of pages.
  for (int i = 0; i < 300; ++i) sheet_->SetRowText(2 + i, 1, "S01 P01\t\tstore");  // several pages
  HWND shown{};
  std::string text;
  bool ownerDisabled = false;
  // The watcher runs inside Print while the abort window exists, and writes what it sees into the
  // locals above. They are checked after Print has returned.
  vbx::SetPrintAbortWatcher([&](HWND w) {
    shown = w;
    char buf[64] = {};
    GetWindowText(GetDlgItem(w, 100), buf, sizeof buf);
    text = buf;
    ownerDisabled = !IsWindowEnabled(parent_.m_hWnd);
    // Posting leaves the command in the queue until the job next handles messages, so the page in
    // progress is finished first. That is why one page end is expected below.
    PostMessage(w, WM_COMMAND, IDCANCEL, 0);  // the person presses Cancel
  });
  sheet_->Print(nullptr);
  ASSERT_TRUE(shown);
  EXPECT_EQ(text, "Lanvigil Printing...");
  EXPECT_TRUE(ownerDisabled) << "the owner waits for the job";
  EXPECT_FALSE(IsWindow(shown)) << "the window goes with the job";
  EXPECT_TRUE(IsWindowEnabled(parent_.m_hWnd));
  ASSERT_EQ(win::PrintedDocuments().size(), 1u);
  EXPECT_TRUE(win::PrintedDocuments()[0].Aborted());
  int pages = 0;
  // The comparison counts as 0 or 1, so the sum is the number of page ends in the recording.
  for (const win::Call& c : win::PrintedDocuments()[0].recording->calls) pages += c.kind == win::CallKind::kEndPage;
  EXPECT_EQ(pages, 1) << "the job ended after the page that was printing";

  // Without Cancel the job runs to its end.
  vbx::SetPrintAbortWatcher(nullptr);
  sheet_->Print(nullptr);
  ASSERT_EQ(win::PrintedDocuments().size(), 2u);
  EXPECT_TRUE(win::PrintedDocuments()[1].Ended());
  EXPECT_FALSE(win::PrintedDocuments()[1].Aborted());
}

TEST_F(PssPrintTest, RowsAsTabPaddedText) {
  sheet_->InitSheet(12, 3);
  const COLDESC cols[] = {Col(1, 5, 0x100, 0, "Port"), Col(2, 5, 0x200, 0, "N"), Col(3, 5, 0x100, 0, "Name")};
  sheet_->DefineColumns(3, cols, 0, nullptr, nullptr, nullptr);
  sheet_->SetRowText(2, 1, "S01 P01 long label\t7\tx");
  sheet_->SetRowText(3, 1, "a\t\tb");
  char buf[256];
  // Every cell but the last gets its padding and then one separating TAB. "Port" has two and one,
  // which makes three, and "N" has no padding and just the one.
  sheet_->GetRowTabText(buf, sizeof buf, 1);  // measures: widest 18, 1, 4
  EXPECT_EQ(sheet_->ColumnWidest(1), 18);
  EXPECT_EQ(sheet_->ColumnWidest(2), 1);
  // Column 1: w = 24; "Port" came back as " Port" (5): 19 left, two TABs.
  EXPECT_STREQ(buf, "Port\t\t\tN\tName");
  // Column 1 gives two TABs and the separator, and the 7 left in the empty cell are less than a
  // TAB of 8, so it adds its separator alone: four between "a" and "b".
  sheet_->GetRowTabText(buf, sizeof buf, 3);
  // "a" (2 with its space): 22 left, two TABs; the empty cell: w - 1 = 7.
  EXPECT_STREQ(buf, "a\t\t\t\tb");
  // Four bytes hold three characters and the terminating zero.
  char small[4];
  sheet_->GetRowTabText(small, sizeof small, 2);
  EXPECT_STREQ(small, "S01") << "cut to the buffer";
}

}  // namespace
