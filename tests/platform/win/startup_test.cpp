// The start-up calls: the message queue size loop and the CTL3D log.
#include "platform/win/startup.h"

#include <gtest/gtest.h>

#include "platform/win/ctl3d.h"

namespace {

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::ResetMessageQueueSize();
    win::ResetCtl3d();
  }
  void TearDown() override { SetUp(); }
};

// What every program does: ask for 100 messages, lower by 5 until accepted.
int AskForQueue() {
  int size = 100;
  while (size > 0 && !SetMessageQueue(size)) size -= 5;
  return size;
}

TEST_F(StartupTest, QueueLoopStopsAtTheFirstAcceptedSize) {
  EXPECT_EQ(win::MessageQueueSize(), win::kDefaultMessageQueueSize);
  EXPECT_EQ(AskForQueue(), 100);
  EXPECT_EQ(win::MessageQueueSize(), 100);

  win::ResetMessageQueueSize();
  win::SetMessageQueueLimit(87);
  EXPECT_EQ(AskForQueue(), 85);
  EXPECT_EQ(win::MessageQueueSize(), 85);
  EXPECT_EQ(win::MessageQueueRequests(), (std::vector<int>{100, 95, 90, 85}));
}

TEST_F(StartupTest, QueueSizesOutsideTheRangeAreRefusedAndChangeNothing) {
  EXPECT_TRUE(SetMessageQueue(1));
  EXPECT_TRUE(SetMessageQueue(win::kMaxMessageQueueSize));
  for (int bad : {0, -5, win::kMaxMessageQueueSize + 1, 100000}) EXPECT_FALSE(SetMessageQueue(bad)) << bad;
  EXPECT_EQ(win::MessageQueueSize(), win::kMaxMessageQueueSize);
}

TEST_F(StartupTest, Ctl3dCallsAreLoggedAndFollowTheRegistration) {
  const HINSTANCE app{3};
  EXPECT_FALSE(Ctl3dAutoSubclass(app)) << "subclassing needs a registration";
  EXPECT_FALSE(Ctl3dColorChange());
  EXPECT_TRUE(Ctl3dRegister(app));
  EXPECT_TRUE(Ctl3dAutoSubclass(app));
  EXPECT_TRUE(win::Ctl3dSubclassing());
  EXPECT_TRUE(Ctl3dColorChange());
  EXPECT_TRUE(Ctl3dUnregister(app));
  EXPECT_FALSE(win::Ctl3dSubclassing());
  EXPECT_FALSE(Ctl3dUnregister(app));

  const std::vector<win::Ctl3dCall> want = {
      {"Ctl3dAutoSubclass", app, FALSE}, {"Ctl3dColorChange", HINSTANCE{}, FALSE},
      {"Ctl3dRegister", app, TRUE},      {"Ctl3dAutoSubclass", app, TRUE},
      {"Ctl3dColorChange", HINSTANCE{}, TRUE}, {"Ctl3dUnregister", app, TRUE},
      {"Ctl3dUnregister", app, FALSE},
  };
  EXPECT_EQ(win::Ctl3dLog(), want);
}

}  // namespace
