// TRAWLAPI's export (iTrawlSaveFile): every sample of a data block as a
// file, in the statistics table's columns and number formats. The
// extension, without regard to case, picks the format: .tab tab-separated
// with a header line, .ht3 an HTML 3.2 table, .htm and .html HTML with a
// UTF-8 meta line, anything else tab-separated. See include/trawlapi.h.
#include <strings.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "include/trawlapi.h"
#include "platform/win/memory.h"
#include "platform/win/paths.h"
#include "platform/win/codepage.h"

namespace {

// Turns a locked data block into a Table of finished texts, then renders that table as tabs or
// HTML into one string and writes it in a single atomic step. TableOf fixes the columns first and
// fills each row in the same order, so both renderers only walk cells. Cleaning happens while the
// table is built, HTML escaping while it is rendered. Empty content stands for a block too small
// to hold a header and is reported as not saved.
enum class Format { kTabs, kHtml32, kHtml };

Format FormatOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: "/data.d/run" has no extension and gets
  // tabs.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return Format::kTabs;
  const char* ext = path.c_str() + dot + 1;
  if (strcasecmp(ext, "ht3") == 0) return Format::kHtml32;
  if (strcasecmp(ext, "htm") == 0 || strcasecmp(ext, "html") == 0) return Format::kHtml;
  return Format::kTabs;
}

// A text of the block as UTF-8 on one line (a stray byte as its
// Windows-1252 character): a tab or a line break becomes a blank.
std::string Clean(std::string_view text) {
  std::string t(text);
  // A tab or line break left in a name would split a cell or row of the tab format. Bytes of
  // multi-byte UTF-8 characters are all 0x80 or above, so none is hit here.
  for (char& c : t)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return win::ToUtf8(t);
}

// One pass over the input, so the ampersands it writes are not escaped again: "a<b" becomes
// "a&lt;b".
std::string Escape(const std::string& t) {
  std::string out;
  for (char c : t) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string LocalTime(DWORD time) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return "";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

// An unknown kind gives an empty text, which still fills its cell and keeps the columns lined up.
// 12.34567 as a decimal reads "12.3457".
std::string Number(double v, WORD kind) {
  char text[64] = "";
  if (kind == trawl::kKindWhole || kind == trawl::kKindGauge)
    std::snprintf(text, sizeof text, "%.0f", v);
  else if (kind == trawl::kKindDecimal)
    std::snprintf(text, sizeof text, "%.4f", v);
  return text;
}

// The table: header texts, then one row per sample.
struct Table {
  std::string caption;
  std::vector<std::string> head;
  std::vector<std::vector<std::string>> rows;
};

// The caller has checked that size covers the header, which is read here without a further test.
Table TableOf(const BYTE* b, std::size_t size) {
  Table t;
  t.caption = Clean(le::get_text(b, trawl::kBlkSection)) + " - " + Clean(le::get_text(b, trawl::kBlkName));
  const std::string addr = corvan::AddrText(corvan::ReadAddr(b, trawl::kBlkAddr.offset));
  if (!addr.empty()) t.caption += " (" + addr + ")";
  const WORD stats = trawl::StatCount(b, size);
  struct Col {
    WORD stat, kind;
    bool counter;
  };
  std::vector<Col> cols;
  t.head.push_back("TimeStamp");
  bool shown = false;
  for (WORD i = 0; i < stats; ++i) {
    const BYTE* e = b + trawl::StatOffset(i);
    const std::string name = Clean(le::get_text(e, trawl::kStatName));
    // Skips every statistic up to and including Up Time; columns start with the one after it. With
    // no such label, only TimeStamp remains.
    if (!shown) {
      shown = std::string(le::get_text(e, trawl::kStatName)) == trawl::kUpTimeLabel;
      continue;
    }
    // A zero in this field marks a counter, which takes two columns. Up Time, a counter In and a
    // gauge Load give TimeStamp, In (Acc), In (Delta), Load.
    const bool counter = le::get(e, trawl::kStatCounter) == 0;
    // Keeps the statistic's index in the block, which differs from its column number because of
    // the skipped ones and the doubled counters.
    cols.push_back({i, static_cast<WORD>(le::get(e, trawl::kStatKind)), counter});
    if (counter) {
      t.head.push_back(name + " (Acc)");
      t.head.push_back(name + " (Delta)");
    } else {
      t.head.push_back(name);
    }
  }
  const DWORD samples = trawl::SampleCount(b, size);
  const trawl::Deltas deltas(b, size);
  for (DWORD n = 0; n < samples; ++n) {
    std::vector<std::string> row{LocalTime(trawl::ReadTime(b, n))};
    for (const Col& c : cols) {
      row.push_back(Number(trawl::ReadValue(b, n, c.stat), c.kind));
      if (c.counter) row.push_back(Number(deltas.At(n, c.stat), c.kind));
    }
    t.rows.push_back(std::move(row));
  }
  return t;
}

std::string Tabs(const Table& t) {
  std::string out;
  auto line = [&](const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) out += (i ? "\t" : "") + cells[i];
    out += "\n";
  };
  // Written even when there are no samples, so such a block still saves as a file with its header
  // line.
  line(t.head);
  for (const auto& r : t.rows) line(r);
  return out;
}

std::string Html(const Table& t, bool v32) {
  std::string out;
  if (v32) {
    out += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n<HTML>\n<HEAD>\n";
  } else {
    out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n";
  }
  out += (v32 ? "<TITLE>" : "<title>") + Escape(t.caption) + (v32 ? "</TITLE>\n</HEAD>\n<BODY>\n" : "</title>\n</head>\n<body>\n");
  out += v32 ? "<TABLE BORDER=1>\n" : "<table border=\"1\">\n";
  out += (v32 ? "<CAPTION>" : "<caption>") + Escape(t.caption) + (v32 ? "</CAPTION>\n" : "</caption>\n");
  auto row = [&](const std::vector<std::string>& cells, const char* cell) {
    out += v32 ? "<TR>" : "<tr>";
    // Every cell is escaped here, header texts included; the cell argument is the bare tag name.
    for (const std::string& c : cells) out += std::string("<") + cell + ">" + Escape(c) + "</" + cell + ">";
    out += v32 ? "</TR>\n" : "</tr>\n";
  };
  row(t.head, v32 ? "TH" : "th");
  for (const auto& r : t.rows) row(r, v32 ? "TD" : "td");
  out += v32 ? "</TABLE>\n</BODY>\n</HTML>\n" : "</table>\n</body>\n</html>\n";
  return out;
}

}  // namespace

int iTrawlSaveFile(const char* path, HGLOBAL block, WORD) {
  if (!path || !*path || !block) return TR_RC_NOSAVE;
  const auto* b = static_cast<const BYTE*>(lpLockMem(block, __FILE__, __LINE__));
  if (!b) return TR_RC_NOSAVE;
  const std::size_t size = GlobalSize(block);
  std::string content;
  if (size >= trawl::kHeaderSize) {
    const Table t = TableOf(b, size);
    const Format f = FormatOf(path);
    content = f == Format::kTabs ? Tabs(t) : Html(t, f == Format::kHtml32);
  }
  // The table holds copies of the block's texts, so the block can be unlocked before the file is
  // written.
  vUnlockMem(block, __FILE__, __LINE__);
  if (content.empty()) return TR_RC_NOSAVE;
  return win::WriteFileAtomic(path, content) ? TR_OK : TR_RC_NOSAVE;
}
