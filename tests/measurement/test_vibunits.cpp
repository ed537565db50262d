/*
 * Checks the vibration unit conversions and severity zones against figures worked by hand.
 * OneXInUnit and BroadbandInUnit turn an RMS velocity in mm/s into the chosen unit, with or
 * without shaft speed. OneXText and BroadbandText format the results with a given decimal
 * separator. The token functions parse and print unit, group and support names, and ZoneLimits
 * with ZoneOf place a velocity in zones A to D. Each data-driven slot fetches exactly the columns,
 * in the types, that its _data function adds.
 */
#include <QtTest>
#include <cmath>
#include <optional>

#include "measurement/Severity.h"
#include "measurement/VibUnits.h"

using namespace vintor;

// Registering these enums lets QTest keep them in data columns and QFETCH read them back;
// addColumn of an unregistered type does not compile.
Q_DECLARE_METATYPE(VibUnit)
Q_DECLARE_METATYPE(MachineGroup)
Q_DECLARE_METATYPE(MachineSupport)

class TestVibUnits : public QObject {
  Q_OBJECT
 private slots:
  void oneX_data();
  void oneX();
  void oneXWithoutSpeed();
  void broadband_data();
  void broadband();
  void texts_data();
  void texts();
  void tokens();
  void zones_data();
  void zones();
  void zoneOfNoVelocity();
};

// Expected figures worked by hand: omega = 2 pi rpm / 60; peak = sqrt(2) rms;
// displacement p-p = 2 peak / omega; acceleration = peak omega / 9.80665 with mm/s taken to m/s.
void TestVibUnits::oneX_data() {
  QTest::addColumn<VibUnit>("unit");
  QTest::addColumn<double>("mms");
  QTest::addColumn<double>("rpm");
  QTest::addColumn<double>("expected");
  // 4.5 mm/s at 1480 rev/min (omega 154.985 rad/s), the simulated rotor's channel 1.
  QTest::newRow("mm/s") << VibUnit::MmSRms << 4.5 << 1480.0 << 4.5;
  // 4.5 x sqrt(2) = 6.363961: the peak is sqrt(2) times RMS and needs no speed.
  QTest::newRow("mm/s-pk") << VibUnit::MmSPeak << 4.5 << 1480.0 << 6.363961;
  // 4.5 / 25.4 = 0.1771654, since an inch is 25.4 mm.
  QTest::newRow("in/s") << VibUnit::InSRms << 4.5 << 1480.0 << 0.1771654;
  QTest::newRow("in/s-pk") << VibUnit::InSPeak << 4.5 << 1480.0 << 0.2505496;
  // Peak 6.363961 mm/s / 154.985 rad/s = 0.041062 mm, which is 41.06 um peak and 82.12 um peak to
  // peak.
  QTest::newRow("um-pp 1480") << VibUnit::UmPeakToPeak << 4.5 << 1480.0 << 82.12345;
  // 6.363961e-3 m/s x 154.985 rad/s = 0.98632 m/s^2, and 0.98632 / 9.80665 = 0.1005767 g.
  QTest::newRow("g-pk 1480") << VibUnit::GPeak << 4.5 << 1480.0 << 0.1005767;
  // 10 mm/s at 3000 rev/min (50 Hz, omega 314.159): 14.142 mm/s peak, 45.016 um peak.
  QTest::newRow("um-pp 3000") << VibUnit::UmPeakToPeak << 10.0 << 3000.0 << 90.03163;
  QTest::newRow("g-pk 3000") << VibUnit::GPeak << 10.0 << 3000.0 << 0.4530480;
  // 1 mm/s at 60 rev/min: omega 2 pi, a large displacement and a tiny acceleration.
  QTest::newRow("um-pp 60") << VibUnit::UmPeakToPeak << 1.0 << 60.0 << 450.1582;
  QTest::newRow("g-pk 60") << VibUnit::GPeak << 1.0 << 60.0 << 0.000906096;
}

void TestVibUnits::oneX() {
  QFETCH(VibUnit, unit);
  QFETCH(double, mms);
  QFETCH(double, rpm);
  QFETCH(double, expected);
  const std::optional<double> v = OneXInUnit(mms, rpm, unit);
  QVERIFY(v.has_value());
  // The tolerance is relative, one part in a million of the expected value, so the small g rows
  // are held as tightly as the large displacements; on failure the value is printed to ten digits.
  QVERIFY2(std::fabs(*v - expected) <= 1e-6 * expected, qPrintable(QString::number(*v, 'g', 10)));
}

void TestVibUnits::oneXWithoutSpeed() {
  // Displacement and acceleration need the rotation frequency; velocities do not.
  QVERIFY(!OneXInUnit(4.5, 0.0, VibUnit::UmPeakToPeak));
  QVERIFY(!OneXInUnit(4.5, 0.0, VibUnit::GPeak));
  // Velocities still convert at zero speed; QCOMPARE on doubles compares fuzzily, so rounding in
  // the last bits does not fail it.
  QCOMPARE(*OneXInUnit(4.5, 0.0, VibUnit::InSPeak), 4.5 * std::sqrt(2.0) / 25.4);
}

void TestVibUnits::broadband_data() {
  QTest::addColumn<VibUnit>("unit");
  QTest::addColumn<double>("expected");  // negative: not converted
  QTest::newRow("mm/s") << VibUnit::MmSRms << 2.54;
  QTest::newRow("in/s") << VibUnit::InSRms << 0.1;
  // Asking for in/s peak still yields in/s RMS for a broadband value, while mm/s peak,
  // displacement and acceleration yield nothing.
  QTest::newRow("in/s-pk stays RMS") << VibUnit::InSPeak << 0.1;
  QTest::newRow("mm/s-pk") << VibUnit::MmSPeak << -1.0;
  QTest::newRow("um-pp") << VibUnit::UmPeakToPeak << -1.0;
  QTest::newRow("g-pk") << VibUnit::GPeak << -1.0;
}

void TestVibUnits::broadband() {
  QFETCH(VibUnit, unit);
  QFETCH(double, expected);
  const std::optional<double> v = BroadbandInUnit(2.54, unit);
  // A value must exist exactly when the row's expected figure is not negative; -1 marks the units
  // that give nothing.
  QCOMPARE(v.has_value(), expected >= 0);
  if (v) QVERIFY(std::fabs(*v - expected) < 1e-12);
}

void TestVibUnits::texts_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");
  QTest::newRow("in/s") << OneXText(4.5, 1480, VibUnit::InSRms, '.') << "0.177 in/s RMS";
  QTest::newRow("mm/s-pk") << OneXText(4.5, 1480, VibUnit::MmSPeak, '.') << "6.36 mm/s pk";
  QTest::newRow("um-pp") << OneXText(4.5, 1480, VibUnit::UmPeakToPeak, '.')
                         << QString::fromUtf8("82.1 µm p-p");
  // 0.25 mm/s at 600 rev/min: peak 0.35355 mm/s x 62.83 rad/s / 9.80665 = 0.002265 g, written with
  // three significant digits and a comma.
  QTest::newRow("small g, three digits")
      << OneXText(0.25, 600, VibUnit::GPeak, ',') << "0,00227 g pk";
  // With no speed no g value exists, so the number reads n.d. and the unit suffix stays.
  QTest::newRow("no speed") << OneXText(4.5, 0, VibUnit::GPeak, '.') << "n.d. g pk";
  // A zero value still gets two decimals.
  QTest::newRow("zero") << OneXText(0, 1480, VibUnit::InSRms, '.') << "0.00 in/s RMS";
  QTest::newRow("broadband in/s-pk")
      << BroadbandText(4.5, VibUnit::InSPeak, ',') << "0,177 in/s RMS";
  // Units that a broadband value cannot be given in produce kBroadbandNote instead of a number.
  QTest::newRow("broadband g-pk") << BroadbandText(4.5, VibUnit::GPeak, '.') << kBroadbandNote;
  QTest::newRow("broadband mm/s-pk") << BroadbandText(4.5, VibUnit::MmSPeak, '.') << kBroadbandNote;
}

void TestVibUnits::texts() {
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QCOMPARE(text, expected);
}

void TestVibUnits::tokens() {
  const QStringList tokens = VibUnitTokens().split('|');
  QCOMPARE(tokens, QStringList({"mm/s", "mm/s-pk", "in/s", "in/s-pk", "um-pp", "g-pk"}));
  // Each listed token must parse and print back unchanged.
  for (const QString& t : tokens) QCOMPARE(VibUnitToken(*VibUnitFromToken(t)), t);
  // Parsing is exact: empty text, wrong case, trailing words and a bare prefix are all refused.
  for (const char* bad : {"", "MM/S", "mm/s rms", "um"}) QVERIFY(!VibUnitFromToken(bad));
  QCOMPARE(MachineGroupFromToken("2"), MachineGroup::Group2);
  QCOMPARE(SupportFromToken("flexible"), MachineSupport::Flexible);
  // Only groups 1 and 2 are accepted, and only the listed support names.
  QVERIFY(!MachineGroupFromToken("3"));
  QVERIFY(!SupportFromToken("soft"));
}

// The boundaries as the standard's table gives them; each is checked just below and on it.
void TestVibUnits::zones_data() {
  QTest::addColumn<MachineGroup>("group");
  QTest::addColumn<MachineSupport>("support");
  QTest::addColumn<double>("v");
  QTest::addColumn<QString>("zone");
  struct Row {
    const char* name;
    MachineGroup group;
    MachineSupport support;
    double ab, bc, cd;
  };
  const Row table[] = {
      {"g1 rigid", MachineGroup::Group1, MachineSupport::Rigid, 2.3, 4.5, 7.1},
      {"g1 flexible", MachineGroup::Group1, MachineSupport::Flexible, 3.5, 7.1, 11.0},
      {"g2 rigid", MachineGroup::Group2, MachineSupport::Rigid, 1.4, 2.8, 4.5},
      {"g2 flexible", MachineGroup::Group2, MachineSupport::Flexible, 2.3, 4.5, 7.1},
  };
  for (const Row& r : table) {
    // The lambda reads r by reference, so each row is named after its table entry, for example "g1
    // rigid on A/B".
    auto row = [&](const char* what, double v, const char* zone) {
      QTest::addRow("%s %s", r.name, what) << r.group << r.support << v << QString(zone);
    };
    row("still", 0.0, "A");
    row("below A/B", r.ab - 0.01, "A");
    // A value lying on a boundary belongs to the upper zone, and 0.01 below it to the lower one.
    row("on A/B", r.ab, "B");
    row("below B/C", r.bc - 0.01, "B");
    row("on B/C", r.bc, "C");
    row("below C/D", r.cd - 0.01, "C");
    row("on C/D", r.cd, "D");
    row("far above", 45.0, "D");
  }
}

void TestVibUnits::zones() {
  QFETCH(MachineGroup, group);
  QFETCH(MachineSupport, support);
  QFETCH(double, v);
  QFETCH(QString, zone);
  const auto limits = ZoneLimits(group, support);
  QVERIFY(limits.has_value());
  const auto z = ZoneOf(v, *limits);
  QVERIFY(z.has_value());
  QCOMPARE(QString(ZoneLetter(*z)), zone);
}

void TestVibUnits::zoneOfNoVelocity() {
  // MachineGroup::None has no limits, so no zone can be found for it.
  QVERIFY(!ZoneLimits(MachineGroup::None, MachineSupport::Rigid));
  const SeverityLimits l = *ZoneLimits(MachineGroup::Group1, MachineSupport::Rigid);
  // Negative, NaN and infinite velocities all give no zone rather than A or D.
  QVERIFY(!ZoneOf(-0.1, l));
  QVERIFY(!ZoneOf(std::nan(""), l));
  QVERIFY(!ZoneOf(INFINITY, l));
  // The limits are printed with one decimal, so 11 appears as 11.0.
  QCOMPARE(ZoneLimitsText(MachineGroup::Group1, MachineSupport::Flexible),
           QString("group 1, flexible: A/B 3.5, B/C 7.1, C/D 11.0 mm/s RMS"));
}

// No widgets are used, so a core application is enough.
QTEST_GUILESS_MAIN(TestVibUnits)
#include "test_vibunits.moc"
