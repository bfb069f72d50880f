// The documents of the frame as the port lists ask them: the switch and
// domain documents (korvel::Docs) behind CListDocLink.
#include <cstring>
#include <string>

#include "korvel/korvel.h"
#include "korvel/listview.h"
#include "korvel/mainfrm.h"
#include "korvel/viewdoc.h"
#include "platform/afx/app.h"

namespace {

class CFrameDocLink : public CListDocLink {
 public:
  explicit CFrameDocLink(WORD mode) : m_wMode(mode) {}
  CDeviceViewDoc* Doc() const {
    korvel::Documents& d = korvel::Docs();
    return m_wMode == LV_MODE_DOMAIN ? d.domain : d.sw;
  }
  int FindPort(const char* sw, const char* slot, const char* port) override {
    CDeviceViewDoc* d = Doc();
    return d ? d->FindPort(sw, slot, port) : -1;
  }
  int FindPortInfo(const char* sw, const char* slot, const char* port, int what, char* out, WORD* nodes) override {
    CDeviceViewDoc* d = Doc();
    if (!d) return 0;
    // The document copies nothing for 103 but always wants the count's word.
    WORD count = 0;
    return d->FindPortInfo(sw, slot, port, what, out, nodes ? nodes : &count);
  }
  int PortCount() override {
    CDeviceViewDoc* d = Doc();
    return d ? d->EntryCount() : 0;
  }
  NETADDR Address() override {
    CDeviceViewDoc* d = Doc();
    return d ? d->m_addr : NETADDR{};
  }
  std::string CaptionName() override {
    CDeviceViewDoc* d = Doc();
    if (!d) return {};
    if (m_wMode == LV_MODE_DOMAIN) return d->m_strDomain;
    // The host name the program was started with names its start-up
    // address; any other switch is named by the namer.
    CKorvelApp* app = KorvelApp();
    if (app && app->m_szHost[0] && std::memcmp(app->m_addr.bytes, d->m_addr.bytes, NETADDR_SIZE) == 0)
      return app->m_szHost;
    char name[64] = "";
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (frame && frame->m_pNamer)
      frame->NameOfAddress(&d->m_addr, name);
    else
      vAddrToText(&d->m_addr, name);
    return name;
  }
  // The domain document reports its switches; without one no switch has.
  int SwitchReported(const NETADDR* agent, int what) override {
    CDeviceViewDoc* d = Doc();
    return d && m_wMode == LV_MODE_DOMAIN ? d->SwitchReported(agent, what) : 0;
  }

 private:
  WORD m_wMode;
};

}  // namespace

CListDocLink* korvel::FrameDocLink(WORD mode) {
  static CFrameDocLink sw(LV_MODE_SWITCH), domain(LV_MODE_DOMAIN);
  CFrameDocLink* link = mode == LV_MODE_DOMAIN ? &domain : &sw;
  return link->Doc() ? link : nullptr;
}
