// CReprApp's command line: the option table searched anywhere in the line,
// each value running to the next blank, and the device dialog of the trend
// mode. Values follow their option text without a blank ("-n127.0.0.11",
// "D7", "/TREND"); there is no quoting. See reprapp.h.
#include <cstdio>
#include <cstring>
#include <string>

#include "include/plenor.h"
#include "platform/afx/msgbox.h"
#include "platform/win/codepage.h"
#include "platform/win/module.h"
#include "reports/cmddlg.h"
#include "reports/reprapp.h"
#include "reports/resource.h"

namespace reports {
namespace {

// At most `max` bytes, cut between two characters, and a NUL.
void CopyText(char* dst, std::size_t max, const char* src) {
  const std::size_t n = win::FitText(std::string_view(src, ::strnlen(src, max + 4)), max);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

}  // namespace

BOOL CReprApp::ParseCommandLine() {
  const char* line = m_lpCmdLine ? m_lpCmdLine : "";
  if (!*line) {
    AfxMessageBox(IDS_BAD_CMDLINE);
    return FALSE;
  }
  for (CMDSWITCH& sw : m_switches) {
    const char* found = std::strstr(line, sw.text);
    if (!found) continue;
    const char* value = found + std::strlen(sw.text);
    std::size_t len = 0;
    while (value[len] && value[len] != ' ') ++len;
    sw.pos = static_cast<short>(value - line);
    sw.len = static_cast<WORD>(len);
    if (len >= 1) ApplySwitch(std::string(value, len).c_str(), sw.code);
  }
  if (m_wMode == MODE_TREND && (bIsAddrEmpty(&m_addr) || m_wDevType == 0)) {
    if (!AskDeviceInfo()) {
      AfxMessageBox(IDS_NEED_DEVICE);
      return FALSE;
    }
  }
  if (!m_szDevName[0]) {
    char name[PL_NAME_SIZE] = {};
    vGetDeviceName(&m_addr, name);
    CopyText(m_szDevName, kDevNameMax, name[0] ? name : m_szAddrText);
  }
  return TRUE;
}

void CReprApp::ApplySwitch(const char* value, WORD code) {
  switch (code) {
    case SW_NETADDR:
      if (!bTextToAddr(&m_addr, value)) vClearAddr(&m_addr);
      vAddrToText(&m_addr, m_szAddrText);
      break;
    case SW_DEVTYPE: {
      int type = 0;
      if (std::sscanf(value, "%d", &type) == 1) m_wDevType = static_cast<WORD>(type);
      break;
    }
    case SW_DEVNAME: CopyText(m_szDevName, kDevNameMax, value); break;
    case SW_MODE: {
      char trend[16] = {}, notrend[16] = {};
      ::LoadString(m_hInstance, IDS_TREND, trend, static_cast<int>(sizeof trend));
      ::LoadString(m_hInstance, IDS_NOTREND, notrend, static_cast<int>(sizeof notrend));
      if (trend[0] && std::strcmp(value, trend) == 0) m_wMode = MODE_TREND;
      else if (notrend[0] && std::strcmp(value, notrend) == 0) m_wMode = MODE_NOTREND;
      break;
    }
    case SW_COLLECTION: {
      long id = 0;
      if (std::sscanf(value, "%ld", &id) == 1) m_dwCollId = static_cast<DWORD>(id);
      break;
    }
    default: break;
  }
}

BOOL CReprApp::AskDeviceInfo() {
  CCmdDlg dlg(m_szAddrText, m_wDevType);
  if (dlg.DoModal() != IDOK) return FALSE;
  m_wDevType = dlg.m_wDevType;
  vClearAddr(&m_addr);
  if (bTextToAddr(&m_addr, dlg.m_strAddr.c_str()))
    vAddrToText(&m_addr, m_szAddrText);
  else
    vClearAddr(&m_addr);
  return !bIsAddrEmpty(&m_addr);
}

}  // namespace reports
