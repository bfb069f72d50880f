// An embedded chart active in place in a frame's view: with its user
// interface the frame shows the template's container menu and keys, and
// gets its own back when the object closes to loaded.
#include <gtest/gtest.h>

#include "platform/afx/olecli.h"
#include "platform/afx/oledoc.h"
#include "platform/afx/olestart.h"
#include "platform/charts/chartctl.h"
#include "platform/win/menu.h"
#include "tests/platform/afx/frametest.h"

using namespace frametest;

namespace {

// Runs one embedded chart through the states of in-place activation and watches the frame's menu
// and accelerator table. The frame's own handles are saved first, compared at each step, and
// expected back unchanged after Close. COleTestDoc replaces the plain test document because client
// items need a COleDocument to live in. The OLE run time must be started before the item is
// created and shut down after it is deleted.
class COleTestDoc : public COleDocument {
  DECLARE_DYNCREATE(COleTestDoc)
};
IMPLEMENT_DYNCREATE(COleTestDoc, COleDocument)

class OleFrameTest : public AppFixture {};

TEST_F(OleFrameTest, TheFrameShowsTheContainerMenuWhileTheObjectIsUiActive) {
  ASSERT_TRUE(AfxOleStartup());
  auto* t = new CSingleDocTemplate(kRes, RUNTIME_CLASS(COleTestDoc), RUNTIME_CLASS(CTestFrame),
                                   RUNTIME_CLASS(CTestView));
  // The two resources differ in size: kNamedRes has one pop-up and kRes has two, so the item count
  // tells which menu is showing.
  t->SetContainerInfo(kNamedRes);
  app_->AddDocTemplate(t);
  CTestFrame* frame = NewDocument();
  ASSERT_NE(frame, nullptr);
  auto* doc = static_cast<COleTestDoc*>(frame->GetActiveDocument());
  ASSERT_NE(doc, nullptr);
  const HMENU own = GetMenu(frame->m_hWnd);
  const HACCEL own_keys = frame->m_hAccelTable;
  ASSERT_EQ(GetMenuItemCount(own), 2) << "File and Test";

  auto* item = new COleClientItem(doc);
  ASSERT_TRUE(item->CreateNewItem(charts::kPieClsid));
  // Showing the object makes it active without its user interface, which must not touch the
  // frame's menu. The primary verb below does change it.
  ASSERT_TRUE(item->DoVerb(OLEIVERB_SHOW, frame->GetActiveView()));
  EXPECT_EQ(GetMenu(frame->m_hWnd), own) << "active in place without its user interface";
  ASSERT_TRUE(item->DoVerb(OLEIVERB_PRIMARY, frame->GetActiveView()));
  EXPECT_EQ(item->GetItemState(), COleClientItem::activeUIState);
  const HMENU shown = GetMenu(frame->m_hWnd);
  EXPECT_NE(shown, own);
  EXPECT_EQ(GetMenuItemCount(shown), 1) << "the container resources' File menu";
  EXPECT_NE(frame->m_hAccelTable, own_keys);

  // One call takes the object from UI active down to loaded, and the frame must have its own menu
  // and keys back when it returns.
  item->Close();
  EXPECT_EQ(item->GetItemState(), COleClientItem::loadedState);
  EXPECT_EQ(GetMenu(frame->m_hWnd), own);
  EXPECT_EQ(frame->m_hAccelTable, own_keys);
  EXPECT_FALSE(IsMenu(shown)) << "the container menu was destroyed";
  item->Delete();
  AfxOleShutdown();
}

}  // namespace
