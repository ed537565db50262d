// Numbers that cannot be shown: a result that is not finite, or an input that leaves nothing to
// measure, fails with a message (exit 1); never a JSON null, an "INF" or an empty success.
#include <QTemporaryDir>
#include <QtTest>

#include "tests/measurement/SynthRecording.h"
#include "tests/support/CliRun.h"
#include "tests/support/TestFiles.h"
#include "tests/tables/TableTestUtil.h"

using namespace vintor;

// Every row runs one command in a single folder prepared by initTestCase and expects a failure
// with a message, never an unusable number.
class TestResults : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void failsWithoutANumber_data();
  void failsWithoutANumber();

 private:
  // Shared by all rows for the whole test case, unlike the per-row folders of the other guards.
  QTemporaryDir dir_;
};

void TestResults::initTestCase() {
  test::SynthSpec s;
  s.ch1 = {300, 60, 1, 5, 0};
  QVERIFY(test::WriteRaw(dir_.filePath("X.dat"), test::MakeRecording(s)));
  QVERIFY(test::WriteBytes(dir_.filePath("X.par"), "0\r\n"));
  // Seven bytes, too short for a whole frame, as the broadband row's message says.
  QVERIFY(test::WriteBytes(dir_.filePath("short.dat"), QByteArray(7, '\1')));
  // 1e-320 is a subnormal double, above zero yet too small; the row expects the command to refuse
  // it with exit 2.
  QVERIFY(test::WriteBytes(dir_.filePath("tiny.cfg"), "1e-320\r\n20\r\n0\r\n0\r\n100\r\n"));
  // An archive whose record holds an infinite number, stored by another program (SQLite reads
  // 9e999 as infinity).
  QCOMPARE(test::RunCli({"archive", "add", "--mode", "1", "Name=Fan"}, dir_.path()).exitCode, 0);
  // RunSql answers an empty string when the statement succeeds.
  QCOMPARE(tabletest::RunSql(dir_.filePath("ArchTable1.db"), {"UPDATE ArchTable1 SET VO1 = 9e999"}),
           QString());
}

void TestResults::failsWithoutANumber_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QString>("message");  // on stderr, or in the JSON's "failure"
  // Shared run arguments for the two-plane rows; failsWithoutANumber prepends "balance2" whenever
  // the first argument is "--run0".
  const QStringList runs{"--run0", "1@0,1@0", "--run1", "2@10,1@0", "--run2", "1@0,2@20"};
  QTest::newRow("two planes, a trial mass of 1e308 g")
      << runs + QStringList{"--trial-mass1", "1", "--trial-mass2", "1e308"} << 1
      << "\"failure\":\"not-finite\"";
  QTest::newRow("two planes, a radius of 1e308 mm")
      << runs + QStringList{"--trial-mass1", "2", "--trial-mass2", "1", "--radius1", "1e308"} << 1
      << "\"failure\":\"not-finite\"";
  QTest::newRow("one plane, a trial mass of 1e308 g")
      << QStringList{"balance1", "--run0", "20@0", "--coeff", "3,4", "--trial-mass", "1e308"} << 1
      << "\"failure\":\"not-finite\"";
  QTest::newRow("one plane, a radius of 1e308 mm")
      << QStringList{"balance1",     "--run0", "2@0",      "--coeff", "3,4",
                     "--trial-mass", "10",     "--radius", "1e308"}
      << 1 << "\"failure\":\"not-finite\"";
  // 1e308 + 1e308 = 2e308, beyond the largest double of about 1.8e308, so the sum becomes
  // infinite.
  QTest::newRow("masses adding up beyond any number")
      << QStringList{"vector", "combine", "1e308@0", "1e308@0"} << 1
      << "the result M is not a finite number";
  // The two directions are almost parallel, so the parts needed to make up 1e308 exceed the range
  // of a double.
  QTest::newRow("a split onto angles a millionth of a degree apart")
      << QStringList{"vector", "split", "1e308@45", "--at", "0,0.000001"} << 1
      << "is not a finite number";
  QTest::newRow("a sensitivity of 1e-320")
      << QStringList{"measure", "X.dat", "--config", "tiny.cfg"} << 2
      << "sensitivities must be above 0";
  QTest::newRow("broadband, less than one frame")
      << QStringList{"broadband", "short.dat", "--output", "bb.txt"} << 1
      << "short.dat holds no whole frame: nothing to measure";
  QTest::newRow("broadband, --begin past the end")
      << QStringList{"broadband", "X.dat", "--output", "bb.txt", "--begin", "100000000"} << 1
      << "no point of 16 lines lies from --begin 100000000";
  QTest::newRow("broadband, --end before the first point")
      << QStringList{"broadband", "X.dat", "--output", "bb.txt", "--end", "5"} << 1
      << "no point of 16 lines lies from --begin 1 to --end 5";
  QTest::newRow("a stored number that is not finite")
      << QStringList{"archive", "list", "--mode", "1"} << 1
      << "record 1: VO1 holds a number that is not finite";
}

void TestResults::failsWithoutANumber() {
  QFETCH(QStringList, args);
  QFETCH(int, exitCode);
  QFETCH(QString, message);
  // Puts back the command the two-plane rows leave out.
  if (args[0] == "--run0") args.prepend("balance2");
  const test::CliRun r = test::RunCli(args, dir_.path());
  QCOMPARE(r.exitCode, exitCode);
  // The message may be on stderr or, in JSON results, in the "failure" field on stdout.
  QVERIFY2((r.err + r.out).contains(message.toUtf8()), (r.err + r.out).constData());
  // None of the forms in which an unusable number could print may appear on stdout.
  QVERIFY2(!r.out.contains("null") && !r.out.contains("INF") && !r.out.contains("NAN"),
           r.out.constData());
  // A silent failure is not allowed: with no stdout, stderr must explain.
  if (r.out.isEmpty()) QVERIFY(!r.err.isEmpty());
}

QTEST_GUILESS_MAIN(TestResults)
#include "test_results.moc"
