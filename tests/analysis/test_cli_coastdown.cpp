// vintor-cli rig with a speed change and a resonance, vintor-cli record, then vintor-cli
// coastdown on the recording, as a script would do it.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "tests/support/CliRun.h"

namespace {

using vintor::test::CliRun;

CliRun Cli(const QStringList& args, const QString& dir) {
  return vintor::test::RunCli(args, dir, 120000);
}

// Every line of stdout as a JSON object.
QList<QJsonObject> Lines(const QByteArray& out) {
  QList<QJsonObject> lines;
  for (const QByteArray& l : out.trimmed().split('\n'))
    if (!l.isEmpty()) lines << QJsonDocument::fromJson(l).object();
  return lines;
}

}  // namespace

class TestCliCoastDown : public QObject {
  Q_OBJECT
 private slots:
  void rigShowsTheSpeedChange();
  void coastDownThroughAResonance();
  void recordingsThatHoldNoTrack_data();
  void recordingsThatHoldNoTrack();
  void badArguments_data();
  void badArguments();

 private:
  // A fresh working directory with the rig set as given, and `blocks` recorded into Test.dat.
  QString Recorded(const QStringList& rig, int blocks);

  QTemporaryDir root_;
  int dirs_ = 0;
};

QString TestCliCoastDown::Recorded(const QStringList& rig, int blocks) {
  const QString dir = root_.filePath(QString::number(++dirs_));
  QDir().mkpath(dir);
  const CliRun set = Cli(QStringList{"rig", "set", "pace=0"} + rig, dir);
  if (set.exitCode != 0) qWarning("rig set: %s", set.err.constData());
  const CliRun record =
      Cli({"record", "--blocks", QString::number(blocks), "--gain", "0", "--dir", dir}, dir);
  if (record.exitCode != 0) qWarning("record: %s", record.err.constData());
  return dir;
}

// The speed change and the resonances as the rig shows them, and what the rotor does at the
// end speed: 4.5 mm/s at 60 degrees at 3000 rpm turned by G(600) / G(3000) for Nc 1500 and
// zeta 0.02, 0.028576 at -177.381 degrees (worked out apart).
void TestCliCoastDown::rigShowsTheSpeedChange() {
  QTemporaryDir dir;
  const CliRun r = Cli({"rig", "set", "rpm=3000", "rpm_end=600", "ramp_time=20", "ramp_shape=coast",
                        "resonance1=1500", "damping1=0.02", "--dir", dir.path()},
                       dir.path());
  QCOMPARE(r.exitCode, 0);
  vintor::test::CompareJsonSubset(
      r.json["speed"].toObject(),
      QJsonObject{{"rpm", 3000}, {"rpm_end", 600}, {"ramp_time", 20}, {"ramp_shape", "coast"}},
      1e-9);
  vintor::test::CompareJsonSubset(r.json["vibration"].toObject(),
                                  QJsonObject{{"V1o", 4.5}, {"F1", 60}, {"V2o", 2.8}, {"F2", 210}},
                                  1e-9);
  const QJsonArray resonance = r.json["resonance"].toArray();
  QCOMPARE(resonance.size(), 2);
  vintor::test::CompareJsonSubset(
      resonance[0].toObject(), QJsonObject{{"bearing", 1}, {"rpm", 1500}, {"damping", 0.02}}, 1e-9);
  QVERIFY(resonance[1].isNull());
  vintor::test::CompareJsonSubset(
      r.json["vibrationEnd"].toObject(),
      QJsonObject{{"V1o", 0.128594}, {"F1", 242.619}, {"V2o", 2.8}, {"F2", 210}}, 1e-5);
  // Taking the end speed out: a steady rotor again.
  const CliRun back = Cli({"rig", "set", "rpm_end=", "--dir", dir.path()}, dir.path());
  QCOMPARE(back.exitCode, 0);
  QVERIFY(back.json["speed"].toObject()["rpm_end"].isNull());
  QVERIFY(!back.json.contains("vibrationEnd"));
}

void TestCliCoastDown::coastDownThroughAResonance() {
  const QString dir = Recorded({"rpm=3000", "rpm_end=600", "ramp_time=20", "ramp_shape=coast",
                                "resonance2=1800", "damping2=0.05"},
                               32);
  const CliRun r = Cli({"coastdown", "Test.dat", "--service", "2000"}, dir);
  QCOMPARE(r.exitCode, 0);
  const QList<QJsonObject> lines = Lines(r.out);
  QVERIFY(lines.size() > 300);
  for (qsizetype i = 0; i + 1 < lines.size(); ++i)
    for (const char* key : {"rpm", "V1o", "F1", "V2o", "F2"})
      QVERIFY2(lines[i][key].isDouble(), key);
  // The points run from the top speed down.
  QVERIFY(lines.front()["rpm"].toDouble() > 2900);
  QVERIFY(lines[lines.size() - 2]["rpm"].toDouble() < 650);
  const QJsonObject last = lines.back();
  const QJsonArray critical = last["critical"].toArray();
  QCOMPARE(critical.size(), 1);
  const QJsonObject c = critical[0].toObject();
  QCOMPARE(c["channel"].toInt(), 2);
  QVERIFY2(std::fabs(c["rpm"].toDouble() / 1800 - 1) < 0.01,
           qPrintable(QString::number(c["rpm"].toDouble())));
  QVERIFY2(std::fabs(c["Q"].toDouble() / 10 - 1) < 0.1,
           qPrintable(QString::number(c["Q"].toDouble())));
  QVERIFY(c["phaseChange"].toDouble() > 45);
  QVERIFY(c["amplitude"].toDouble() > 5);
  // 10 % below the service speed with Q 10: under the rule of thumb's 15 %.
  QVERIFY(std::fabs(c["margin"].toDouble() - 10.0) < 1.0);
  QCOMPARE(c["warn"].toBool(), true);
  QVERIFY(last["edge"].toArray().isEmpty());
}

// Each refused recording: exit 1, the reason on stderr and in a last JSON line.
void TestCliCoastDown::recordingsThatHoldNoTrack_data() {
  QTest::addColumn<QStringList>("rig");
  QTest::addColumn<int>("blocks");
  QTest::addColumn<QString>("says");
  QTest::newRow("steady speed") << QStringList{"rpm=1480"} << 6 << "No speed change";
  QTest::newRow("no tachometer") << QStringList{"rpm=3000", "rpm_end=1000", "tacho_fault=no_signal"}
                                 << 6 << "No tachometer signal";
  QTest::newRow("bouncing tachometer")
      << QStringList{"rpm=3000", "rpm_end=1000", "tacho_fault=bounce"} << 6 << "bouncing edges";
  QTest::newRow("too few revolutions")
      << QStringList{"rpm=400", "rpm_end=390", "ramp_time=1"} << 1 << "Too few revolutions";
}

void TestCliCoastDown::recordingsThatHoldNoTrack() {
  QFETCH(QStringList, rig);
  QFETCH(int, blocks);
  QFETCH(QString, says);
  const QString dir = Recorded(rig, blocks);
  const CliRun r = Cli({"coastdown", "Test.dat"}, dir);
  QCOMPARE(r.exitCode, 1);
  QVERIFY2(r.err.contains(says.toUtf8()), r.err.constData());
  const QList<QJsonObject> lines = Lines(r.out);
  QCOMPARE(lines.size(), 1);
  QVERIFY(lines[0]["error"].toString().contains(says));
}

void TestCliCoastDown::badArguments_data() {
  QTest::addColumn<QStringList>("args");
  QTest::newRow("no file") << QStringList{"coastdown"};
  QTest::newRow("missing file") << QStringList{"coastdown", "nothing.dat"};
  QTest::newRow("revolutions 0") << QStringList{"coastdown", "Test.dat", "--revs", "0"};
  QTest::newRow("no parameter file") << QStringList{"coastdown", "Test.dat", "--par", "none.par"};
  QTest::newRow("service speed 0") << QStringList{"coastdown", "Test.dat", "--service", "0"};
}

void TestCliCoastDown::badArguments() {
  QFETCH(QStringList, args);
  QTemporaryDir dir;
  QFile dat(dir.filePath("Test.dat"));
  QVERIFY(dat.open(QIODevice::WriteOnly));
  dat.write(QByteArray(8 * 1000, '\0'));
  dat.close();
  const CliRun r = Cli(args, dir.path());
  QCOMPARE(r.exitCode, 2);
  QVERIFY(r.out.isEmpty());
  QVERIFY(!r.err.isEmpty());
}

QTEST_GUILESS_MAIN(TestCliCoastDown)
#include "test_cli_coastdown.moc"
