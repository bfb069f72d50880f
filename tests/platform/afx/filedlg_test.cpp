// CFileDialog and AfxMessageBox under the null host: the request the host
// gets from the class library's arguments, the scripted answer taken apart,
// cancelling, and the message boxes' caption, owner and numbered texts.
#include "platform/afx/filedlg.h"

#include "platform/win/input.h"
#include "platform/win/module.h"
#include "tests/platform/afx/dlgtest.h"

namespace {

using namespace dlgtest;

// Adds nothing to DialogFixture; the derived type only gives these tests a suite name of their
// own.
class CFileDialogTest : public DialogFixture {};

TEST_F(CFileDialogTest, SaveAndOpenPassTheRequestAndTakeTheAnswerApart) {
  HWND frame = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  CWnd* parent = CWnd::FromHandle(frame);
  auto& host = win::TheNullHost();

  CFileDialog save(FALSE, "sec", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                   "Security Config File(*.sec)|*.sec|All Files(*.*)|*.*||", parent);
  save.m_ofn.lpstrTitle = "Save the security configuration data";
  // The answer is queued before DoModal because the host has no user to wait for. It has no
  // extension, so the dialog must append "sec" itself.
  host.QueueFileAnswer("/home/ops/lab/ring2");
  ASSERT_EQ(save.DoModal(), IDOK);
  ASSERT_EQ(host.FileDialogs().size(), 1u);
  const win::FileDialogRequest& req = host.FileDialogs().back();
  EXPECT_TRUE(req.save);
  EXPECT_EQ(req.owner, frame);
  EXPECT_EQ(req.title, "Save the security configuration data");
  // The doubled bar that ends the filter argument arrives as a single one; the pairs of text and
  // pattern are otherwise unchanged.
  EXPECT_EQ(req.filter, "Security Config File(*.sec)|*.sec|All Files(*.*)|*.*|");
  EXPECT_EQ(req.default_ext, "sec");
  EXPECT_EQ(save.GetPathName(), "/home/ops/lab/ring2.sec") << "the default extension added";
  EXPECT_EQ(save.GetFileName(), "ring2.sec");
  EXPECT_EQ(save.GetFileExt(), "sec");
  EXPECT_EQ(save.GetFileTitle(), "ring2");

  CFileDialog open(TRUE, "TAB", "*.TAB", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Tab Files (*.TAB)||", parent);
  // This answer already has an extension, so nothing is appended. Only the last dot splits the
  // name: "ports.v2.tab" gives the extension "tab" and the title "ports.v2".
  host.QueueFileAnswer("/data/ports.v2.tab");
  ASSERT_EQ(open.DoModal(), IDOK);
  const win::FileDialogRequest& req2 = host.FileDialogs().back();
  EXPECT_FALSE(req2.save);
  EXPECT_EQ(req2.title, "Open");
  EXPECT_EQ(req2.initial, "*.TAB");
  EXPECT_EQ(req2.filter, "Tab Files (*.TAB)|*.TAB|") << "an empty pattern takes the one its description names";
  EXPECT_EQ(open.GetPathName(), "/data/ports.v2.tab");
  EXPECT_EQ(open.GetFileExt(), "tab");
  EXPECT_EQ(open.GetFileTitle(), "ports.v2");

  // Without patterns in the text either: those of the default extension.
  CFileDialog plain(TRUE, "rpt", nullptr, OFN_HIDEREADONLY, "Reports||", parent);
  // An empty optional scripts a cancel. The host still records the request, so its filter can be
  // checked afterwards.
  host.QueueFileAnswer(std::nullopt);
  EXPECT_EQ(plain.DoModal(), IDCANCEL);
  EXPECT_EQ(host.FileDialogs().back().filter, "Reports|*.rpt|");
  EXPECT_FALSE(host.FileDialogs().back().overwrite_prompt) << "an open dialog never asks";
}

TEST_F(CFileDialogTest, CancelAndAFailingDialogAnswerIdCancel) {
  auto& host = win::TheNullHost();
  CFileDialog cancelled(TRUE, nullptr, "start.txt", 0, "Text (*.txt)|*.txt||");
  host.QueueFileAnswer(std::nullopt);
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(cancelled.GetPathName(), "start.txt") << "the initial name is left";

  // With nothing queued DoModal returns at once as if cancelled, so a test that forgets its answer
  // sees IDCANCEL rather than a hang.
  CFileDialog unscripted(FALSE);
  EXPECT_EQ(unscripted.DoModal(), IDCANCEL) << "no answer queued";

  // A path longer than the dialog's buffer fails instead of being cut.
  CFileDialog too_long(TRUE);
  // The slash makes this kMaxPath + 11 characters. The result is the same as for a cancel; only
  // the debug text tells the two apart.
  host.QueueFileAnswer("/" + std::string(CFileDialog::kMaxPath + 10, 'a'));
  EXPECT_EQ(too_long.DoModal(), IDCANCEL);
  EXPECT_EQ(too_long.GetPathName(), "");
  EXPECT_NE(host.DebugText().find("CFileDialog: the dialog failed"), std::string::npos);

  // A file name longer than the buffer is cut to fit at construction.
  const std::string huge(CFileDialog::kMaxPath * 2, 'n');
  CFileDialog cut(TRUE, nullptr, huge.c_str());
  // One place of the buffer is kept for the terminating null. The constructor does the cutting, so
  // no DoModal is needed.
  EXPECT_EQ(cut.GetPathName().GetLength(), CFileDialog::kMaxPath - 1);
}

TEST_F(CFileDialogTest, MessageBoxesTakeTheAppNameAndTheActiveWindow) {
  auto& host = win::TheNullHost();
  HWND frame = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  // AfxMessageBox has no owner argument, so the frame must be active before the call to become the
  // owner.
  SetActiveWindow(frame);
  host.QueueAnswer(IDNO);
  EXPECT_EQ(AfxMessageBox("Delete the entry?", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(LastBox().caption, "Kestralis");
  EXPECT_EQ(LastBox().owner, frame);
  EXPECT_EQ(LastBox().type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(LastBox().text, "Delete the entry?");

  // The resource handle is global state, so it is kept here and put back below. The checks in
  // between are EXPECTs, which carry on after a failure and so still reach the restore.
  const HINSTANCE saved = AfxGetResourceHandle();
  const HINSTANCE prog =
      win::RegisterProgram("BOXTEST", {{3154, "You must select an entry to perform this operation (KT009)"}});
  AfxSetResourceHandle(prog);
  EXPECT_EQ(AfxMessageBox(3154), IDOK);
  EXPECT_EQ(LastBox().text, "You must select an entry to perform this operation (KT009)");
  EXPECT_EQ(LastBox().type, MB_OK);
  // BOXTEST has no such string; the lookup goes on to the class library's table.
  EXPECT_EQ(AfxMessageBox(AFX_IDP_PARSE_REAL), IDOK) << "the class library's own strings";
  EXPECT_EQ(LastBox().text, "Please enter a number.");
  EXPECT_EQ(AfxMessageBox(4999), IDOK);
  EXPECT_EQ(LastBox().text, "") << "a missing string shows an empty box";
  EXPECT_NE(host.DebugText().find("no string 4999"), std::string::npos);
  // Restored before the module is unregistered, so the handle is not left naming a module that is
  // gone.
  AfxSetResourceHandle(saved);
  win::UnregisterModule("BOXTEST");

  // The caption is read at each call, so the next box shows the new name.
  afxCurrentAppName = "Report";
  AfxMessageBox("x");
  EXPECT_EQ(LastBox().caption, "Report");

  CString s;
  AfxFormatString2(s, AFX_IDP_PARSE_INT_RANGE, "1", "5");
  EXPECT_EQ(s, "Please enter an integer between 1 and 5.");
  // Placeholders go by number, not position. %3 has no argument and becomes empty, which leaves
  // two spaces, and a percent sign without a digit after it stays as text.
  EXPECT_EQ(AfxFormatText("%2 before %1, %3 gone, 100% kept", "a", "b"), "b before a,  gone, 100% kept");
}

}  // namespace
