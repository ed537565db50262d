#pragma once

#include <QString>
#include <functional>

#include "balancing/core/JobJournal.h"
#include "balancing/core/JournalWriter.h"

namespace vintor {

class InitialDataForm;
class RunForm;
class CorrectionForm;

// Keeps the journal of one mode's balancing job and takes an unfinished job up again. It writes
// the journal whenever the three windows of the mode report a change a restart would need:
// Continue, each run (once filed, and once its follow-up actions are done), a repeated trial
// run, Prev.step, a computed correction, a "Correction method" choice; F10 or Escape of the
// run window mark the job finished.
class JobKeeper {
 public:
  JobKeeper(InitialDataForm& initial, RunForm& runs, CorrectionForm& correction);
  ~JobKeeper();
  JobKeeper(const JobKeeper&) = delete;
  JobKeeper& operator=(const JobKeeper&) = delete;

  BalancingMode Mode() const { return mode_; }
  QString Path() const;

  // "F7 - Balancing ": an unfinished job in the journal is offered for resuming; "New job"
  // keeps its journal beside the new one, and one that cannot be read is set aside with a
  // message. Then the initial-data window is shown modally, with the job taken up when asked.
  void Open();

  // Waits until the journal as last changed is on the disk.
  void Flush();

  // The question for an unfinished job.
  static QString ResumeQuestion(const JobJournal& journal);

  // Called before each journal write (a test stops the program there), and once a job taken
  // up again is where it stopped, its unfinished run done with.
  std::function<void()> beforeWrite;
  std::function<void()> onResumed;

 private:
  JobJournal Capture(bool finished) const;
  void Write(bool finished = false);
  void TellFailure(const QString& error);
  void Resume(const JobJournal& journal);
  void CarryOn(const JobJournal& journal);

  InitialDataForm& initial_;
  RunForm& runs_;
  CorrectionForm& correction_;
  BalancingMode mode_;
  bool restoring_ = false;
  bool writeFailureTold_ = false;  // once per job
  JournalWriter writer_;
};

}  // namespace vintor
