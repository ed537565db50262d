// A multi-speed job without its window: the initial-data checks and messages, the run table,
// the correction and its prediction against the check run, and the recording of a measurement
// (archived pairs, log lines, memoPL.txt, the speed check).
#include <QtTest>
#include <cmath>
#include <memory>

#include "app/core/ProgramStart.h"
#include "balancing/core/BalancingState.h"
#include "balancing/core/MultiSpeedJob.h"
#include "measurement/MeasState.h"
#include "platform/DecimalSeparator.h"
#include "platform/Services.h"
#include "tests/support/TestFakes.h"
#include "tests/support/TestFiles.h"

using namespace vintor;

// Lets MsEntries values travel as a QTest data column, which initialDataChecks_data needs for its
// rows.
Q_DECLARE_METATYPE(vintor::MsEntries)

namespace {

constexpr double kRadTwo = 0.0174444444444444444;  // the two-plane conversion, 3.14 / 180

// Amplitude is the modulus; phase is atan2 divided by kRadTwo, so it can be negative. For example,
// the vector (0, 1) gives amplitude 1 and phase (π/2) / 0.0174444 ≈ 90.05, which the log shows as
// 90.
PointReading Reading(Cx v) { return {std::hypot(v.re, v.im), std::atan2(v.im, v.re) / kRadTwo}; }

// Every base edit field starts as "n.d.", so a data row sets only the fields its check is about.
// Two channels per speed means two points per speed.
MsEntries Entries(int planes, const QString& speeds) {
  MsEntries e;
  e.planes = planes;
  e.channels = 2;
  e.speeds = speeds;
  e.base.EditM1 = e.base.EditM2 = e.base.Edit2 = e.base.EditD1 = e.base.EditD2 = "n.d.";
  return e;
}

// Keeps log lines in memory and reports abandonment on demand, so a test can abandon the job
// between two Record calls.
class FakeSink final : public MsRunSink {
 public:
  bool abandoned = false;
  QStringList log;
  bool Abandoned() const override { return abandoned; }
  void AppendLog(const QString& line) override { log << line; }
  QStringList LogLines() const override { return log; }
};

// Goes around CheckMsInitialData and sets only the plane count, channel count and speeds.
MsJobSetup Setup(int planes, int channels, std::vector<double> speeds) {
  MsJobSetup setup;
  setup.rotor.planes = planes;
  setup.rotor.channels = channels;
  setup.rotor.speeds = std::move(speeds);
  return setup;
}

// An unopenable file reads as "<missing>", so a QCOMPARE against the expected bytes fails and
// shows why.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Two planes, both channels at two speeds: coefficient columns of lengths 2 and 4 that no
// point's remainder can be reached by, and corrections Y = 0.3 + 0.4i, X = -0.18 + 0.24i in
// trial masses (see test_multispeed).
const Cx kPlane1[4] = {{1, 0}, {1, 0}, {1, 0}, {-1, 0}};
const Cx kPlane2[4] = {{2, 0}, {-2, 0}, {2, 0}, {2, 0}};
// The remainder is orthogonal to both columns. With plane 1 it gives 0.2 + 0.1i − 0.2 − 0.1i = 0;
// with plane 2 it gives 0.4 − 0.2i − 0.4 + 0.2i = 0. No correction can reduce it, so it is exactly
// what is left.
const Cx kRest[4] = {{0.2, 0}, {0, 0.1}, {-0.2, 0}, {0, 0.1}};
// The Run#0 vector at point i that the corrections cancel down to the remainder. For i = 0: 0.2 −
// ((0.3 + 0.4i) + 2(−0.18 + 0.24i)) = 0.26 − 0.88i.
Cx Reference(size_t i) {
  return kRest[i] - (kPlane1[i] * Cx{0.3, 0.4} + kPlane2[i] * Cx{-0.18, 0.24});
}

}  // namespace

class TestMultiSpeedJob : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();

  void initialDataChecks_data();
  void initialDataChecks();
  void selectedRotorGivesThePoints();
  void rowsOfNewAndKnownRotors();
  void correctionThenCheckRounds();
  void recordingFilesLogAndSpeedCheck();
  void failedMeasurementsStoreNothingUsable();

 private:
  // Runs RecordMsRun with a measurement callback that fills Meas() and writes TestDatPath as an
  // acquisition would. An acqStatus of -1 returns before any reading is set, which stands for a
  // failed acquisition. The second callback records every speed the job asks for.
  MsRunResult Record(MsJob& job, int row, int speed, double rpm, Cx ch1, Cx ch2,
                     bool wrongTacho = false, int acqStatus = 1);
  // Held by pointer so that each test gets a fresh current directory, and cleanup can drop it
  // before the services are reset.
  std::unique_ptr<test::CurrentTempDir> dir_;
  test::FixedClock clock_;
  test::RecordingDialogs dialogs_;
  FakeSink sink_;
  // Every speed RecordMsRun asked to set, in the order asked.
  QList<double> speedsSet_;
};

// ResetServices comes before dialogs and clock are hooked in; in the other order the reset would
// unhook them. The fixed clock makes archive names and log stamps predictable. The comma separator
// is why logs read "2,00".
void TestMultiSpeedJob::init() {
  ResetProgramState();
  ResetBalancingState();
  ResetServices();
  dialogs_ = test::RecordingDialogs();
  Svc().dialogs = &dialogs_;
  clock_.now = QDateTime(QDate(2026, 1, 8), QTime(14, 3, 5));
  Svc().clock = &clock_;
  SetDecimalSeparatorOverride(QChar(','));
  dir_ = std::make_unique<test::CurrentTempDir>();
  // Must follow the temporary directory, so that Paths().ArcDir and TestDatPath point inside it.
  InitProgramPaths(dir_->path());
  sink_ = FakeSink();
  speedsSet_.clear();
}

void TestMultiSpeedJob::cleanup() {
  dir_.reset();
  SetDecimalSeparatorOverride(QChar());
  ResetServices();
}

// The one-speed window's messages of that many planes, in its order, then speeds and weights.
void TestMultiSpeedJob::initialDataChecks_data() {
  QTest::addColumn<MsEntries>("entries");
  QTest::addColumn<QStringList>("warnings");
  MsEntries grams2 = Entries(2, "1000; 1500");
  grams2.base.grams = true;
  grams2.base.EditM1 = "10";
  grams2.base.EditM2 = "0";
  QTest::newRow("two planes, second trial mass 0")
      << grams2 << QStringList{"Trial weight is wrong "};
  MsEntries grams1 = Entries(1, "1000");
  grams1.base.grams = true;
  QTest::newRow("one plane, trial mass n.d.") << grams1 << QStringList{"Trial mass  is wrong "};
  MsEntries select1 = Entries(1, "1000");
  select1.base.selectRotor = true;
  QTest::newRow("one plane, no rotor picked")
      << select1 << QStringList{"Select primary or repeated balancing"};
  // A rotor of one plane cannot serve a job of two.
  static MsRotor onePlane;
  onePlane.planes = 1;
  onePlane.channels = 2;
  onePlane.speeds = {1000};
  onePlane.coeffs[0] = {{1, 0}, {0, 1}};
  MsEntries other = Entries(2, "1000");
  other.base.selectRotor = true;
  other.selected = &onePlane;
  QTest::newRow("rotor of another plane count") << other << QStringList{"Select new rotor"};
  MsEntries blades = Entries(2, "1000");
  blades.base.blades = true;
  blades.base.Edit2 = "2";
  QTest::newRow("two blades") << blades << QStringList{"Vanes quantity is wrong"};
  MsEntries radius = Entries(1, "1000");
  radius.base.grams = true;
  radius.base.EditM1 = "3";
  radius.base.EditD1 = "-5";
  QTest::newRow("negative radius") << radius << QStringList{"Trial mass place radius is wrong"};
  // Rejected speed strings are empty, repeated, non-numeric, zero and nine speeds long; each gives
  // the same single message.
  for (const char* bad : {"", "1000; 1000", "1000; fast", "0; 1000", "1 2 3 4 5 6 7 8 9"})
    QTest::newRow(qPrintable(QStringLiteral("speeds \"%1\"").arg(bad)))
        << Entries(2, bad) << QStringList{"Speeds are wrong"};
  MsEntries onePoint = Entries(2, "1000");
  // One speed on one channel is one point, which is too few for two planes.
  onePoint.channels = 1;
  QTest::newRow("one point, two planes") << onePoint << QStringList{"Fewer points than planes"};
  MsEntries weights = Entries(1, "1000 2000");
  weights.weights = "1; 0; 2; 1";
  QTest::newRow("zero weight") << weights << QStringList{"Weights are wrong"};
  // One speed field of "1000 2000" with two channels gives four points, so three weights are
  // short. Spaces and semicolons both separate entries.
  weights.weights = "1 2 3";
  QTest::newRow("three weights, four points") << weights << QStringList{"Weights are wrong"};
  MsEntries all = Entries(2, "fast");
  all.base.selectRotor = true;
  all.base.grams = true;
  all.base.blades = true;
  all.base.Edit2 = "x";
  all.base.EditM1 = all.base.EditM2 = "1";
  all.base.EditD1 = "wide";
  all.weights = "-1";
  // Checks go on after a failure, and each fault is told once in the fixed order. Trial masses of
  // "1" pass, so no trial-mass warning appears.
  QTest::newRow("everything wrong, in order")
      << all
      << QStringList{"Select new rotor", "Vanes quantity is wrong",
                     "Trial mass place radius is wrong", "Speeds are wrong", "Weights are wrong"};
}

void TestMultiSpeedJob::initialDataChecks() {
  QFETCH(MsEntries, entries);
  QFETCH(QStringList, warnings);
  // Values set beforehand and compared afterwards show that a failed check leaves the one-speed
  // input as it was.
  BalInput().R11 = 0.5;
  BalInput().TrialM1 = 7;
  BalInput().PlaceRadius2 = 40;
  QStringList got;
  const auto setup = CheckMsInitialData(entries, [&](const QString& m) { got << m; });
  QVERIFY(!setup);
  QCOMPARE(got, warnings);
  // The one-speed windows' input is theirs.
  QCOMPARE(BalInput().R11, 0.5);
  QCOMPARE(BalInput().TrialM1, 7.0);
  QCOMPARE(BalInput().PlaceRadius2, 40.0);
}

// A picked rotor brings its own points and coefficients; the speed field is not read.
void TestMultiSpeedJob::selectedRotorGivesThePoints() {
  MsRotor fan;
  fan.name = "Fan";
  fan.planes = 1;
  fan.channels = 1;
  fan.speeds = {700, 1400, 2100};
  fan.coeffs[0] = {{1, 0}, {0, 1}, {2, 0}};
  MsEntries e = Entries(1, "not read");
  e.base.selectRotor = true;
  e.base.grams = true;
  // With the comma separator, "2,5" reads as 2.5.
  e.base.EditM1 = "2,5";
  e.base.EditD1 = "120";
  e.selected = &fan;
  // Three weights for the rotor's three points (one channel, three speeds).
  e.weights = "1 4 1";
  QStringList got;
  const auto setup = CheckMsInitialData(e, [&](const QString& m) { got << m; });
  QVERIFY2(setup, qPrintable(got.join('|')));
  QCOMPARE(setup->rotor.speeds, fan.speeds);
  QCOMPARE(setup->rotor.channels, 1);
  QVERIFY(setup->rotor.Known());
  QCOMPARE(setup->rotor.TrialM1, 2.5);
  QCOMPARE(setup->rotor.PlaceRadius1, 120.0);
  QCOMPARE(setup->weights, (std::vector<double>{1, 4, 1}));
  MsJob job;
  job.Start(*setup);
  QCOMPARE(job.Points().size(), size_t{3});
  QCOMPARE(MsPointName(job.Points()[2]), QStringLiteral("Ch1 2100"));
}

void TestMultiSpeedJob::rowsOfNewAndKnownRotors() {
  // Because the decimal separator is a comma, speeds are split by ';' and "1500,5" reads as
  // 1500.5.
  MsEntries e = Entries(2, "1000; 1500,5");
  // Any message fails the test, since this input must pass every check.
  const auto setup = CheckMsInitialData(e, [](const QString& m) { QFAIL(qPrintable(m)); });
  QVERIFY(setup);
  QCOMPARE(setup->rotor.speeds, (std::vector<double>{1000, 1500.5}));
  MsJob job;
  job.Start(*setup);
  QVERIFY(job.HasRow(kMsRun1) && job.HasRow(kMsRun2) && job.HasRow(kMsRunC));
  QVERIFY(job.CanMeasure(kMsRun2));
  QVERIFY(!job.CanMeasure(kMsRunC));  // nothing to check yet
  // One measurement fills both channels of its speed.
  job.Store(kMsRun0, 1, {PointReading{1, 10}, PointReading{2, 20}}, 1480, true);
  QVERIFY(!job.Cell(kMsRun0, 0).measured);
  QCOMPARE(job.Cell(kMsRun0, 3).reading.amplitude, 2.0);
  QCOMPARE(job.Cell(kMsRun0, 2).rpm, 1480.0);
  QVERIFY(!job.Cell(kMsRun0, 2).speedOff);  // 1.4 % off 1500.5
  job.Store(kMsRun0, 0, {PointReading{1, 10}, PointReading{2, 20}}, 969, true);
  // The speed-off threshold lies between 1.4 % and 3.1 %.
  QVERIFY(job.Cell(kMsRun0, 0).speedOff);  // 3.1 % off 1000
  QVERIFY(job.RowComplete(kMsRun0));

  MsJobSetup known = *setup;
  known.rotor.planes = 1;
  known.rotor.coeffs[0] = {{1, 0}, {1, 0}, {1, 0}, {1, 0}};
  // Restarting with coefficients given drops the trial rows and clears the stored Run#0 cells.
  job.Start(known);
  QVERIFY(!job.HasRow(kMsRun1) && !job.HasRow(kMsRun2));
  QVERIFY(!job.RowComplete(kMsRun0));
}

// Run#0 and the trial runs give the correction and what it should leave; a check run that
// reads just that leaves nothing to trim; the next check round is compared with the trim.
void TestMultiSpeedJob::correctionThenCheckRounds() {
  const MsJobSetup setup = Setup(2, 2, {1000, 1500});
  MsJob job;
  job.Start(setup);
  // Point index is 2·s + channel; the rpm is exactly the set speed, so no cell is speed-off.
  const auto store = [&](int row, auto vector) {
    for (int s = 0; s < 2; ++s)
      job.Store(row, s, {Reading(vector(2 * s)), Reading(vector(2 * s + 1))}, setup.rotor.speeds[s],
                true);
  };
  store(kMsRun0, [](size_t i) { return Reference(i); });
  // The trial run adds exactly the plane-1 column, so the coefficient per trial mass comes out as
  // kPlane1.
  store(kMsRun1, [](size_t i) { return Reference(i) + kPlane1[i]; });
  job.Compute();
  QVERIFY(!job.Correction());  // Run#2 is missing
  store(kMsRun2, [](size_t i) { return Reference(i) + kPlane2[i]; });
  job.Compute();
  QVERIFY(job.Correction() && job.Correction()->ok);
  QVERIFY(!job.FromCheckRun());
  // |Y| = |0.3 + 0.4i| = 0.5 gives 50 %, and |X| = |−0.18 + 0.24i| = 0.3 gives 30 %.
  QCOMPARE(job.Correction()->plane[0].percent, 50.0);
  QCOMPARE(job.Correction()->plane[1].percent, 30.0);
  QVERIFY(job.CanMeasure(kMsRunC));
  const double rest[4] = {0.2, 0.1, 0.2, 0.1};
  for (size_t i = 0; i < 4; ++i)
    QVERIFY(std::fabs(std::hypot(job.Predicted()[i].re, job.Predicted()[i].im) - rest[i]) < 1e-9);

  // The check run reads only the unreachable remainder, so the trim computed from it is zero on
  // both planes.
  store(kMsRunC, [](size_t i) { return kRest[i]; });
  job.Compute();
  QVERIFY(job.FromCheckRun());
  QVERIFY(job.Correction()->ok);
  QCOMPARE(job.Correction()->plane[0].percent, 0.0);
  QCOMPARE(job.Correction()->plane[1].percent, 0.0);
  QVERIFY(std::fabs(job.Predicted()[0].re - 0.2) < 1e-9);  // still the first prediction

  // The next check run starts a new round against the trim now shown.
  job.Store(kMsRunC, 1, {Reading({1, 0}), Reading({0, 1})}, 1500, true);
  QVERIFY(!job.Cell(kMsRunC, 0).measured);
  QVERIFY(!job.RowComplete(kMsRunC));
  job.Compute();
  QVERIFY(!job.FromCheckRun());
  QVERIFY(std::fabs(job.Predicted()[0].re - 0.2) < 1e-9);
  QVERIFY(std::fabs(job.Predicted()[1].im - 0.1) < 1e-9);

  const auto rotor = job.RotorWithCoefficients();
  QVERIFY(rotor && rotor->Known());
  // Measured coefficient of plane 2 at point 1, from Run#2 − Run#0 = kPlane2[1] = −2.
  QVERIFY(std::fabs(rotor->coeffs[1][1].re + 2) < 1e-12);
}

MsRunResult TestMultiSpeedJob::Record(MsJob& job, int row, int speed, double rpm, Cx ch1, Cx ch2,
                                      bool wrongTacho, int acqStatus) {
  return RecordMsRun(
      job, row, speed, sink_,
      [&] {
        // The test clears NeedSighting before recording, so this shows RecordMsRun sets it before
        // each measurement.
        QVERIFY(Meas().NeedSighting);
        MeasState& s = Meas();
        s.AcqStatus = acqStatus;
        if (acqStatus == -1) return;
        s.RPM = rpm;
        const PointReading a = Reading(ch1), b = Reading(ch2);
        s.V1o = a.amplitude, s.F1 = a.phase, s.V2o = b.amplitude, s.F2 = b.phase;
        s.WrongTacho = wrongTacho;
        s.GainCode = 3;
        // The bytes written here are what gets archived as the run's .dat file; GainCode 3 is what
        // ends up in the .par file.
        QFile dat(Paths().TestDatPath);
        QVERIFY(dat.open(QIODevice::WriteOnly));
        dat.write(QByteArray("speed ") + QByteArray::number(speed));
      },
      [&](double asked) { speedsSet_ << asked; });
}

void TestMultiSpeedJob::recordingFilesLogAndSpeedCheck() {
  const MsJobSetup setup = Setup(2, 2, {1000, 1500});
  MsJob job;
  job.Start(setup);
  Meas().NeedSighting = false;
  // 1004.4 rpm is 0.44 % off 1000, so it is within tolerance; it is logged rounded, as RPM=1004.
  MsRunResult r = Record(job, kMsRun0, 0, 1004.4, {2, 0}, {0, 1});
  QCOMPARE(int(r.end), int(MsRunResult::End::Recorded));
  QVERIFY(r.measured && r.success && !r.speedOff);
  // Both measurements end within the same second: neither pair is lost.
  r = Record(job, kMsRun0, 1, 1440, {0.5, 0}, {3, 0});
  QVERIFY(r.speedOff);  // 4 % below 1500
  QCOMPARE(speedsSet_, (QList<double>{1000, 1500}));
  const QString arc = Paths().ArcDir + "/260108140305PLRun0";
  QCOMPARE(ReadAll(arc + ".dat"), QByteArray("speed 0"));
  QCOMPARE(ReadAll(arc + ".par"), QByteArray("3\r\n"));
  // The second pair from the same second gets a "_2" suffix instead of overwriting the first.
  QCOMPARE(ReadAll(arc + "_2.dat"), QByteArray("speed 1"));
  QVERIFY(QFile::exists(arc + "_2.par"));
  QCOMPARE(
      dialogs_.warnings,
      QStringList{"The speed measured, 1440 rpm, is more than 3 % off the 1500 rpm asked for"});
  const QString stamp = BalancingLogStamp(clock_.now);
  const QStringList lines{
      "Run#0 " + stamp + " N=1000 RPM=1004 V01=2,00 F1=0 V02=1,00 F2=90",
      "Run#0 " + stamp + " N=1500 RPM=1440 V01=0,500 F1=0 V02=3,00 F2=0 - speed off"};
  QCOMPARE(sink_.log, lines);
  // memoPL holds the same lines as the log, each ended by CRLF, in Latin-1.
  QCOMPARE(ReadAll(MsMemoPath()), (lines.join("\r\n") + "\r\n").toLatin1());
  QVERIFY(job.RowComplete(kMsRun0));

  Record(job, kMsRun1, 1, 1500, {1, 1}, {1, 1});
  QVERIFY(QFile::exists(Paths().ArcDir + "/260108140305PLRun1.dat"));
  // |1 + i| = 1.41, and (π/4) / kRadTwo ≈ 45.02 shows as 45.
  QCOMPARE(sink_.log.last(), QStringLiteral("Run#1 N=1500 RPM=1500 V01=1,41 F1=45 V02=1,41 F2=45"));
}

// A failed acquisition stores nothing; a wrong tachometer signal is stored but does not count.
void TestMultiSpeedJob::failedMeasurementsStoreNothingUsable() {
  const MsJobSetup setup = Setup(1, 1, {1200});
  MsJob job;
  job.Start(setup);
  // A failed acquisition still ends as Recorded and is logged, but nothing is stored.
  MsRunResult r = Record(job, kMsRun0, 0, 1200, {1, 0}, {0, 0}, false, -1);
  QCOMPARE(int(r.end), int(MsRunResult::End::Recorded));
  QVERIFY(!r.measured && !r.success);
  QVERIFY(!job.Cell(kMsRun0, 0).measured);
  QCOMPARE(sink_.log.last(), QStringLiteral("Run#0 ") + BalancingLogStamp(clock_.now) +
                                 " N=1200 - measurement failed");
  // A wrong tachometer signal stores the reading but leaves the row incomplete.
  r = Record(job, kMsRun0, 0, 1200, {1, 0}, {0, 0}, true);
  QVERIFY(r.measured && !r.success);
  QVERIFY(job.Cell(kMsRun0, 0).measured);
  QVERIFY(!job.RowComplete(kMsRun0));
  sink_.abandoned = true;
  const int lines = sink_.log.size();
  // With the sink abandoned, nothing is logged, and the earlier wrong-tacho cell stays not good.
  r = Record(job, kMsRun0, 0, 1200, {1, 0}, {0, 0});
  QCOMPARE(int(r.end), int(MsRunResult::End::Abandoned));
  QCOMPARE(sink_.log.size(), lines);
  QVERIFY(!job.Cell(kMsRun0, 0).good);
}

QTEST_GUILESS_MAIN(TestMultiSpeedJob)
#include "test_multispeedjob.moc"
