#pragma once

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace vintor {

// Puts one journal file on the disk from a thread of its own, so that the user interface never
// waits for the disk's sync. Each write replaces the file whole (temporary file, sync, rename):
// a kill or a power cut leaves the old file or the new one. Only the newest state matters, so a
// state posted while an older one waits replaces it.
class JournalWriter {
 public:
  JournalWriter() = default;
  ~JournalWriter();  // writes what is waiting, then ends the thread
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  void Post(const QString& path, QByteArray bytes);
  // Waits until everything posted is on the disk. False, with the system's text, when a write
  // failed since the last Flush or TakeError.
  bool Flush(QString* error = nullptr);
  // A write failure since the last look, without waiting; empty: none.
  QString TakeError();

 private:
  struct Job {
    QString path;
    QByteArray bytes;
  };
  void Loop();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Job> next_;
  bool writing_ = false;
  bool stop_ = false;
  QString error_;
  std::thread thread_;  // started by the first Post
};

}  // namespace vintor
