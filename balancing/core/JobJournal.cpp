#include "balancing/core/JobJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "measurement/MeasState.h"
#include "platform/TextFile.h"

namespace vintor {

QString RunStepName(int step) {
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
  m.GainCode = static_cast<int16_t>(j.measurement.GainCode);
  m.RevPeriod = j.measurement.RevPeriod;
  m.AdcMean1 = j.measurement.AdcMean1;
  m.AdcMean2 = j.measurement.AdcMean2;
}

QString JournalFileName(BalancingMode mode) {
  return mode == BalancingMode::TwoPlane ? QStringLiteral("Job2.json")
                                         : QStringLiteral("Job1.json");
}

QString JournalPath(const QString& workDir, BalancingMode mode) {
  return JoinPath(workDir, JournalFileName(mode));
}

JournalRead ReadJournal(const QString& path) {
  QFile file(path);
  if (!file.exists()) {
    JournalRead r;
    r.problem = JournalProblem::Missing;
    return r;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    JournalRead r;
    r.problem = JournalProblem::Damaged;
    r.detail = file.errorString();
    return r;
  }
  return ParseJournal(file.readAll());
}

bool WriteJournal(const QString& path, const JobJournal& journal, QString* error) {
  return ReplaceFile(path, JournalBytes(journal), error, Flush::Durable);
}

QString MoveJournalAside(const QString& path, const QString& tag, const QDateTime& when) {
  const QFileInfo info(path);
  const QString stem = info.completeBaseName() + QLatin1Char('_') + tag +
                       when.toString(QStringLiteral("yyyyMMdd_HHmmss"));
  QString name = stem + QStringLiteral(".json");
  for (int n = 2; QFileInfo::exists(info.dir().filePath(name)); ++n)
    name = stem + QStringLiteral("_%1.json").arg(n);
  if (!QFile::rename(path, info.dir().filePath(name))) return QString();
  return name;
}

}  // namespace vintor
