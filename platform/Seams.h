#pragma once

#include <sys/types.h>

#include <QDateTime>
#include <QString>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace vintor {

// What the operator is told. The real implementation shows modal windows; tests record and answer.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The warning window: shows `message`, or whatever it holds when `message` is null.
  virtual void Warning(const QString& message) = 0;
  // A plain message box with an information icon (module set-up errors, file-copy errors).
  virtual void Message(const QString& caption, const QString& text) = 0;
  // A failure that reaches the standard error display (unexpected file or conversion errors).
  virtual void Error(const QString& text) = 0;
  // The file-save dialog: the full path as the operator entered it (no filter, no default
  // extension), or an empty text when cancelled.
  virtual QString AskSaveFileName() { return QString(); }
  // Asks the operator to confirm an action that cannot be undone (deleting a record); true to
  // go ahead. Without a window to ask in, the answer is no.
  virtual bool Confirm(const QString& text) {
    (void)text;
    return false;
  }
  // Asks whether to take up the unfinished job that `text` describes: true for "Resume" (the
  // default, Enter), false for "New job" (Escape). Without a window to ask in, a new job starts
  // and the old journal is kept beside it.
  virtual bool AskResume(const QString& text) {
    (void)text;
    return false;
  }
};

// The desktop shell's "open" verb: shows a document in its default viewer.
class Shell {
 public:
  virtual ~Shell() = default;
  virtual bool Open(const QString& path) = 0;
};

// Wall clock for time stamps and elapsed times, and the time the program spends waiting: a test
// clock stands in for it so that no test waits for real.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual QDateTime Now() const = 0;
  virtual qint64 MonotonicMs() const = 0;
  // A pause the program makes of its own accord.
  virtual void Sleep(qint64 ms) = 0;
  // Waits at most `ms` for `ready`, on `cond` with `lock` holding its mutex; whoever makes
  // `ready` true notifies `cond`. Returns ready(): false when the time ran out.
  virtual bool WaitFor(std::condition_variable& cond, std::unique_lock<std::mutex>& lock, qint64 ms,
                       const std::function<bool()>& ready) = 0;
};

// The calls that put a file on the disk. Every writer of the program goes through them, so that
// a test can make any one fail. Each returns what the system call returns: -1 with errno set on
// failure; Write may also write less than asked.
class FileWrites {
 public:
  virtual ~FileWrites() = default;
  virtual ssize_t Write(int fd, const void* data, size_t bytes) = 0;
  virtual int Sync(int fd) = 0;  // file or folder
  virtual int Close(int fd) = 0;
  virtual int Rename(const char* from, const char* to) = 0;
};

}  // namespace vintor
