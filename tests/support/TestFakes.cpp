#include "tests/support/TestFakes.h"

#include <unistd.h>

#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/Services.h"

namespace vintor::test {

namespace {

// The name of the file behind a descriptor.
QString NameOf(int fd) {
  char target[4096];
  const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
  // readlink does not end the text with a zero, so only its n bytes are used. A descriptor whose
  // link cannot be read gives an empty name, and a non-empty onlyName then never matches it.
  const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
  if (n <= 0) return QString();
  return QFileInfo(QString::fromLocal8Bit(target, n)).fileName();
}

}  // namespace

ssize_t FailingFileWrites::Write(int fd, const void* data, size_t bytes) {
  // Writes to other files are neither counted, cut nor failed.
  if (!onlyName.isEmpty() && !NameOf(fd).startsWith(onlyName)) return ::write(fd, data, bytes);
  // The counter starts from 1 and grows on every counted write, the failing one included: with
  // failWrite 3, the third write fails, and with failWrite 0 none does.
  if (++writes == failWrite) {
    errno = error;
    return -1;
  }
  // With piece 64, a 200-byte write returns 64, so the caller must loop: 64, 64, 64 and 8 bytes,
  // four counted writes in all.
  return ::write(fd, data, std::min(bytes, piece.load()));
}

int FailingFileWrites::Sync(int fd) {
  if (++syncs == failSync) {
    errno = EIO;
    return -1;
  }
  return ::fsync(fd);
}

int FailingFileWrites::Close(int fd) {
  // The name is read before closing, because the /proc link goes away with the descriptor.
  const bool mine = onlyName.isEmpty() || NameOf(fd).startsWith(onlyName);
  // The descriptor is closed even when failure is reported, so a failed close still releases it.
  const int r = ::close(fd);
  if (failClose && mine) {
    errno = EIO;
    return -1;
  }
  return r;
}

int FailingFileWrites::Rename(const char* from, const char* to) {
  if (failRename) {
    // Nothing is moved when the rename is failed.
    errno = EXDEV;
    return -1;
  }
  return std::rename(from, to);
}

void FixedClock::Sleep(qint64 pause) {
  std::lock_guard guard(mutex_);
  sleeps_.push_back(pause);
}

bool FixedClock::WaitFor(std::condition_variable& cond, std::unique_lock<std::mutex>& lock,
                         qint64 limit, const std::function<bool()>& ready) {
  // Waits run in real time, so another thread can make `ready` true.
  return RealClock().WaitFor(cond, lock, limit, ready);
}

std::vector<qint64> FixedClock::Sleeps() const {
  std::lock_guard guard(mutex_);
  return sleeps_;
}

QDateTime ManualClock::Now() const {
  // A fixed start moved on by the millisecond count, so Sleep and Advance show in Now.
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
  // The deadline is in the clock's own time. With ms_ at 1000 and a limit of 500 it is 1500, and
  // real time passing does not reach it.
  const qint64 deadline = ms_.load() + ms;
  for (;;) {
    if (ready()) return true;
    if (ms_.load() >= deadline) break;
    if (stalled && stalled()) {
      // Nothing will come: the time runs out at once.
      qint64 now = ms_.load();
      // The count is only raised to the deadline, so a time another thread has already moved past
      // it is not set back.
      while (now < deadline && !ms_.compare_exchange_weak(now, deadline)) {
      }
      break;
    }
    // Whatever ends the wait either notifies `cond` or moves the time on meanwhile.
    cond.wait_for(lock, std::chrono::milliseconds(1));
  }
  // Only waits that end without `ready` reach this point.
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
