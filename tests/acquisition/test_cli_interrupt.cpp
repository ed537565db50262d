// Ctrl+C on vintor-cli while it records: the stop request of the stop key, a failed exit, the
// module released, and in Test.dat only the whole blocks recorded before the stop.
#include <signal.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/support/TestFiles.h"

namespace {

constexpr qint64 kBlockBytes = 131072;

}  // namespace

class TestCliInterrupt : public QObject {
  Q_OBJECT
 private slots:
  void ctrlCStopsTheRecording_data();
  void ctrlCStopsTheRecording();
};

void TestCliInterrupt::ctrlCStopsTheRecording_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<int>("jsonLines");
  QTest::newRow("record") << QStringList{"record", "--blocks", "40"} << 1;
  // Three runs asked for: the stopped one is the last, and says so.
  QTest::newRow("meter") << QStringList{"meter", "--count", "3"} << 1;
}

void TestCliInterrupt::ctrlCStopsTheRecording() {
  QFETCH(QStringList, args);
  QFETCH(int, jsonLines);
  QTemporaryDir dir;
  // Five times real time: a block every 131 ms, 40 blocks would take five seconds.
  QVERIFY(vintor::test::WriteBytes(dir.filePath("SimE154.cfg"), "pace = 5\n"));
  QVERIFY(vintor::test::WriteBytes(dir.filePath("Kavero.cfg"), vintor::test::kSimSensorsConfig));
  QProcess cli;
  cli.setWorkingDirectory(dir.path());
  QByteArray err;
  bool sent = false;
  // The first block counted on stderr: the recording runs, and Ctrl+C reaches it.
  connect(&cli, &QProcess::readyReadStandardError, this, [&] {
    err += cli.readAllStandardError();
    if (!sent && err.contains(" Counter   1 from ")) {
      sent = true;
      ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    }
  });
  cli.start(QStringLiteral(VINTOR_CLI_PATH), args);
  QVERIFY(cli.waitForFinished(30000));
  err += cli.readAllStandardError();
  QVERIFY(sent);
  QCOMPARE(cli.exitStatus(), QProcess::NormalExit);  // not killed by the signal
  QCOMPARE(cli.exitCode(), 1);
  QVERIFY2(err.contains(" ADC Thread: F10 key pressed!\n F10 pressed!!!"), err.constData());
  QVERIFY2(err.contains(" ReleaseLInstance() --> OK"), err.constData());
  const QList<QByteArray> out = cli.readAllStandardOutput().split('\n');
  QCOMPARE(out.size() - 1, jsonLines);
  const QJsonObject json = QJsonDocument::fromJson(out[0]).object();
  QCOMPARE(json.value("AcqStatus").toInt(), -1);
  // Whole blocks only, fewer than asked: the recording ended within a block or two of the stop.
  const qint64 size = QFileInfo(dir.filePath("Test.dat")).size();
  QVERIFY2(size % kBlockBytes == 0 && size >= kBlockBytes && size <= 3 * kBlockBytes,
           qPrintable(QString::number(size)));
  if (json.contains("bytes")) QCOMPARE(json.value("bytes").toDouble(), double(size));
  QCOMPARE(vintor::test::ReadBytes(dir.filePath("Test.par")), QByteArray("0\r\n"));
}

QTEST_GUILESS_MAIN(TestCliInterrupt)
#include "test_cli_interrupt.moc"
