/*
 * Tests SimRig, which edits the simulator's parameter file line by line, together with the free
 * functions that parse that file and compute from it: the speed profile, the bearing response,
 * blade angles and plane unbalance. The file tests write real files into one temporary directory
 * and compare the exact bytes after Load, Set, Attach, Remove, Clear and Save. The parser tests
 * feed text to ParseSimConfig and check the values and the line-numbered problems it returns. The
 * numeric tests compare results against worked values within a small tolerance.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <complex>
#include <numbers>

#include "platform/SimAdc.h"
#include "platform/SimRig.h"
#include "tests/support/TestFiles.h"

using namespace vintor;
using test::ReadBytes;
using test::WriteBytes;

namespace {

// The "amount@angle[@radius]; ..." text that SimRig writes to the file for masses; the radius is
// shown only when it is nonzero.
QString MassesText(const std::vector<SimMass>& masses) { return FormatSimMasses(masses); }

}  // namespace

class TestSimRig : public QObject {
  Q_OBJECT
 private slots:
  void editsKeepTheRestOfTheFile();
  void missingFileIsTheDefaultRig();
  void setRefusesWhatTheSimulatorWouldSkip_data();
  void setRefusesWhatTheSimulatorWouldSkip();
  void emptyValueTakesTheKeyOut();
  void attachRemoveClear();
  void bladePlacement_data();
  void bladePlacement();
  void newKeysAndBadValues_data();
  void newKeysAndBadValues();
  void tachometerFaultKeys_data();
  void tachometerFaultKeys();
  void speedProfile_data();
  void speedProfile();
  void bearingResponse_data();
  void bearingResponse();

 private:
  // One temporary directory for the whole test object. Each test uses its own file name in it, and
  // the leftovers check matches only edit.cfg*.
  QTemporaryDir dir_;
};

// After the edits, every line ends in CR LF and comments and unknown or bad lines are kept as
// written. pace changes in its last occurrence, matched without regard to case, which keeps that
// line's own spelling and comment. The new mass joins the existing masses1 line with -90 written
// as 270, and the new key is added at the end.
void TestSimRig::editsKeepTheRestOfTheFile() {
  // Comments (one in Windows-1251 bytes), an unknown key, a bad value, LF and CR LF lines, a
  // key set twice and no final line end.
  const QByteArray before =
      "# \xD0\xEE\xF2\xEE\xF0 rig\r\n"
      "rpm = 1200\n"
      "\n"
      "colour = blue   # not the simulator's\r\n"
      "ch1_noise = lots\r\n"
      "pace=2    # fast enough\r\n"
      "PACE = 0 # the last one wins\r\n"
      "masses1 = 1@10";
  const QString path = dir_.filePath("edit.cfg");
  QVERIFY(WriteBytes(path, before));
  SimRig rig;
  QVERIFY(rig.Load(path));
  QVERIFY(rig.Exists());
  QStringList problems;
  SimConfig c = rig.Config(&problems);
  QCOMPARE(c.Pace, 0.0);
  QCOMPARE(c.Rpm, 1200.0);
  // The two problems are the unknown colour key and the bad ch1_noise value; pace resolves to 0
  // because the last line wins.
  QCOMPARE(problems.size(), 2);  // colour, ch1_noise

  QCOMPARE(rig.Set("pace", "0.5"), QString());
  QCOMPARE(rig.Set("unbalance2", "250@40"), QString());
  QCOMPARE(rig.Attach(1, {2.5, -90.0, 80.0}), QString());
  QVERIFY(rig.Save());
  const QByteArray after = ReadBytes(path);
  QCOMPARE(after, QByteArray("# \xD0\xEE\xF2\xEE\xF0 rig\r\n"
                             "rpm = 1200\r\n"
                             "\r\n"
                             "colour = blue   # not the simulator's\r\n"
                             "ch1_noise = lots\r\n"
                             "pace=2    # fast enough\r\n"
                             "PACE = 0.5 # the last one wins\r\n"
                             "masses1 = 1@10; 2.5@270@80\r\n"
                             "unbalance2 = 250@40\r\n"));

  // What was saved reads back the same; the old file went away by rename, not rewriting.
  SimRig again;
  QVERIFY(again.Load(path));
  c = again.Config(&problems);
  QCOMPARE(problems.size(), 2);
  QCOMPARE(c.Pace, 0.5);
  QCOMPARE(c.Plane[1].Unbalance.Amount, 250.0);
  QCOMPARE(c.Plane[1].Unbalance.AngleDeg, 40.0);
  QCOMPARE(MassesText(again.Masses(1)), QString("1@10; 2.5@270@80"));
  QCOMPARE(again.Value("PACE"), QString("0.5"));
  QCOMPARE(again.Value("colour"), QString("blue"));
  QVERIFY(again.Value("seed").isNull());
  // Only edit.cfg remains, so no temporary or backup file is left beside it.
  const QStringList leftovers = QDir(dir_.path()).entryList({"edit.cfg*"}, QDir::Files);
  QCOMPARE(leftovers, QStringList{"edit.cfg"});
}

void TestSimRig::missingFileIsTheDefaultRig() {
  const QString path = dir_.filePath("new.cfg");
  SimRig rig;
  QVERIFY(rig.Load(path));
  // A missing file loads as the default rig, and Exists reports that it is absent.
  QVERIFY(!rig.Exists());
  QVERIFY(rig.Masses(1).empty());
  QCOMPARE(rig.Config().Ch1.Amp1x, SimConfig().Ch1.Amp1x);
  QCOMPARE(rig.Attach(2, {3.0, 45.0, 0.0}), QString());
  QVERIFY(rig.Save());
  // Saving a new rig writes only the keys that were set.
  QCOMPARE(ReadBytes(path), QByteArray("masses2 = 3@45\r\n"));

  // A file that exists but cannot be read is an error, not an empty rig.
  QString error;
  SimRig folder;
  // Loading a directory fails and gives an error, unlike a missing file.
  QVERIFY(!folder.Load(dir_.path(), &error));
  QVERIFY(!error.isEmpty());
}

// Each row is a Set that must be refused with exactly this error. The value must parse as the
// simulator would read it, and an inline comment or a key with a blank is not accepted.
void TestSimRig::setRefusesWhatTheSimulatorWouldSkip_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("error");
  QTest::newRow("unknown key") << "colour"
                               << "blue"
                               << "unknown setting \"colour\"";
  QTest::newRow("bad number") << "rpm"
                              << "fast"
                              << "bad value \"fast\" for rpm";
  QTest::newRow("out of range") << "tacho_width"
                                << "400"
                                << "bad value \"400\" for tacho_width";
  QTest::newRow("negative unbalance") << "unbalance1"
                                      << "-3@10"
                                      << "bad value \"-3@10\" for unbalance1";
  QTest::newRow("bad mass entry") << "masses1"
                                  << "1@2; x@3"
                                  << "bad value \"1@2; x@3\" for masses1";
  QTest::newRow("comment in value") << "rpm"
                                    << "100 # x"
                                    << "bad value \"100 # x\" for rpm";
  QTest::newRow("no damping") << "damping1"
                              << "0"
                              << "bad value \"0\" for damping1";
  QTest::newRow("unknown ramp shape") << "ramp_shape"
                                      << "sudden"
                                      << "bad value \"sudden\" for ramp_shape";
  QTest::newRow("key with blank") << "ch1 1x"
                                  << "2"
                                  << "bad key \"ch1 1x\"";
}

void TestSimRig::setRefusesWhatTheSimulatorWouldSkip() {
  QFETCH(QString, key);
  QFETCH(QString, value);
  QFETCH(QString, error);
  const QString path = dir_.filePath("refuse.cfg");
  QVERIFY(WriteBytes(path, "rpm = 900\r\n"));
  SimRig rig;
  QVERIFY(rig.Load(path));
  QCOMPARE(rig.Set(key, value), error);
  // A refused Set leaves the rig as loaded: still one key, rpm = 900.
  QCOMPARE(rig.Keys().size(), size_t(1));
  QCOMPARE(rig.Value("rpm"), QString("900"));
}

void TestSimRig::emptyValueTakesTheKeyOut() {
  const QString path = dir_.filePath("unset.cfg");
  QVERIFY(WriteBytes(path, "rpm = 900  # slow fan\r\nseed = 4\r\nrpm = 950\r\n"));
  SimRig rig;
  QVERIFY(rig.Load(path));
  // Taking rpm out removes both rpm lines. Only the first line's trailing comment stays behind, on
  // a line of its own.
  QCOMPARE(rig.Set("rpm", ""), QString());
  QCOMPARE(rig.Config().Rpm, SimConfig().Rpm);
  QVERIFY(rig.Save());
  QCOMPARE(ReadBytes(path), QByteArray("# slow fan\r\nseed = 4\r\n"));
  // An empty value for an unknown key is still refused.
  QCOMPARE(rig.Set("colour", ""), QString("unknown setting \"colour\""));
}

void TestSimRig::attachRemoveClear() {
  const QString path = dir_.filePath("masses.cfg");
  QVERIFY(WriteBytes(path, "radius1 = 120\r\n"));
  SimRig rig;
  QVERIFY(rig.Load(path));
  QCOMPARE(rig.Attach(1, {2.0, 30.0, 0.0}), QString());
  QCOMPARE(rig.Attach(1, {-1.5, 400.0, 0.0}), QString());  // material off, angle wrapped
  QCOMPARE(rig.Attach(1, {0.25, -30.0, 90.0}), QString());
  QCOMPARE(rig.Attach(2, {4.0, 180.0, 0.0}), QString());
  QCOMPARE(MassesText(rig.Masses(1)), QString("2@30; -1.5@40; 0.25@330@90"));
  // Unbalance of plane 1: the plane's radius for masses given without one.
  const std::complex<double> u = SimPlaneUnbalance(rig.Config(), 0);
  constexpr double kDeg = std::numbers::pi / 180;
  const std::complex<double> expected =
      std::polar(240.0, 30 * kDeg) - std::polar(180.0, 40 * kDeg) + std::polar(22.5, 330 * kDeg);
  QVERIFY(std::abs(u - expected) < 1e-9);

  // Mass numbers run from 1 to the count, and planes are 1 or 2; anything else is refused.
  QVERIFY(!rig.Remove(1, 0));
  QVERIFY(!rig.Remove(1, 4));
  QVERIFY(!rig.Remove(3, 1));
  QVERIFY(rig.Remove(1, 2));
  QCOMPARE(MassesText(rig.Masses(1)), QString("2@30; 0.25@330@90"));
  QVERIFY(rig.Remove(2, 1));
  // Removing the last mass of a plane takes its key out of the file.
  QVERIFY(rig.Value("masses2").isNull());  // the last mass off takes the key out
  QCOMPARE(rig.Attach(2, {1.0, 0.0, 0.0}), QString());
  rig.Clear(1);
  QVERIFY(rig.Masses(1).empty());
  QCOMPARE(rig.Masses(2).size(), size_t(1));
  // Clear(0) empties plane 2 as well.
  rig.Clear(0);
  QVERIFY(rig.Masses(2).empty());

  // Refused attaches: a 0 g mass, plane 3, a negative radius and a NaN mass.
  QVERIFY(!rig.Attach(1, {0.0, 10.0, 0.0}).isEmpty());
  QVERIFY(!rig.Attach(3, {1.0, 10.0, 0.0}).isEmpty());
  QVERIFY(!rig.Attach(1, {1.0, 10.0, -5.0}).isEmpty());
  QVERIFY(!rig.Attach(1, {std::nan(""), 10.0, 0.0}).isEmpty());
  QVERIFY(rig.Save());
  // With every mass gone, the saved file matches the original byte for byte.
  QCOMPARE(ReadBytes(path), QByteArray("radius1 = 120\r\n"));
}

// The expected angles follow (blade - 1) * 360 / blades: for example 3 of 7 gives 2 * 360 / 7 =
// 720 / 7.
void TestSimRig::bladePlacement_data() {
  QTest::addColumn<int>("blade");
  QTest::addColumn<int>("blades");
  QTest::addColumn<double>("angle");
  QTest::newRow("blade 1 is the trial-mass point") << 1 << 6 << 0.0;
  QTest::newRow("2 of 6") << 2 << 6 << 60.0;
  QTest::newRow("6 of 6") << 6 << 6 << 300.0;
  QTest::newRow("3 of 7") << 3 << 7 << 720.0 / 7;
  QTest::newRow("4 of 4") << 4 << 4 << 270.0;
}

void TestSimRig::bladePlacement() {
  QFETCH(int, blade);
  QFETCH(int, blades);
  QFETCH(double, angle);
  QCOMPARE(SimRig::BladeAngle(blade, blades), angle);
  // A blade's mass reads back at the blade's angle, to the last bit.
  SimRig rig;
  // The file is never saved; Load of a missing path gives an empty rig.
  QVERIFY(rig.Load(dir_.filePath("blades-not-saved.cfg")));
  QCOMPARE(rig.Attach(2, {1.5, SimRig::BladeAngle(blade, blades), 0.0}), QString());
  QCOMPARE(rig.Masses(2).at(0).AngleDeg, angle);
}

// Each row is parsed alone. influence21 is read back from Influence[1][0] and radius2 from
// Plane[1]; the "defaults" row shows the values used when keys are absent (4 and 100).
void TestSimRig::newKeysAndBadValues_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("errors");
  QTest::addColumn<QString>("masses1");
  QTest::addColumn<double>("unbalance1");
  QTest::addColumn<double>("influence21");
  QTest::addColumn<double>("radius2");
  const QString none;
  QTest::newRow("defaults") << "" << QStringList{} << none << 0.0 << 4.0 << 100.0;
  QTest::newRow("all good") << "unbalance1 = 300 @ 40\ninfluence21 = 7@10\nradius2 = 80\n"
                               "masses1 = 2@10; 1@20@50\n"
                            << QStringList{} << "2@10; 1@20@50" << 300.0 << 7.0 << 80.0;
  QTest::newRow("lone amount") << "unbalance1 = 120" << QStringList{} << none << 120.0 << 4.0
                               << 100.0;
  // A bad line is skipped with a line-numbered problem and the earlier good value stays, so
  // unbalance1 keeps 300.
  QTest::newRow("bad values skipped")
      << "unbalance1 = 300@40\nunbalance1 = -1@0\ninfluence21 = 7@x\nradius2 = 0\n"
         "influence21 = 1@2@3"
      << QStringList{"line 2: bad value \"-1@0\" for unbalance1",
                     "line 3: bad value \"7@x\" for influence21",
                     "line 4: bad value \"0\" for radius2",
                     "line 5: bad value \"1@2@3\" for influence21"}
      << none << 300.0 << 4.0 << 100.0;
  // Each bad entry of a mass list is skipped on its own and the good entries are kept. "3@20@0" is
  // bad for its 0 radius, and an empty entry is silently ignored. The later masses1 line replaces
  // 9@9.
  QTest::newRow("bad mass entries skipped alone")
      << "masses1 = 9@9\nmasses1 = 2@10; x@5; 3@20@0; 4; ; 1@30@50"
      << QStringList{"line 2: bad mass \"x@5\" for masses1",
                     "line 2: bad mass \"3@20@0\" for masses1",
                     "line 2: bad mass \"4\" for masses1"}
      << "2@10; 1@30@50" << 0.0 << 4.0 << 100.0;
  // An empty masses1 value leaves the plane with no masses.
  QTest::newRow("empty list, no masses")
      << "masses1 = 9@9\nmasses1 =" << QStringList{} << none << 0.0 << 4.0 << 100.0;
}

void TestSimRig::newKeysAndBadValues() {
  QFETCH(QString, text);
  QFETCH(QStringList, errors);
  QFETCH(QString, masses1);
  QFETCH(double, unbalance1);
  QFETCH(double, influence21);
  QFETCH(double, radius2);
  SimConfig c;
  QCOMPARE(ParseSimConfig(text, &c), errors);
  QCOMPARE(FormatSimMasses(c.Plane[0].Masses), masses1);
  QCOMPARE(c.Plane[0].Unbalance.Amount, unbalance1);
  QCOMPARE(c.Influence[1][0].Amount, influence21);
  QCOMPARE(c.Plane[1].RadiusMm, radius2);
}

void TestSimRig::tachometerFaultKeys_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("fault");
  QTest::addColumn<double>("bounceMs");
  QTest::addColumn<int>("errors");
  const int none = int(SimTachoFault::None), noSignal = int(SimTachoFault::NoSignal),
            bounce = int(SimTachoFault::Bounce);
  QTest::newRow("defaults") << "" << none << 3.0 << 0;
  QTest::newRow("no signal") << "tacho_fault = no_signal" << noSignal << 3.0 << 0;
  QTest::newRow("bounce, any case")
      << "tacho_fault = Bounce\ntacho_bounce_time = 1.5" << bounce << 1.5 << 0;
  QTest::newRow("back to none") << "tacho_fault = bounce\ntacho_fault = none" << none << 3.0 << 0;
  // The earlier bounce stays. The unknown fault name and both bounce times are refused, leaving
  // the default of 3 ms, for 3 problems.
  QTest::newRow("bad values skipped")
      << "tacho_fault = bounce\ntacho_fault = sometimes\ntacho_bounce_time = -1\n"
         "tacho_bounce_time = 2000"
      << bounce << 3.0 << 3;
}

void TestSimRig::tachometerFaultKeys() {
  QFETCH(QString, text);
  QFETCH(int, fault);
  QFETCH(double, bounceMs);
  QFETCH(int, errors);
  SimConfig c;
  QCOMPARE(ParseSimConfig(text, &c).size(), errors);
  QCOMPARE(int(c.TachoFault), fault);
  QCOMPARE(c.TachoBounceMs, bounceMs);
  // What a window writes reads back as the same fault.
  SimTachoFault back = SimTachoFault::Bounce;
  QVERIFY(SimTachoFaultFromName(SimTachoFaultName(c.TachoFault), &back));
  QCOMPARE(int(back), fault);
  QVERIFY(IsSimConfigKey("tacho_fault") && IsSimConfigKey("tacho_bounce_time"));
}

// Linear ramps go straight from rpm to rpm_end over ramp_time. The coast values match rpm *
// (rpm_end / rpm)^(t / ramp_time): 3000 * 0.2^0.5 = 1341.64 at 10 s. With an end speed of 0 the
// coast runs down evenly, so 5 s of 20 gives 2250.
void TestSimRig::speedProfile_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("seconds");
  QTest::addColumn<double>("rpm");
  const QString down = "rpm = 3000\nrpm_end = 600\nramp_time = 20\n";
  QTest::newRow("no end speed") << "rpm = 3000\nramp_time = 20\nramp_shape = coast" << 10.0
                                << 3000.0;
  QTest::newRow("linear, halfway") << down << 10.0 << 1800.0;
  QTest::newRow("linear, at the start") << down << 0.0 << 3000.0;
  QTest::newRow("linear, after the ramp") << down << 25.0 << 600.0;
  QTest::newRow("coast, halfway") << down + "ramp_shape = coast" << 10.0 << 1341.6408;
  QTest::newRow("coast, a quarter") << down + "ramp_shape = coast" << 5.0 << 2006.2209;
  QTest::newRow("coast to rest runs down evenly")
      << "rpm = 3000\nrpm_end = 0\nramp_time = 20\nramp_shape = coast" << 5.0 << 2250.0;
  // 600 + (3000 - 600) * 15 / 20 = 2400.
  QTest::newRow("run-up") << "rpm = 600\nrpm_end = 3000\nramp_time = 20" << 15.0 << 2400.0;
  QTest::newRow("no ramp time: at the end at once") << down + "ramp_time = 0" << 0.0 << 600.0;
}

void TestSimRig::speedProfile() {
  QFETCH(QString, text);
  QFETCH(double, seconds);
  QFETCH(double, rpm);
  SimConfig c;
  QVERIFY(ParseSimConfig(text, &c).isEmpty());
  QVERIFY2(std::fabs(SimSpeedAt(c, seconds) - rpm) < 1e-3,
           qPrintable(QString::number(SimSpeedAt(c, seconds))));
}

// G(n) = r^3 / sqrt((1 - r^2)^2 + (2 zeta r)^2) with a lag of atan2(2 zeta r, 1 - r^2), against
// the speed the coefficients are given at. For Nc 1500 and zeta 0.05: G(1) = 10,
// G(2) = 8 / sqrt(9.04) = 2.66075, lags 90 and 176.186 degrees.
void TestSimRig::bearingResponse_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("bearing");
  QTest::addColumn<double>("rpm");
  QTest::addColumn<double>("ratio");
  QTest::addColumn<double>("turn");  // degrees the measured phase turns
  const QString rig = "rpm = 3000\nresonance1 = 1500\ndamping1 = 0.05\n";
  // Bearing index 1 has no resonance2, so its ratio is 1. At 1500 rpm against the given 3000, G(1)
  // / G(2) = 10 / 2.66075 = 3.75834, and 90 - 176.186 = -86.186 degrees. At rest the ratio is 0.
  // With rpm 0 the coefficients count as given at rpm_end.
  QTest::newRow("no resonance") << rig << 1 << 1500.0 << 1.0 << 0.0;
  QTest::newRow("at the given speed") << rig << 0 << 3000.0 << 1.0 << 0.0;
  QTest::newRow("at the critical speed") << rig << 0 << 1500.0 << 3.75834 << -86.186;
  QTest::newRow("at rest") << rig << 0 << 0.0 << 0.0 << 0.0;
  QTest::newRow("given at the end speed when rpm is 0")
      << "rpm = 0\nrpm_end = 3000\nresonance1 = 1500\ndamping1 = 0.05" << 0 << 1500.0 << 3.75834
      << -86.186;
}

void TestSimRig::bearingResponse() {
  QFETCH(QString, text);
  QFETCH(int, bearing);
  QFETCH(double, rpm);
  QFETCH(double, ratio);
  QFETCH(double, turn);
  SimConfig c;
  QVERIFY(ParseSimConfig(text, &c).isEmpty());
  const std::complex<double> k = SimResponseRatio(c, bearing, rpm);
  QVERIFY2(std::fabs(std::abs(k) - ratio) < 1e-4, qPrintable(QString::number(std::abs(k))));
  // The phase is checked only for a nonzero ratio, since a zero vector has no meaningful angle.
  if (ratio > 0)
    QVERIFY2(std::fabs(std::arg(k) * 180 / std::numbers::pi - turn) < 1e-3,
             qPrintable(QString::number(std::arg(k) * 180 / std::numbers::pi)));
  // The influence of either plane at that bearing, and its whole 1x, turn the same way.
  for (int plane = 0; plane < 2; ++plane)
    QVERIFY(std::abs(SimInfluenceAt(c, bearing, plane, rpm) -
                     std::polar(c.Influence[bearing][plane].Amount,
                                c.Influence[bearing][plane].AngleDeg * std::numbers::pi / 180) *
                         k) < 1e-9);
  // The whole 1x at that speed is the 1x at the given speed turned and scaled by the same ratio.
  QVERIFY(std::abs(SimVibration1xAt(c, bearing, rpm) - SimVibration1x(c, bearing) * k) < 1e-9);
}

QTEST_GUILESS_MAIN(TestSimRig)
#include "test_simrig.moc"
