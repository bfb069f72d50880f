// The documents of the frame as the port lists ask them: the switch
// document for the switch list, the domain document for the domain list.
#include "korvel/listview.h"
#include "korvel/viewdoc.h"

CListDocLink* korvel::FrameDocLink(WORD mode) {
  const Documents& d = Docs();
  return mode == LV_MODE_DOMAIN ? d.domain : d.sw;
}
