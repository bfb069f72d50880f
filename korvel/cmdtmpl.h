// CCmdTemplate, the tool command launcher: reads one command template of
// corvan.ini [Command Line] (at most 119 characters) and starts it with its
// tokens filled: -n the address, -t the time-out, -r and -w the read and
// write community, -A -s -p -I the caller's values, -e -f and -S as they are,
// ~n the bare address; other tokens beginning with "-" are dropped, other
// "~" tokens and plain words kept. A token's first "%s" takes its value,
// quoted so that it stays one word whatever it holds; "%%" gives "%", any
// other "%" stays. The started program also gets the communities in its
// environment (CORVAN_READ_COMMUNITY, CORVAN_WRITE_COMMUNITY), so templates
// need not name them. A program that cannot start is told with LV-007,
// communities shown as "***". An object serves one launch. One thread.
#pragma once

#include <string>

#include "include/corvan.h"
#include "platform/win/module.h"
#include "platform/win/windef.h"

constexpr UINT IDS_CT_CORVAN_INI = 2805;    // "corvan.ini"
constexpr UINT IDS_CT_COMMAND_LINE = 2806;  // "Command Line"
constexpr UINT IDS_CT_K64VLAN = 2807;
constexpr UINT IDS_CT_VSTM = 2808;
constexpr UINT IDS_CT_PING = 2809;
constexpr UINT IDS_CT_SHOWNODE4 = 2810;
constexpr UINT IDS_CT_ECHOTEST = 2914;
constexpr UINT IDS_CT_SHOWNODE5 = 2915;
constexpr UINT IDS_CT_MATRIXCTLON = 8000;
constexpr UINT IDS_CT_MATRIXCTLOFF = 8010;
constexpr UINT IDS_LV007 = 4006;  // "LV-007: WinExec (%s) : ErrCode = %d"

constexpr std::size_t CT_TEMPLATE_SIZE = 120;  // 119 characters

class CCmdTemplate {
 public:
  // The names as texts, or as ids of the program's string table.
  CCmdTemplate(const char* file, const char* section, const char* key);
  CCmdTemplate(UINT fileId, UINT sectionId, UINT keyId);
  virtual ~CCmdTemplate();

  void Launch(const NETADDR* addr, const char* read, const char* write, WORD timeout, const char* valueA,
              const char* valueS, const char* valueP, const char* valueI, UINT show);

  const char* Template() const { return m_szTemplate; }
  // The command line of the last Launch, and as LV-007 shows it.
  const std::string& CommandLine() const { return m_line; }
  const std::string& ShownLine() const { return m_shown; }

 private:
  void ReadTemplate();

  char* m_pszFile = nullptr;
  char* m_pszSection = nullptr;
  char* m_pszKey = nullptr;
  char m_szTemplate[CT_TEMPLATE_SIZE] = {};
  std::string m_line, m_shown;
};

namespace korvel {
// The launcher's strings, for the program's string table.
win::StringTable CmdTemplateStrings();
// Builds the command line of a template as Launch does (no start): the line
// and the line with the communities shown as "***".
void FillTemplate(const std::string& tmpl, const NETADDR* addr, const char* read, const char* write, WORD timeout,
                  const char* valueA, const char* valueS, const char* valueP, const char* valueI, std::string* line,
                  std::string* shown);
// What of the device a command hands the launcher besides its address:
// nothing (Ping, Echo Test), the read community alone (Show Nodes, time-out
// 0), or both communities and the time-out word (the tools, the matrix
// switch), from the device database with the suite's defaults.
enum class ToolValues { AddressOnly, ReadCommunity, All };
void LaunchTool(UINT keyId, const NETADDR* addr, ToolValues values, const char* valueA, const char* valueS,
                const char* valueP, const char* valueI);
}  // namespace korvel
