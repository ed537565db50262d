#include "tests/support/TestFakes.h"

#include <chrono>

#include "platform/Services.h"

namespace vintor::test {

void FixedClock::Sleep(qint64 pause) {
  std::lock_guard guard(mutex_);
  sleeps_.push_back(pause);
}

bool FixedClock::WaitFor(std::condition_variable& cond, std::unique_lock<std::mutex>& lock,
                         qint64 limit, const std::function<bool()>& ready) {
  return RealClock().WaitFor(cond, lock, limit, ready);
}

std::vector<qint64> FixedClock::Sleeps() const {
  std::lock_guard guard(mutex_);
  return sleeps_;
}

QDateTime ManualClock::Now() const {
  return QDateTime(QDate(2026, 1, 8), QTime(14, 3, 5)).addMSecs(ms_.load());
}

void ManualClock::Sleep(qint64 ms) {
  {
    std::lock_guard guard(mutex_);
    sleeps_.push_back(ms);
  }
  ms_ += ms;
}

bool ManualClock::WaitFor(std::condition_variable& cond, std::unique_lock<std::mutex>& lock,
                          qint64 ms, const std::function<bool()>& ready) {
  {
    std::lock_guard guard(mutex_);
    waits_.push_back(ms);
  }
  const qint64 deadline = ms_.load() + ms;
  for (;;) {
    if (ready()) return true;
    if (ms_.load() >= deadline) break;
    if (stalled && stalled()) {
      // Nothing will come: the time runs out at once.
      qint64 now = ms_.load();
      while (now < deadline && !ms_.compare_exchange_weak(now, deadline)) {
      }
      break;
    }
    // Whatever ends the wait either notifies `cond` or moves the time on meanwhile.
    cond.wait_for(lock, std::chrono::milliseconds(1));
  }
  std::lock_guard guard(mutex_);
  timedOut_.push_back(ms);
  return false;
}

std::vector<qint64> ManualClock::Sleeps() const {
  std::lock_guard guard(mutex_);
  return sleeps_;
}

std::vector<qint64> ManualClock::Waits() const {
  std::lock_guard guard(mutex_);
  return waits_;
}

std::vector<qint64> ManualClock::TimedOut() const {
  std::lock_guard guard(mutex_);
  return timedOut_;
}

}  // namespace vintor::test
