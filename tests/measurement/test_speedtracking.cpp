#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <complex>
#include <numbers>

#include "measurement/CoastDown.h"
#include "measurement/MeasCycle.h"
#include "measurement/MeasState.h"
#include "measurement/SpeedTracking.h"
#include "tests/measurement/SweepRecording.h"
#include "tests/measurement/SynthRecording.h"

using namespace vintor;
using test::MakeSweep;
using test::SweepSpec;

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kScale = 0.05;  // mm/s per code
// The program reads a component of peak a codes as a x scale x 8 / 11.28 mm/s.
constexpr double kRead = kScale * 8.0 / 11.28;

double AngleDistance(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

double Degrees(std::complex<double> v) {
  const double d = std::arg(v) / kDeg;
  return d < 0 ? d + 360.0 : d;
}

// Falling edges (frame numbers from 1) of the tachometer channel.
std::vector<int64_t> Edges(const std::vector<int16_t>& rec) {
  std::vector<int64_t> edges;
  for (size_t k = 1; k < rec.size() / 4; ++k)
    if (rec[(k - 1) * 4 + 2] >= 100 && rec[k * 4 + 2] < 100) edges.push_back(int64_t(k) + 1);
  return edges;
}

void SetTacho(std::vector<int16_t>& rec, int64_t from, int64_t to, int16_t level) {
  for (int64_t k = std::max<int64_t>(from, 1); k <= to && k <= int64_t(rec.size() / 4); ++k)
    rec[size_t(k - 1) * 4 + 2] = level;
}

SpeedTrack Track(const std::vector<int16_t>& rec, int revs = 1) {
  TrackOptions o;
  o.revsPerPoint = revs;
  o.scale1 = o.scale2 = kScale;
  return TrackSpeedChange(rec.data(), int64_t(rec.size() / 4), o);
}

}  // namespace

class TestSpeedTracking : public QObject {
  Q_OBJECT
 private slots:
  void followsKnownVectors_data();
  void followsKnownVectors();
  void equalsSteadyMeasurement_data();
  void equalsSteadyMeasurement();
  void badTachometer_data();
  void badTachometer();
  void fewIrregularRevolutionsAreLeftOut();
  void analysisNeedsASpeedChange_data();
  void analysisNeedsASpeedChange();
  void csvList_data();
  void csvList();
};

// Points along run-ups and coast-downs up to the deceleration of 3000 rpm coasting to rest in
// 10 s (and the steeper start of an exponential coast-down), read against the vectors the
// recording was made with at each point's speed.
void TestSpeedTracking::followsKnownVectors_data() {
  QTest::addColumn<double>("rpm0");
  QTest::addColumn<double>("rpm1");
  QTest::addColumn<double>("seconds");
  QTest::addColumn<bool>("exponential");
  QTest::addColumn<int>("revs");
  QTest::addColumn<double>("noise");
  QTest::newRow("coast-down 300 rpm/s") << 3000.0 << 1000.0 << 6.667 << false << 1 << 0.0;
  QTest::newRow("run-up 300 rpm/s") << 1000.0 << 3000.0 << 6.667 << false << 1 << 0.0;
  QTest::newRow("free coast-down 3000 to 600 in 10 s")
      << 3000.0 << 600.0 << 10.0 << true << 1 << 0.0;
  QTest::newRow("four revolutions a point, noise")
      << 3000.0 << 1000.0 << 6.667 << false << 4 << 8.0;
  QTest::newRow("slow coast-down, noise") << 1500.0 << 400.0 << 20.0 << false << 1 << 8.0;
}

void TestSpeedTracking::followsKnownVectors() {
  QFETCH(double, rpm0);
  QFETCH(double, rpm1);
  QFETCH(double, seconds);
  QFETCH(bool, exponential);
  QFETCH(int, revs);
  QFETCH(double, noise);
  SweepSpec s;
  s.rpm0 = rpm0;
  s.rpm1 = rpm1;
  s.seconds = seconds;
  s.exponential = exponential;
  s.noise = noise;
  s.h2 = 80.0;  // a 2nd harmonic must not leak into the 1x
  s.dc1 = 37.0;
  s.dc2 = -21.0;
  // Phase turning and amplitude growing with speed, as near a resonance.
  s.v1 = [](double rpm) { return std::polar(300.0, (40.0 + 0.05 * rpm) * kDeg); };
  s.v2 = [](double rpm) { return std::polar(60.0 + 0.05 * rpm, 250.0 * kDeg); };
  const SpeedTrack t = Track(MakeSweep(s), revs);
  QVERIFY2(t.ok(), qPrintable(t.message));
  QVERIFY(t.points.size() > 40);
  for (const TrackPoint& p : t.points) {
    const double rpm = s.Rpm(p.time);
    // The program's speed is 0.9977 of the recording's (the working pass's factor).
    QVERIFY2(std::fabs(p.rpm - rpm * 0.9977) < 1e-3 * rpm,
             qPrintable(QString("%1 rpm at %2 s, %3 expected").arg(p.rpm).arg(p.time).arg(rpm)));
    const std::complex<double> v1 = s.v1(rpm) * kRead, v2 = s.v2(rpm) * kRead;
    QVERIFY2(
        std::fabs(p.V1o / std::abs(v1) - 1.0) < 0.01,
        qPrintable(QString("V1o %1, %2 expected at %3 rpm").arg(p.V1o).arg(std::abs(v1)).arg(rpm)));
    QVERIFY2(
        std::fabs(p.V2o / std::abs(v2) - 1.0) < 0.01,
        qPrintable(QString("V2o %1, %2 expected at %3 rpm").arg(p.V2o).arg(std::abs(v2)).arg(rpm)));
    QVERIFY2(
        AngleDistance(p.F1, Degrees(v1)) < 1.0,
        qPrintable(QString("F1 %1, %2 expected at %3 rpm").arg(p.F1).arg(Degrees(v1)).arg(rpm)));
    QVERIFY2(
        AngleDistance(p.F2, Degrees(v2)) < 1.0,
        qPrintable(QString("F2 %1, %2 expected at %3 rpm").arg(p.F2).arg(Degrees(v2)).arg(rpm)));
  }
  // The range reaches close to both ends: a point lies within its revolutions of them.
  const double lo = std::min(rpm0, rpm1) * 0.9977, hi = std::max(rpm0, rpm1) * 0.9977;
  QVERIFY2(t.rpmMin >= 0.999 * lo && t.rpmMin < 1.1 * lo, qPrintable(QString::number(t.rpmMin)));
  QVERIFY2(t.rpmMax <= 1.001 * hi && t.rpmMax > 0.95 * hi, qPrintable(QString::number(t.rpmMax)));
}

// At a steady speed a point reads what the steady measurement (the cycle's working pass) reads
// on the same recording, whatever the phase: within a frame's angle, as the steady
// measurement's 16 points start a frame after the mark and span a little less than a turn.
void TestSpeedTracking::equalsSteadyMeasurement_data() {
  QTest::addColumn<double>("rpm");
  QTest::addColumn<double>("phase1");
  QTest::addColumn<double>("phase2");
  QTest::newRow("1480 rpm, 60 and 210 degrees") << 1480.0 << 60.0 << 210.0;
  QTest::newRow("1480 rpm, 0 and 90 degrees") << 1480.0 << 0.0 << 90.0;
  QTest::newRow("2900 rpm, 300 and 135 degrees") << 2900.0 << 300.0 << 135.0;
  QTest::newRow("700 rpm, 181 and 271 degrees") << 700.0 << 181.0 << 271.0;
}

void TestSpeedTracking::equalsSteadyMeasurement() {
  QFETCH(double, rpm);
  QFETCH(double, phase1);
  QFETCH(double, phase2);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  SweepSpec s;
  s.rpm0 = s.rpm1 = rpm;
  s.seconds = 6.0;
  s.noise = 3.0;
  s.v1 = [&](double) { return std::polar(250.0, phase1 * kDeg); };
  s.v2 = [&](double) { return std::polar(120.0, phase2 * kDeg); };
  const std::vector<int16_t> rec = MakeSweep(s);
  ResetProgramState();
  Settings().Kpr1 = Settings().Kpr2 = 20.0;
  Meas().GainCode = 1;
  Meas().NeedSighting = false;
  Meas().AverNumText = QStringLiteral("64");
  Paths().TestDatPath = dir.filePath("Test.dat");
  QVERIFY(test::WriteRaw(Paths().TestDatPath, rec));
  CycleIo io;
  io.acquire = [] { Meas().AcqStatus = 1; };
  io.pauseBeforeAveraging = false;
  MeasCycle(io);
  const MeasState& m = Meas();
  QVERIFY(m.RPM > 0 && !m.WrongTacho);

  TrackOptions o;
  o.revsPerPoint = 64;
  o.scale1 = ChanScale(1);
  o.scale2 = ChanScale(2);
  const SpeedTrack t = TrackSpeedChange(rec.data(), int64_t(rec.size() / 4), o);
  QVERIFY2(t.ok(), qPrintable(t.message));
  QVERIFY(!t.points.empty());
  const TrackPoint& p = t.points.front();
  const double lag = 360.0 / (1500000.0 / rpm) + 0.3;  // a frame, and the noise
  QVERIFY2(std::fabs(p.rpm / m.RPM - 1.0) < 5e-4,
           qPrintable(QString("%1 / %2").arg(p.rpm).arg(m.RPM)));
  QVERIFY2(std::fabs(p.V1o / m.V1o - 1.0) < 0.005,
           qPrintable(QString("%1 / %2").arg(p.V1o).arg(m.V1o)));
  QVERIFY2(std::fabs(p.V2o / m.V2o - 1.0) < 0.005,
           qPrintable(QString("%1 / %2").arg(p.V2o).arg(m.V2o)));
  QVERIFY2(AngleDistance(p.F1, m.F1) < lag, qPrintable(QString("%1 / %2").arg(p.F1).arg(m.F1)));
  QVERIFY2(AngleDistance(p.F2, m.F2) < lag, qPrintable(QString("%1 / %2").arg(p.F2).arg(m.F2)));
}

// The measurement cycle's tachometer rules refuse a recording, each with its reason.
void TestSpeedTracking::badTachometer_data() {
  QTest::addColumn<QString>("fault");
  QTest::addColumn<int>("expected");
  QTest::addColumn<QString>("says");
  QTest::newRow("no tachometer") << "none" << int(TrackFault::NoTachometer) << "No tachometer";
  QTest::newRow("bounce after 40 frames")
      << "bounce40" << int(TrackFault::Irregular) << "bouncing edges";
  QTest::newRow("bounce within 30 frames")
      << "bounce10" << int(TrackFault::Irregular) << "bouncing edges";
  QTest::newRow("every tenth mark missing")
      << "missing" << int(TrackFault::Irregular) << "missing marks";
  QTest::newRow("five revolutions") << "short" << int(TrackFault::TooFew) << "Too few revolutions";
}

void TestSpeedTracking::badTachometer() {
  QFETCH(QString, fault);
  QFETCH(int, expected);
  QFETCH(QString, says);
  SweepSpec s;
  s.rpm0 = 3000.0;
  s.rpm1 = 2000.0;
  s.seconds = fault == "short" ? 0.11 : 4.0;
  s.v1 = [](double) { return std::polar(200.0, 0.5); };
  std::vector<int16_t> rec = MakeSweep(s);
  const std::vector<int64_t> edges = Edges(rec);
  if (fault == "none") SetTacho(rec, 1, int64_t(rec.size() / 4), 0);
  for (size_t i = 0; i < edges.size(); ++i) {
    const int64_t e = edges[i];
    if (fault == "bounce40") SetTacho(rec, e + 36, e + 39, s.tachoHigh);
    if (fault == "bounce10") SetTacho(rec, e + 6, e + 9, s.tachoHigh);
    if (fault == "missing" && i % 10 == 5) SetTacho(rec, e - 40, e, 0);
  }
  const SpeedTrack t = Track(rec);
  QCOMPARE(int(t.fault), expected);
  QVERIFY(t.points.empty());
  QVERIFY2(t.message.contains(says), qPrintable(t.message));
}

// A mark lost now and then costs the revolutions around it, not the recording.
void TestSpeedTracking::fewIrregularRevolutionsAreLeftOut() {
  SweepSpec s;
  s.rpm0 = 3000.0;
  s.rpm1 = 1500.0;
  s.seconds = 6.0;
  s.v1 = [](double) { return std::polar(200.0, 100.0 * kDeg); };
  std::vector<int16_t> rec = MakeSweep(s);
  const std::vector<int64_t> edges = Edges(rec);
  QVERIFY(edges.size() > 200);
  for (size_t i : {50u, 120u}) SetTacho(rec, edges[i] - 40, edges[i], 0);
  const SpeedTrack t = Track(rec);
  QVERIFY2(t.ok(), qPrintable(t.message));
  QVERIFY(t.leftOut >= 2 && t.leftOut < 12);
  QVERIFY(!t.notes.isEmpty());
  QVERIFY2(t.notes.first().contains("left out"), qPrintable(t.notes.join("; ")));
  for (const TrackPoint& p : t.points) {
    QVERIFY2(std::fabs(p.rpm - s.Rpm(p.time) * 0.9977) < 2.0, qPrintable(QString::number(p.rpm)));
    QVERIFY(AngleDistance(p.F1, 100.0) < 1.0);
  }
}

// A steady speed, or a wander of a few percent, is no run-up: it says so instead of looking for
// critical speeds.
void TestSpeedTracking::analysisNeedsASpeedChange_data() {
  QTest::addColumn<double>("rpm1");
  QTest::addColumn<bool>("ok");
  QTest::newRow("steady") << 1480.0 << false;
  QTest::newRow("4 % slower at the end") << 1420.0 << false;
  QTest::newRow("6 % slower at the end") << 1391.0 << true;
}

void TestSpeedTracking::analysisNeedsASpeedChange() {
  QFETCH(double, rpm1);
  QFETCH(bool, ok);
  SweepSpec s;
  s.rpm0 = 1480.0;
  s.rpm1 = rpm1;
  s.seconds = 3.0;
  s.v1 = [](double) { return std::polar(200.0, 1.0); };
  const std::vector<int16_t> rec = MakeSweep(s);
  CoastDownOptions o;
  o.track.scale1 = o.track.scale2 = kScale;
  const CoastDownAnalysis a = AnalyseCoastDown(rec.data(), int64_t(rec.size() / 4), o);
  QCOMPARE(a.ok(), ok);
  QCOMPARE(a.track.ok(), true);
  if (!ok) QVERIFY2(a.message.startsWith("No speed change"), qPrintable(a.message));
}

// The list opens in a spreadsheet of either locale: with a decimal comma the fields are
// separated by semicolons.
void TestSpeedTracking::csvList_data() {
  QTest::addColumn<QChar>("decimal");
  QTest::addColumn<QStringList>("expected");
  QTest::newRow("point") << QChar('.')
                         << QStringList{"rpm,V1o,F1,V2o,F2,time",
                                        "2990.4,4.512,359.9,0.300,0.0,0.125",
                                        "1500.0,12.000,90.0,0.031,180.5,10.000"};
  QTest::newRow("comma") << QChar(',')
                         << QStringList{"rpm;V1o;F1;V2o;F2;time",
                                        "2990,4;4,512;359,9;0,300;0,0;0,125",
                                        "1500,0;12,000;90,0;0,031;180,5;10,000"};
}

void TestSpeedTracking::csvList() {
  QFETCH(QChar, decimal);
  QFETCH(QStringList, expected);
  TrackPoint a{2990.44, 4.5123, 359.91, 0.3, 359.97, 0.125};
  TrackPoint b{1500.0, 12.0, 90.04, 0.0314, 180.5, 10.0};
  QCOMPARE(CoastDownCsvLines({a, b}, decimal), expected);
}

QTEST_GUILESS_MAIN(TestSpeedTracking)
#include "test_speedtracking.moc"
