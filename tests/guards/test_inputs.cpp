// Inputs that are not regular files: a FIFO with no writer, a device or a folder named where a
// file is read is refused at once with a message naming it, on the command line and by every
// reader of the program; nothing waits for a writer that never comes.
#include <sys/stat.h>

#include <QTemporaryDir>
#include <QtTest>

#include "app/core/ConfigFile.h"
#include "balancing/core/BalTables.h"
#include "measurement/Broadband.h"
#include "measurement/MeasState.h"
#include "measurement/RawRecording.h"
#include "measurement/Spectrum.h"
#include "meter/core/MeasArchive.h"
#include "platform/SimAdc.h"
#include "platform/SimRig.h"
#include "tests/measurement/SynthRecording.h"
#include "tests/support/CliRun.h"
#include "tests/support/TestFiles.h"

using namespace vintor;

// Two table-driven checks share one temporary folder per row: command rows run the command-line
// program inside it, and reader rows call the program's readers directly on the FIFO "pipe" or the
// folder "folder".
class TestInputs : public QObject {
  Q_OBJECT
 private slots:
  // QtTest calls init before every row of both tests, so each row starts from a new folder with
  // its own FIFOs.
  void init();
  void commandRefuses_data();
  void commandRefuses();
  void readerRefuses_data();
  void readerRefuses();

 private:
  // Needs init to have run first, since dir_ is empty until then.
  QString Path(const QString& name) const { return dir_->filePath(name); }
  std::unique_ptr<QTemporaryDir> dir_;
};

// A recording, its .par and the settings beside three things that are no files: "pipe" (a FIFO
// nobody writes), "folder", and "Y.dat" whose .par is a FIFO.
void TestInputs::init() {
  // Assigning a new folder destroys the previous row's QTemporaryDir, which removes it by default,
  // so nothing one row makes is seen by the next.
  dir_ = std::make_unique<QTemporaryDir>();
  test::SynthSpec s;
  s.ch1 = {300, 60, 1, 5, 0};
  QVERIFY(test::WriteRaw(Path("X.dat"), test::MakeRecording(s)));
  QVERIFY(test::WriteBytes(Path("X.par"), "0\r\n"));
  // Y.dat holds the same bytes as X.dat, so the only fault in "measure Y.dat" is its .par, and the
  // refusal must name Y.par.
  QVERIFY(QFile::copy(Path("X.dat"), Path("Y.dat")));
  QVERIFY(test::WriteBytes(Path("K.cfg"), test::kSimSensorsConfig));
  QVERIFY(test::WriteBytes(Path("SimE154.cfg"), "pace = 0\n"));
  // mkfifo returns 0 on success; opening one of these FIFOs for reading with no writer would
  // block, which is the wait these rows guard against.
  for (const char* fifo : {"pipe", "Y.par"})
    QCOMPARE(mkfifo(QFile::encodeName(Path(fifo)).constData(), 0600), 0);
  QVERIFY(QDir(dir_->path()).mkdir("folder"));
}

void TestInputs::commandRefuses_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QString>("message");
  // Messages name the path as given on the command line, relative to the working folder, so one
  // text serves every row that passes "pipe".
  const QString fifo = "pipe is a FIFO, not a regular file";
  QTest::newRow("measure --config")
      << QStringList{"measure", "X.dat", "--config", "pipe"} << 2 << fifo;
  QTest::newRow("measure --config, a device")
      << QStringList{"measure", "X.dat", "--config", "/dev/zero"} << 2
      << "/dev/zero is a device, not a regular file";
  QTest::newRow("measure --par") << QStringList{"measure", "X.dat", "--par", "pipe"} << 2 << fifo;
  QTest::newRow("measure, the .par beside it")
      << QStringList{"measure", "Y.dat"} << 2 << "Y.par is a FIFO, not a regular file";
  QTest::newRow("measure --sighting")
      << QStringList{"measure", "X.dat", "--sighting", "pipe"} << 2 << fifo;
  QTest::newRow("measure a FIFO") << QStringList{"measure", "pipe"} << 2 << fifo;
  QTest::newRow("measure a folder") << QStringList{"measure", "folder", "--gain", "0"} << 2
                                    << "folder is a folder, not a regular file";
  // With several recordings and only one bad, the expected exit code is 1 rather than the 2 of a
  // single refused input.
  QTest::newRow("measure several, one a FIFO")
      << QStringList{"measure", "X.dat", "pipe"} << 1 << fifo;
  QTest::newRow("spectrum") << QStringList{"spectrum", "pipe"} << 2 << fifo;
  QTest::newRow("harmonics") << QStringList{"harmonics", "pipe", "--revs", "1"} << 2 << fifo;
  QTest::newRow("bandspectrum") << QStringList{"bandspectrum", "pipe", "--bandwidth", "64"} << 2
                                << fifo;
  QTest::newRow("broadband") << QStringList{"broadband", "pipe"} << 2 << fifo;
  QTest::newRow("rig show --sim-file")
      << QStringList{"rig", "show", "--sim-file", "pipe"} << 2 << fifo;
  QTest::newRow("record --sim-file")
      << QStringList{"record", "--blocks", "1", "--sim-file", "pipe"} << 2 << fifo;
  // The FIFO Kavero.cfg is made in meterdir by commandRefuses, and --dir points the meter there.
  QTest::newRow("meter, Kavero.cfg a FIFO")
      << QStringList{"meter", "--sim-file", "SimE154.cfg", "--dir", "meterdir"} << 2
      << "Kavero.cfg is a FIFO, not a regular file";
  // This message puts the table's name before a colon, and the exit code is 1.
  QTest::newRow("archive list, the table a FIFO")
      << QStringList{"archive", "list", "--mode", "2", "--dir", "meterdir"} << 1
      << "ArchTable2.db: it is a FIFO, not a regular file";
}

void TestInputs::commandRefuses() {
  QFETCH(QStringList, args);
  QFETCH(int, exitCode);
  QFETCH(QString, message);
  // meterdir and its two FIFOs are made for every row, including those that never look there, so
  // each command runs beside the same set of non-files.
  QVERIFY(QDir(dir_->path()).mkdir("meterdir"));
  for (const char* fifo : {"meterdir/Kavero.cfg", "meterdir/ArchTable2.db"})
    QCOMPARE(mkfifo(QFile::encodeName(Path(fifo)).constData(), 0600), 0);
  // Taken after the FIFOs exist, so an equal snapshot afterwards means the command created,
  // changed and removed nothing.
  const auto before = test::Snapshot(dir_->path());
  // A command that waited on a FIFO would still be waiting: -1 after ten seconds.
  const test::CliRun r = test::RunCli(args, dir_->path(), 10000);
  QCOMPARE(r.exitCode, exitCode);
  // The message may reach either stream; the failure text shows both.
  QVERIFY2(r.err.contains(message.toUtf8()) || r.out.contains(message.toUtf8()),
           (r.err + r.out).constData());
  QCOMPARE(test::Snapshot(dir_->path()), before);
  // Both FIFOs must still be there and nothing else may have appeared beside them.
  QCOMPARE(test::Snapshot(Path("meterdir")).keys(), QStringList({"ArchTable2.db", "Kavero.cfg"}));
}

void TestInputs::readerRefuses_data() {
  QTest::addColumn<QString>("reader");
  QTest::addColumn<QString>("input");
  // Ten readers, each with a FIFO row and a folder row, give twenty rows.
  for (const char* reader :
       {"settings", "recording", "recording view", "parameter file", "Output.txt",
        "Output.txt columns", "rig file", "archived copy", "simulated module", "table"}) {
    QTest::addRow("%s, FIFO", reader) << QString(reader) << "pipe";
    QTest::addRow("%s, folder", reader) << QString(reader) << "folder";
  }
}

// Each reader of the program: refused at once, with a message naming the path and what it is.
void TestInputs::readerRefuses() {
  QFETCH(QString, reader);
  QFETCH(QString, input);
  const QString path = Path(input);
  QString said;
  // Starts true, so a branch that neither returns false nor throws MeasError fails at the check
  // below.
  bool read = true;
  try {
    if (reader == "settings") {
      SensorSettings s{};
      SettingsTexts t = InitialSettingsTexts();
      // Any result but NotRead counts as read, and Kpr1 must stay at 0, so no value may come in
      // from the path.
      read = LoadSensorConfig(path, s, t, QChar(','), &said) != ConfigLoad::NotRead;
      QCOMPARE(s.Kpr1, 0.0);
    } else if (reader == "recording") {
      RawRecording::Read(path);
    } else if (reader == "recording view") {
      RawFileView view;
      view.Open(path, -1, true);
    } else if (reader == "parameter file") {
      ReadParFile(path);
    } else if (reader == "Output.txt") {
      ReadOutputFile(path);
    } else if (reader == "Output.txt columns") {
      ReadOutputColumns(path);
    } else if (reader == "rig file") {
      SimRig rig;
      read = rig.Load(path, &said);
    } else if (reader == "archived copy") {
      // The archived copy is made from TestDatPath into ArcDir as "copy.dat"; a refusal must leave
      // no such file behind.
      Paths().TestDatPath = path;
      Paths().ArcDir = dir_->path();
      read = FileRawData("copy", &said);
      QVERIFY(!QFile::exists(Path("copy.dat")));
    } else if (reader == "simulated module") {
      // A rig file that cannot be read: the defaults, and the reason among the problems.
      SimAdcLibrary sim;
      sim.SetConfigFile(path);
      // A rig file that cannot be read leaves the default version, and its problems become the
      // message; an empty list counts as read.
      QCOMPARE(sim.GetDllVersion(), SimConfig().DllVersion);
      said = sim.LastConfigErrors().join('\n');
      read = said.isEmpty();
    } else if (reader == "table") {
      // The table opens a fixed file name in a folder, so the input is renamed to ArchTable1.db
      // for the call; the message must then name ArchTable1.db, as checked below.
      QVERIFY(QFile::rename(path, Path("ArchTable1.db")));
      BalTable table(TableKind::Arch1);
      read = table.Open(dir_->path());
      said = table.ErrorText();
      QVERIFY(QFile::rename(Path("ArchTable1.db"), path));
    }
  } catch (const MeasError& e) {
    // Readers that refuse by throwing MeasError count as refused, and the exception's text is the
    // message checked.
    read = false;
    said = QString::fromUtf8(e.what());
  }
  QVERIFY(!read);
  const QString kind = input == "pipe" ? "a FIFO" : "a folder";
  const QString name = reader == "table" ? "ArchTable1.db" : input;
  // Both the path's name and its kind must appear, for example "pipe" and "a FIFO, not a regular
  // file".
  QVERIFY2(said.contains(name) && said.contains(kind + ", not a regular file"), qPrintable(said));
}

QTEST_GUILESS_MAIN(TestInputs)
#include "test_inputs.moc"
