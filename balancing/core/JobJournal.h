#pragma once

// The journal of a balancing job: everything a restart needs to take the job up where it
// stopped, as a plain record, written as JSON after every change and read back strictly. One
// journal per mode in the working directory ("Job1.json", "Job2.json").

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "balancing/core/BalancingAids.h"
#include "balancing/core/BalancingState.h"
#include "balancing/core/CorrectionView.h"
#include "balancing/core/InitialData.h"
#include "balancing/core/PolarDiagram.h"
#include "balancing/core/RunRecording.h"
#include "balancing/core/RunSequence.h"

namespace vintor {

// Later versions read older journals; this one reads its own only.
inline constexpr int kJournalVersion = 1;

// "Run#0", "Run#1", "Run#2", "RunC" (RunStep 1 .. 4); "none" for 0.
QString RunStepName(int step);
// The step of a name; 0 for "none", -1 for anything else.
int RunStepOfName(const QString& name);

// One run of the job as it was recorded (a failed one too).
struct JournalRun {
  int step = kRun0;
  QString archive;  // stem of the archived pair in ArcDir ("260108140305P2Run0")
  bool measured = false;
  bool success = false;
  bool repeated = false;  // a trial run the operator chose to repeat
  double RPM = 0.0, V1o = 0.0, F1 = 0.0, V2o = 0.0, F2 = 0.0;
};

// A step group's fields as the run window shows them, with the amplitudes in the chosen unit.
struct JournalStepFields {
  RunFieldTexts texts = NoDataFieldTexts();
  QString unit1, unit2;
};

// The run window: its sequence with no run in progress, fields, log, polar history.
struct JournalRunWindow {
  RunWindowState sequence;
  std::array<JournalStepFields, 5> steps{};  // 1 .. 4
  QStringList log;
  std::optional<RunVectors> polarRun0;
  std::vector<RunVectors> polarCheckRuns;
  bool correctionInJob = false;  // the correction window computed since the job started
  QString lastRecording;         // archive stem of the recording the charts show; empty: none
};

// The correction window: what it holds and shows, and its two buttons.
struct JournalCorrection {
  CorrectionMethod method = CorrectionMethod::AddMass;
  bool valid = false;
  SinglePlaneResult single;  // single-plane window
  TwoPlaneResult two;        // two-plane window
  CorrectionTexts texts;
  bool intRatio = false;  // F8 enabled
  bool archive = false;   // F9 enabled
};

// A run whose follow-up actions (trial question, outcome, correction window, spectrum) had not
// all been done: a resume carries them on from `next` (an index into RunSequence::AfterRunOrder).
struct JournalFollowUp {
  bool pending = false;
  int step = kRun0;
  bool measured = false;
  bool success = false;
  int next = 0;
  bool correctionShown = false;  // the correction window had computed in action `next`
  CorrectionRecords before;      // the correction records before the run (a repeated trial run)
};

// How the next run measures as the job would have: the input range and revolution length from
// the last measurement, and whether it starts with the sighting pass; the channel means of the
// last recording, from which the run window drew its spectrum.
struct JournalMeasurement {
  bool NeedSighting = true;
  int GainCode = 0;
  double RevPeriod = 0.0;
  int AdcMean1 = 0, AdcMean2 = 0;
};

struct JobJournal {
  int version = kJournalVersion;
  BalancingMode mode = BalancingMode::SinglePlane;
  bool finished = false;
  QDateTime changed;  // local time of the last change
  InitialDataEntries initial;
  BalancingInput input;
  RunRecords records;
  CorrectionRecords corrRecords;
  JobRecords jobRecords;
  AidsInput aids;
  JournalMeasurement measurement;
  std::vector<JournalRun> runs;
  JournalRunWindow window;
  JournalCorrection correction;
  JournalFollowUp followUp;

  int NextStep() const { return window.sequence.RunStep; }
};

// The program-wide records of a job: balancing input, run and correction records, the aids'
// entries and the measurement settings, into the journal and back.
void CaptureRecords(JobJournal& journal);
void RestoreRecords(const JobJournal& journal);

// ---- JSON ----

// Indented JSON, ASCII only (other characters escaped), CR LF line ends.
QByteArray JournalBytes(const JobJournal& journal);

enum class JournalProblem {
  None,
  Missing,       // no journal file
  Damaged,       // not JSON, or a key missing or of the wrong kind
  Truncated,     // the JSON ends early
  OtherVersion,  // a "version" other than this program's
  OutOfRange,    // a value the program never holds
};
QString ProblemText(JournalProblem problem);  // "damaged", "truncated", ...

struct JournalRead {
  JournalProblem problem = JournalProblem::None;
  QString detail;  // which key and why, for support
  JobJournal journal;
  bool Ok() const { return problem == JournalProblem::None; }
};
// Reads a journal strictly: anything missing, of the wrong kind or out of range refuses it.
JournalRead ParseJournal(const QByteArray& bytes);

// What a script or support is shown of a job: mode, finished, the time of the last change, the
// next step, the steps done (a successful run that was not repeated), every run with its
// values, and the correction the window holds (null without one).
QJsonObject JournalSummary(const JobJournal& journal);

// ---- Files ----

QString JournalFileName(BalancingMode mode);  // "Job1.json", "Job2.json"
QString JournalPath(const QString& workDir, BalancingMode mode);
JournalRead ReadJournal(const QString& path);
// Durably: temporary file, sync, rename. False with the system's text in `error`.
bool WriteJournal(const QString& path, const JobJournal& journal, QString* error = nullptr);
// Renames the journal out of the way: "Job2.json" becomes "Job2_<tag>YYYYMMDD_hhmmss.json" (a
// number appended when that exists). Returns the new file name, empty when it could not.
QString MoveJournalAside(const QString& path, const QString& tag, const QDateTime& when);

}  // namespace vintor
