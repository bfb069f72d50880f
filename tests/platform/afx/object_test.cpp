// Run-time class records: kind tests along the base chain, lookup by name and
// dynamic creation only where it was asked for.
#include "platform/afx/object.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/afx/wnd.h"

// Program-like classes at namespace scope, as the programs declare them.
class CDCEngLike : public CObject {
  // Gives the class a record for IsKindOf and lookup by name, but no way to create objects from
  // it.
  DECLARE_DYNAMIC(CDCEngLike)
};
// The second argument must name the direct base, as it becomes the next link that IsKindOf
// follows.
IMPLEMENT_DYNAMIC(CDCEngLike, CObject)

class CAgentSrvLike : public CWnd {
  DECLARE_DYNAMIC(CAgentSrvLike)
};
IMPLEMENT_DYNAMIC(CAgentSrvLike, CWnd)

class CFrameLike : public CWnd {
  // Adds creation through the record, which needs a constructor without arguments.
  DECLARE_DYNCREATE(CFrameLike)

 public:
  // Reading 42 back later shows that the constructor really ran on the created object.
  int marker = 42;
};
IMPLEMENT_DYNCREATE(CFrameLike, CWnd)

namespace {

TEST(ObjectTest, KindFollowsTheBaseChain) {
  CAgentSrvLike srv;
  // Going through the base reference makes the record come from the object's real class, not from
  // the type of the variable.
  const CObject& o = srv;
  EXPECT_EQ(o.GetRuntimeClass(), RUNTIME_CLASS(CAgentSrvLike));
  EXPECT_TRUE(o.IsKindOf(RUNTIME_CLASS(CAgentSrvLike)));
  EXPECT_TRUE(o.IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_TRUE(o.IsKindOf(RUNTIME_CLASS(CCmdTarget)));
  EXPECT_TRUE(o.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(o.IsKindOf(RUNTIME_CLASS(CFrameLike))) << "a sibling";
  CDCEngLike eng;
  EXPECT_FALSE(eng.IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_STREQ(RUNTIME_CLASS(CAgentSrvLike)->m_lpszClassName, "CAgentSrvLike");
  EXPECT_EQ(RUNTIME_CLASS(CAgentSrvLike)->m_nObjectSize, static_cast<int>(sizeof(CAgentSrvLike)));
  // CObject ends the chain, so a walk along the bases stops at this null.
  EXPECT_EQ(RUNTIME_CLASS(CObject)->m_pBaseClass, nullptr);
}

TEST(ObjectTest, ClassesAreFoundByNameAndCreatedOnlyWithDynamicCreation) {
  const CRuntimeClass* frame = CRuntimeClass::FromName("CFrameLike");
  ASSERT_EQ(frame, RUNTIME_CLASS(CFrameLike));
  // The caller owns the new object; the unique_ptr deletes it through CObject's virtual
  // destructor.
  std::unique_ptr<CObject> made(frame->CreateObject());
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->IsKindOf(RUNTIME_CLASS(CFrameLike)));
  EXPECT_EQ(static_cast<CFrameLike*>(made.get())->marker, 42);

  const CRuntimeClass* srv = CRuntimeClass::FromName("CAgentSrvLike");
  ASSERT_EQ(srv, RUNTIME_CLASS(CAgentSrvLike));
  // The record is found by name all the same; only creation fails, with null and no exception.
  EXPECT_EQ(srv->CreateObject(), nullptr) << "a record without dynamic creation";
  EXPECT_EQ(CRuntimeClass::FromName("CWnd"), RUNTIME_CLASS(CWnd));
  EXPECT_EQ(CRuntimeClass::FromName("cframelike"), nullptr) << "names are exact";
  EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);
  std::unique_ptr<CObject> wnd(RUNTIME_CLASS(CWnd)->CreateObject());
  EXPECT_TRUE(wnd && wnd->IsKindOf(RUNTIME_CLASS(CWnd)));
}

}  // namespace
