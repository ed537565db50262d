#include <QtTest>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>

#include "measurement/CriticalSpeeds.h"

using namespace vintor;

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// The 1x velocity of an unbalanced rotor on one single-degree-of-freedom bearing: the force
// grows as the square of the speed, the velocity one power more; the phase lags by
// atan2(2 zeta r, 1 - r^2), which the program reads as a growing phase.
std::complex<double> Resonance(double rpm, double nc, double zeta, double scale) {
  const double r = rpm / nc;
  return scale * r * r * r / std::complex<double>(1.0 - r * r, -2.0 * zeta * r);
}

struct Mode {
  double nc, zeta, scale;
};

// Points every `step` rpm from `from` to `to`, channel 1 the sum of the modes plus a fixed
// vector and scatter of `noise` mm/s, channel 2 quiet.
std::vector<TrackPoint> Points(const std::vector<Mode>& modes, double from, double to, double step,
                               double noise = 0.0) {
  std::mt19937 rng(5);
  std::normal_distribution<double> gauss(0.0, noise > 0 ? noise : 1.0);
  std::vector<TrackPoint> points;
  for (double rpm = to; rpm >= from; rpm -= step) {  // a coast-down, highest speed first
    std::complex<double> v = std::polar(0.05, 1.0);
    for (const Mode& m : modes) v += Resonance(rpm, m.nc, m.zeta, m.scale);
    if (noise > 0) v += std::complex<double>(gauss(rng), gauss(rng));
    TrackPoint p;
    p.rpm = rpm;
    SetPointVector(p, 1, v);
    SetPointVector(p, 2, std::polar(0.3, 2.0));
    points.push_back(p);
  }
  return points;
}

}  // namespace

class TestCriticalSpeeds : public QObject {
  Q_OBJECT
 private slots:
  void singleResonance_data();
  void singleResonance();
  void twoResonancesInOneChannel();
  void peakWithoutPhaseChangeIsNoCriticalSpeed();
  void peakAtTheEndOfTheRange_data();
  void peakAtTheEndOfTheRange();
  void scatterMakesNoPeak_data();
  void scatterMakesNoPeak();
  void tooFewPointsForQ();
  void separationMargin_data();
  void separationMargin();
  void slowRollComesOff();
};

// For one mode the half-power band of the amplitude over the speed squared is r - 1/r = +-2
// zeta: its middle is the critical speed and Q = 1 / (2 zeta), whatever the damping.
void TestCriticalSpeeds::singleResonance_data() {
  QTest::addColumn<double>("nc");
  QTest::addColumn<double>("zeta");
  QTest::addColumn<double>("noise");
  QTest::addColumn<double>("qTolerance");
  // The largest velocity, 0.5 r^3 / sqrt((1 - r^2)^2 + (2 zeta r)^2) at its peak, a little
  // above the critical speed and above 0.5 / (2 zeta) (worked out apart).
  QTest::addColumn<double>("highest");
  QTest::newRow("zeta 0.02 at 1500") << 1500.0 << 0.02 << 0.0 << 0.02 << 12.510;
  QTest::newRow("zeta 0.05 at 1800") << 1800.0 << 0.05 << 0.0 << 0.02 << 5.025;
  QTest::newRow("zeta 0.1 at 1200") << 1200.0 << 0.1 << 0.0 << 0.02 << 2.552;
  QTest::newRow("zeta 0.05 at 2400, scatter") << 2400.0 << 0.05 << 0.03 << 0.06 << 5.025;
}

void TestCriticalSpeeds::singleResonance() {
  QFETCH(double, nc);
  QFETCH(double, zeta);
  QFETCH(double, noise);
  QFETCH(double, qTolerance);
  QFETCH(double, highest);
  const CriticalSpeedResult r = FindCriticalSpeeds(Points({{nc, zeta, 0.5}}, 600, 3000, 3, noise));
  QCOMPARE(int(r.critical.size()), 1);
  QVERIFY(r.peaksOnly.empty());
  QVERIFY(r.edge.empty());
  const SpeedPeak& c = r.critical.front();
  QCOMPARE(c.channel, 1);
  QVERIFY2(std::fabs(c.rpm / nc - 1.0) < 0.003, qPrintable(QString::number(c.rpm)));
  QVERIFY(c.hasQ);
  QVERIFY2(std::fabs(c.Q * 2.0 * zeta - 1.0) < qTolerance, qPrintable(QString::number(c.Q)));
  // Between the half-power points the phase turns from 45 to 135 degrees of lag.
  QVERIFY2(std::fabs(c.phaseChange - 90.0) < 5.0, qPrintable(QString::number(c.phaseChange)));
  // Within the fixed part of 0.05 mm/s, a point's spacing and the scatter.
  QVERIFY2(std::fabs(c.amplitude - highest) < 0.06 + 3 * noise,
           qPrintable(QString::number(c.amplitude)));
  QVERIFY(c.n1 < nc && c.n2 > nc);
}

// Each mode adds the other's tail to its own peak, which moves a little.
void TestCriticalSpeeds::twoResonancesInOneChannel() {
  const CriticalSpeedResult r =
      FindCriticalSpeeds(Points({{1100, 0.04, 0.4}, {2400, 0.05, 0.6}}, 600, 3000, 3));
  QCOMPARE(int(r.critical.size()), 2);
  QVERIFY(std::fabs(r.critical[0].rpm / 1100.0 - 1.0) < 0.03);
  QVERIFY(std::fabs(r.critical[1].rpm / 2400.0 - 1.0) < 0.03);
  QVERIFY(std::fabs(r.critical[0].Q / 12.5 - 1.0) < 0.15);
  QVERIFY(std::fabs(r.critical[1].Q / 10.0 - 1.0) < 0.15);
  QVERIFY(r.edge.empty());
}

// A bump of the amplitude with the phase standing still is not a resonance.
void TestCriticalSpeeds::peakWithoutPhaseChangeIsNoCriticalSpeed() {
  std::vector<TrackPoint> points;
  for (double rpm = 600; rpm <= 3000; rpm += 5) {
    TrackPoint p;
    p.rpm = rpm;
    const double k = rpm / 1000.0;
    SetPointVector(
        p, 1, std::polar(k * k * (0.2 + 2.0 * std::exp(-std::pow((rpm - 1700) / 60, 2))), 0.7));
    SetPointVector(p, 2, std::polar(0.3, 2.0));
    points.push_back(p);
  }
  const CriticalSpeedResult r = FindCriticalSpeeds(points);
  QVERIFY(r.critical.empty());
  QCOMPARE(int(r.peaksOnly.size()), 1);
  QVERIFY(std::fabs(r.peaksOnly[0].rpm - 1700) < 10);
  QVERIFY(std::fabs(r.peaksOnly[0].phaseChange) < 1.0);
}

// A resonance just beyond the range, or one whose band runs past its end: at the edge.
void TestCriticalSpeeds::peakAtTheEndOfTheRange_data() {
  QTest::addColumn<double>("nc");
  QTest::addColumn<bool>("top");
  QTest::newRow("above the top") << 3150.0 << true;
  QTest::newRow("band past the top") << 2980.0 << true;
  QTest::newRow("below the bottom") << 560.0 << false;
}

void TestCriticalSpeeds::peakAtTheEndOfTheRange() {
  QFETCH(double, nc);
  QFETCH(bool, top);
  const CriticalSpeedResult r = FindCriticalSpeeds(Points({{nc, 0.05, 0.5}}, 600, 3000, 3));
  QVERIFY(r.critical.empty());
  QCOMPARE(int(r.edge.size()), 1);
  QCOMPARE(r.edge[0].channel, 1);
  QCOMPARE(r.edge[0].top, top);
  QVERIFY(std::fabs(r.edge[0].rpm - (top ? 3000 : 600)) < 60);
}

void TestCriticalSpeeds::scatterMakesNoPeak_data() {
  QTest::addColumn<int>("seed");
  for (int seed : {3, 4, 5, 6, 7, 8})
    QTest::newRow(qPrintable(QString("seed %1").arg(seed))) << seed;
}

void TestCriticalSpeeds::scatterMakesNoPeak() {
  QFETCH(int, seed);
  std::vector<TrackPoint> points;
  std::mt19937 rng(static_cast<unsigned>(seed));
  std::normal_distribution<double> gauss(0.0, 0.05);
  for (double rpm = 600; rpm <= 3000; rpm += 2) {
    TrackPoint p;
    p.rpm = rpm;
    SetPointVector(p, 1, std::polar(1.0, 0.5) + std::complex<double>(gauss(rng), gauss(rng)));
    SetPointVector(p, 2, std::complex<double>(gauss(rng), gauss(rng)));  // scatter alone
    points.push_back(p);
  }
  const CriticalSpeedResult r = FindCriticalSpeeds(points);
  QVERIFY(r.critical.empty());
  QVERIFY(r.peaksOnly.empty());
  QVERIFY(r.edge.empty());
}

// A sharp resonance passed quickly: the speed is found, Q is not given from so few points.
void TestCriticalSpeeds::tooFewPointsForQ() {
  const CriticalSpeedResult r = FindCriticalSpeeds(Points({{1500, 0.02, 0.5}}, 600, 3000, 20));
  QCOMPARE(int(r.critical.size()), 1);
  QVERIFY(r.critical[0].points < kMinPointsForQ);
  QVERIFY(!r.critical[0].hasQ);
  QVERIFY(std::fabs(r.critical[0].rpm / 1500 - 1.0) < 0.01);
}

// The 15 % rule of thumb beside what API 684 asks: for AF 3, 5 and 10 below the service speed
// 5.7, 12.1 and 15.0 %, above it 15.7, 22.1 and 25.0 %; none below AF 2.5.
void TestCriticalSpeeds::separationMargin_data() {
  QTest::addColumn<double>("critical");
  QTest::addColumn<double>("q");
  QTest::addColumn<bool>("hasQ");
  QTest::addColumn<double>("percent");
  QTest::addColumn<bool>("warn");
  QTest::addColumn<double>("required");
  QTest::newRow("AF 3 below, 10 %") << 2700.0 << 3.0 << true << 10.0 << true << 5.667;
  QTest::newRow("AF 3 above, 20 %") << 3600.0 << 3.0 << true << 20.0 << false << 15.667;
  QTest::newRow("AF 5 below, 14.9 %") << 2553.0 << 5.0 << true << 14.9 << true << 12.143;
  QTest::newRow("AF 5 above, 16 %") << 3480.0 << 5.0 << true << 16.0 << false << 22.143;
  QTest::newRow("AF 10 below") << 1500.0 << 10.0 << true << 50.0 << false << 15.0;
  QTest::newRow("AF 10 above") << 3150.0 << 10.0 << true << 5.0 << true << 25.0;
  QTest::newRow("AF 30 capped") << 2400.0 << 30.0 << true << 20.0 << false << 16.0;
  QTest::newRow("AF 2 needs none") << 2900.0 << 2.0 << true << 3.333 << false << 0.0;
  QTest::newRow("Q not known") << 2900.0 << 0.0 << false << 3.333 << true << 0.0;
}

void TestCriticalSpeeds::separationMargin() {
  QFETCH(double, critical);
  QFETCH(double, q);
  QFETCH(bool, hasQ);
  QFETCH(double, percent);
  QFETCH(bool, warn);
  QFETCH(double, required);
  SpeedPeak c;
  c.rpm = critical;
  c.Q = q;
  c.hasQ = hasQ;
  const SeparationMargin m = MarginTo(c, 3000.0);
  QVERIFY2(std::fabs(m.percent - percent) < 0.01, qPrintable(QString::number(m.percent)));
  QCOMPARE(m.below, critical < 3000.0);
  QCOMPARE(m.warn, warn);
  QCOMPARE(m.requiredKnown, hasQ);
  QVERIFY2(std::fabs(m.required - required) < 0.01, qPrintable(QString::number(m.required)));
}

void TestCriticalSpeeds::slowRollComesOff() {
  std::vector<TrackPoint> points;
  for (double rpm = 3000; rpm >= 300; rpm -= 10) {
    TrackPoint p;
    p.rpm = rpm;
    const double k = rpm / 3000.0;
    // Runout of 0.4 mm/s at 90 degrees under a response growing as the square of the speed.
    SetPointVector(p, 1, std::polar(0.4, 90 * kDeg) + std::polar(3.0 * k * k, 200 * kDeg));
    SetPointVector(p, 2, std::polar(1.0, 10 * kDeg));
    points.push_back(p);
  }
  SubtractSlowRoll(points);
  for (const TrackPoint& p : points) {
    const double k = p.rpm / 3000.0;
    // What is left at 300 rpm (30 mm/s x 0.01) is taken off too, a few hundredths at most.
    QVERIFY2(std::fabs(p.V1o - 3.0 * k * k) < 0.04, qPrintable(QString::number(p.V1o)));
    QVERIFY(p.V2o < 1e-9);
  }
}

QTEST_GUILESS_MAIN(TestCriticalSpeeds)
#include "test_criticalspeeds.moc"
