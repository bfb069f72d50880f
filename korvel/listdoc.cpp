// The documents of the frame as the port lists ask them. Until the frame
// keeps view documents, a list has only the document it was given.
#include "korvel/listview.h"

CListDocLink* korvel::FrameDocLink(WORD) { return nullptr; }
