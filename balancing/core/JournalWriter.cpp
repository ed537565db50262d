/*
 * Runs one background writer: Post puts the newest bytes in a one-slot mailbox and starts the
 * thread on first use, Loop takes each job and replaces the file outside the lock, and Flush waits
 * until the slot is empty and no write is running. All shared fields are guarded by mutex_, and
 * each change is announced on changed_.
 */
#include "balancing/core/JournalWriter.h"

#include <utility>

#include "platform/TextFile.h"

namespace vintor {

JournalWriter::~JournalWriter() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void JournalWriter::Post(const QString& path, QByteArray bytes) {
  {
    std::lock_guard lock(mutex_);
    next_ = Job{path, std::move(bytes)};
    if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
  }
  changed_.notify_all();
}

bool JournalWriter::Flush(QString* error) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !next_ && !writing_; });
  if (error_.isEmpty()) return true;
  if (error) *error = error_;
  error_.clear();
  return false;
}

QString JournalWriter::TakeError() {
  std::lock_guard lock(mutex_);
  return std::exchange(error_, QString());
}

void JournalWriter::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || next_; });
    // A waiting job is written before stop_ is honoured.
    if (!next_) return;  // asked to stop, nothing left to write
    const Job job = std::move(*next_);
    next_.reset();
    writing_ = true;
    lock.unlock();
    QString error;
    const bool written = ReplaceFile(job.path, job.bytes, &error, Flush::Durable);
    lock.lock();
    writing_ = false;
    // Keeps the first failure until Flush or TakeError collects it.
    if (!written && error_.isEmpty()) error_ = error;
    changed_.notify_all();
  }
}

}  // namespace vintor
