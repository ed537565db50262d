// vintor-cli: the 1x values in another unit (--units) and the vibration severity zones.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "tests/support/CliRun.h"
#include "tests/support/TestFiles.h"

using vintor::test::CliRun;
using vintor::test::RunCli;

namespace {

QList<QJsonObject> Lines(const CliRun& r) {
  QList<QJsonObject> out;
  for (const QByteArray& line : r.out.trimmed().split('\n'))
    out << QJsonDocument::fromJson(line).object();
  return out;
}

bool Near(const QJsonValue& v, double expected, double relative) {
  return v.isDouble() && std::fabs(v.toDouble() / expected - 1) < relative;
}

}  // namespace

class TestCliUnits : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void severity_data();
  void severity();
  void badArguments_data();
  void badArguments();
  void meterAddsUnitsAndZones();
  void measureAddsUnits();

 private:
  QTemporaryDir work_;
};

// A quiet rotor far from every zone boundary: 1.0 mm/s on channel 1, 3.5 mm/s on channel 2.
void TestCliUnits::initTestCase() {
  QVERIFY(work_.isValid());
  QVERIFY(vintor::test::WriteBytes(work_.filePath("SimE154.cfg"),
                                   "pace = 0\nrpm_wander = 0\n"
                                   "ch1_1x = 1.0\nch1_2x = 0\nch1_3x = 0\nch1_noise = 0.1\n"
                                   "ch2_1x = 3.5\nch2_2x = 0\nch2_3x = 0\nch2_noise = 0.1\n"));
}

void TestCliUnits::severity_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("zone");
  QTest::addColumn<QList<double>>("limits");
  auto row = [](const char* name, const char* group, const char* support,
                const char* v) -> QTestData& {
    return QTest::newRow(name) << QStringList{"severity", "--group", group, "--support",
                                              support,    "--v",     v};
  };
  row("g1 rigid on A/B", "1", "rigid", "2.3") << QString("B") << QList<double>{2.3, 4.5, 7.1};
  row("g1 flexible still", "1", "flexible", "0") << QString("A") << QList<double>{3.5, 7.1, 11.0};
  row("g2 rigid below B/C", "2", "rigid", "2.79") << QString("B") << QList<double>{1.4, 2.8, 4.5};
  row("g2 flexible on C/D", "2", "flexible", "7.1") << QString("D") << QList<double>{2.3, 4.5, 7.1};
}

void TestCliUnits::severity() {
  QFETCH(QStringList, args);
  QFETCH(QString, zone);
  QFETCH(QList<double>, limits);
  const CliRun r = RunCli(args);
  QCOMPARE(r.exitCode, 0);
  QCOMPARE(r.json.value("zone").toString(), zone);
  QJsonArray want;
  for (double l : limits) want.append(l);
  QCOMPARE(r.json.value("limits").toArray(), want);
}

// Each refused with exit 2, nothing on stdout, and stderr naming what was wrong.
void TestCliUnits::badArguments_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("hint");
  const QStringList g1{"severity", "--group", "1", "--support"};
  QTest::newRow("severity without --v") << QStringList(g1) + QStringList{"rigid"} << QString("--v");
  QTest::newRow("severity group 3")
      << QStringList{"severity", "--group", "3", "--support", "rigid", "--v", "1"}
      << QString("--group");
  QTest::newRow("severity no group")
      << QStringList{"severity", "--group", "none", "--support", "rigid", "--v", "1"}
      << QString("--group");
  QTest::newRow("severity soft support")
      << g1 + QStringList{"soft", "--v", "1"} << QString("--support");
  QTest::newRow("severity negative") << g1 + QStringList{"rigid", "--v", "-0.5"} << QString("--v");
  QTest::newRow("severity not a number")
      << g1 + QStringList{"rigid", "--v", "nan"} << QString("--v");
  QTest::newRow("meter unknown unit")
      << QStringList{"meter", "--units", "mils"} << QString("--units");
  QTest::newRow("meter group alone")
      << QStringList{"meter", "--group", "1"} << QString("--support");
  QTest::newRow("measure unknown unit")
      << QStringList{"measure", "SimE154.cfg", "--units", "mm/s-rms"} << QString("--units");
}

void TestCliUnits::badArguments() {
  QFETCH(QStringList, args);
  QFETCH(QString, hint);
  const CliRun r = RunCli(args, work_.path());
  QCOMPARE(r.exitCode, 2);
  QVERIFY(r.out.isEmpty());
  QVERIFY2(r.err.contains(hint.toUtf8()), r.err.constData());
}

void TestCliUnits::meterAddsUnitsAndZones() {
  // Without the options and without a display settings file: the fields of today, no more.
  CliRun r = RunCli({"meter", "--aver", "8", "--dir", work_.path()});
  QCOMPARE(r.exitCode, 0);
  QVERIFY(!r.json.contains("units") && !r.json.contains("zone1"));

  // The zones of the working directory's display settings: group 2 on rigid supports.
  QVERIFY(vintor::test::WriteBytes(work_.filePath("Display.cfg"),
                                   "units=in/s\r\ngroup=2\r\nsupport=rigid\r\n"));
  // --units g-pk: 1.0 mm/s at 1476.6 rev/min (omega 154.63 rad/s) is 0.02230 g;
  // 3.5 mm/s is 0.07805 g. The mm/s fields stay.
  r = RunCli({"meter", "--count", "2", "--aver", "8", "--units", "g-pk", "--dir", work_.path()});
  QCOMPARE(r.exitCode, 0);
  const QList<QJsonObject> lines = Lines(r);
  QCOMPARE(lines.size(), 2);
  for (const QJsonObject& o : lines) {
    QCOMPARE(o.value("units").toString(), QString("g-pk"));
    QVERIFY2(Near(o.value("V1o"), 1.0, 0.03), qPrintable(QJsonDocument(o).toJson()));
    QVERIFY2(Near(o.value("V1oU"), 0.02230, 0.03), qPrintable(QJsonDocument(o).toJson()));
    QVERIFY2(Near(o.value("V2oU"), 0.07805, 0.03), qPrintable(QJsonDocument(o).toJson()));
    QCOMPARE(o.value("zone1").toString(), QString("A"));  // 1.0 < 1.4
    QCOMPARE(o.value("zone2").toString(), QString("C"));  // 2.8 <= 3.5 < 4.5
  }

  // The options win over the file: for group 1 on rigid supports 3.5 lies in zone B.
  r = RunCli({"meter", "--aver", "8", "--group", "1", "--support", "rigid", "--dir", work_.path()});
  QCOMPARE(r.exitCode, 0);
  QCOMPARE(r.json.value("zone1").toString(), QString("A"));
  QCOMPARE(r.json.value("zone2").toString(), QString("B"));
  QVERIFY(QFile::remove(work_.filePath("Display.cfg")));
}

void TestCliUnits::measureAddsUnits() {
  const QString dat = work_.filePath("Test.dat");
  QVERIFY(QFile::exists(dat));  // the recording the meter runs above left
  // in/s: 3.5 mm/s is 0.1378 in/s; um-pp of 1.0 mm/s at 1476.6 rev/min is 18.29 um.
  // Averaged over as many revolutions as the meter recorded.
  CliRun r = RunCli({"measure", dat, "--aver", "8", "--units", "in/s"});
  QCOMPARE(r.exitCode, 0);
  QCOMPARE(r.json.value("units").toString(), QString("in/s"));
  QVERIFY(Near(r.json.value("V2oU"), 0.1378, 0.03));
  QVERIFY(Near(r.json.value("V2o"), 3.5, 0.03));
  r = RunCli({"measure", dat, dat, "--aver", "8", "--units", "um-pp"});
  QCOMPARE(r.exitCode, 0);
  const QList<QJsonObject> lines = Lines(r);
  QCOMPARE(lines.size(), 2);
  for (const QJsonObject& o : lines) QVERIFY(Near(o.value("V1oU"), 18.29, 0.03));
}

QTEST_GUILESS_MAIN(TestCliUnits)
#include "test_cli_units.moc"
