#include "platform/AdcEvent.h"

#include "platform/Services.h"

namespace vintor {

void AdcEvent::Set() {
  {
    std::lock_guard lock(mutex_);
    signalled_ = true;
  }
  cond_.notify_one();
}

void AdcEvent::Wait() {
  std::unique_lock lock(mutex_);
  cond_.wait(lock, [this] { return signalled_; });
  signalled_ = false;
}

bool AdcEvent::Wait(unsigned timeoutMs) {
  std::unique_lock lock(mutex_);
  // The time-out goes by the services clock, so a test sees it asked for and spends none of it.
  if (!Svc().clock->WaitFor(cond_, lock, timeoutMs, [this] { return signalled_; })) return false;
  signalled_ = false;
  return true;
}

}  // namespace vintor
