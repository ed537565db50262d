// Recording one balancing run without the windows: the archived pair, the stored values, the
// log lines, memo.txt, the success test and the faults (failed or stopped acquisition, a window
// closed during the measurement, files that cannot be written).
#include <QDir>
#include <QtTest>
#include <map>
#include <memory>

#include "app/core/ProgramStart.h"
#include "balancing/core/BalancingState.h"
#include "balancing/core/CorrectionView.h"
#include "balancing/core/RunRecording.h"
#include "balancing/core/RunSequence.h"
#include "measurement/MeasState.h"
#include "measurement/RawRecording.h"
#include "platform/Cp1251.h"
#include "platform/DecimalSeparator.h"
#include "platform/Services.h"
#include "tests/support/TestFakes.h"
#include "tests/support/TestFiles.h"

using namespace vintor;

namespace {

// Stands in for the window that RecordRun reports to and keeps all it is given. LogLines returns
// the same list AppendLog grows, so lines a test puts in `log` beforehand count as lines the
// window already held. Abandoned reports a flag a test can set from inside the measurement, as if
// the window had been closed.
class FakeSink final : public RunRecordSink {
 public:
  bool abandoned = false;
  QStringList log;
  // Keyed by step, so each run's shown texts can be looked up; an empty map means ShowFields was
  // never called.
  std::map<int, RunFieldTexts> fields;
  QStringList correction;
  // Counts only the calls that ask for a computation; logLineOfEveryRun expects one for
  // single-plane Run#1 and RunC and none otherwise.
  int computed = 0;
  bool Abandoned() const override { return abandoned; }
  void ShowFields(int step, const RunFieldTexts& t) override { fields[step] = t; }
  QStringList CorrectionTexts(bool compute) override {
    if (compute) ++computed;
    return correction;
  }
  void AppendLog(const QString& line) override { log << line; }
  QStringList LogLines() const override { return log; }
};

// What the measurement leaves in MeasState.
struct Measured {
  // Filled by aggregate order, e.g. {0, 0, 0, 0, 0, true} sets wrongTacho, and {0, 0, 0, 0, 0,
  // false, -1} also sets acqStatus to -1.
  double rpm, v1, f1, v2, f2;
  bool wrongTacho = false;
  // -1 makes Record leave MeasState and Test.dat as they were, as a failed acquisition would.
  int acqStatus = 1;
};

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  // An unreadable file gives a visible "<missing>" in the failure message rather than empty bytes.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

// Needed so Measured can be a column in QTest::addColumn and read back with QFETCH.
Q_DECLARE_METATYPE(Measured)

class TestRunRecording : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();

  void logLineOfEveryRun_data();
  void logLineOfEveryRun();
  void archivedPairAndSlots();
  void checkRunReplacesTheReference();
  void lastRunSpeedOfEitherMode();
  void twoPlaneMemoAfterEveryLine();
  void successOnTheRunsOwnSpeed_data();
  void successOnTheRunsOwnSpeed();
  void failedAcquisitionKeepsNoStaleValues_data();
  void failedAcquisitionKeepsNoStaleValues();
  void closedDuringMeasurementLeavesNothing();
  void fileFailures_data();
  void fileFailures();
  void measurementErrorIsReported();

 private:
  RunRecordResult Record(BalancingMode mode, int step, const Measured& m);
  // The text a Run#0 log line carries after its tag, taken from the fixed clock so expected lines
  // can be built with arg().
  QString Stamp() const { return BalancingLogStamp(clock_.now); }
  std::unique_ptr<test::CurrentTempDir> dir_;
  test::FixedClock clock_;
  test::RecordingDialogs dialogs_;
  FakeSink sink_;
  // Called at the end of each measurement, after the results are set; lets a test check
  // NeedSighting, mark the sink abandoned or redirect TestDatPath mid-run.
  std::function<void()> duringMeasure_;
};

// Every test starts from reset program, balancing and service state; the fake dialogs and clock
// are installed only after ResetServices has run.
void TestRunRecording::init() {
  ResetProgramState();
  ResetBalancingState();
  ResetServices();
  dialogs_ = test::RecordingDialogs();
  Svc().dialogs = &dialogs_;
  // Two digits each of year, month, day, hour, minute and second of this time give the archive
  // stem prefix "260108140305".
  clock_.now = QDateTime(QDate(2026, 1, 8), QTime(14, 3, 5));
  Svc().clock = &clock_;
  // The expected texts below are written with a comma, e.g. "4,50".
  SetDecimalSeparatorOverride(QChar(','));
  dir_ = std::make_unique<test::CurrentTempDir>();
  InitProgramPaths(dir_->path());
  Settings() = SensorSettings{20, 20, 0, 0, 100};
  sink_ = FakeSink();
  // These four texts appear as M1, f1, M2 and f2 in the lines of runs that carry a correction.
  sink_.correction = {"12,0", "40", "3,50", "300"};
  duringMeasure_ = nullptr;
}

void TestRunRecording::cleanup() {
  dir_.reset();
  SetDecimalSeparatorOverride(QChar());
  ResetServices();
}

// Runs RecordRun with a measurement that writes `m` into MeasState and, unless acquisition failed,
// writes Test.dat, checking first that Test.dat is still in the test directory.
RunRecordResult TestRunRecording::Record(BalancingMode mode, int step, const Measured& m) {
  return RecordRun(mode, step, sink_, [&] {
    QVERIFY(Paths().TestDatPath == dir_->filePath("Test.dat"));
    MeasState& s = Meas();
    s.AcqStatus = m.acqStatus;
    if (m.acqStatus != -1) {  // else the results stay as the previous cycle left them
      s.RPM = m.rpm, s.V1o = m.v1, s.F1 = m.f1, s.V2o = m.v2, s.F2 = m.f2;
      s.WrongTacho = m.wrongTacho;
      // The archived .par of a run holds this code, "2\r\n" in archivedPairAndSlots.
      s.GainCode = 2;
      QFile dat(Paths().TestDatPath);
      QVERIFY(dat.open(QIODevice::WriteOnly));
      // The step number goes into the data, so kRun0 gives "run data 1" and kRun1 "run data 2" in
      // the archive.
      dat.write(QByteArray("run data ") + QByteArray::number(step));
    }
    if (duringMeasure_) duringMeasure_();
  });
}

void TestRunRecording::logLineOfEveryRun_data() {
  QTest::addColumn<bool>("two");
  QTest::addColumn<int>("step");
  QTest::addColumn<QString>("line");  // %1: the date and time
  // Only Run#0 lines carry the time stamp (%1); RunC is followed by two spaces.
  QTest::newRow("single Run#0") << false << kRun0 << "Run#0 %1 RPM=1497 V01=4,50 F1=60";
  QTest::newRow("single Run#1") << false << kRun1 << "Run#1 RPM=1497 V01=4,50 F1=60 M1=12,0 f1=40";
  QTest::newRow("single RunC") << false << kRunC << "RunC  RPM=1497 V01=4,50 F1=60 M1=12,0 f1=40";
  QTest::newRow("two Run#0") << true << kRun0
                             << "Run#0 %1 RPM=1497 V01=4,50 F1=60 V02=0,950 F2=211";
  QTest::newRow("two Run#1") << true << kRun1 << "Run#1 RPM=1497 V01=4,50 F1=60 V02=0,950 F2=211";
  QTest::newRow("two Run#2") << true << kRun2
                             << "Run#2 RPM=1497 V01=4,50 F1=60 V02=0,950 F2=211 M1=12,0 f1=40 "
                                "M2=3,50 f2=300";
  QTest::newRow("two RunC") << true << kRunC
                            << "RunC  RPM=1497 V01=4,50 F1=60 V02=0,950 F2=211 M1=12,0 f1=40 "
                               "M2=3,50 f2=300";
}

void TestRunRecording::logLineOfEveryRun() {
  QFETCH(bool, two);
  QFETCH(int, step);
  QFETCH(QString, line);
  const BalancingMode mode = two ? BalancingMode::TwoPlane : BalancingMode::SinglePlane;
  // Rounded for display: 1496.55 rpm as 1497, 4.5 as 4,50, 60.4 as 60, 0.95 as 0,950 and 210.6 as
  // 211.
  const RunRecordResult r = Record(mode, step, {1496.55, 4.5, 60.4, 0.95, 210.6});
  QCOMPARE(int(r.end), int(RunRecordResult::End::Recorded));
  QVERIFY(r.success && r.measured);
  // Exactly one line per run, and nothing else in the log.
  QCOMPARE(sink_.log, QStringList{line.contains("%1") ? line.arg(Stamp()) : line});
  // Single-plane Run#1 and RunC have the correction computed for the values just stored.
  QCOMPARE(sink_.computed, !two && step != kRun0 ? 1 : 0);
  const RunFieldTexts& f = sink_.fields[step];
  QCOMPARE(QStringList({f.N, f.V1, f.F1}), QStringList({"1497", "4,50", "60"}));
  if (two) QCOMPARE(QStringList({f.V2, f.F2}), QStringList({"0,950", "211"}));
}

void TestRunRecording::archivedPairAndSlots() {
  Meas().NeedSighting = false;
  duringMeasure_ = [] { QVERIFY(Meas().NeedSighting); };  // Run#0 starts with the sighting pass
  // Single-plane Run#0 is archived under the tag P1Run0.
  Record(BalancingMode::SinglePlane, kRun0, {600, 3.2, 100, 9, 9});
  const QString stem = Paths().ArcDir + "/260108140305P1Run0";
  QCOMPARE(ReadAll(stem + ".dat"), QByteArray("run data 1"));
  QCOMPARE(ReadAll(stem + ".par"), QByteArray("2\r\n"));
  // After the run, the parameter path points at the archived copy while the raw data path stays
  // Test.dat.
  QCOMPARE(Paths().TestParPath, stem + ".par");
  QCOMPARE(Paths().TestDatPath, dir_->filePath("Test.dat"));
  const RunRecords& r = Runs();
  QCOMPARE(r.Run0RPM, 600.0);
  QCOMPARE(r.Run0V1o, 3.2);
  QCOMPARE(r.Run0F1, 100.0);
  QCOMPARE(r.StartV1o, 3.2);
  QCOMPARE(r.Run0V2o, 0.0);  // channel 2 belongs to the two-plane window
  // A single-plane run leaves no memo.txt.
  QVERIFY(!QFile::exists(MemoPath()));

  // The next run: no sighting forced, its own tag; the same second overwrites its own pair.
  Meas().NeedSighting = false;
  duringMeasure_ = [] { QVERIFY(!Meas().NeedSighting); };
  Record(BalancingMode::SinglePlane, kRun1, {610, 5.0, 80, 0, 0});
  QCOMPARE(ReadAll(Paths().ArcDir + "/260108140305P1Run1.dat"), QByteArray("run data 2"));
  QCOMPARE(r.Run1V1o, 5.0);
  // A later run does not touch Run#0's stored values.
  QCOMPARE(r.Run0V1o, 3.2);
  duringMeasure_ = nullptr;
  // A different time and the two-plane mode give the stem "090307090503P2Run2".
  clock_.now = QDateTime(QDate(2009, 3, 7), QTime(9, 5, 3));
  Record(BalancingMode::TwoPlane, kRun2, {610, 5.0, 80, 1, 2});
  QVERIFY(QFile::exists(Paths().ArcDir + "/090307090503P2Run2.dat"));
  QVERIFY(QFile::exists(Paths().ArcDir + "/090307090503P2Run2.par"));
}

// In two-plane mode RunC's amplitudes and angles replace Run#0's while Run0RPM keeps 600; Start
// values keep Run#0's amplitudes and End values take RunC's.
void TestRunRecording::checkRunReplacesTheReference() {
  Record(BalancingMode::TwoPlane, kRun0, {600, 3.2, 100, 1.5, 200});
  Record(BalancingMode::TwoPlane, kRunC, {590, 0.4, 250, 0.3, 10});
  const RunRecords& r = Runs();
  QCOMPARE(QList<double>({r.Run0RPM, r.RunCRPM, r.Run0V1o, r.Run0F1, r.Run0V2o, r.Run0F2}),
           QList<double>({600, 590, 0.4, 250, 0.3, 10}));
  QCOMPARE(QList<double>({r.StartV1o, r.StartV2o, r.EndV1o, r.EndV2o}),
           QList<double>({3.2, 1.5, 0.4, 0.3}));
  QVERIFY(QFile::exists(Paths().ArcDir + "/260108140305P2RunC.dat"));
}

// The speed the machine ran at in the last balancing run, whichever mode: the default service
// speed of a run-up or coast-down. A run that found no speed keeps it.
void TestRunRecording::lastRunSpeedOfEitherMode() {
  Record(BalancingMode::SinglePlane, kRun0, {600, 3.2, 100, 0, 0});
  QCOMPARE(Runs().LastRunRPM, 600.0);
  Record(BalancingMode::TwoPlane, kRun2, {1480, 3.2, 100, 1.5, 200});
  QCOMPARE(Runs().LastRunRPM, 1480.0);
  // No tachometer signal at 0 rpm: LastRunRPM stays 1480.
  Record(BalancingMode::TwoPlane, kRunC, {0, 0, 0, 0, 0, true});
  QCOMPARE(Runs().LastRunRPM, 1480.0);
  ResetRunRecords();
  // Resetting the run records keeps the last run speed.
  QCOMPARE(Runs().LastRunRPM, 1480.0);
}

void TestRunRecording::twoPlaneMemoAfterEveryLine() {
  // Lines the correction window added since the last run are saved with the next one.
  sink_.log << QString::fromUtf8("--- М1 ---");
  Record(BalancingMode::TwoPlane, kRun0, {600, 3.2, 100, 1.5, 200});
  // The seeded line plus this run's line.
  QCOMPARE(sink_.log.size(), 2);
  // memo.txt holds the whole log, each line ended by CRLF, encoded as Windows-1251.
  QByteArray expected = *EncodeCp1251(sink_.log.join("\r\n") + "\r\n");
  QCOMPARE(ReadAll(MemoPath()), expected);
  QVERIFY(expected.contains("\xCC"));  // the Cyrillic EM in Windows-1251
  sink_.correction = {"n.d.", "n.d.", "n.d.", "n.d."};
  Record(BalancingMode::TwoPlane, kRun2, {600, 3.2, 100, 1.5, 200});
  // Correction texts are logged as the sink returns them, here "n.d.".
  QCOMPARE(sink_.log.last(), QString("Run#2 RPM=600 V01=3,20 F1=100 V02=1,50 F2=200 M1=n.d. "
                                     "f1=n.d. M2=n.d. f2=n.d."));
  expected = *EncodeCp1251(sink_.log.join("\r\n") + "\r\n");
  QCOMPARE(ReadAll(MemoPath()), expected);
  // No temporary file is left beside it.
  QCOMPARE(QDir(Paths().ArcDir).entryList({"*memo*"}, QDir::Files), QStringList{"memo.txt"});
}

void TestRunRecording::successOnTheRunsOwnSpeed_data() {
  QTest::addColumn<int>("step");
  QTest::addColumn<Measured>("m");
  QTest::addColumn<bool>("success");
  QTest::addColumn<QString>("speedText");
  // 100 rpm fails while 100.5 passes and is shown rounded to 101, so the test uses the measured
  // speed, not the shown text.
  QTest::newRow("100 rpm") << kRun0 << Measured{100.0, 1, 1, 0, 0} << false << "100";
  QTest::newRow("100.5 rpm") << kRun0 << Measured{100.5, 1, 1, 0, 0} << true << "101";
  QTest::newRow("no tachometer signal") << kRun0 << Measured{0.0, 0, 0, 0, 0, true} << false << "0";
  QTest::newRow("irregular signal at speed")
      << kRun1 << Measured{1500.0, 1, 1, 0, 0, true} << false << "1500";
  // A Run#1 far below Run#0's 600 rpm fails.
  QTest::newRow("run1 at 80 after run0 at 600")
      << kRun1 << Measured{80.0, 1, 1, 0, 0} << false << "80";
  QTest::newRow("runC at speed") << kRunC << Measured{590.0, 1, 1, 0, 0} << true << "590";
}

void TestRunRecording::successOnTheRunsOwnSpeed() {
  QFETCH(int, step);
  QFETCH(Measured, m);
  QFETCH(bool, success);
  QFETCH(QString, speedText);
  // The Run#0 speed that Run#1 and RunC rows are judged against.
  Runs().Run0RPM = 600;
  const RunRecordResult r = Record(BalancingMode::SinglePlane, step, m);
  QCOMPARE(r.success, success);
  QCOMPARE(int(r.end), int(RunRecordResult::End::Recorded));
  QCOMPARE(sink_.fields[step].N, speedText);
  QVERIFY(sink_.log.value(0).contains("RPM=" + speedText + " "));
  // A failed run is archived, stored and logged like a good one.
  QVERIFY(QFile::exists(Paths().ArcDir + "/260108140305" +
                        RunTag(BalancingMode::SinglePlane, step) + ".dat"));
  // The stored speed is the measured one even when the run failed.
  QCOMPARE(RunSpeed(step), m.rpm);
}

void TestRunRecording::failedAcquisitionKeepsNoStaleValues_data() {
  QTest::addColumn<bool>("two");
  QTest::addColumn<int>("step");
  QTest::addColumn<QString>("line");
  QTest::newRow("single Run#0") << false << kRun0
                                << "Run#0 %1 RPM=n.d. V01=n.d. F1=n.d. - measurement failed";
  QTest::newRow("single Run#1")
      << false << kRun1 << "Run#1 RPM=n.d. V01=n.d. F1=n.d. M1=n.d. f1=n.d. - measurement failed";
  QTest::newRow("two RunC") << true << kRunC
                            << "RunC  RPM=n.d. V01=n.d. F1=n.d. V02=n.d. F2=n.d. M1=12,0 f1=40 "
                               "M2=3,50 f2=300 - measurement failed";
}

void TestRunRecording::failedAcquisitionKeepsNoStaleValues() {
  QFETCH(bool, two);
  QFETCH(int, step);
  QFETCH(QString, line);
  const BalancingMode mode = two ? BalancingMode::TwoPlane : BalancingMode::SinglePlane;
  // The previous cycle's results are still in MeasState and Test.dat.
  Meas() = MeasState{};
  Meas().RPM = 1500, Meas().V1o = 4.5, Meas().F1 = 60, Meas().V2o = 2, Meas().F2 = 200;
  QFile dat(dir_->filePath("Test.dat"));
  QVERIFY(dat.open(QIODevice::WriteOnly));
  dat.write("old data");
  dat.close();
  Runs().Run0V1o = 1.0;
  Runs().RunCRPM = 7;
  // Non-zero records taken before the run, so any overwrite by the failed run shows in the
  // comparison.
  const RunRecords before = Runs();

  // acqStatus -1: Record leaves MeasState and Test.dat holding the earlier values.
  const RunRecordResult r = Record(mode, step, {0, 0, 0, 0, 0, false, -1});
  QCOMPARE(int(r.end), int(RunRecordResult::End::Recorded));
  QVERIFY(!r.measured);
  QVERIFY(!r.success);
  QCOMPARE(sink_.log, QStringList{line.contains("%1") ? line.arg(Stamp()) : line});
  QCOMPARE(sink_.fields[step].V1, QString("n.d."));
  QCOMPARE(sink_.computed, 0);  // no correction from values that are not this run's
  const RunRecords& after = Runs();
  QCOMPARE(QList<double>({after.Run0RPM, after.Run1RPM, after.RunCRPM, after.Run0V1o, after.Run1V1o,
                          after.StartV1o, after.EndV1o}),
           QList<double>({before.Run0RPM, before.Run1RPM, before.RunCRPM, before.Run0V1o,
                          before.Run1V1o, before.StartV1o, before.EndV1o}));
  // Archived as any run: what the raw data file holds.
  QCOMPARE(ReadAll(Paths().ArcDir + "/260108140305" + RunTag(mode, step) + ".dat"),
           QByteArray("old data"));
}

void TestRunRecording::closedDuringMeasurementLeavesNothing() {
  // Closing the window while the measurement is in progress.
  duringMeasure_ = [this] { sink_.abandoned = true; };
  const RunRecordResult r = Record(BalancingMode::TwoPlane, kRun1, {1500, 4, 4, 4, 4});
  QCOMPARE(int(r.end), int(RunRecordResult::End::Abandoned));
  QVERIFY(sink_.log.isEmpty());
  QVERIFY(sink_.fields.empty());
  QCOMPARE(Runs().Run1RPM, 0.0);
  QCOMPARE(QDir(Paths().ArcDir).entryList(QDir::Files), QStringList{});
  // The parameter path was never moved to an archived copy.
  QCOMPARE(Paths().TestParPath, dir_->filePath("Test.par"));
}

void TestRunRecording::fileFailures_data() {
  // Columns: which file is broken, the expected end, the number of log lines, error dialogs and
  // message dialogs.
  QTest::addColumn<QString>("broken");  // "arcdir", "testdat", "memo"
  QTest::addColumn<int>("end");
  QTest::addColumn<int>("logLines");
  QTest::addColumn<int>("errors");
  QTest::addColumn<int>("messages");
  const int recorded = int(RunRecordResult::End::Recorded);
  const int aborted = int(RunRecordResult::End::Aborted);
  // No parameter file: the run ends there, nothing is copied, stored or logged.
  QTest::newRow("parameter file") << "arcdir" << aborted << 0 << 1 << 0;
  // No raw data to copy: said, and the run goes on.
  QTest::newRow("raw data copy") << "testdat" << recorded << 1 << 0 << 1;
  // memo.txt cannot be replaced: the line is in the window, the run has no outcome.
  QTest::newRow("memo.txt") << "memo" << aborted << 1 << 1 << 0;
}

void TestRunRecording::fileFailures() {
  QFETCH(QString, broken);
  QFETCH(int, end);
  QFETCH(int, logLines);
  QFETCH(int, errors);
  QFETCH(int, messages);
  // The parent folder does not exist, so the parameter file cannot be written there.
  if (broken == "arcdir") Paths().ArcDir = dir_->filePath("missing/Arc1");
  // A folder in memo.txt's place keeps the file from being replaced.
  if (broken == "memo") QVERIFY(QDir().mkpath(MemoPath()));
  if (broken == "testdat")
    duringMeasure_ = [] { Paths().TestDatPath = QStringLiteral("/nonexistent/Test.dat"); };
  const RunRecordResult r = Record(BalancingMode::TwoPlane, kRun0, {600, 1, 1, 1, 1});
  QCOMPARE(int(r.end), end);
  QCOMPARE(sink_.log.size(), logLines);
  QCOMPARE(dialogs_.errors.size(), errors);
  QCOMPARE(int(dialogs_.messages.size()), messages);
  if (messages) {
    // The message has no caption; its text starts with "Error!: " and goes on past it.
    QCOMPARE(dialogs_.messages[0].caption, QString());
    QVERIFY2(
        dialogs_.messages[0].text.startsWith("Error!: ") && dialogs_.messages[0].text.size() > 8,
        qPrintable(dialogs_.messages[0].text));
  }
  if (broken == "arcdir") {
    QVERIFY(!dialogs_.errors[0].isEmpty());
    QCOMPARE(Runs().Run0RPM, 0.0);
    QVERIFY(sink_.fields.empty());
  }
}

void TestRunRecording::measurementErrorIsReported() {
  // A MeasError thrown by the measurement aborts the run; its text reaches the error dialog
  // unchanged and nothing is logged or archived.
  const RunRecordResult r = RecordRun(BalancingMode::SinglePlane, kRun0, sink_, [] {
    throw MeasError(QStringLiteral("'abc' is not a valid integer value"));
  });
  QCOMPARE(int(r.end), int(RunRecordResult::End::Aborted));
  QCOMPARE(dialogs_.errors, QStringList{"'abc' is not a valid integer value"});
  QVERIFY(sink_.log.isEmpty());
  QCOMPARE(QDir(Paths().ArcDir).entryList(QDir::Files), QStringList{});
}

QTEST_MAIN(TestRunRecording)
#include "test_runrecording.moc"
