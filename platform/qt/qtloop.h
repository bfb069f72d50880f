// Our event loop driven from inside Qt's: timers and watched descriptors kept.
//
// The Qt host installs one QtLoopDriver (win::SetLoopDriver). Whenever work
// changes (a message posted, a timer or descriptor watch set) it arms a
// zero-time QTimer that runs win::PumpMessages from Qt's loop; a QTimer
// stands for our next window timer and a QSocketNotifier for every watched
// descriptor. When our own GetMessage has to wait (a modal loop, a nested
// pump) it calls WaitForWork, which lets Qt handle its events (painting,
// input) until one of ours is due. One thread only.
#pragma once

#include <QSocketNotifier>
#include <QTimer>
#include <map>
#include <memory>

#include "platform/win/loop.h"

namespace win::qt {

class QtLoopDriver final : public LoopDriver {
 public:
  QtLoopDriver();
  ~QtLoopDriver() override;

  void WorkChanged() override;
  void WaitForWork(int max_ms) override;

  // Pumps our messages now (not while our own loop waits) and re-arms.
  void Pump();

 private:
  // The notifiers and the timer follow WatchedFds() and MsUntilNextTimer().
  void Sync();

  QTimer soon_;
  QTimer next_timer_;
  std::map<int, std::unique_ptr<QSocketNotifier>> notifiers_;
  int waiting_ = 0;
  bool woke_ = false;
};

}  // namespace win::qt
