#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "measurement/MeasObserver.h"
#include "platform/Seams.h"

namespace vintor::test {

// Records what the measurement logic tells the windows. Install with SetObserver(&observer).
class RecordingObserver : public MeasObserver {
 public:
  QStringList lines;
  int gaugeSteps = 0;
  int gaugeMax = 0;
  int gaugeProgress = 0;
  int processEventsCalls = 0;
  std::vector<bool> wrongTacho;  // every WrongTachoShown call, in order
  std::vector<std::pair<QString, QString>> chartsLabels;
  // Runs inside ProcessEvents (a test's stand-in for the operator acting meanwhile).
  std::function<void()> onProcessEvents;

  void LogLine(const QString& line) override { lines << line; }
  void GaugesSetMax(int max) override { gaugeMax = max; }
  void GaugesSetProgress(int value) override { gaugeProgress = value; }
  void GaugesStep() override { ++gaugeSteps; }
  void WrongTachoShown(bool shown) override { wrongTacho.push_back(shown); }
  void ChartsResultLabels(const QString& v1, const QString& v2) override {
    chartsLabels.emplace_back(v1, v2);
  }
  void ProcessEvents() override {
    ++processEventsCalls;
    if (onProcessEvents) onProcessEvents();
  }
};

// Records what the operator would have been shown. Install with Svc().dialogs = &dialogs.
class RecordingDialogs : public Dialogs {
 public:
  struct Box {
    QString caption;
    QString text;
  };
  QStringList warnings;
  std::vector<Box> messages;
  QStringList errors;
  QString saveName;                 // what the save dialog answers; empty: cancelled
  QStringList resumeQuestions;      // every question about an unfinished job
  std::vector<bool> resumeAnswers;  // answered in order (true: "Resume"); none left: "New job"

  void Warning(const QString& message) override { warnings << message; }
  void Message(const QString& caption, const QString& text) override {
    messages.push_back({caption, text});
  }
  void Error(const QString& text) override { errors << text; }
  QString AskSaveFileName() override { return saveName; }
  bool AskResume(const QString& text) override {
    resumeQuestions << text;
    if (resumeAnswers.empty()) return false;
    const bool resume = resumeAnswers.front();
    resumeAnswers.erase(resumeAnswers.begin());
    return resume;
  }
};

// Records what the shell was asked to open; `answer` is what it reports.
class RecordingShell : public Shell {
 public:
  QStringList opened;
  bool answer = true;
  bool Open(const QString& path) override {
    opened << path;
    return answer;
  }
};

// A clock that stands still at `now` (and `ms`): the program's pauses take no time and are
// recorded; waits for another thread run in real time. Install with Svc().clock = &clock.
class FixedClock final : public Clock {
 public:
  FixedClock() = default;
  explicit FixedClock(const QDateTime& at) : now(at) {}
  QDateTime now{QDate(2026, 1, 8), QTime(14, 3, 5)};
  qint64 ms = 0;
  QDateTime Now() const override { return now; }
  qint64 MonotonicMs() const override { return ms; }
  void Sleep(qint64 pause) override;
  bool WaitFor(std::condition_variable& cond, std::unique_lock<std::mutex>& lock, qint64 limit,
               const std::function<bool()>& ready) override;
  std::vector<qint64> Sleeps() const;

 private:
  mutable std::mutex mutex_;
  std::vector<qint64> sleeps_;
};

// A clock whose time moves only when it is told: by Advance, by a pause (at once, however long
// it is), or by a wait that `stalled` says nothing will end any more (it then times out at
// once). Until then a wait lets the other threads run in real time. Every pause and wait is
// recorded. Set `stalled` before the threads that use the clock start.
class ManualClock final : public Clock {
 public:
  std::function<bool()> stalled;
  QDateTime Now() const override;
  qint64 MonotonicMs() const override { return ms_.load(); }
  void Sleep(qint64 ms) override;
  bool WaitFor(std::condition_variable& cond, std::unique_lock<std::mutex>& lock, qint64 ms,
               const std::function<bool()>& ready) override;
  void Advance(qint64 ms) { ms_ += ms; }

  std::vector<qint64> Sleeps() const;
  std::vector<qint64> Waits() const;     // every wait's limit, in the order asked
  std::vector<qint64> TimedOut() const;  // the limits of the waits that ran out

 private:
  std::atomic<qint64> ms_{0};
  mutable std::mutex mutex_;
  std::vector<qint64> sleeps_, waits_, timedOut_;
};

// The system's file calls with a fault chosen by the test: the n-th write or sync fails (counted
// from 1 over every file while installed, or over one file's writes), or every close or rename
// does. Writes are cut into
// pieces of at most `piece` bytes, so that one file takes several writes and a test can fail
// the first, one in the middle or the last. Install with Svc().files = &files. The acquisition
// thread writes through it too: the counters are atomic.
class FailingFileWrites final : public FileWrites {
 public:
  std::atomic<int> failWrite{0};  // 0: no write fails
  std::atomic<int> failSync{0};   // 0: no sync fails
  std::atomic<bool> failClose{false};
  std::atomic<bool> failRename{false};
  std::atomic<size_t> piece{64};
  // When set, only writes and closes of the file of this name (or of its temporary file beside
  // it) are cut, counted and failed; others pass untouched. Set it before installing.
  QString onlyName;
  int error = ENOSPC;
  std::atomic<int> writes{0};  // writes asked for, the failed one included
  std::atomic<int> syncs{0};

  ssize_t Write(int fd, const void* data, size_t bytes) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int Rename(const char* from, const char* to) override;
};

}  // namespace vintor::test
