// Printer DCs and print jobs: CreateDC of a printer, StartDoc, StartPage,
// EndPage, EndDoc, AbortDoc, the abort procedure and the 16-bit printer
// escapes; the host's default printers and the record of printed documents
// (gdi.h).
//
// A job's pages go to the surface the host gives at StartDoc; the null host
// records them (win::PrintedDocuments). A printer DC's device pixels start at
// the top-left corner of the printable area. Drawing outside a page goes
// nowhere. Ending a page resets the DC's drawing state, as the platform does.
#include <cstring>

#include "platform/win/gdiobj.h"
#include "platform/win/host.h"

namespace win {

namespace {

std::vector<PrintedDocument>& Documents() {
  static std::vector<PrintedDocument> docs;
  return docs;
}

int g_next_job = 1;

PrinterInfo Paper(const char* name, int width_px, int height_px, int margin_px) {
  PrinterInfo p;
  p.name = name;
  p.driver = "CORVAN";
  p.port = "NUL:";
  p.dpi_x = p.dpi_y = 300;
  p.page_width = width_px;
  p.page_height = height_px;
  p.offset_x = p.offset_y = margin_px;
  p.printable_width = width_px - 2 * margin_px;
  p.printable_height = height_px - 2 * margin_px;
  return p;
}

}  // namespace

bool PrintedDocument::Ended() const {
  return recording && !recording->calls.empty() && recording->calls.back().kind == CallKind::kEndDocument;
}

bool PrintedDocument::Aborted() const { return Ended() && recording->calls.back().aborted; }

const std::vector<PrintedDocument>& PrintedDocuments() { return Documents(); }

void ForgetPrintedDocuments() { Documents().clear(); }

std::vector<PrinterInfo> Host::Printers() {
  // Letter (8.5 x 11 in) and A4 (210 x 297 mm) at 300 dpi, with the quarter
  // inch and 4 mm a laser printer cannot reach.
  return {Paper("Null Printer (Letter)", 2550, 3300, 75), Paper("Null Printer (A4)", 2480, 3508, 50)};
}

std::unique_ptr<Surface> Host::StartPrintJob(const PrinterInfo& printer, const PrintJobInfo& job) {
  PrintedDocument doc;
  doc.printer = printer;
  doc.job = job;
  doc.recording = std::make_shared<Recording>();
  Documents().push_back(doc);
  return std::make_unique<RecordingSurface>(doc.recording);
}

HDC CreatePrinterDC(const PrinterInfo& printer) { return gdi::NewPrinterDc(printer, false); }

namespace gdi {

HDC NewPrinterDc(const PrinterInfo& printer, bool info_only) {
  auto dc = NewDc(info_only ? DcKind::kInfo : DcKind::kPrinter);
  dc->created = true;
  dc->printer = printer;
  dc->caps = PrinterCaps(printer);
  dc->bounds = RECT{0, 0, dc->caps.width, dc->caps.height};
  return AddDc(std::move(dc));
}

void AbandonJob(Dc& dc) {
  if (!dc.in_doc) return;
  if (dc.surface) {
    if (dc.in_page) dc.surface->EndPage();
    dc.surface->EndDocument(true);
  }
  dc.surface.reset();
  dc.in_doc = dc.in_page = dc.page_pending = false;
}

}  // namespace gdi

}  // namespace win

using win::gdi::Dc;
using win::gdi::DcKind;

namespace {

Dc* PrinterDc(HDC hdc) {
  Dc* dc = win::gdi::GetDc(hdc);
  return dc && dc->kind == DcKind::kPrinter ? dc : nullptr;
}

}  // namespace

int StartDoc(HDC hdc, const DOCINFO* info) {
  Dc* dc = PrinterDc(hdc);
  if (!dc || dc->in_doc) return SP_ERROR;
  win::PrintJobInfo job;
  if (info && info->lpszDocName) job.document = info->lpszDocName;
  if (info && info->lpszOutput) job.output = info->lpszOutput;
  dc->surface = win::CurrentHost().StartPrintJob(dc->printer, job);
  if (!dc->surface) return SP_ERROR;
  dc->in_doc = true;
  dc->in_page = dc->page_pending = false;
  dc->job = win::g_next_job++;
  if (win::g_next_job > 0x7FFF) win::g_next_job = 1;
  return dc->job;
}

int StartPage(HDC hdc) {
  Dc* dc = PrinterDc(hdc);
  if (!dc || !dc->in_doc || dc->in_page) return SP_ERROR;
  dc->page_pending = false;
  dc->surface->BeginPage();
  dc->in_page = true;
  return 1;
}

int EndPage(HDC hdc) {
  Dc* dc = PrinterDc(hdc);
  if (!dc || !dc->in_doc) return SP_ERROR;
  if (dc->page_pending) dc->Ready();  // an escape's page nobody drew on still counts
  if (!dc->in_page) return SP_ERROR;
  dc->surface->EndPage();
  dc->in_page = false;
  win::gdi::ResetState(*dc);
  dc->saved.clear();
  if (dc->abort_proc && !dc->abort_proc(hdc, 0)) {
    win::gdi::AbandonJob(*dc);
    return SP_APPABORT;
  }
  return 1;
}

int EndDoc(HDC hdc) {
  Dc* dc = PrinterDc(hdc);
  if (!dc || !dc->in_doc) return SP_ERROR;
  if (dc->in_page) {
    dc->surface->EndPage();
    dc->in_page = false;
  }
  dc->page_pending = false;
  dc->surface->EndDocument(false);
  dc->surface.reset();
  dc->in_doc = false;
  return 1;
}

int AbortDoc(HDC hdc) {
  Dc* dc = PrinterDc(hdc);
  if (!dc || !dc->in_doc) return SP_ERROR;
  win::gdi::AbandonJob(*dc);
  return 1;
}

int SetAbortProc(HDC hdc, ABORTPROC proc) {
  Dc* dc = PrinterDc(hdc);
  if (!dc) return SP_ERROR;
  dc->abort_proc = proc;
  return 1;
}

int Escape(HDC hdc, int code, int count, const void* in_data, void* out_data) {
  Dc* dc = win::gdi::GetDc(hdc);
  if (!dc) return 0;
  const bool printer = dc->kind == DcKind::kPrinter;
  switch (code) {
    case QUERYESCSUPPORT: {
      if (!in_data || count < static_cast<int>(sizeof(int))) return 0;
      int asked = 0;
      std::memcpy(&asked, in_data, sizeof asked);
      switch (asked) {
        case QUERYESCSUPPORT: return 1;
        case NEWFRAME:
        case ABORTDOC:
        case SETABORTPROC:
        case STARTDOC:
        case ENDDOC:
        case GETPHYSPAGESIZE:
        case GETPRINTINGOFFSET: return printer ? 1 : 0;
      }
      return 0;
    }
    case STARTDOC: {
      if (!printer) return 0;
      // The name is count characters, not necessarily NUL-terminated.
      std::string name;
      if (in_data && count > 0) {
        const char* s = static_cast<const char*>(in_data);
        name.assign(s, strnlen(s, static_cast<std::size_t>(count)));
      }
      DOCINFO info;
      info.cbSize = static_cast<int>(sizeof info);
      info.lpszDocName = name.c_str();
      const int job = StartDoc(hdc, &info);
      if (job <= 0) return job;
      dc->page_pending = true;  // the escapes draw without StartPage
      return 1;
    }
    case NEWFRAME: {
      if (!printer || !dc->in_doc) return SP_ERROR;
      const int r = EndPage(hdc);
      if (r <= 0) return r;
      dc->page_pending = true;
      return 1;
    }
    case ENDDOC:
      if (!printer || !dc->in_doc) return SP_ERROR;
      dc->page_pending = false;  // the page after the last NEWFRAME was never drawn on
      return EndDoc(hdc);
    case ABORTDOC: return printer ? (AbortDoc(hdc) > 0 ? 1 : SP_ERROR) : 0;
    case SETABORTPROC:
      // The procedure itself comes in in_data, as the platform passes it.
      if (!printer) return 0;
      return SetAbortProc(hdc, reinterpret_cast<ABORTPROC>(const_cast<void*>(in_data)));
    case GETPHYSPAGESIZE:
    case GETPRINTINGOFFSET: {
      if (!printer || !out_data) return 0;
      const POINT p = code == GETPHYSPAGESIZE ? POINT{dc->caps.page_width, dc->caps.page_height}
                                              : POINT{dc->caps.offset_x, dc->caps.offset_y};
      std::memcpy(out_data, &p, sizeof p);
      return 1;
    }
  }
  return 0;
}
