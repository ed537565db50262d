// vintor-cli job show / job resume-check on journals written into a working directory: what a
// script reads of a job, the exit codes, and journals that are missing or cannot be read.
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include "JournalFixture.h"
#include "tests/support/CliRun.h"
#include "tests/support/TestFiles.h"

using namespace vintor;
using namespace vintor::test;

namespace {

// The journals the working directory holds: "1" and "2" unfinished, "1f" and "2f" finished,
// "1x" and "2x" cut short.
void Put(const QString& dir, const QStringList& journals) {
  for (const QString& what : journals) {
    // A leading '2' selects the two-plane mode; anything else selects single plane.
    const BalancingMode mode =
        what.startsWith('2') ? BalancingMode::TwoPlane : BalancingMode::SinglePlane;
    JobJournal j = SampleJournal(mode);
    j.finished = what.endsWith('f');
    QByteArray bytes = JournalBytes(j);
    // Dropping the last 40 bytes leaves a journal that the CLI reports as truncated.
    if (what.endsWith('x')) bytes.chop(40);
    // The path depends only on the folder and the mode, so two entries of the same mode overwrite
    // each other and the later one stays. QVERIFY here leaves only Put, so the calling test keeps
    // running after a failed write.
    QVERIFY(WriteBytes(JournalPath(dir, mode), bytes));
  }
}

}  // namespace

class TestJobCli : public QObject {
  Q_OBJECT
 private slots:
  void show();
  void resumeCheck_data();
  void resumeCheck();
  void failures_data();
  void failures();
};

void TestJobCli::show() {
  QTemporaryDir dir;
  Put(dir.path(), {"2"});
  // show reads the one journal chosen by --mode from the folder given with --dir.
  const CliRun r = RunCli({"job", "show", "--mode", "2", "--dir", dir.path()});
  QCOMPARE(r.exitCode, 0);
  // The sample's Run#1 was repeated and its RunC failed: only Run#0 is done.
  CompareJsonSubset(r.json,
                    QJsonDocument::fromJson(R"({"file":"Job2.json","mode":2,"version":1,
                        "finished":false,"changed":"2026-01-08 14:03:05","nextStep":"RunC",
                        "stepsDone":["Run#0"]})")
                        .object(),
                    0);
  // One record per planned run, in order. In the sample, Run#1 is marked repeated and RunC is not
  // measured.
  const QJsonArray runs = r.json["runs"].toArray();
  QCOMPARE(runs.size(), 3);
  CompareJsonSubset(runs[0].toObject(),
                    QJsonDocument::fromJson(R"({"step":"Run#0","archive":"260108140305P2Run0",
                        "measured":true,"success":true,"repeated":false,"RPM":1497.3333333333333,
                        "V1o":4.5,"F1":60.25,"V2o":2,"F2":200})")
                        .object(),
                    0);
  QCOMPARE(runs[1].toObject()["repeated"], QJsonValue(true));
  QCOMPARE(runs[2].toObject()["measured"], QJsonValue(false));
  // Correction texts are passed on as strings, not as numbers, here with a comma as the decimal
  // separator.
  QCOMPARE(r.json["correction"].toObject()["EditM1"], QJsonValue("15,1"));
  QCOMPARE(r.json["correction"].toObject()["EditF1"], QJsonValue("179"));
  // Written again, nothing changed on the disk.
  QCOMPARE(ReadBytes(JournalPath(dir.path(), BalancingMode::TwoPlane)),
           JournalBytes(SampleJournal(BalancingMode::TwoPlane)));
}

void TestJobCli::resumeCheck_data() {
  QTest::addColumn<QStringList>("journals");
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QString>("expect");
  // Exit code 0 means at least one job can be resumed. Exit code 1 means none can, whether the
  // folder is empty, every job is finished or the only unfinished one is unreadable.
  QTest::newRow("none") << QStringList{} << QStringList{} << 1
                        << R"({"resumable":[],"unreadable":[]})";
  QTest::newRow("two-plane unfinished")
      << QStringList{"1f", "2"} << QStringList{} << 0
      << R"({"resumable":[{"mode":2,"changed":"2026-01-08 14:03:05","nextStep":"RunC"}],
             "unreadable":[]})";
  QTest::newRow("both finished") << QStringList{"1f", "2f"} << QStringList{} << 1
                                 << R"({"resumable":[],"unreadable":[]})";
  // A truncated journal is listed under unreadable with its mode and problem, not under resumable.
  QTest::newRow("one cut short") << QStringList{"1x", "2f"} << QStringList{} << 1
                                 << R"({"resumable":[],"unreadable":[{"mode":1,
                                        "problem":"truncated"}]})";
  // --mode 1 limits the check to the single-plane journal, which does not exist, and a missing
  // journal appears in neither list.
  QTest::newRow("only the mode asked") << QStringList{"2"} << QStringList{"--mode", "1"} << 1
                                       << R"({"resumable":[],"unreadable":[]})";
}

void TestJobCli::resumeCheck() {
  QFETCH(QStringList, journals);
  QFETCH(QStringList, args);
  QFETCH(int, exitCode);
  QFETCH(QString, expect);
  QTemporaryDir dir;
  Put(dir.path(), journals);
  // No --dir is given; the journals are found through the folder handed to RunCli.
  const CliRun r = RunCli(QStringList{"job", "resume-check"} + args, dir.path());
  QCOMPARE(r.exitCode, exitCode);
  // The whole object is compared, so an extra key would fail here, unlike the subset check in
  // show.
  QCOMPARE(r.json, QJsonDocument::fromJson(expect.toUtf8()).object());
}

void TestJobCli::failures_data() {
  QTest::addColumn<QStringList>("journals");
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QString>("err");
  // Exit code 1 marks a missing or unreadable journal; exit code 2 marks a usage error.
  QTest::newRow("no journal") << QStringList{"2"} << QStringList{"show", "--mode", "1"} << 1
                              << "vintor-cli: Job1.json: no job journal\n";
  // Only this prefix is fixed; the text after the colon is not checked.
  QTest::newRow("cut short") << QStringList{"2x"} << QStringList{"show", "--mode", "2"} << 1
                             << "vintor-cli: Job2.json cannot be read (truncated): ";
  QTest::newRow("no mode") << QStringList{} << QStringList{"show"} << 2
                           << "vintor-cli: --mode 1 or --mode 2 is required\n";
  QTest::newRow("mode 3") << QStringList{} << QStringList{"resume-check", "--mode", "3"} << 2
                          << "vintor-cli: --mode 1 or --mode 2 is required\n";
  QTest::newRow("no action") << QStringList{} << QStringList{} << 2
                             << "vintor-cli: show, resume-check or report expected\n";
  QTest::newRow("unknown action") << QStringList{} << QStringList{"print"} << 2
                                  << "vintor-cli: unknown action print\n";
  QTest::newRow("no such folder") << QStringList{}
                                  << QStringList{"show", "--mode", "1", "--dir", "/no/such/folder"}
                                  << 2 << "vintor-cli: no such directory: /no/such/folder\n";
}

void TestJobCli::failures() {
  QFETCH(QStringList, journals);
  QFETCH(QStringList, args);
  QFETCH(int, exitCode);
  QFETCH(QString, err);
  QTemporaryDir dir;
  Put(dir.path(), journals);
  const CliRun r = RunCli(QStringList{"job"} + args, dir.path());
  QCOMPARE(r.exitCode, exitCode);
  // The message only has to start with the expected text, and the actual error output is printed
  // if it does not.
  QVERIFY2(QString::fromLocal8Bit(r.err).startsWith(err), r.err.constData());
  // Every failure must leave the standard output empty.
  QCOMPARE(r.out, QByteArray());
}

QTEST_GUILESS_MAIN(TestJobCli)
#include "test_job_cli.moc"
