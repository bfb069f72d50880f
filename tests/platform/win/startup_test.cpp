// The start-up calls: the message queue size loop and the CTL3D log.
#include "platform/win/startup.h"

#include <gtest/gtest.h>

#include "platform/win/ctl3d.h"

namespace {

class StartupTest : public ::testing::Test {
 protected:
  // Queue and CTL3D state belong to the process, not to the fixture, so each test has to begin
  // from a reset.
  void SetUp() override {
    win::ResetMessageQueueSize();
    win::ResetCtl3d();
  }
  // Resets again so that a lowered limit or a filled log doesn't reach tests that run later.
  void TearDown() override { SetUp(); }
};

// The programs' start-up request, from 100 down by 5 until a size is
// accepted, under the limits a system may set.
TEST_F(StartupTest, QueueRequestStopsAtTheFirstAcceptedSize) {
  EXPECT_EQ(win::MessageQueueSize(), win::kDefaultMessageQueueSize);
  struct Case {
    const char* why;
    int limit;
    // 0 means that no request was accepted.
    int granted;
    // Every size requested, in order, with the refused ones included.
    std::vector<int> asked;
  } cases[] = {
      {"the first size accepted", win::kMaxMessageQueueSize, 100, {100}},
      {"lowered to the limit's multiple of 5", 87, 85, {100, 95, 90, 85}},
      {"a limit on a multiple of 5", 95, 95, {100, 95}},
      {"down to the smallest request", 5, 5, {100, 95, 90, 85, 80, 75, 70, 65, 60, 55, 50, 45, 40, 35, 30, 25, 20,
                                              15, 10, 5}},
      {"none accepted: the default queue stays", 4, 0, {100, 95, 90, 85, 80, 75, 70, 65, 60, 55, 50, 45, 40, 35, 30,
                                                         25, 20, 15, 10, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Empties the request log, which would otherwise still hold the previous case's sizes. With a
    // limit of 87, for example, 100, 95 and 90 are refused and 85 is the first to fit.
    win::ResetMessageQueueSize();
    win::SetMessageQueueLimit(c.limit);
    EXPECT_EQ(win::AskForMessageQueue(), c.granted);
    EXPECT_EQ(win::MessageQueueSize(), c.granted ? c.granted : win::kDefaultMessageQueueSize);
    EXPECT_EQ(win::MessageQueueRequests(), c.asked);
  }
}

TEST_F(StartupTest, QueueSizesOutsideTheRangeAreRefusedAndChangeNothing) {
  EXPECT_TRUE(SetMessageQueue(1));
  EXPECT_TRUE(SetMessageQueue(win::kMaxMessageQueueSize));
  for (int bad : {0, -5, win::kMaxMessageQueueSize + 1, 100000}) EXPECT_FALSE(SetMessageQueue(bad)) << bad;
  // Both ends of the range were accepted above, the maximum last, so that is the size the refused
  // calls must leave in place.
  EXPECT_EQ(win::MessageQueueSize(), win::kMaxMessageQueueSize);
}

TEST_F(StartupTest, Ctl3dCallsAreLoggedAndFollowTheRegistration) {
  // A non-null instance lets the log tell calls that pass one from Ctl3dColorChange, which is
  // logged with an empty HINSTANCE.
  const HINSTANCE app{3};
  EXPECT_FALSE(Ctl3dAutoSubclass(app)) << "subclassing needs a registration";
  EXPECT_FALSE(Ctl3dColorChange());
  EXPECT_TRUE(Ctl3dRegister(app));
  EXPECT_TRUE(Ctl3dAutoSubclass(app));
  EXPECT_TRUE(win::Ctl3dSubclassing());
  EXPECT_TRUE(Ctl3dColorChange());
  EXPECT_TRUE(Ctl3dUnregister(app));
  // Unregistering ends the subclassing too, without a call of its own.
  EXPECT_FALSE(win::Ctl3dSubclassing());
  EXPECT_FALSE(Ctl3dUnregister(app));

  // Refused calls are logged as well, with FALSE. The Ctl3dSubclassing queries leave no entry, so
  // the seven Ctl3d calls above give exactly seven entries in call order.
  const std::vector<win::Ctl3dCall> want = {
      {"Ctl3dAutoSubclass", app, FALSE}, {"Ctl3dColorChange", HINSTANCE{}, FALSE},
      {"Ctl3dRegister", app, TRUE},      {"Ctl3dAutoSubclass", app, TRUE},
      {"Ctl3dColorChange", HINSTANCE{}, TRUE}, {"Ctl3dUnregister", app, TRUE},
      {"Ctl3dUnregister", app, FALSE},
  };
  EXPECT_EQ(win::Ctl3dLog(), want);
}

}  // namespace
