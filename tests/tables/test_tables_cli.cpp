// vintor-cli archive / coeffs: JSON lines in field order, the report from the shared writer,
// exit codes, and messages naming the file when a table cannot be used.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "TableTestUtil.h"
#include "balancing/core/BalTables.h"
#include "tests/support/CliRun.h"

using namespace vintor;
using namespace tabletest;
using vintor::test::Snapshot;

// Each test works in its own temporary directory, which is the working directory of the
// command-line runs unless --dir names another.
class TestTablesCli : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void coeffsAddAndList();
  void archiveAddRounds();
  void archiveReport_data();
  void archiveReport();
  void badArguments_data();
  void badArguments();
  void unusableTable_data();
  void unusableTable();
  void checkedBeforeUse_data();
  void checkedBeforeUse();

 private:
  std::unique_ptr<QTemporaryDir> dir_;
};

namespace {

// The messages are read as text: they name files.
struct Run {
  // Stays -1 unless RunCli fills it in.
  int exitCode = -1;
  // Kept as raw bytes, so the JSON lines can be compared exactly, byte for byte.
  QByteArray out;
  QString err;
};

Run RunCli(const QStringList& args, const QString& dir) {
  const test::CliRun r = test::RunCli(args, dir);
  // stderr is decoded as UTF-8, so messages that hold file paths can be searched as text.
  return {r.exitCode, r.out, QString::fromUtf8(r.err)};
}

}  // namespace

void TestTablesCli::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
}

void TestTablesCli::cleanup() { dir_.reset(); }

void TestTablesCli::coeffsAddAndList() {
  // Field names are matched without regard to case: r11, R42, m1 and L1 land in R11, R42, M1 and
  // L1. "D2=" with nothing after it leaves D2 null, and the name keeps its Cyrillic letters and
  // both kinds of quote.
  Run r = RunCli({"coeffs", "add", "--mode", "2", QString::fromUtf8("name=Вентилятор \"3\" 'Б'"),
                  "r11=1.5", "R42=-0.412", "m1=10", "L1=6", "D2="},
                 dir_->path());
  QCOMPARE(r.exitCode, 0);
  QCOMPARE(r.out, QByteArray("{\"record\":1}\n"));
  // --dir sends the command to dir_ while it runs from the system temporary directory. An add with
  // no fields still makes a record, number 2.
  r = RunCli({"coeffs", "add", "--mode", "2", "--dir", dir_->path()}, QDir::tempPath());
  QCOMPARE(r.out, QByteArray("{\"record\":2}\n"));

  r = RunCli({"coeffs", "list", "--mode", "2"}, dir_->path());
  QCOMPARE(r.exitCode, 0);
  const QList<QByteArray> lines = r.out.split('\n');
  // Each record is one JSON line ending in '\n', so two records split into three pieces, the last
  // one empty.
  QCOMPARE(lines.size(), 3);
  // The keys follow the table's field order, not the order typed, and every field not given
  // appears as null.
  QCOMPARE(
      QString::fromUtf8(lines[0]),
      QString::fromUtf8("{\"record\":1,\"Thr\":1,\"Name\":\"Вентилятор \\\"3\\\" 'Б'\",\"L1\":6,"
                        "\"M1\":10,\"D1\":null,\"M2\":null,\"D2\":null,\"R11\":1.5,"
                        "\"R12\":null,\"R21\":null,\"R22\":null,\"R31\":null,\"R32\":null,"
                        "\"R41\":null,\"R42\":-0.412}"));
  QVERIFY(lines[1].startsWith("{\"record\":2,\"Thr\":2,\"Name\":null,"));
  QVERIFY(lines[2].isEmpty());

  // The other mode's table is its own file, not there yet: empty, and a listing makes none.
  r = RunCli({"coeffs", "list", "--mode", "1"}, dir_->path());
  QCOMPARE(r.exitCode, 0);
  // Listing a mode whose file does not exist prints nothing and exits 0.
  QVERIFY(r.out.isEmpty());
  QVERIFY(!QFile::exists(dir_->filePath("KftTable1.db")));
}

// Measured values as "F9 - Archive" stores them; the tolerances as typed.
void TestTablesCli::archiveAddRounds() {
  // The measured values are rounded to two decimals when stored (VO1 3.456 becomes 3.46, D1
  // 1520.254 becomes 1520.25). The tolerance dop_v keeps 2.345 as typed, and a date without
  // seconds gets ":00".
  Run r = RunCli({"archive", "add", "--mode", "1", "VO1=3.456", "dop_v=2.345", "d1=1520.254",
                  "Date=2024-03-05 14:30", "place=Shop 2"},
                 dir_->path());
  QCOMPARE(r.exitCode, 0);
  QCOMPARE(r.out, QByteArray("{\"record\":1}\n"));
  // In mode 2, VO8 = 0.005 is stored rounded to two decimals, and the list below expects 0.01.
  r = RunCli({"archive", "add", "--mode", "2", "VO8=0.005"}, dir_->path());
  QCOMPARE(r.exitCode, 0);

  r = RunCli({"archive", "list", "--mode", "1"}, dir_->path());
  QCOMPARE(r.out, QByteArray("{\"record\":1,\"NAME\":null,\"Date\":\"2024-03-05 14:30:00\","
                             "\"Place\":\"Shop 2\",\"VO1\":3.46,\"VO7\":null,\"DOP_V\":2.345,"
                             "\"D1\":1520.25,\"D7\":null,\"DOP_D\":null}\n"));
  r = RunCli({"archive", "list", "--mode", "2"}, dir_->path());
  // Without Date, the time of adding.
  QVERIFY2(QRegularExpression("^\\{\"record\":1,\"NAME\":null,\"Date\":\"\\d{4}-\\d\\d-\\d\\d "
                              "\\d\\d:\\d\\d:\\d\\d\",\"Place\":null,\"VO1\":null,\"VO2\":null,"
                              "\"VO7\":null,\"VO8\":0.01,")
               .match(QString::fromUtf8(r.out))
               .hasMatch(),
           r.out.constData());
}

void TestTablesCli::archiveReport_data() {
  // Each row gives the mode, the fields of the record to report, and the fixture file holding the
  // exact bytes expected.
  QTest::addColumn<QString>("mode");
  QTest::addColumn<QStringList>("fields");
  QTest::addColumn<QString>("fixture");
  QTest::newRow("single") << "1"
                          << QStringList{"NAME=Fan 3",
                                         "Place=Shop 2, bay 4",
                                         "Date=2024-03-05 14:30:00",
                                         "VO1=3.46",
                                         "VO7=0.84",
                                         "DOP_V=2.8",
                                         "D1=1520.25",
                                         "D7=95.5",
                                         "DOP_D=300"}
                          << "report1_named.txt";
  QTest::newRow("two") << "2"
                       << QStringList{QString::fromUtf8("NAME=Вентилятор №3"),
                                      QString::fromUtf8("Place=Цех 2"),
                                      "Date=2024-12-31 23:59:59",
                                      "VO1=3.46",
                                      "VO2=2.1",
                                      "VO7=0.84",
                                      "VO8=0.5",
                                      "DOP_V=2.8",
                                      "D1=1520.25",
                                      "D2=810",
                                      "D7=95.5",
                                      "D8=40.04",
                                      "DOP_D=300"}
                       << "report2_named.txt";
}

// The same bytes as the archive window writes, by default into the working directory.
void TestTablesCli::archiveReport() {
  QFETCH(QString, mode);
  QFETCH(QStringList, fields);
  QFETCH(QString, fixture);
  const QByteArray expected = ReadBytes(QStringLiteral(FIXTURES "/") + fixture);
  // A first record "first" is added, so the report is asked for record 2 and must pick that record
  // and not the first or last one found.
  QVERIFY(RunCli({"archive", "add", "--mode", mode, "NAME=first"}, dir_->path()).exitCode == 0);
  QCOMPARE(RunCli(QStringList{"archive", "add", "--mode", mode} + fields, dir_->path()).exitCode,
           0);

  Run r = RunCli({"archive", "report", "--mode", mode, "--record", "2"}, dir_->path());
  QCOMPARE(r.exitCode, 0);
  // With no --output, the report is written to Protokol.txt in the working directory.
  QCOMPARE(ReadBytes(dir_->filePath("Protokol.txt")), expected);
  const QString other = dir_->filePath("other.txt");
  // --output names the file and --dir names the table directory, while the command runs from
  // elsewhere; the bytes are the same.
  r = RunCli({"archive", "report", "--mode", mode, "--record", "2", "--output", other, "--dir",
              dir_->path()},
             QDir::tempPath());
  QCOMPARE(r.exitCode, 0);
  QCOMPARE(ReadBytes(other), expected);

  r = RunCli({"archive", "report", "--mode", mode, "--record", "3"}, dir_->path());
  // Asking for a record that is not there is exit code 1, a table problem, not exit code 2 as for
  // bad arguments.
  QCOMPARE(r.exitCode, 1);
  QVERIFY2(r.err.contains("no record 3"), qPrintable(r.err));
}

void TestTablesCli::badArguments_data() {
  // Each row is a command line that must be refused as a usage error.
  QTest::addColumn<QStringList>("args");
  QTest::newRow("no mode") << QStringList{"coeffs", "list"};
  QTest::newRow("mode 3") << QStringList{"coeffs", "list", "--mode", "3"};
  QTest::newRow("no action") << QStringList{"archive", "--mode", "1"};
  QTest::newRow("unknown action") << QStringList{"archive", "remove", "--mode", "1"};
  QTest::newRow("coeffs report") << QStringList{"coeffs", "report", "--mode", "1", "--record", "1"};
  QTest::newRow("field of the other mode") << QStringList{"coeffs", "add", "--mode", "1", "R21=1"};
  QTest::newRow("Thr") << QStringList{"coeffs", "add", "--mode", "1", "Thr=5"};
  // A comma is not taken as a decimal mark on the command line, whatever the system uses.
  QTest::newRow("not a number") << QStringList{"coeffs", "add", "--mode", "1", "R11=1,5"};
  QTest::newRow("not finite") << QStringList{"coeffs", "add", "--mode", "1", "R11=inf"};
  QTest::newRow("no value") << QStringList{"coeffs", "add", "--mode", "1", "R11"};
  // "R11" and "r11" are the same field, so giving both counts as giving it twice.
  QTest::newRow("twice") << QStringList{"coeffs", "add", "--mode", "1", "R11=1", "r11=2"};
  QTest::newRow("bad date") << QStringList{"archive", "add", "--mode", "1", "Date=yesterday"};
  QTest::newRow("no record") << QStringList{"archive", "report", "--mode", "1"};
  QTest::newRow("record 0") << QStringList{"archive", "report", "--mode", "1", "--record", "0"};
  QTest::newRow("record on list") << QStringList{"archive", "list", "--mode", "1", "--record", "1"};
  QTest::newRow("words on list") << QStringList{"archive", "list", "--mode", "1", "VO1=1"};
  QTest::newRow("no such dir") << QStringList{"archive", "list",  "--mode",
                                              "1",       "--dir", "/nonexistent/dir"};
  QTest::newRow("busy timeout not a number")
      << QStringList{"coeffs", "list", "--mode", "1", "--busy-timeout", "2s"};
  // The busy timeout must be a non-negative whole number; "2s" and "-1" are both refused.
  QTest::newRow("negative busy timeout")
      << QStringList{"coeffs", "list", "--mode", "1", "--busy-timeout", "-1"};
}

// Wrong words are refused before any file is touched.
void TestTablesCli::badArguments() {
  QFETCH(QStringList, args);
  const Run r = RunCli(args, dir_->path());
  // Exit code 2 marks a usage error: the reason is on stderr and nothing is on stdout.
  QCOMPARE(r.exitCode, 2);
  QVERIFY(!r.err.isEmpty());
  QVERIFY(r.out.isEmpty());
  // No file of any kind may appear in the directory, so no table was created before the arguments
  // were checked.
  QVERIFY(QDir(dir_->path()).entryList(QDir::Files).isEmpty());
}

void TestTablesCli::unusableTable_data() {
  // The kind chooses how KftTable1.db is prepared before the failing add; the problem is the
  // fragment expected on stderr.
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("problem");
  QTest::newRow("damaged") << "damaged"
                           << "damaged or is not a table file";
  QTest::newRow("older shape") << "older"
                               << "older shape, missing field(s) R12";
  QTest::newRow("read-only") << "readonly"
                             << "read-only";
  QTest::newRow("locked") << "locked"
                          << "locked by another program";
}

// Exit 1 with the file and the problem on stderr; the file stays as it was.
void TestTablesCli::unusableTable() {
  QFETCH(QString, kind);
  QFETCH(QString, problem);
  const QString path = dir_->filePath("KftTable1.db");
  if (kind == "damaged") {
    // 3000 bytes from RandomBytes fill the file, so it does not read as a table file.
    QVERIFY(WriteBytes(path, RandomBytes(3000, 5)));
  } else if (kind == "older") {
    // The mode-1 table is created with every field except R12, and with one record in it.
    QCOMPARE(RunSql(path, {"CREATE TABLE KftTable1 (Thr INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "Name TEXT, L1 REAL, M1 REAL, D1 REAL, R11 REAL)",
                           "INSERT INTO KftTable1 (Name) VALUES ('kept')"}),
             QString());
  } else {
    // A usable table with one record is made through the command line first; for read-only, the
    // owner is then left only read permission.
    QCOMPARE(RunCli({"coeffs", "add", "--mode", "1", "Name=kept"}, dir_->path()).exitCode, 0);
    if (kind == "readonly") QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
  }
  // The bytes are read after the file is prepared and before the lock is taken and the add is
  // tried.
  const QByteArray before = ReadBytes(path);
  std::unique_ptr<Locker> locker;
  if (kind == "locked") {
    // The Locker keeps KftTable1.db locked for as long as it lives, and Locked() confirms the lock
    // was taken before the command runs.
    locker = std::make_unique<Locker>(TABLE_WRITER, dir_->path(), "KftTable1.db");
    QVERIFY(locker->Locked());
  }
  // A short wait for the lock keeps the test quick; the message is the same.
  const Run r =
      RunCli({"coeffs", "add", "--mode", "1", "R11=1", "--busy-timeout", "100"}, dir_->path());
  QCOMPARE(r.exitCode, 1);
  QVERIFY(r.out.isEmpty());
  // The message names the file in the platform's own separators, as the user would type it.
  QVERIFY2(r.err.contains(QDir::toNativeSeparators(path)) && r.err.contains(problem),
           qPrintable(r.err));
  // The lock is given up before the bytes are compared, so the comparison reads the file as the
  // failed add left it.
  locker.reset();
  QCOMPARE(ReadBytes(path), before);
  if (kind == "readonly") {
    // Reading a read-only table still works.
    const Run list = RunCli({"coeffs", "list", "--mode", "1"}, dir_->path());
    QCOMPARE(list.exitCode, 0);
    QVERIFY(list.out.contains("\"Name\":\"kept\""));
    // This gives the owner back the write permission the file had before the read-only case.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
}

void TestTablesCli::checkedBeforeUse_data() {
  // Each row names how ArchTable1.db is spoilt, the action tried, the exit code, and the text
  // expected.
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("verb");
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QString>("expected");  // on stdout when it succeeds, else on stderr
  const QString damaged = "damaged or is not a table file (the integrity check found:";
  const QStringList verbs{"list", "add", "report"};
  // Each form of damage is tried with each of the three actions, and all must be refused with the
  // integrity message.
  for (const char* kind : {"bad free list", "changed reserved bytes", "flipped bits"})
    for (const QString& verb : verbs)
      QTest::addRow("%s, %s", kind, qPrintable(verb)) << kind << verb << 1 << damaged;
  for (const char* kind : {"table renamed", "table dropped"})
    for (const QString& verb : verbs)
      QTest::addRow("%s, %s", kind, qPrintable(verb))
          << kind << verb << 1 << "it holds no table ArchTable1; the file was left as it is";
  for (const QString& verb : verbs)
    QTest::addRow("other order, no key, %s", qPrintable(verb))
        << "other order, no key" << verb << 1 << "the table has no key Thr";
  // A file of zero length counts the same as no file: list prints nothing, report has no record 1,
  // and add makes the table with record 1.
  for (const char* kind : {"zero length", "missing"}) {
    QTest::addRow("%s, list", kind) << kind << "list" << 0 << "";
    QTest::addRow("%s, report", kind) << kind << "report" << 1 << "there is no record 1";
    QTest::addRow("%s, add", kind) << kind << "add" << 0 << "{\"record\":1}";
  }
  // The good file already holds two records, the first named "Fan 1", so an add there gives record
  // 3.
  QTest::newRow("good, list") << "good"
                              << "list" << 0 << "{\"record\":1,\"NAME\":\"Fan 1\"";
  QTest::newRow("good, report") << "good"
                                << "report" << 0 << "{\"output\":";
  QTest::newRow("good, add") << "good"
                             << "add" << 0 << "{\"record\":3}";
}

// A table file is checked before it is used: a damaged one, one without the table or without
// its key is refused by every action, naming the file and the problem, and stays as it was.
// Only an add makes a table, and only in a new or empty file; list and report never write.
void TestTablesCli::checkedBeforeUse() {
  QFETCH(QString, kind);
  QFETCH(QString, verb);
  QFETCH(int, exitCode);
  QFETCH(QString, expected);
  const QString path = dir_->filePath("ArchTable1.db");
  QTemporaryDir scratch;
  // SpoiltArchive builds the file's bytes for the kind, working in scratch; the "missing" rows
  // leave the directory empty.
  if (kind != "missing") QVERIFY(WriteBytes(path, SpoiltArchive(kind, scratch.path())));
  // The snapshot of the whole directory catches any written or extra file, not just changes to
  // ArchTable1.db.
  const auto before = Snapshot(dir_->path());
  QStringList args{"archive", verb, "--mode", "1"};
  if (verb == "add") args << "Name=Fan 3";
  if (verb == "report")
    args << "--record"
         << "1";
  const Run r = RunCli(args, dir_->path());
  QCOMPARE(r.exitCode, exitCode);
  if (exitCode == 0) {
    // On success only the start of stdout is checked: the expected text is a prefix of the first
    // line.
    QVERIFY2(r.out.startsWith(expected.toUtf8()), r.out.constData());
  } else {
    // A refusal prints nothing on stdout and names the file and the problem on stderr.
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains(QDir::toNativeSeparators(path)) && r.err.contains(expected),
             qPrintable(r.err));
  }
  if (verb == "add" && exitCode == 0) {
    const Run list = RunCli({"archive", "list", "--mode", "1"}, dir_->path());
    QVERIFY2(
        list.out.contains("{\"record\":" + expected.mid(10, 1).toUtf8() + ",\"NAME\":\"Fan 3\""),
        list.out.constData());
  } else if (verb == "report" && exitCode == 0) {
    // The report for record 1 is written to Protokol.txt and shows the name "Fan 1" from the good
    // file.
    QVERIFY(ReadBytes(dir_->filePath("Protokol.txt")).contains("\"Fan 1 \""));
  } else {
    // Every other case, refused or read-only, must leave the directory exactly as it was.
    QCOMPARE(Snapshot(dir_->path()), before);
  }
}

QTEST_GUILESS_MAIN(TestTablesCli)
#include "test_tables_cli.moc"
