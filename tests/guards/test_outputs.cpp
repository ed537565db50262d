// Outputs never destroy inputs, tables or devices: every command refuses, before it writes
// anything, an output that is one of its inputs (by file identity), a table file of the working
// directory or a path that is not a regular file; the program's save dialogs follow the rule.
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QtTest>

#include "charts/DiagramExport.h"
#include "measurement/MeasState.h"
#include "platform/Services.h"
#include "tests/measurement/SynthRecording.h"
#include "tests/support/CliRun.h"
#include "tests/support/TestFakes.h"
#include "tests/support/TestFiles.h"

using namespace vintor;
using vintor::test::ReadBytes;
using vintor::test::Snapshot;
using vintor::test::WriteBytes;

// Each row runs in its own temporary folder copied from base_, so a command that wrongly wrote
// could never harm another row.
class TestOutputs : public QObject {
  Q_OBJECT
 private slots:
  // Builds base_ once: a recording, its .par, the settings, a rig file and a mode-1 archive record
  // named "Fan 1" that the report rows read as record 1.
  void initTestCase();
  void cleanup();
  void commandRefuses_data();
  void commandRefuses();
  void commandStillWritesGoodOutputs();
  void saveDialogRefuses_data();
  void saveDialogRefuses();

 private:
  // A fresh working directory holding the base files, with `setup` applied: "fifo:NAME",
  // "hard:FROM:TO", "soft:FROM:TO", "copy:FROM:TO", "dir:NAME", "dev:NAME" (a device node, or
  // a link to one: see TestDeviceNode). False when it cannot be made.
  bool Prepare(QTemporaryDir& dir, const QStringList& setup);
  // Rows only copy from base_; nothing is run in it after initTestCase.
  QTemporaryDir base_;
};

void TestOutputs::initTestCase() {
  QVERIFY(base_.isValid());
  test::SynthSpec s;
  s.ch1 = {300, 60, 1, 5, 0};
  QVERIFY(test::WriteRaw(base_.filePath("X.dat"), test::MakeRecording(s)));
  QVERIFY(WriteBytes(base_.filePath("X.par"), "0\r\n"));
  QVERIFY(WriteBytes(base_.filePath("K.cfg"), test::kSimSensorsConfig));
  QVERIFY(WriteBytes(base_.filePath("SimE154.cfg"), "pace = 0\r\n"));
  // Run in base_ itself, so the table file it writes is copied into every row's folder by Prepare.
  const test::CliRun add =
      test::RunCli({"archive", "add", "--mode", "1", "Name=Fan 1", "VO1=2.35"}, base_.path());
  QCOMPARE(add.exitCode, 0);
}

// saveDialogRefuses points Svc().dialogs at a local object that is gone when the row ends, so
// services are reset after each row.
void TestOutputs::cleanup() { ResetServices(); }

bool TestOutputs::Prepare(QTemporaryDir& dir, const QStringList& setup) {
  if (!dir.isValid()) return false;
  // Only regular entries of base_ are copied; folders in it would be skipped.
  for (const QString& name : QDir(base_.path()).entryList(QDir::Files))
    if (!QFile::copy(base_.filePath(name), dir.filePath(name))) return false;
  for (const QString& step : setup) {
    // For example "hard:X.dat:H.dat" gives w = {hard, X.dat, H.dat}, a = the folder's X.dat and b
    // = its H.dat; value() yields an empty part for a shorter step such as "fifo:pipe", where b
    // goes unused.
    const QStringList w = step.split(':');
    const QByteArray a = QFile::encodeName(dir.filePath(w.value(1)));
    const QByteArray b = QFile::encodeName(dir.filePath(w.value(2)));
    bool ok = true;
    if (w[0] == "fifo") ok = mkfifo(a.constData(), 0600) == 0;
    if (w[0] == "hard") ok = link(a.constData(), b.constData()) == 0;
    // symlink stores the full path of a, so the link resolves wherever the program's working
    // directory is.
    if (w[0] == "soft") ok = symlink(a.constData(), b.constData()) == 0;
    if (w[0] == "copy") ok = QFile::copy(QString(a), QString(b));
    if (w[0] == "dir") ok = QDir(dir.path()).mkdir(w[1]);
    // TestDeviceNode may already have placed the node at the requested name; otherwise that name
    // becomes a link to it, and an empty answer fails Prepare.
    if (w[0] == "dev") {
      const QString device = test::TestDeviceNode(dir.path());
      ok = !device.isEmpty() && (device == dir.filePath(w[1]) || QFile::link(device, QString(a)));
    }
    // The first step that fails stops the setup, and the row fails at its QVERIFY.
    if (!ok) return false;
  }
  return true;
}

void TestOutputs::commandRefuses_data() {
  QTest::addColumn<QStringList>("setup");
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("reason");
  const QStringList none;
  // Without --output the report writes Protokol.txt, which the row "report under its own name"
  // makes a FIFO.
  const QStringList report{"archive", "report", "--mode", "1", "--record", "1"};
  QTest::newRow("report over its archive")
      << none << report + QStringList{"--output", "ArchTable1.db"}
      << "ArchTable1.db is an input of this job";
  // The table file is refused by its name alone, though no such file exists in the folder yet.
  QTest::newRow("report over another table, not there yet")
      << none << report + QStringList{"--output", "KftTable2.db"}
      << "is the table file KftTable2.db of the working directory";
  QTest::newRow("report over a table's journal")
      << none << report + QStringList{"--output", "ArchTable2.db-journal"}
      << "the table file ArchTable2.db of the working directory (its journal)";
  QTest::newRow("report over a job journal")
      << none << report + QStringList{"--output", "Job2.json"}
      << "the balancing job journal Job2.json of the working directory";
  QTest::newRow("report into a FIFO")
      << QStringList{"fifo:pipe"} << report + QStringList{"--output", "pipe"}
      << "pipe is a FIFO, not a regular file";
  QTest::newRow("report into a device")
      << QStringList{"dev:device"} << report + QStringList{"--output", "device"}
      << "device is a device, not a regular file";
  QTest::newRow("report under its own name, a FIFO")
      << QStringList{"fifo:Protokol.txt"} << report << "Protokol.txt is a FIFO";
  QTest::newRow("measure over its recording")
      << none << QStringList{"measure", "X.dat", "--output", "X.dat"}
      << "X.dat is an input of this job";
  QTest::newRow("measure over the .par beside it")
      << none << QStringList{"measure", "X.dat", "--output", "X.par"}
      << "X.par is an input of this job";
  QTest::newRow("measure over its settings")
      << none << QStringList{"measure", "X.dat", "--config", "K.cfg", "--output", "K.cfg"}
      << "K.cfg is an input of this job";
  // A hard link shares the recording's file under another name, so only a check by file identity,
  // not by name, can find it.
  QTest::newRow("measure over a hard link of its recording")
      << QStringList{"hard:X.dat:H.dat"} << QStringList{"measure", "X.dat", "--output", "H.dat"}
      << "H.dat is the same file as the input X.dat";
  QTest::newRow("measure over a link to its recording")
      << QStringList{"soft:X.dat:S.txt"} << QStringList{"measure", "X.dat", "--output", "S.txt"}
      << "S.txt is the same file as the input X.dat";
  QTest::newRow("measure into a table")
      << none << QStringList{"measure", "X.dat", "--output", "ArchTable1.db"}
      << "is the table file ArchTable1.db";
  QTest::newRow("measure into a device")
      << QStringList{"dev:device"} << QStringList{"measure", "X.dat", "--output", "device"}
      << "device is a device";
  QTest::newRow("broadband over its recording")
      << none << QStringList{"broadband", "X.dat", "--output", "X.dat"}
      << "X.dat is an input of this job";
  // Output.txt is both the default output of broadband and, here, its input.
  QTest::newRow("broadband over its input by the default name")
      << QStringList{"copy:X.dat:Output.txt"} << QStringList{"broadband", "Output.txt"}
      << "Output.txt is an input of this job";
  QTest::newRow("broadband into a FIFO")
      << QStringList{"fifo:pipe"} << QStringList{"broadband", "X.dat", "--output", "pipe"}
      << "pipe is a FIFO";
  QTest::newRow("broadband into a folder")
      << QStringList{"dir:out"} << QStringList{"broadband", "X.dat", "--output", "out"}
      << "out is a folder, not a regular file";
  QTest::newRow("record into a FIFO")
      << QStringList{"fifo:Test.dat"} << QStringList{"record", "--blocks", "1"}
      << "Test.dat is a FIFO";
  // Test.par is a hard link to the rig file SimE154.cfg, which record reads, so writing the .par
  // beside the recording would overwrite the rig file.
  QTest::newRow("record over its rig file")
      << QStringList{"hard:SimE154.cfg:Test.par"} << QStringList{"record", "--blocks", "1"}
      << "Test.par is the same file as the input";
  QTest::newRow("meter into a FIFO")
      << QStringList{"fifo:Garmoniki.txt"} << QStringList{"meter"} << "Garmoniki.txt is a FIFO";
  // Kavero.cfg is made first, then Output.txt is a link to it; meter reads the one and would write
  // the other.
  QTest::newRow("meter over its settings")
      << QStringList{"copy:K.cfg:Kavero.cfg", "soft:Kavero.cfg:Output.txt"} << QStringList{"meter"}
      << "Output.txt is the same file as the input";
  // rig set writes back the --sim-file it reads, and here that file is a table.
  QTest::newRow("rig edits a table")
      << none << QStringList{"rig", "set", "pace=0", "--sim-file", "ArchTable1.db"}
      << "is the table file ArchTable1.db";
}

void TestOutputs::commandRefuses() {
  QFETCH(QStringList, setup);
  QFETCH(QStringList, args);
  QFETCH(QString, reason);
  QTemporaryDir dir;
  QVERIFY(Prepare(dir, setup));
  const auto before = Snapshot(dir.path());
  const test::CliRun r = test::RunCli(args, dir.path(), 10000);
  // Every refusal row exits with 2, whatever the command.
  QCOMPARE(r.exitCode, 2);
  QVERIFY2(r.err.contains(reason.toUtf8()), r.err.constData());
  QVERIFY2(r.err.contains("nothing was written"), r.err.constData());
  // The refusal must also come before any result is printed.
  QCOMPARE(r.out, QByteArray());
  QCOMPARE(Snapshot(dir.path()), before);
}

// The rule takes nothing away: an output beside the inputs, or one that replaces an old output,
// is written as before.
void TestOutputs::commandStillWritesGoodOutputs() {
  QTemporaryDir dir;
  // old.txt holds the same bytes as X.dat but is another file, so a check by identity lets it be
  // replaced while one by content would not.
  QVERIFY(Prepare(dir, {"copy:X.dat:old.txt"}));
  const test::CliRun m = test::RunCli({"measure", "X.dat", "--output", "old.txt"}, dir.path());
  QCOMPARE(m.exitCode, 0);
  QVERIFY(ReadBytes(dir.filePath("old.txt")).endsWith("\t0\r\n"));
  const test::CliRun b = test::RunCli({"broadband", "X.dat"}, dir.path());
  QCOMPARE(b.exitCode, 0);
  QCOMPARE(ReadBytes(dir.filePath("Output.txt")).count('\n'), 3 * 16384);
  const test::CliRun r =
      test::RunCli({"archive", "report", "--mode", "1", "--record", "1"}, dir.path());
  QCOMPARE(r.exitCode, 0);
  // The report must carry the stored record's name, proving it read the copied archive.
  QVERIFY(ReadBytes(dir.filePath("Protokol.txt")).contains("\"Fan 1 \""));
}

void TestOutputs::saveDialogRefuses_data() {
  QTest::addColumn<QStringList>("setup");
  QTest::addColumn<QStringList>("suffixes");
  QTest::addColumn<QString>("reason");  // empty: the name is taken
  const QStringList two{"_tm.jpg", "_gr.jpg"};
  QTest::newRow("new files") << QStringList{} << two << QString();
  // Regular files already under both names are replaced without a warning.
  QTest::newRow("old pictures") << QStringList{"copy:X.par:d_tm.jpg", "copy:X.par:d_gr.jpg"} << two
                                << QString();
  // The link takes the first suffix's name, so the first file alone would already overwrite
  // Test.dat.
  QTest::newRow("first file links to the recording")
      << QStringList{"soft:Test.dat:d_tm.jpg"} << two << "is the same file as the input";
  // Only the second name is bad, yet nothing may be written: every name is checked before the
  // first file.
  QTest::newRow("second file links to Output.txt")
      << QStringList{"soft:Output.txt:d_gr.jpg"} << two << "is the same file as the input";
  QTest::newRow("hard link to the settings")
      << QStringList{"hard:Kavero.cfg:d_sm.jpg"} << QStringList{"_sm.jpg"}
      << "is the same file as the input";
  QTest::newRow("link to a table") << QStringList{"soft:ArchTable1.db:d_pl.jpg"}
                                   << QStringList{"_pl.jpg"} << "is the table file ArchTable1.db";
  QTest::newRow("FIFO") << QStringList{"fifo:d_ob.jpg"} << QStringList{"_ob.jpg"}
                        << "is a FIFO, not a regular file";
  QTest::newRow("second file a folder")
      << QStringList{"dir:d_sp.jpg"} << QStringList{"_tm.jpg", "_sp.jpg"}
      << "is a folder, not a regular file";
}

// The diagram name asked in the program: refused with a warning before either file is written.
void TestOutputs::saveDialogRefuses() {
  QFETCH(QStringList, setup);
  QFETCH(QStringList, suffixes);
  QFETCH(QString, reason);
  QTemporaryDir dir;
  // The row's setup comes after the standard inputs so its links and hard links can point at them.
  QVERIFY(Prepare(dir, QStringList{"copy:X.dat:Test.dat", "copy:X.par:Test.par",
                                   "copy:X.dat:Output.txt", "copy:K.cfg:Kavero.cfg"} +
                           setup));
  // Reset before setting paths, so no earlier row's paths remain when the inputs are worked out.
  ResetProgramState();
  Paths().WorkDir = dir.path();
  Paths().TestDatPath = dir.filePath("Test.dat");
  Paths().TestParPath = dir.filePath("Test.par");
  test::RecordingDialogs dialogs;
  // The faked dialog answers with a base name; the files checked are that base plus each suffix,
  // such as d_tm.jpg.
  dialogs.saveName = dir.filePath("d");
  Svc().dialogs = &dialogs;
  const QString name = AskDiagramFileName(suffixes);
  // An accepted name comes back as the base name; a refused one comes back empty with exactly one
  // warning.
  QCOMPARE(name, reason.isEmpty() ? dir.filePath("d") : QString());
  QCOMPARE(dialogs.warnings.size(), reason.isEmpty() ? 0 : 1);
  if (!reason.isEmpty()) {
    QVERIFY2(dialogs.warnings[0].contains(reason), qPrintable(dialogs.warnings[0]));
    QVERIFY(dialogs.warnings[0].endsWith("nothing was written"));
  }
}

QTEST_MAIN(TestOutputs)
#include "test_outputs.moc"
