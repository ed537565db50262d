#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "acquisition/AdcAcquire.h"
#include "measurement/CoastDown.h"
#include "measurement/MeasCycle.h"
#include "measurement/MeasObserver.h"
#include "measurement/MeasState.h"
#include "platform/Services.h"
#include "platform/SimAdc.h"
#include "tests/support/TestFakes.h"

using namespace vintor;

namespace {

constexpr double kDeg = std::numbers::pi / 180;

SimConfig FromText(const QString& text) {
  SimConfig c;
  const QStringList errors = ParseSimConfig(text, &c);
  if (!errors.isEmpty()) qWarning("%s", qPrintable(errors.join("; ")));
  c.Pace = 0;
  return c;
}

QString Polar(std::complex<double> v) {
  double phase = std::arg(v) / kDeg;
  if (phase < 0) phase += 360;
  return QStringLiteral("%1@%2").arg(std::abs(v), 0, 'f', 4).arg(phase, 0, 'f', 2);
}

// The critical speed expected at a channel; rpm 0: none.
struct Expected {
  double rpm = 0;  // 0: no critical speed on this channel
  double zeta = 0;
};

}  // namespace

Q_DECLARE_METATYPE(Expected)

class TestRigModel : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void withoutUnbalanceTheRecordingStays_data();
  void withoutUnbalanceTheRecordingStays();
  void massMovesThe1xVector_data();
  void massMovesThe1xVector();
  void tachometerFaultsInTheRecording_data();
  void tachometerFaultsInTheRecording();
  void tachometerFaultsInAMeasurement_data();
  void tachometerFaultsInAMeasurement();
  void criticalSpeedsOfTheRig_data();
  void criticalSpeedsOfTheRig();
  void midSpanFollowsTheBendingMode_data();
  void midSpanFollowsTheBendingMode();
  void speedFollowsTheProfile_data();
  void speedFollowsTheProfile();

 private:
  QByteArray Record(const SimConfig& config);
  // One measurement cycle (sighting and working pass) on the rotor: the two 1x vectors.
  std::array<std::complex<double>, 2> Measure(const SimConfig& config);
  // Records `seconds` of the rig on the widest input range and analyses it as the "Run-up /
  // coast-down" window does.
  CoastDownAnalysis RecordAndAnalyse(const QString& text, double seconds);

  QTemporaryDir dir_;
  SimAdcLibrary sim_;
  test::RecordingObserver observer_;
  test::FixedClock clock_;  // the recordings' closing pauses take no time
};

void TestRigModel::init() {
  QVERIFY(dir_.isValid());
  ResetProgramState();
  Paths().WorkDir = dir_.path();
  Paths().TestDatPath = dir_.filePath("Test.dat");
  Paths().TestParPath = dir_.filePath("Test.par");
  Meas().AdcRate = 100.0;
  Settings().Kpr1 = Settings().Kpr2 = 20.0;
  SetObserver(&observer_);
  Svc().clock = &clock_;
  SetAdcLibrary(&sim_);
  BindCycleAcquisition([] { AdcAcquire(); });
}

void TestRigModel::cleanup() {
  BindCycleAcquisition(nullptr);
  SetAdcLibrary(nullptr);
  SetObserver(nullptr);
  ResetServices();
}

QByteArray TestRigModel::Record(const SimConfig& config) {
  sim_.SetConfig(config);
  Meas().Dlit = 3;
  Meas().GainCode = 1;
  AdcAcquire();
  QFile f(Paths().TestDatPath);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::array<std::complex<double>, 2> TestRigModel::Measure(const SimConfig& config) {
  sim_.SetConfig(config);
  Meas().NeedSighting = true;
  MeasCycle();
  const MeasState& m = Meas();
  if (m.AcqStatus != 1 || m.WrongTacho) qWarning("the measurement failed");
  return {std::polar(m.V1o, m.F1 * kDeg), std::polar(m.V2o, m.F2 * kDeg)};
}

void TestRigModel::withoutUnbalanceTheRecordingStays_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("same");
  QTest::newRow("keys at their defaults")
      << "unbalance1 = 0@0\nunbalance2 = 0\nmasses1 =\nradius1 = 100" << true;
  QTest::newRow("coefficients and radii alone") << "influence11 = 99@3\nradius2 = 50" << true;
  QTest::newRow("masses that cancel") << "masses2 = 2@10; -2@10" << true;
  QTest::newRow("a working tachometer") << "tacho_fault = none\ntacho_bounce_time = 2" << true;
  QTest::newRow("ramp and damping without their speeds")
      << "ramp_time = 5\nramp_shape = coast\ndamping1 = 0.2\nresonance2 = 0" << true;
  QTest::newRow("a speed change") << "rpm_end = 1400" << false;
  QTest::newRow("a resonance") << "resonance1 = 2000" << false;
  QTest::newRow("a bending mode with nothing between the planes")
      << "influence_mid1 = 30@10\nbending_rpm = 1800\nbending_damping = 0.2" << true;
  QTest::newRow("unbalance between the planes") << "unbalance_mid = 100@0" << false;
  QTest::newRow("a mass") << "masses1 = 0.1@0" << false;
  QTest::newRow("an unbalance") << "unbalance2 = 10@0" << false;
}

void TestRigModel::withoutUnbalanceTheRecordingStays() {
  QFETCH(QString, text);
  QFETCH(bool, same);
  const QByteArray plain = Record(FromText(QString()));
  const QByteArray rig = Record(FromText(text));
  QVERIFY(plain.size() > 100000);
  QCOMPARE(rig.size(), plain.size());
  QCOMPARE(rig == plain, same);
}

void TestRigModel::massMovesThe1xVector_data() {
  QTest::addColumn<QString>("rig");
  QTest::addColumn<QString>("masses");
  QTest::addColumn<int>("plane");
  // The change expected at each channel, from the influence coefficients of the rig.
  QTest::addColumn<double>("grammm");
  QTest::addColumn<double>("angle");

  const QString quiet =
      "rpm_wander = 0\nch1_noise = 0.01\nch2_noise = 0.01\nunbalance1 = 150@200\n"
      "unbalance2 = 100@70\n";
  QTest::newRow("plane 1, trial point") << quiet << "masses1 = 3@0" << 1 << 300.0 << 0.0;
  QTest::newRow("plane 1, a quarter ahead") << quiet << "masses1 = 3@90" << 1 << 300.0 << 90.0;
  QTest::newRow("plane 1, two masses")
      << quiet << "masses1 = 2@300; 2@0" << 1 << 400 * std::cos(30 * kDeg) << 330.0;
  QTest::newRow("plane 2, own radius") << quiet << "masses2 = 2@200@150" << 2 << 300.0 << 200.0;
  QTest::newRow("plane 2, radius of the plane") << quiet + "radius2 = 80\n"
                                                << "masses2 = 2.5@135" << 2 << 200.0 << 135.0;
  QTest::newRow("material taken off") << quiet << "masses1 = -2@45" << 1 << 200.0 << 225.0;
  QTest::newRow("other coefficients") << quiet + "influence11 = 20@300\ninfluence21 = 9@10\n"
                                      << "masses1 = 2@120" << 1 << 200.0 << 120.0;
}

void TestRigModel::massMovesThe1xVector() {
  QFETCH(QString, rig);
  QFETCH(QString, masses);
  QFETCH(int, plane);
  QFETCH(double, grammm);
  QFETCH(double, angle);
  const SimConfig before = FromText(rig);
  const SimConfig after = FromText(rig + masses);
  const auto v0 = Measure(before);
  const auto v1 = Measure(after);
  for (int ch = 0; ch < 2; ++ch) {
    // Per 1000 g*mm; rotor angles count against the measured phase.
    const SimPolar k = after.Influence[ch][plane - 1];
    const std::complex<double> expected =
        std::polar(k.Amount * grammm / 1000, (k.AngleDeg - angle) * kDeg);
    const std::complex<double> change = v1[ch] - v0[ch];
    qInfo("channel %d: %s -> %s, change %s, expected %s", ch + 1, qPrintable(Polar(v0[ch])),
          qPrintable(Polar(v1[ch])), qPrintable(Polar(change)), qPrintable(Polar(expected)));
    // Noise is a few hundredths of a mm/s; the 16-point phase lag turns every vector by about
    // half a degree (1 %).
    QVERIFY(std::abs(change - expected) < 0.03 * std::abs(expected) + 0.03);
  }
}

// Unbalance between the planes reaches the bearings through the bending mode: its part of the
// 1x vector grows and turns with that mode's response, G(n) / G(1500) with G(n) =
// r^3 / sqrt((1 - r^2)^2 + (2 zeta r)^2) at the lag atan2(2 zeta r, 1 - r^2), r = n / 1800; the
// fixed parts and the planes' coefficients stay as they are at 1500.
void TestRigModel::midSpanFollowsTheBendingMode_data() {
  QTest::addColumn<double>("rpm");
  QTest::addColumn<QString>("masses");
  QTest::newRow("below the mode") << 900.0 << "";
  QTest::newRow("at the speed of the coefficients") << 1500.0 << "";
  QTest::newRow("past the mode") << 2100.0 << "";
  QTest::newRow("past the mode, a plane mass as at 1500") << 2100.0 << "masses1 = 3@60";
}

void TestRigModel::midSpanFollowsTheBendingMode() {
  QFETCH(double, rpm);
  QFETCH(QString, masses);
  const QString rig = QStringLiteral(
                          "rpm = 1500\nrpm_end = %1\nramp_time = 0\nrpm_wander = 0\n"
                          "ch1_noise = 0.01\nch2_noise = 0.01\nunbalance_mid = 200@30\n"
                          "influence_mid1 = 12@80\ninfluence_mid2 = 6@250\nbending_rpm = 1800\n"
                          "bending_damping = 0.1\n")
                          .arg(rpm) +
                      masses;
  const auto g = [](double n) {
    const double r = n / 1800, z = 0.1;
    return std::polar(r * r * r / std::hypot(1 - r * r, 2 * z * r),
                      std::atan2(2 * z * r, 1 - r * r));
  };
  const std::complex<double> bend = g(rpm) / g(1500);
  const std::complex<double> fixed[2] = {std::polar(4.5, 60 * kDeg), std::polar(2.8, 210 * kDeg)};
  const std::complex<double> mid[2] = {std::polar(12 * 0.2, (80 - 30) * kDeg),
                                       std::polar(6 * 0.2, (250 - 30) * kDeg)};
  // 3 g at 100 mm and 60 degrees in plane 1, by the default coefficients 15@30 and 4@250.
  const std::complex<double> mass[2] = {std::polar(15 * 0.3, (30 - 60) * kDeg),
                                        std::polar(4 * 0.3, (250 - 60) * kDeg)};
  const auto v = Measure(FromText(rig));
  for (int ch = 0; ch < 2; ++ch) {
    const std::complex<double> expected =
        fixed[ch] + mid[ch] * bend + (masses.isEmpty() ? 0.0 : mass[ch]);
    qInfo("channel %d at %.0f rpm: %s, expected %s", ch + 1, rpm, qPrintable(Polar(v[ch])),
          qPrintable(Polar(expected)));
    QVERIFY(std::abs(v[ch] - expected) < 0.02 * std::abs(expected) + 0.05);
  }
}

namespace {

// The tachometer's falling edges (High is 100 codes or more, as the mark scan reads it), each
// with its distance in frames from the edge before it.
struct Edges {
  std::vector<int> gaps;
  int Count() const { return int(gaps.size()); }
};

Edges FallingEdges(const QByteArray& raw) {
  Edges e;
  const auto* s = reinterpret_cast<const int16_t*>(raw.constData());
  const qsizetype frames = raw.size() / 8;
  bool high = false;
  qsizetype last = -1;
  for (qsizetype k = 0; k < frames; ++k) {
    const bool h = s[4 * k + 2] >= 100;
    if (high && !h) {
      if (last >= 0) e.gaps.push_back(int(k - last));
      last = k;
    }
    high = h;
  }
  return e;
}

}  // namespace

void TestRigModel::tachometerFaultsInTheRecording_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("longestBounce");  // frames at 25 000 per second; 0: no bounce
  QTest::newRow("working") << "tacho_fault = none" << 0;
  QTest::newRow("no signal") << "tacho_fault = no_signal" << -1;
  QTest::newRow("bounce") << "tacho_fault = bounce" << 75;
  QTest::newRow("short bounce") << "tacho_fault = bounce\ntacho_bounce_time = 1" << 25;
}

void TestRigModel::tachometerFaultsInTheRecording() {
  QFETCH(QString, text);
  QFETCH(int, longestBounce);
  const QString steady = "rpm_wander = 0\n";  // 1013.5 frames a revolution at 1480 rev/min
  const Edges e = FallingEdges(Record(FromText(steady + text)));
  if (longestBounce < 0) {
    QCOMPARE(e.Count(), 0);
    return;
  }
  // Gaps of a whole revolution and, after each mark, the bounce's own edges.
  int revolutions = 0, bounces = 0, inBurst = 0, burstsOf2to4 = 0, bursts = 0;
  for (int gap : e.gaps) {
    if (gap > 1000 - longestBounce && gap < 1030) {
      if (inBurst > 0) {
        ++bursts;
        burstsOf2to4 += inBurst >= 2 && inBurst <= 4;
      }
      ++revolutions;
      inBurst = 0;
    } else {
      QVERIFY2(gap <= longestBounce, qPrintable(QString("gap of %1 frames").arg(gap)));
      ++bounces;
      ++inBurst;
    }
  }
  QVERIFY(revolutions > 40);
  if (longestBounce == 0) {
    QCOMPARE(bounces, 0);
  } else {
    QCOMPARE(burstsOf2to4, bursts);
    QVERIFY(bursts >= revolutions - 1);
  }
}

void TestRigModel::tachometerFaultsInAMeasurement_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("rpmFrom");
  QTest::addColumn<double>("rpmTo");
  QTest::addColumn<bool>("wrongTacho");
  QTest::addColumn<bool>("vibrationRead");  // the 1x vectors read back as the rotor has them
  QTest::newRow("working") << "tacho_fault = none" << 1460.0 << 1490.0 << false << true;
  // No marks: no speed, no 1x vectors, the wrong-tachometer state.
  QTest::newRow("no signal") << "tacho_fault = no_signal" << 0.0 << 0.0 << true << false;
  // Bounce edges later than 30 frames (1.2 ms) after a mark are taken for marks: the speed
  // comes out two to three times too high and the averaging over the wrong period loses the
  // 1x vectors; the irregular intervals raise the wrong-tachometer state.
  QTest::newRow("bounce up to 3 ms") << "tacho_fault = bounce" << 2200.0 << 4500.0 << true << false;
  // A bounce within 30 frames is no mark, so speed and vectors come out right; but each bounce
  // edge shortens the interval the next mark is checked against, which raises the
  // wrong-tachometer state on every revolution.
  QTest::newRow("bounce up to 1 ms")
      << "tacho_fault = bounce\ntacho_bounce_time = 1" << 1460.0 << 1490.0 << true << true;
}

void TestRigModel::tachometerFaultsInAMeasurement() {
  QFETCH(QString, text);
  QFETCH(double, rpmFrom);
  QFETCH(double, rpmTo);
  QFETCH(bool, wrongTacho);
  QFETCH(bool, vibrationRead);
  observer_.lines.clear();
  observer_.wrongTacho.clear();
  const SimConfig config = FromText(text);
  const auto v = Measure(config);
  const MeasState& m = Meas();
  qInfo("RPM %.1f, RevPeriod %.1f, WrongTacho %d, 1x %s and %s", m.RPM, m.RevPeriod,
        int(m.WrongTacho), qPrintable(Polar(v[0])), qPrintable(Polar(v[1])));
  QCOMPARE(m.AcqStatus, 1);
  QVERIFY(m.RPM >= rpmFrom && m.RPM <= rpmTo);
  QCOMPARE(m.WrongTacho, wrongTacho);
  const bool shown = std::find(observer_.wrongTacho.begin(), observer_.wrongTacho.end(), true) !=
                     observer_.wrongTacho.end();
  QCOMPARE(shown, wrongTacho);
  const int intervalLines = int(observer_.lines.filter("( abs(Delta - DeltaOld))=").size());
  QCOMPARE(intervalLines > 0, wrongTacho && m.RPM > 0);
  for (int ch = 0; ch < 2; ++ch) {
    const std::complex<double> rotor = SimVibration1x(config, ch);
    const bool read = std::abs(v[ch] - rotor) < 0.03 * std::abs(rotor) + 0.05;
    QCOMPARE(read, vibrationRead);
  }
}

// ---- run-ups and coast-downs through the bearings' resonances ----
// Recorded as the program records and analysed as the "Run-up / coast-down" window analyses:
// the critical speeds come out where the rig puts them, with Q from the damping.

CoastDownAnalysis TestRigModel::RecordAndAnalyse(const QString& text, double seconds) {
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
void TestRigModel::criticalSpeedsOfTheRig_data() {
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

void TestRigModel::criticalSpeedsOfTheRig() {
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
void TestRigModel::speedFollowsTheProfile_data() {
  QTest::addColumn<QString>("shape");
  QTest::newRow("linear") << "linear";
  QTest::newRow("coast") << "coast";
}

void TestRigModel::speedFollowsTheProfile() {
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

QTEST_GUILESS_MAIN(TestRigModel)
#include "test_rigmodel.moc"
