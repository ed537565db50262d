#include "balancing/JobKeeper.h"

#include <QFileInfo>
#include <QTimer>
#include <utility>

#include "balancing/AidFields.h"
#include "balancing/CorrectionForm.h"
#include "balancing/InitialDataForm.h"
#include "balancing/RunForm.h"
#include "balancing/core/SystemDates.h"
#include "measurement/MeasState.h"
#include "platform/Services.h"

namespace vintor {

JobKeeper::JobKeeper(InitialDataForm& initial, RunForm& runs, CorrectionForm& correction)
    : initial_(initial), runs_(runs), correction_(correction), mode_(runs.Mode()) {
  // During a run the two-plane correction window performs Continue before it computes; the
  // computation writes what Continue stored.
  initial_.onContinued = [this] {
    if (!runs_.Running()) {
      writeFailureTold_ = false;
      Write();
    }
  };
  runs_.onJobChanged = [this](bool finished) { Write(finished); };
  // The single-plane run computes for its log line before it is filed: that run writes then.
  correction_.onComputed = [this] {
    if (runs_.isVisible() && !runs_.Recording()) Write();
  };
  correction_.onMethodChosen = [this] {
    if (runs_.isVisible()) Write();
  };
  correction_.currentJob = [this] { return Capture(false); };
}

JobKeeper::~JobKeeper() {
  initial_.onContinued = nullptr;
  runs_.onJobChanged = nullptr;
  correction_.onComputed = nullptr;
  correction_.onMethodChosen = nullptr;
  correction_.currentJob = nullptr;
}

QString JobKeeper::Path() const { return JournalPath(Paths().WorkDir, mode_); }

QString JobKeeper::ResumeQuestion(const JobJournal& j) {
  return QStringLiteral("An unfinished balancing job of %1 was found (next step: %2). Resume it?")
      .arg(SystemDateTimeText(j.changed), RunStepName(j.NextStep()));
}

JobJournal JobKeeper::Capture(bool finished) const {
  JobJournal j;
  j.mode = mode_;
  j.finished = finished;
  j.changed = Svc().clock->Now();
  j.initial = initial_.Entries();
  CaptureRecords(j);
  j.runs = runs_.JobRuns();
  j.window = runs_.JournalWindow();
  j.correction = correction_.JournalState();
  j.followUp = runs_.FollowUp();
  return j;
}

void JobKeeper::Write(bool finished) {
  if (restoring_) return;
  QByteArray bytes = JournalBytes(Capture(finished));
  if (beforeWrite) beforeWrite();
  writer_.Post(Path(), std::move(bytes));
  // A write that failed is known by the next change.
  TellFailure(writer_.TakeError());
}

void JobKeeper::TellFailure(const QString& error) {
  if (error.isEmpty() || writeFailureTold_) return;
  // The job goes on without its journal; the operator should know that a restart loses it.
  writeFailureTold_ = true;
  Svc().dialogs->Error(QStringLiteral("The job journal %1 cannot be written: %2")
                           .arg(JournalFileName(mode_), error));
}

void JobKeeper::Flush() { writer_.Flush(); }

void JobKeeper::Open() {
  // The last job's end may still be on its way to the disk.
  QString error;
  writer_.Flush(&error);
  TellFailure(error);
  const QString path = Path();
  JournalRead read = ReadJournal(path);
  // A journal of the other mode under this name was not written by this program.
  if (read.Ok() && read.journal.mode != mode_) {
    read.problem = JournalProblem::OutOfRange;
    read.detail = QStringLiteral("mode");
  }
  bool resume = false;
  if (read.problem != JournalProblem::Missing && !read.Ok()) {
    const QString kept = MoveJournalAside(path, QStringLiteral("unreadable_"), Svc().clock->Now());
    const QString name = JournalFileName(mode_);
    Svc().dialogs->Warning(
        kept.isEmpty()
            ? QStringLiteral("The job journal %1 cannot be read (%2); a new job starts")
                  .arg(name, ProblemText(read.problem))
            : QStringLiteral("The job journal %1 cannot be read (%2) and was kept as %3; a new "
                             "job starts")
                  .arg(name, ProblemText(read.problem), kept));
  } else if (read.Ok() && !read.journal.finished) {
    resume = Svc().dialogs->AskResume(ResumeQuestion(read.journal));
    if (!resume) MoveJournalAside(path, QString(), read.journal.changed);
  }
  writeFailureTold_ = false;
  if (resume) {
    initial_.SetEntries(read.journal.initial);
    // Once the initial-data window is up, as after Continue.
    QTimer::singleShot(0, &initial_, [this, j = read.journal] { Resume(j); });
  }
  initial_.ShowModal();
}

void JobKeeper::Resume(const JobJournal& j) {
  restoring_ = true;
  // Continue's effects on the windows, without its checks and messages: the balancing input
  // comes back as it was stored, coefficients derived since included.
  runs_.HideTachoLabel();
  correction_.DisableButtons();
  runs_.EnableRun0Group();
  runs_.ShowModeless(&initial_);
  RestoreRecords(j);
  AidEntries::Hub().Changed();
  // The run window's diagrams draw the correction held; the correction window's draw the runs.
  correction_.Restore(j.correction);
  runs_.Restore(j.window, j.runs, j.followUp);
  correction_.RefreshAids();
  restoring_ = false;
  // What may come up modally waits until the windows have come up as they were.
  QTimer::singleShot(0, &runs_, [this, j] { CarryOn(j); });
}

void JobKeeper::CarryOn(const JobJournal& j) {
  const bool shown = runs_.isVisible();  // not closed meanwhile
  runs_.ResumeFollowUps();
  // The masses to fit, as the operator last saw them.
  if (shown && !j.followUp.pending && j.NextStep() == kRunC && j.window.correctionInJob &&
      j.correction.valid)
    runs_.ShowRestoredCorrection();
  if (onResumed) onResumed();
}

}  // namespace vintor
