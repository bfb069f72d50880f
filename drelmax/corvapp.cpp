// The framework base: the command-line parser of CCorvaneApp, its default
// start, and the default document, frame and view.
#include "drelmax/corvapp.h"

#include <cstring>

#include "drelmax/resource.h"
#include "platform/afx/afxres.h"
#include "platform/afx/doctmpl.h"
#include "platform/win/atom.h"
#include "platform/win/host.h"

const UINT WM_QMTX_DB_CHANGE = RegisterWindowMessage("WM_QMTX_DB_CHANGE");
const UINT WM_QMTX_SYSTEM_SHUTDOWN = RegisterWindowMessage("WM_QMTX_SYSTEM_SHUTDOWN");

namespace {

// The options and the longest value of each.
struct Option {
  char letter;
  int max;
};
constexpr Option kOptions[] = {{'n', CL_ADDRESS_MAX}, {'r', CL_COMMUNITY_MAX}, {'w', CL_COMMUNITY_MAX},
                               {'h', CL_HOST_MAX},    {'t', CL_TIMEOUT_MAX},   {'x', CL_EXTRA_MAX}};

// One walk of the command line. `value` is told each option and value
// found; `masked` (when given) gets the text as far as the walk read it,
// community values as "*". Answers the parser's result and the position
// where the walk stopped.
template <class OnValue>
int Walk(const char* text, OnValue&& value, std::string* masked, std::size_t* stopped) {
  std::size_t p = 0;
  const std::size_t n = std::strlen(text);
  int result = CL_OK;
  for (;;) {
    while (p < n && (text[p] == ' ' || text[p] == '\t')) {
      if (masked) *masked += text[p];
      ++p;
    }
    if (p >= n) break;
    if (text[p] != '-') {
      result = CL_BAD_TEXT;
      break;
    }
    const char letter = p + 1 < n ? text[p + 1] : '\0';
    const Option* option = nullptr;
    for (const auto& o : kOptions)
      if (o.letter == letter) option = &o;
    if (option == nullptr) {
      result = CL_BAD_OPTION;
      break;
    }
    std::size_t start = p + 2, end = start;
    while (end < n && text[end] != ' ' && end - start < static_cast<std::size_t>(option->max)) ++end;
    if (end == start) {
      result = CL_BAD_TEXT;
      break;
    }
    const bool secret = letter == 'r' || letter == 'w';
    if (masked) {
      *masked += '-';
      *masked += letter;
      *masked += secret ? std::string("*") : std::string(text + start, end - start);
    }
    value(letter, std::string(text + start, end - start));
    p = end;
    // The rest of a community too long to take stays a secret as well, up
    // to the blank that would have ended it.
    if (secret && masked)
      while (p < n && text[p] != ' ') ++p;
  }
  *stopped = p;
  return result;
}

}  // namespace

IMPLEMENT_DYNAMIC(CCorvaneApp, CWinApp)

BEGIN_MESSAGE_MAP(CCorvaneApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
END_MESSAGE_MAP()

std::string CCorvaneApp::MaskedCommandLine(const char* command_line) {
  if (command_line == nullptr) return {};
  std::string masked;
  std::size_t stopped = 0;
  Walk(command_line, [](char, const std::string&) {}, &masked, &stopped);
  // What the walk did not read is shown word by word, words ending at a
  // blank as values do: from a community option on ("-r" or "-w", in either
  // case) the rest of its word is "*", and so is the next word when the
  // option has nothing behind it (the value typed after a blank).
  const std::string rest = command_line + stopped;
  bool hideNext = false;
  std::size_t i = 0;
  while (i < rest.size()) {
    if (rest[i] == ' ' || rest[i] == '\t') {
      masked += rest[i++];
      continue;
    }
    std::size_t end = rest.find(' ', i);
    if (end == std::string::npos) end = rest.size();
    std::string word = rest.substr(i, end - i);
    if (hideNext) {
      word = "*";
      hideNext = false;
    }
    for (std::size_t k = 0; k + 1 < word.size(); ++k) {
      const char c = static_cast<char>(word[k + 1] | 0x20);
      if (word[k] != '-' || (c != 'r' && c != 'w')) continue;
      hideNext = k + 2 == word.size();
      word = word.substr(0, k + 2) + "*";
      break;
    }
    masked += word;
    i = end;
  }
  return masked;
}

int CCorvaneApp::ParseCommandLine(CString& address, CString& read, CString& write, CString& host, CString& timeout,
                                  CString& extra, const char* command_line) {
  if (command_line == nullptr) return CL_NONE;
  OutputDebugString("\n");
  OutputDebugString("VQ:CommandLine: ");
  OutputDebugString(MaskedCommandLine(command_line).c_str());
  OutputDebugString("\n");
  if (*command_line == '\0') return CL_NONE;
  std::size_t stopped = 0;
  return Walk(
      command_line,
      [&](char letter, const std::string& v) {
        CString text(v);
        switch (letter) {
          case 'n': address = text; break;
          case 'r': read = text; break;
          case 'w': write = text; break;
          case 'h': host = text; break;
          case 't': timeout = text; break;
          default: extra = text; break;
        }
      },
      nullptr, &stopped);
}

BOOL CCorvaneApp::InitInstance() {
  SetDialogBkColor(RGB(192, 192, 192));
  LoadStdProfileSettings();
  AddDocTemplate(new CSingleDocTemplate(drelmax::IDR_MAINFRAME, RUNTIME_CLASS(CCorvaneDoc),
                                        RUNTIME_CLASS(CCorvaneMainFrame), RUNTIME_CLASS(CCorvaneView)));
  OnFileNew();
  return TRUE;
}

void CCorvaneApp::OnAppAbout() {
  CCorvaneAboutDlg about;
  about.DoModal();
}

CCorvaneAboutDlg::CCorvaneAboutDlg() : CDialog(drelmax::IDD_ABOUTBOX) {}

// ---- Document ---------------------------------------------------------------

IMPLEMENT_DYNCREATE(CCorvaneDoc, CDocument)

BOOL CCorvaneDoc::OnNewDocument() { return CDocument::OnNewDocument(); }

// ---- Frame base -------------------------------------------------------------

namespace {

// The application's parser when the application is a CCorvaneApp.
int ParseAppCommandLine(CString& address, CString& read, CString& write, CString& host, CString& timeout,
                        CString& extra) {
  CWinApp* app = AfxGetApp();
  if (app == nullptr || !app->IsKindOf(RUNTIME_CLASS(CCorvaneApp))) return CL_NONE;
  return static_cast<CCorvaneApp*>(app)->ParseCommandLine(address, read, write, host, timeout, extra,
                                                          app->m_lpCmdLine);
}

}  // namespace

IMPLEMENT_DYNCREATE(CCorvaneMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CCorvaneMainFrame, CFrameWnd)
ON_REGISTERED_MESSAGE(WM_QMTX_DB_CHANGE, OnDbChangeMessage)
END_MESSAGE_MAP()

CCorvaneMainFrame::CCorvaneMainFrame() {
  CString address;
  ParseAppCommandLine(address, m_strReadCommunity, m_strWriteCommunity, m_strHostName, m_strTimeout, m_strExtra);
  vClearAddr(&m_addrTarget);
  bTextToAddr(&m_addrTarget, address.Left(CL_ADDRESS_MAX));
}

LRESULT CCorvaneMainFrame::OnDeviceDbChange(WPARAM, LPARAM) { return 1; }

LRESULT CCorvaneMainFrame::OnDbChangeMessage(WPARAM wParam, LPARAM lParam) {
  return OnDeviceDbChange(wParam, lParam);
}

// ---- View -------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CCorvaneView, CView)

CCorvaneView::CCorvaneView() {
  CString address, extra;
  ParseAppCommandLine(address, m_strReadCommunity, m_strWriteCommunity, m_strHostName, m_strTimeout, extra);
  vClearAddr(&m_addrTarget);
  bTextToAddr(&m_addrTarget, address.Left(CL_ADDRESS_MAX));
}

CCorvaneMainFrame* CCorvaneView::Frame() const {
  CFrameWnd* frame = GetParentFrame();
  if (frame == nullptr || !frame->IsKindOf(RUNTIME_CLASS(CCorvaneMainFrame))) return nullptr;
  return static_cast<CCorvaneMainFrame*>(frame);
}

NETADDR* CCorvaneView::GetTargetAddress() const {
  CCorvaneMainFrame* f = Frame();
  return f ? &f->m_addrTarget : nullptr;
}

void CCorvaneView::SetTargetAddress(const NETADDR* address) {
  if (CCorvaneMainFrame* f = Frame()) vAssignAddr(&f->m_addrTarget, address);
}

namespace {

void CopyOut(const CString& text, char* out, int size) {
  if (out == nullptr || size <= 0) return;
  const std::size_t n = std::min(static_cast<std::size_t>(text.GetLength()), static_cast<std::size_t>(size - 1));
  std::memcpy(out, static_cast<const char*>(text), n);
  out[n] = '\0';
}

}  // namespace

void CCorvaneView::GetExtraValue(char* out, int size) const {
  CCorvaneMainFrame* f = Frame();
  CopyOut(f ? f->m_strExtra : CString(), out, size);
}

void CCorvaneView::GetReadCommunity(char* out, int size) const {
  CCorvaneMainFrame* f = Frame();
  CopyOut(f ? f->m_strReadCommunity : CString(), out, size);
}

void CCorvaneView::GetWriteCommunity(char* out, int size) const {
  CCorvaneMainFrame* f = Frame();
  CopyOut(f ? f->m_strWriteCommunity : CString(), out, size);
}

void CCorvaneView::OnDraw(CDC*) {}
