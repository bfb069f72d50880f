// The common dialogs over the host: request records to a FileDialogRequest
// and back, the default extension, the printer DC of PrintDlg. Called by
// the class library's file and print dialogs.
#include "platform/win/commdlg.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <string_view>

#include "platform/win/gdi.h"
#include "platform/win/host.h"

namespace {

DWORD g_error = 0;

// The patterns a description names in its last parentheses
// ("Tab Files (*.TAB)" names "*.TAB"), else "*.<ext>" of the default
// extension, else "*".
std::string PatternsOf(std::string_view description, std::string_view ext) {
  const std::size_t open = description.rfind('(');
  const std::size_t close = description.rfind(')');
  if (open != std::string_view::npos && close != std::string_view::npos && close > open + 1) {
    const std::string_view inside = description.substr(open + 1, close - open - 1);
    if (inside.find('*') != std::string_view::npos || inside.find('.') != std::string_view::npos)
      return std::string(inside);
  }
  return ext.empty() ? std::string("*") : "*." + std::string(ext);
}

// "a\0b\0c\0d\0\0" to "a|b|c|d|". A description whose pattern is empty
// or missing ("Tab Files (*.TAB)\0\0") still lists its files: it takes
// the patterns its text names.
std::string FilterText(const char* filter, std::string_view ext) {
  std::string out;
  if (!filter) return out;
  for (const char* p = filter; *p;) {
    const std::string_view description(p);
    p += description.size() + 1;
    const std::string_view patterns(p);
    out.append(description).push_back('|');
    out += patterns.empty() ? PatternsOf(description, ext) : std::string(patterns);
    out += '|';
    if (patterns.empty()) break;  // the empty string ended the list
    p += patterns.size() + 1;
  }
  return out;
}

BOOL AskFile(OPENFILENAME* ofn, bool save) {
  g_error = 0;
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) {
    g_error = CDERR_INITIALIZATION;
    return FALSE;
  }
  win::FileDialogRequest req;
  req.save = save;
  req.owner = ofn->hwndOwner;
  req.title = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open");
  req.default_ext = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
  req.filter = FilterText(ofn->lpstrFilter, req.default_ext);
  req.overwrite_prompt = save && (ofn->Flags & OFN_OVERWRITEPROMPT) != 0;
  req.initial.assign(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
  if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir && req.initial.find('/') == std::string::npos)
    req.initial = std::string(ofn->lpstrInitialDir) + "/" + req.initial;
  std::string path;
  std::size_t name = 0, dot = std::string::npos;
  for (;;) {
    std::optional<std::string> chosen = win::CurrentHost().AskFileName(req);
    if (!chosen || chosen->empty()) return FALSE;
    path = *chosen;
    const std::size_t slash = path.rfind('/');
    name = slash == std::string::npos ? 0 : slash + 1;
    dot = path.rfind('.');
    bool appended = false;
    if ((dot == std::string::npos || dot < name) && !req.default_ext.empty()) {
      path += "." + req.default_ext;
      dot = path.rfind('.');
      appended = true;
    }
    // The host asked about the name it was given; a file that only the
    // default extension names is asked about here, No choosing again.
    struct stat st {};
    if (!appended || !req.overwrite_prompt || stat(path.c_str(), &st) != 0) break;
    const std::string question = path + " already exists.\nDo you want to replace it?";
    if (::MessageBox(req.owner, question.c_str(), req.title.c_str(), MB_YESNO | MB_ICONEXCLAMATION) == IDYES) break;
  }
  if (path.size() + 1 > ofn->nMaxFile || path.size() > 0xFFFF) {
    g_error = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }
  std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
  ofn->nFileOffset = static_cast<WORD>(name);
  ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= name ? dot + 1 : 0);
  return TRUE;
}

}  // namespace

namespace win {

std::optional<std::string> Host::AskFileName(const FileDialogRequest&) { return std::nullopt; }

std::optional<PrinterInfo> Host::AskPrinter(HWND) {
  std::vector<PrinterInfo> printers = Printers();
  if (printers.empty()) return std::nullopt;
  return printers.front();
}

}  // namespace win

BOOL GetOpenFileName(OPENFILENAME* ofn) { return AskFile(ofn, false); }

BOOL GetSaveFileName(OPENFILENAME* ofn) { return AskFile(ofn, true); }

BOOL PrintDlg(PRINTDLG* pd) {
  g_error = 0;
  if (!pd) {
    g_error = CDERR_INITIALIZATION;
    return FALSE;
  }
  std::optional<win::PrinterInfo> printer;
  if (pd->Flags & PD_RETURNDEFAULT) {
    std::vector<win::PrinterInfo> printers = win::CurrentHost().Printers();
    if (printers.empty()) {
      g_error = PDERR_NODEFAULTPRN;
      return FALSE;
    }
    printer = printers.front();
  } else {
    printer = win::CurrentHost().AskPrinter(pd->hwndOwner);
    if (!printer) return FALSE;
  }
  if (pd->Flags & PD_RETURNDC) {
    pd->hDC = win::CreatePrinterDC(*printer);
    if (!pd->hDC) {
      g_error = CDERR_INITIALIZATION;
      return FALSE;
    }
  }
  return TRUE;
}

DWORD CommDlgExtendedError() { return g_error; }
