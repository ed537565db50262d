/*
 * Connects the job journal with the program-wide state and the file system. CaptureRecords copies
 * the balancing input, the run, correction and job records and the aids whole, plus five
 * measurement settings, from the state accessors into the journal; RestoreRecords copies the same
 * set back. JournalSummary reduces a journal to a JSON object for scripts and support, and the
 * file functions name, read, durably write and rename journals, leaving parsing to ParseJournal.
 */
#include "balancing/core/JobJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include "measurement/MeasState.h"
#include "platform/FileGuard.h"
#include "platform/TextFile.h"

namespace vintor {

QString RunStepName(int step) {
  // Any step outside the four, negatives included, reads "none", so RunStepOfName(RunStepName(9))
  // gives 0.
  switch (step) {
    case kRun0:
      return QStringLiteral("Run#0");
    case kRun1:
      return QStringLiteral("Run#1");
    case kRun2:
      return QStringLiteral("Run#2");
    case kRunC:
      return QStringLiteral("RunC");
    default:
      return QStringLiteral("none");
  }
}

int RunStepOfName(const QString& name) {
  // Starts at 0 so that "none" maps back to 0; names compare case-sensitively.
  for (int k = 0; k <= kRunC; ++k)
    if (RunStepName(k) == name) return k;
  return -1;
}

void CaptureRecords(JobJournal& j) {
  j.input = BalInput();
  j.records = Runs();
  j.corrRecords = Corr();
  j.jobRecords = BalancingJob();
  j.aids = Aids();
  const MeasState& m = Meas();
  j.measurement.NeedSighting = m.NeedSighting;
  j.measurement.GainCode = m.GainCode;
  j.measurement.RevPeriod = m.RevPeriod;
  j.measurement.AdcMean1 = m.AdcMean1;
  j.measurement.AdcMean2 = m.AdcMean2;
}

void RestoreRecords(const JobJournal& j) {
  BalInput() = j.input;
  Runs() = j.records;
  Corr() = j.corrRecords;
  BalancingJob() = j.jobRecords;
  Aids() = j.aids;
  MeasState& m = Meas();
  m.NeedSighting = j.measurement.NeedSighting;
  // The journal holds the gain as an int; it is narrowed to the 16-bit field here.
  m.GainCode = static_cast<int16_t>(j.measurement.GainCode);
  m.RevPeriod = j.measurement.RevPeriod;
  m.AdcMean1 = j.measurement.AdcMean1;
  m.AdcMean2 = j.measurement.AdcMean2;
}

QJsonObject JournalSummary(const JobJournal& j) {
  const bool two = j.mode == BalancingMode::TwoPlane;
  QJsonObject o;
  o[QStringLiteral("mode")] = two ? 2 : 1;
  o[QStringLiteral("version")] = j.version;
  o[QStringLiteral("finished")] = j.finished;
  // An invalid time gives an empty text.
  o[QStringLiteral("changed")] = j.changed.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  o[QStringLiteral("nextStep")] = RunStepName(j.NextStep());
  QJsonArray runs;
  QStringList done;
  for (const JournalRun& r : j.runs) {
    QJsonObject run;
    run[QStringLiteral("step")] = RunStepName(r.step);
    run[QStringLiteral("archive")] = r.archive;
    run[QStringLiteral("measured")] = r.measured;
    run[QStringLiteral("success")] = r.success;
    run[QStringLiteral("repeated")] = r.repeated;
    run[QStringLiteral("RPM")] = r.RPM;
    run[QStringLiteral("V1o")] = r.V1o;
    run[QStringLiteral("F1")] = r.F1;
    if (two) {
      run[QStringLiteral("V2o")] = r.V2o;
      run[QStringLiteral("F2")] = r.F2;
    }
    runs.append(run);
    // A step counts as done once, on its first successful run that was not repeated; failed runs
    // never count.
    if (r.success && !r.repeated && !done.contains(RunStepName(r.step)))
      done << RunStepName(r.step);
  }
  QStringList stepsDone;
  // Listed in step order, not run order: successful runs Run#1 then Run#0 give ["Run#0", "Run#1"].
  for (int k = kRun0; k <= kRunC; ++k)
    if (done.contains(RunStepName(k))) stepsDone << RunStepName(k);
  o[QStringLiteral("stepsDone")] = QJsonArray::fromStringList(stepsDone);
  o[QStringLiteral("runs")] = runs;
  if (j.correction.valid) {
    const CorrectionTexts& t = j.correction.texts;
    // Only the main texts: LabelM2, the blade split and the note are left out.
    QJsonObject c{{QStringLiteral("EditM1"), t.EditM1},
                  {QStringLiteral("EditF1"), t.EditF1},
                  {QStringLiteral("EditD1"), t.EditD1},
                  {QStringLiteral("LabelM1"), t.LabelM1}};
    if (two) {
      c[QStringLiteral("EditM2")] = t.EditM2;
      c[QStringLiteral("EditF2")] = t.EditF2;
      c[QStringLiteral("EditD2")] = t.EditD2;
    }
    o[QStringLiteral("correction")] = c;
  } else {
    o[QStringLiteral("correction")] = QJsonValue(QJsonValue::Null);
  }
  return o;
}

QString JournalFileName(BalancingMode mode) {
  return mode == BalancingMode::TwoPlane ? QStringLiteral("Job2.json")
                                         : QStringLiteral("Job1.json");
}

QString JournalPath(const QString& workDir, BalancingMode mode) {
  return JoinPath(workDir, JournalFileName(mode));
}

JournalRead ReadJournal(const QString& path) {
  JournalRead r;
  // Only a path that does not exist counts as missing; anything there that cannot be read is
  // Damaged, with the reader's text in `detail`.
  if (!QFileInfo::exists(path)) {
    r.problem = JournalProblem::Missing;
    return r;
  }
  // A FIFO under the journal's name would hold F7 until something wrote to it.
  QByteArray bytes;
  if (!ReadRegularFile(path, &bytes, &r.detail)) {
    r.problem = JournalProblem::Damaged;
    return r;
  }
  return ParseJournal(bytes);
}

bool WriteJournal(const QString& path, const JobJournal& journal, QString* error) {
  return ReplaceFile(path, JournalBytes(journal), error, Flush::Durable);
}

QString MoveJournalAside(const QString& path, const QString& tag, const QDateTime& when) {
  const QFileInfo info(path);
  const QString stem = info.completeBaseName() + QLatin1Char('_') + tag +
                       when.toString(QStringLiteral("yyyyMMdd_HHmmss"));
  QString name = stem + QStringLiteral(".json");
  // The first free name wins: with the plain stamped name taken, "_2" is tried, then "_3", and so
  // on.
  for (int n = 2; QFileInfo::exists(info.dir().filePath(name)); ++n)
    name = stem + QStringLiteral("_%1.json").arg(n);
  // Returns the bare file name, not the path; the journal stays in the same directory.
  if (!QFile::rename(path, info.dir().filePath(name))) return QString();
  return name;
}

}  // namespace vintor
