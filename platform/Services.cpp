/*
 * Holds the one process-wide Services record and the defaults it starts with: dialogs that show
 * nothing, a shell that opens nothing, a clock over the system timer, and file calls that go
 * straight to the POSIX system calls. Svc() returns the record itself, so whatever a caller
 * installs is seen by everyone. ResetServices writes the four defaults back, and RealClock reaches
 * the system clock even while another clock is installed.
 */
#include "platform/Services.h"

#include <unistd.h>

#include <QElapsedTimer>
#include <chrono>
#include <cstdio>
#include <thread>

namespace vintor {
namespace {

class QuietDialogs final : public Dialogs {
 public:
  void Warning(const QString&) override {}
  void Message(const QString&, const QString&) override {}
  void Error(const QString&) override {}
};

class NoShell final : public Shell {
 public:
  bool Open(const QString&) override { return false; }
};

class SystemClock final : public Clock {
 public:
  // The timer starts here, so MonotonicMs counts from the static construction of g_systemClock.
  SystemClock() { timer_.start(); }
  QDateTime Now() const override { return QDateTime::currentDateTime(); }
  qint64 MonotonicMs() const override { return timer_.elapsed(); }
  void Sleep(qint64 ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  bool WaitFor(std::condition_variable& cond, std::unique_lock<std::mutex>& lock, qint64 ms,
               const std::function<bool()>& ready) override {
    // wait_for with a predicate rechecks it after spurious wakeups and returns its final value,
    // which gives the false-on-timeout result Clock::WaitFor promises.
    return cond.wait_for(lock, std::chrono::milliseconds(ms), ready);
  }

 private:
  QElapsedTimer timer_;
};

class SystemFileWrites final : public FileWrites {
 public:
  ssize_t Write(int fd, const void* data, size_t bytes) override {
    return ::write(fd, data, bytes);
  }
  int Sync(int fd) override { return ::fsync(fd); }
  int Close(int fd) override { return ::close(fd); }
  int Rename(const char* from, const char* to) override { return std::rename(from, to); }
};

QuietDialogs g_quietDialogs;
NoShell g_noShell;
SystemClock g_systemClock;
SystemFileWrites g_systemFiles;
Services g_services{&g_quietDialogs, &g_noShell, &g_systemClock, &g_systemFiles};

}  // namespace

Services& Svc() { return g_services; }

Clock& RealClock() { return g_systemClock; }

void ResetServices() {
  g_services = Services{&g_quietDialogs, &g_noShell, &g_systemClock, &g_systemFiles};
}

}  // namespace vintor
