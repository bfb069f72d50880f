// The tool command launcher. See cmdtmpl.h.
#include "korvel/cmdtmpl.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "korvel/frameutil.h"
#include "korvel/util.h"
#include "platform/win/host.h"
#include "platform/win/process.h"
#include "platform/win/profile.h"

namespace {

// Starts external tools from command templates kept in an ini file. A CCmdTemplate keeps its own
// copies of the file, section and key texts (Dup turns null into an empty string, and the
// destructor frees them with delete[]) and reads its template while being constructed. Launch lets
// FillTemplate put the address, timeout, communities and other values in, runs the result and
// reports a failure in a message box. FillTemplate builds two lines side by side, one to run and
// one to show, the second with *** for the community values. LaunchTool does all of this for one
// device and one template key.
char* Dup(const char* s) {
  const std::size_t n = s ? std::strlen(s) : 0;
  char* out = new char[n + 1];
  if (n) std::memcpy(out, s, n);
  out[n] = '\0';
  return out;
}

std::string Str(UINT id) {
  // Zero-filled, so a string that cannot be loaded comes back empty, which Launch tests for.
  char buf[160] = {};
  LoadString(hGetUtilInstance(), id, buf, sizeof buf);
  return buf;
}

// A token with its first "%s" replaced by the value (quoted into one word),
// "%%" by "%"; any other "%" stays.
std::string Fill(std::string_view token, const std::string* value) {
  // Scans left to right, so "%%s" gives a literal "%s": the pair "%%" is consumed before the "s"
  // is seen. With a null value the first "%s" simply vanishes ("-e%s" gives "-e"); a second "%s"
  // is copied as it stands.
  std::string out;
  bool used = false;
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (token[i] == '%' && i + 1 < token.size()) {
      if (token[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (token[i + 1] == 's' && !used) {
        used = true;
        if (value) out += win::QuoteArg(*value);
        ++i;
        continue;
      }
    }
    out += token[i];
  }
  return out;
}

}  // namespace

win::StringTable korvel::CmdTemplateStrings() {
  return {{IDS_CT_CORVAN_INI, "corvan.ini"}, {IDS_CT_COMMAND_LINE, "Command Line"}, {IDS_CT_K64VLAN, "K64VLAN"},
          {IDS_CT_VSTM, "VSTM"},             {IDS_CT_PING, "PING"},                 {IDS_CT_SHOWNODE4, "SHOWNODE4"},
          {IDS_CT_ECHOTEST, "ECHOTEST"},     {IDS_CT_SHOWNODE5, "SHOWNODE5"},       {IDS_CT_MATRIXCTLON, "MATRIXCTLON"},
          {IDS_CT_MATRIXCTLOFF, "MATRIXCTLOFF"}, {IDS_LV007, "LV-007: WinExec (%s) : ErrCode = %d"}};
}

CCmdTemplate::CCmdTemplate(const char* file, const char* section, const char* key)
    : m_pszFile(Dup(file)), m_pszSection(Dup(section)), m_pszKey(Dup(key)) {
  ReadTemplate();
}

// The strings from Str are temporaries that end with each initializer, so Dup has to copy them at
// once.
CCmdTemplate::CCmdTemplate(UINT fileId, UINT sectionId, UINT keyId)
    : m_pszFile(Dup(Str(fileId).c_str())), m_pszSection(Dup(Str(sectionId).c_str())), m_pszKey(Dup(Str(keyId).c_str())) {
  ReadTemplate();
}

CCmdTemplate::~CCmdTemplate() {
  delete[] m_pszFile;
  delete[] m_pszSection;
  delete[] m_pszKey;
}

// Without a suite directory the path is the bare file name. A missing key gives an empty template
// through the "" default, and a longer entry is cut to the size of m_szTemplate.
void CCmdTemplate::ReadTemplate() {
  char dir[128] = {};
  std::string path;
  if (bGetSuiteDir(hGetUtilInstance(), dir, sizeof dir)) {
    path = dir;
    if (!path.empty() && path.back() != '/') path += '/';
  }
  path += m_pszFile;
  if (!m_pszKey[0]) return;
  GetPrivateProfileString(m_pszSection, m_pszKey, "", m_szTemplate, sizeof m_szTemplate, path.c_str());
}

void korvel::FillTemplate(const std::string& tmpl, const NETADDR* addr, const char* read, const char* write,
                          WORD timeout, const char* valueA, const char* valueS, const char* valueP,
                          const char* valueI, std::string* line, std::string* shown) {
  // Stays empty for a null address, so "-n%s" is then filled with an empty value.
  char text[30] = {};
  if (addr) vAddrToText(addr, text, sizeof text);
  const std::string address = text;
  const std::string time = std::to_string(timeout);
  auto val = [](const char* v) { return std::string(v ? v : ""); };
  const std::string hidden = "***";
  std::string out, disp;
  std::size_t i = 0;
  while (i < tmpl.size()) {
    while (i < tmpl.size() && tmpl[i] == ' ') ++i;
    if (i >= tmpl.size()) break;
    std::size_t j = i;
    while (j < tmpl.size() && tmpl[j] != ' ') ++j;
    const std::string_view tok(tmpl.data() + i, j - i);
    i = j;
    // Adds to both lines together, so they differ only where a and b do.
    auto append = [&](const std::string& a, const std::string& b, bool blank) {
      if (blank) {
        out += ' ';
        disp += ' ';
      }
      out += a;
      disp += b;
    };
    // A token has at least one character here, since the blanks were skipped and the end was
    // tested, so tok[0] exists.
    if (tok[0] == '-') {
      const char letter = tok.size() > 1 ? tok[1] : '\0';
      std::string v;
      // Set only for the two community options; for the others the shown line gets the real value.
      const std::string* secret = nullptr;
      switch (letter) {
        case 'n': v = address; break;
        case 't': v = time; break;
        case 'r': v = val(read); secret = &hidden; break;
        case 'w': v = val(write); secret = &hidden; break;
        case 'A': v = val(valueA); break;
        case 's': v = val(valueS); break;
        case 'p': v = val(valueP); break;
        case 'I': v = val(valueI); break;
        case 'e':  // a terminal emulator's "-e": the command it runs follows
        case 'f':
        case 'S': append(Fill(tok, nullptr), Fill(tok, nullptr), true); continue;
        default: continue;  // any other option, a lone "-" included: dropped
      }
      append(Fill(tok, &v), secret ? Fill(tok, secret) : Fill(tok, &v), true);
    } else if (tok[0] == '~') {
      // "~n" stands for the bare address without an option letter and is not quoted; any other "~"
      // word passes through unchanged.
      if (tok == "~n")
        append(address, address, true);
      else
        append(std::string(tok), std::string(tok), true);
    } else {
      // A plain word gets no blank in front when it is the first thing on the line.
      append(std::string(tok), std::string(tok), !out.empty());
    }
  }
  if (line) *line = out;
  if (shown) *shown = disp;
}

void CCmdTemplate::Launch(const NETADDR* addr, const char* read, const char* write, WORD timeout, const char* valueA,
                          const char* valueS, const char* valueP, const char* valueI, UINT show) {
  korvel::FillTemplate(m_szTemplate, addr, read, write, timeout, valueA, valueS, valueP, valueI, &m_line, &m_shown);
  // The communities travel in the tool's environment too, whether or not the template has "-r" or
  // "-w". Null becomes an empty text, so both variables are set in every launch.
  std::vector<std::pair<std::string, std::string>> env;
  env.emplace_back("CORVAN_READ_COMMUNITY", read ? read : "");
  env.emplace_back("CORVAN_WRITE_COMMUNITY", write ? write : "");  // never one of this program's own
  const UINT rc = win::WinExecWithEnv(m_line.c_str(), show, env);
  // WinExec's convention: 32 and above means started, lower values are error codes.
  if (rc >= 32) return;
  std::string text = Str(IDS_LV007);
  if (text.empty()) text = "LV-007: WinExec (%s) : ErrCode = %d";
  // Filled by hand: the command line is shown as it is, never read as a format.
  const auto at = text.find("%s");
  // Looked for behind "%s" and replaced first: changing the later text leaves the offset in at
  // valid, and a "%d" within the command line is not mistaken for the code's place.
  const auto d = text.find("%d", at == std::string::npos ? 0 : at);
  if (d != std::string::npos) text.replace(d, 2, std::to_string(rc));
  // Takes the masked line, so the values filled into "-r" and "-w" do not appear on screen.
  if (at != std::string::npos) text.replace(at, 2, m_shown);
  iFrameMessageBox(text.c_str(), MB_ICONINFORMATION);
}

// The values argument limits what the tool gets: AddressOnly skips the lookup and passes null
// communities, ReadCommunity passes just the read one, All passes both and the timeout. In the
// first two the timeout is 0, so a "-t%s" in the template is filled with 0.
void korvel::LaunchTool(UINT keyId, const NETADDR* addr, ToolValues values, const char* valueA, const char* valueS,
                        const char* valueP, const char* valueI) {
  char read[UT_COMMUNITY_SIZE] = {}, write[UT_COMMUNITY_SIZE] = {};
  WORD timeout = 0;
  if (values != ToolValues::AddressOnly) bGetCommunities(addr, read, write, &timeout);
  if (values == ToolValues::ReadCommunity) {
    write[0] = '\0';
    timeout = 0;
  }
  CCmdTemplate t(IDS_CT_CORVAN_INI, IDS_CT_COMMAND_LINE, keyId);
  // The closing 1 is the show state SW_SHOWNORMAL.
  t.Launch(addr, values == ToolValues::AddressOnly ? nullptr : read, values == ToolValues::All ? write : nullptr,
           timeout, valueA, valueS, valueP, valueI, 1);
}
