// The simulated rig run up and coasted down through resonances, recorded as the program records
// and analysed as the "Run-up / coast-down" window analyses: the critical speeds come out where
// the rig puts them, with Q from the damping.
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "acquisition/AdcAcquire.h"
#include "measurement/CoastDown.h"
#include "measurement/MeasObserver.h"
#include "measurement/MeasState.h"
#include "platform/SimAdc.h"
#include "tests/support/TestFakes.h"

using namespace vintor;

namespace {

struct Expected {
  double rpm = 0;  // 0: no critical speed on this channel
  double zeta = 0;
};

}  // namespace

Q_DECLARE_METATYPE(Expected)

class TestRigCoastDown : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void criticalSpeedsOfTheRig_data();
  void criticalSpeedsOfTheRig();
  void speedFollowsTheProfile_data();
  void speedFollowsTheProfile();

 private:
  // Records `seconds` of the rig on the widest input range and analyses it.
  CoastDownAnalysis RecordAndAnalyse(const QString& text, double seconds);

  QTemporaryDir dir_;
  SimAdcLibrary sim_;
  test::RecordingObserver observer_;
};

void TestRigCoastDown::init() {
  QVERIFY(dir_.isValid());
  ResetProgramState();
  Paths().WorkDir = dir_.path();
  Paths().TestDatPath = dir_.filePath("Test.dat");
  Paths().TestParPath = dir_.filePath("Test.par");
  Meas().AdcRate = 100.0;
  Settings().Kpr1 = Settings().Kpr2 = 20.0;
  SetObserver(&observer_);
  SetAdcLibrary(&sim_);
}

void TestRigCoastDown::cleanup() {
  SetAdcLibrary(nullptr);
  SetObserver(nullptr);
}

CoastDownAnalysis TestRigCoastDown::RecordAndAnalyse(const QString& text, double seconds) {
  SimConfig c;
  const QStringList errors = ParseSimConfig(text, &c);
  if (!errors.isEmpty()) qWarning("%s", qPrintable(errors.join("; ")));
  c.Pace = 0;
  sim_.SetConfig(c);
  Meas().GainCode = 0;
  Meas().Dlit = static_cast<int16_t>(std::ceil(seconds * 25000.0 / FramesPerBlock));
  AdcAcquire();
  if (Meas().AcqStatus != 1) qWarning("the recording failed");
  CoastDownOptions o;
  o.track.scale1 = ChanScale(1);
  o.track.scale2 = ChanScale(2);
  return AnalyseCoastDownFile(Paths().TestDatPath, o);
}

// Critical speed within 1 % of the rig's resonance, Q within 10 % of 1 / (2 zeta).
void TestRigCoastDown::criticalSpeedsOfTheRig_data() {
  QTest::addColumn<QString>("rig");
  QTest::addColumn<Expected>("ch1");
  QTest::addColumn<Expected>("ch2");
  const QString coast = "rpm = 3000\nrpm_end = 600\nramp_time = 20\nramp_shape = coast\n";
  const QString runUp = "rpm = 600\nrpm_end = 3000\nramp_time = 20\n";
  QTest::newRow("coast-down, zeta 0.02")
      << coast + "resonance1 = 1500\ndamping1 = 0.02" << Expected{1500, 0.02} << Expected{};
  QTest::newRow("run-up, zeta 0.05") << runUp + "ch1_1x = 0.1\nresonance1 = 1800\ndamping1 = 0.05"
                                     << Expected{1800, 0.05} << Expected{};
  QTest::newRow("coast-down, two resonances, zeta 0.1 and 0.05")
      << coast + "resonance1 = 1200\ndamping1 = 0.1\nresonance2 = 2200\ndamping2 = 0.05"
      << Expected{1200, 0.1} << Expected{2200, 0.05};
  QTest::newRow("run-up, two resonances, zeta 0.02 and 0.1")
      << runUp +
             "ch1_1x = 0.02\nch2_1x = 0.3\nresonance1 = 2400\ndamping1 = 0.02\n"
             "resonance2 = 1000\ndamping2 = 0.1"
      << Expected{2400, 0.02} << Expected{1000, 0.1};
}

void TestRigCoastDown::criticalSpeedsOfTheRig() {
  QFETCH(QString, rig);
  QFETCH(Expected, ch1);
  QFETCH(Expected, ch2);
  const CoastDownAnalysis a = RecordAndAnalyse(rig, 20.5);
  QVERIFY2(a.ok(), qPrintable(a.message));
  for (const SpeedPeak& c : a.speeds.critical)
    qInfo("channel %d: %.1f rpm, %.2f mm/s, Q %.2f from %d points, phase %+.0f", c.channel, c.rpm,
          c.amplitude, c.Q, c.points, c.phaseChange);
  for (int ch = 1; ch <= 2; ++ch) {
    const Expected& e = ch == 1 ? ch1 : ch2;
    std::vector<SpeedPeak> found;
    for (const SpeedPeak& c : a.speeds.critical)
      if (c.channel == ch) found.push_back(c);
    if (e.rpm == 0) {
      QVERIFY(found.empty());
      continue;
    }
    QCOMPARE(int(found.size()), 1);
    QVERIFY2(std::fabs(found[0].rpm / e.rpm - 1.0) < 0.01,
             qPrintable(QString::number(found[0].rpm)));
    QVERIFY(found[0].hasQ);
    QVERIFY2(std::fabs(found[0].Q * 2.0 * e.zeta - 1.0) < 0.1,
             qPrintable(QString::number(found[0].Q)));
    QVERIFY(found[0].phaseChange > kMinPhaseChange);  // the lag grows with the speed
  }
  QVERIFY(a.speeds.edge.empty());
}

// The speed moves from rpm to rpm_end over ramp_time and then stays; the vibration follows the
// rotor's angle without a jump, so the 1x phase of a rotor without a resonance stays put.
void TestRigCoastDown::speedFollowsTheProfile_data() {
  QTest::addColumn<QString>("shape");
  QTest::newRow("linear") << "linear";
  QTest::newRow("coast") << "coast";
}

void TestRigCoastDown::speedFollowsTheProfile() {
  QFETCH(QString, shape);
  const CoastDownAnalysis a = RecordAndAnalyse(
      "rpm = 3000\nrpm_end = 1000\nramp_time = 8\nrpm_wander = 0\nramp_shape = " + shape, 10.0);
  QVERIFY2(a.ok(), qPrintable(a.message));
  for (const TrackPoint& p : a.track.points) {
    // The smoothing of the marks rounds the corner where the ramp ends.
    if (std::fabs(p.time - 8.0) < 0.5) continue;
    const double t = std::min(p.time, 8.0) / 8.0;
    const double law = shape == "linear" ? 3000.0 - 2000.0 * t : 3000.0 * std::pow(1.0 / 3.0, t);
    QVERIFY2(std::fabs(p.rpm / (law * 0.9977) - 1.0) < 0.002,
             qPrintable(QString("%1 rpm at %2 s, %3 expected").arg(p.rpm).arg(p.time).arg(law)));
    QVERIFY2(std::fabs(p.F1 - 60.0) < 1.5,
             qPrintable(QString("F1 %1 at %2 s").arg(p.F1).arg(p.time)));
    QVERIFY2(std::fabs(p.V1o / 4.5 - 1.0) < 0.03, qPrintable(QString("V1o %1").arg(p.V1o)));
  }
  QVERIFY(a.track.rpmMax > 2950 && a.track.rpmMin < 1005);
}

QTEST_GUILESS_MAIN(TestRigCoastDown)
#include "test_rigcoastdown.moc"
