/*
 * Records one balancing run. MeasureAndFile runs the measurement and files the parameter and
 * raw-data pair under a time-stamped stem. RecordRun then stores the MeasState values into the
 * step's slots of Runs(), shows the field texts and appends a log line through the sink, and in
 * two-plane mode rewrites memo.txt from the whole log. The check run writes its speed to its own
 * slot but its vectors over Run#0's reference vectors, which every later reader of those slots
 * sees.
 */
#include "balancing/core/RunRecording.h"

#include <exception>

#include "balancing/core/BalancingState.h"
#include "balancing/core/CorrectionView.h"
#include "balancing/core/RunSequence.h"
#include "base/Formatting.h"
#include "measurement/MeasState.h"
#include "meter/core/MeasArchive.h"
#include "platform/Services.h"
#include "platform/TextFile.h"

namespace vintor {
namespace {

bool TwoPlanes(BalancingMode mode) { return mode == BalancingMode::TwoPlane; }

// Every name is padded to six characters so log lines align; any step other than Run#0..Run#2 is
// named as a check run.
QString StepName(int step) {
  switch (step) {
    case kRun0:
      return QStringLiteral("Run#0 ");
    case kRun1:
      return QStringLiteral("Run#1 ");
    case kRun2:
      return QStringLiteral("Run#2 ");
    default:
      return QStringLiteral("RunC  ");
  }
}

// The slots a step writes: speed, channel 1 and channel 2 vectors.
struct Slots {
  double* rpm;
  double *v1, *f1, *v2, *f2;
};

// The pointers go into the program-wide Runs() record; an unknown step gets the check-run slots.
Slots SlotsOf(int step) {
  RunRecords& r = Runs();
  switch (step) {
    case kRun0:
      return {&r.Run0RPM, &r.Run0V1o, &r.Run0F1, &r.Run0V2o, &r.Run0F2};
    case kRun1:
      return {&r.Run1RPM, &r.Run1V1o, &r.Run1F1, &r.Run1V2o, &r.Run1F2};
    case kRun2:
      return {&r.Run2RPM, &r.Run2V1o, &r.Run2F1, &r.Run2V2o, &r.Run2F2};
    default:  // the check run measures the new reference vector
      return {&r.RunCRPM, &r.Run0V1o, &r.Run0F1, &r.Run0V2o, &r.Run0F2};
  }
}

// The check run always carries a correction, as does the mode's last trial run: Run#2 in
// two-plane, Run#1 in single-plane.
bool CarriesCorrection(BalancingMode mode, int step) {
  if (step == kRunC) return true;
  return TwoPlanes(mode) ? step == kRun2 : step == kRun1;
}

}  // namespace

QString RunTag(BalancingMode mode, int step) {
  // The prefix depends only on the mode; for example, two-plane Run#1 gives "P2Run1".
  const QString plane = TwoPlanes(mode) ? QStringLiteral("P2") : QStringLiteral("P1");
  switch (step) {
    case kRun0:
      return plane + QStringLiteral("Run0");
    case kRun1:
      return plane + QStringLiteral("Run1");
    case kRun2:
      return plane + QStringLiteral("Run2");
    default:
      return plane + QStringLiteral("RunC");
  }
}

RunFieldTexts NoDataFieldTexts() {
  return {kNotDefined, kNotDefined, kNotDefined, kNotDefined, kNotDefined};
}

void StoreRunResults(BalancingMode mode, int step, const MeasState& m) {
  const Slots s = SlotsOf(step);
  *s.rpm = m.RPM;
  // The run's speed is stored even when it is 0, but LastRunRPM changes only for positive speeds,
  // so a failed reading keeps the last known speed.
  if (m.RPM > 0) Runs().LastRunRPM = m.RPM;
  *s.v1 = m.V1o;
  *s.f1 = m.F1;
  // In single-plane mode the channel 2 slots are left as they were.
  if (TwoPlanes(mode)) {
    *s.v2 = m.V2o;
    *s.f2 = m.F2;
  }
  RunRecords& r = Runs();
  // Run#0 gives the start amplitudes; a check run gives the end amplitudes and marks the job's
  // check run as stored.
  if (step == kRun0) {
    r.StartV1o = m.V1o;
    if (TwoPlanes(mode)) r.StartV2o = m.V2o;
  } else if (step == kRunC) {
    r.EndV1o = m.V1o;
    if (TwoPlanes(mode)) r.EndV2o = m.V2o;
    BalancingJob().CheckRunStored = true;
  }
}

double RunSpeed(int step) { return *SlotsOf(step).rpm; }

RunFieldTexts RunTexts(BalancingMode mode, int step) {
  const Slots s = SlotsOf(step);
  RunFieldTexts t;
  t.N = FormatPicture(*s.rpm, 0);
  t.V1 = FormatVibValue(*s.v1);
  t.F1 = FormatPicture(*s.f1, 0);
  if (TwoPlanes(mode)) {
    t.V2 = FormatVibValue(*s.v2);
    t.F2 = FormatPicture(*s.f2, 0);
  } else {
    // Single-plane: the channel 2 fields show kNotDefined.
    t.V2 = t.F2 = kNotDefined;
  }
  return t;
}

// Example: exactly 100 rev/min fails, and 101 passes unless the tachometer signal was flagged
// wrong.
bool RunSucceeded(double speed, bool wrongTacho) { return speed > 100.0 && !wrongTacho; }

QString RunLogLine(BalancingMode mode, int step, const RunFieldTexts& t, const QString& stamp,
                   const QStringList& correction, bool measurementFailed) {
  QString line = StepName(step);
  if (step == kRun0) line += stamp + QLatin1Char(' ');
  line +=
      QStringLiteral("RPM=") + t.N + QStringLiteral(" V01=") + t.V1 + QStringLiteral(" F1=") + t.F1;
  if (TwoPlanes(mode)) line += QStringLiteral(" V02=") + t.V2 + QStringLiteral(" F2=") + t.F2;
  if (CarriesCorrection(mode, step)) {
    // Names come in mass and angle pairs. Single-plane uses the first pair. Missing correction
    // entries read kNotDefined, so two entries in two-plane leave M2 and f2 undefined.
    static const char* const kNames[] = {" M1=", " f1=", " M2=", " f2="};
    const int count = TwoPlanes(mode) ? 4 : 2;
    for (int i = 0; i < count; ++i)
      line += QLatin1String(kNames[i]) + (i < correction.size() ? correction[i] : kNotDefined);
  }
  if (measurementFailed) line += kMeasurementFailedNote;
  return line;
}

QString MemoPath() { return JoinPath(Paths().ArcDir, QStringLiteral("memo.txt")); }

bool SensorsReady(BalancingMode mode) {
  // Channel 2 sensitivity is checked only in two-plane mode.
  return SensitivityUsable(Settings().Kpr1) &&
         (!TwoPlanes(mode) || SensitivityUsable(Settings().Kpr2));
}

RunRecordResult::End MeasureAndFile(const std::function<void()>& measure,
                                    const std::function<bool()>& abandoned,
                                    const std::function<QString()>& stem) {
  using End = RunRecordResult::End;
  // A stop request left behind by another window (the meter's Exit sets one even when nothing
  // records) is not meant for this run.
  Meas().StopRequested = false;
  Paths().TestDatPath = JoinPath(Paths().WorkDir, QStringLiteral("Test.dat"));
  try {
    measure();
  } catch (const std::exception& e) {
    // An error thrown after the window was closed is not shown; the run is simply dropped.
    if (abandoned()) return End::Abandoned;
    // A bad averaging entry or an unreadable recording: said, and the step can be repeated.
    Svc().dialogs->Error(QString::fromUtf8(e.what()));
    return End::Aborted;
  }
  // Closed while measuring: no pair under a final name, no stored values, no log line.
  if (abandoned()) return End::Abandoned;
  // The stem is asked for only after the measurement and the abandonment check, so RecordRun's
  // stem stamps the time the measurement ended.
  const QString name = stem();
  QString error;
  // A failed parameter file aborts the run; a failed raw-data copy is only reported, and the run
  // is still Recorded.
  if (!FileParameterFile(name, &error)) {
    Svc().dialogs->Error(error);
    return End::Aborted;
  }
  if (!FileRawData(name, &error))
    Svc().dialogs->Message(QString(), QStringLiteral("Error!: ") + error);
  return End::Recorded;
}

RunRecordResult RecordRun(BalancingMode mode, int step, RunRecordSink& sink,
                          const std::function<void()>& measure) {
  using End = RunRecordResult::End;
  RunRecordResult result;
  MeasState& m = Meas();

  // Only Run#0 sets NeedSighting before measuring.
  if (step == kRun0) m.NeedSighting = true;
  // The stem lambda also writes result.archive, so the archive name is set only when filing is
  // reached.
  result.end = MeasureAndFile(
      measure, [&sink] { return sink.Abandoned(); },
      [&] { return result.archive = ArchiveStamp(Svc().clock->Now()) + RunTag(mode, step); });
  if (result.end != End::Recorded) return result;

  // A failed or stopped acquisition leaves the previous cycle's values in MeasState: they do
  // not belong to this run and are not stored.
  result.measured = m.AcqStatus != -1;
  // Run#0 sets ReferenceFailed from its own outcome. A measured check run clears it because it
  // replaces the reference vector, while a failed check run leaves it as it was.
  if (step == kRun0) BalancingJob().ReferenceFailed = !result.measured;
  if (step == kRunC && result.measured) BalancingJob().ReferenceFailed = false;
  // An unmeasured run stores nothing and shows undefined fields.
  RunFieldTexts texts = NoDataFieldTexts();
  if (result.measured) {
    StoreRunResults(mode, step, m);
    texts = RunTexts(mode, step);
  }
  sink.ShowFields(step, texts);

  QStringList correction;
  // Two-plane takes the window's texts as they are, measured or not. Single-plane computes them
  // only for stored values, and otherwise logs two undefined entries.
  if (CarriesCorrection(mode, step)) {
    if (TwoPlanes(mode))
      correction = sink.CorrectionTexts(false);
    else if (result.measured)
      correction = sink.CorrectionTexts(true);
    else
      correction = QStringList{kNotDefined, kNotDefined};
  }

  sink.AppendLog(RunLogLine(mode, step, texts, BalancingLogStamp(Svc().clock->Now()), correction,
                            !result.measured));
  QString error;
  // memo.txt is rewritten from the whole log, only in two-plane mode. A write failure aborts the
  // run after its log line has already been appended.
  if (TwoPlanes(mode) && !WriteTextLines(MemoPath(), sink.LogLines(), &error)) {
    Svc().dialogs->Error(error);
    result.end = End::Aborted;
    return result;
  }

  // The speed comes from the step's own slot, RunCRPM for a check run.
  result.success = result.measured && RunSucceeded(RunSpeed(step), m.WrongTacho);
  result.end = End::Recorded;
  return result;
}

}  // namespace vintor
