// The loop driver: Qt's event loop runs ours.
#include "platform/qt/qtloop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <set>

namespace win::qt {

QtLoopDriver::QtLoopDriver() {
  soon_.setSingleShot(true);
  soon_.setInterval(0);
  QObject::connect(&soon_, &QTimer::timeout, [this] { Pump(); });
  next_timer_.setSingleShot(true);
  QObject::connect(&next_timer_, &QTimer::timeout, [this] {
    woke_ = true;
    Pump();
  });
}

QtLoopDriver::~QtLoopDriver() = default;

void QtLoopDriver::WorkChanged() {
  // The watches follow at once (a descriptor unwatched may be closed next);
  // the pump runs from Qt's loop.
  Sync();
  if (!soon_.isActive()) soon_.start();
}

void QtLoopDriver::Pump() {
  if (waiting_ > 0) return;  // our GetMessage takes what is there when the wait ends
  win::PumpMessages();
  Sync();
}

void QtLoopDriver::Sync() {
  const std::vector<int> fds = win::WatchedFds();
  const std::set<int> want(fds.begin(), fds.end());
  for (auto it = notifiers_.begin(); it != notifiers_.end();) {
    if (!want.count(it->first)) {
      // Possibly inside its own signal: disabled now, freed later.
      QSocketNotifier* gone = it->second.release();
      gone->setEnabled(false);
      gone->deleteLater();
      it = notifiers_.erase(it);
    } else {
      ++it;
    }
  }
  for (int fd : want) {
    if (notifiers_.count(fd)) continue;
    auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] {
      woke_ = true;
      // Level-triggered: the notifier would fire again until the watch's
      // callback has read what is there, which our turn does.
      Pump();
    });
    notifiers_.emplace(fd, std::move(notifier));
  }
  const int ms = win::MsUntilNextTimer();
  if (ms < 0) {
    next_timer_.stop();
  } else {
    next_timer_.start(ms);
  }
}

void QtLoopDriver::WaitForWork(int max_ms) {
  Sync();
  QTimer limit;
  limit.setSingleShot(true);
  if (max_ms >= 0) limit.start(max_ms);
  ++waiting_;
  woke_ = false;
  // One round of Qt's events: input and painting are handled, a descriptor
  // or timer of ours ends the wait, and so does the limit.
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  --waiting_;
}

}  // namespace win::qt
