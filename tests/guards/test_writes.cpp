// Every write is checked: whichever write of a file fails (the first, one in the middle, the
// last), each writer of the program reports it with the system's text, the previous file stays
// whole under its name and no temporary file is left beside it. Once more through the system
// itself: vintor-cli under a file-size limit exits 1 and keeps the old file.
#include <signal.h>
#include <sys/resource.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "acquisition/AdcAcquire.h"
#include "app/core/ConfigFile.h"
#include "balancing/core/BalReport.h"
#include "balancing/core/BalancingState.h"
#include "balancing/core/RunRecording.h"
#include "balancing/core/RunSequence.h"
#include "charts/DiagramExport.h"
#include "measurement/Broadband.h"
#include "measurement/MeasCycle.h"
#include "measurement/MeasObserver.h"
#include "measurement/MeasState.h"
#include "measurement/Spectrum.h"
#include "meter/core/MeasArchive.h"
#include "platform/Services.h"
#include "platform/SimAdc.h"
#include "platform/SimRig.h"
#include "tests/measurement/SynthRecording.h"
#include "tests/support/CliRun.h"
#include "tests/support/TestFakes.h"
#include "tests/support/TestFiles.h"

using namespace vintor;
using vintor::test::ReadBytes;
using vintor::test::WriteBytes;

namespace {

// The bytes every target holds before its writer runs; after a failed write the target must still
// compare equal to them.
const QByteArray kOld = "old\r\n";

// A run window for RecordRun: keeps its log, computes nothing.
class LogSink final : public RunRecordSink {
 public:
  // Lines passed to AppendLog are kept here and handed back unchanged by LogLines, so RecordRun
  // reads its own log.
  QStringList log;
  bool Abandoned() const override { return false; }
  void ShowFields(int, const RunFieldTexts&) override {}
  QStringList CorrectionTexts(bool) override { return {}; }
  void AppendLog(const QString& line) override { log << line; }
  QStringList LogLines() const override { return log; }
};

}  // namespace

class TestWrites : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void writerKeepsOldFile_data();
  void writerKeepsOldFile();
  void fileSizeLimit_data();
  void fileSizeLimit();

 private:
  // Everything the writer reads, in a fresh working directory; its target holds kOld.
  void Prepare(const QString& writer, const QString& target);
  // Runs the writer; false with what the program said (thrown, warned or logged).
  bool Run(const QString& writer, QString* said);

  // Replaced by each Prepare, so the counting pass and the failing pass of a row each start from
  // an empty directory.
  std::unique_ptr<QTemporaryDir> dir_;
  // Reset in Prepare and registered with the services; Run copies their errors or lines into said
  // for writers that report that way instead of returning text.
  test::RecordingDialogs dialogs_;
  test::RecordingObserver observer_;
  // Installed as the ADC library only for the Test.par row, but cleanup checks after every row
  // that no instance is left.
  SimAdcLibrary sim_;
};

void TestWrites::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
}

void TestWrites::cleanup() {
  // A recording that could not begin has let the module go.
  QCOMPARE(sim_.LiveInstances(), 0);
  SetAdcLibrary(nullptr);
  SetObserver(nullptr);
  ResetServices();
}

// Called twice per row. Common setup comes first, then the per-writer steps; the target is written
// last, so for Test.par the "0\r\n" written above is replaced by kOld.
void TestWrites::Prepare(const QString& writer, const QString& target) {
  dir_ = std::make_unique<QTemporaryDir>();
  ResetProgramState();
  ProgramPaths& p = Paths();
  p.WorkDir = dir_->path();
  p.ArcRootDir = dir_->filePath("Arc");
  p.ArcDir = dir_->filePath("Arc/Arc1");
  QVERIFY(QDir().mkpath(p.ArcDir));
  p.TestDatPath = dir_->filePath("Test.dat");
  p.TestParPath = dir_->filePath("Test.par");
  Settings() = SensorSettings{20.0, 20.0, 0.0, 0.0, 100.0};
  // A rotor at 3000 rev/min, one block and a half.
  test::SynthSpec s;
  // 24576 frames is 1.5 blocks of 16384 frames.
  s.frames = 24576;
  s.ch1 = {400, 60, 1, 5, 0};
  s.ch2 = {200, 210, 1, -3, 0};
  QVERIFY(test::WriteRaw(p.TestDatPath, test::MakeRecording(s)));
  QVERIFY(WriteBytes(p.TestParPath, "0\r\n"));
  MeasState& m = Meas();
  m.AdcRate = 100.0;
  m.RevPeriod = 500;
  m.AverNumText = "4";
  dialogs_ = test::RecordingDialogs();
  observer_ = test::RecordingObserver();
  Svc().dialogs = &dialogs_;
  SetObserver(&observer_);
  // The harmonics row needs an extraction first; it runs here, before the failing file service is
  // installed, so its writes are not counted.
  if (writer == "Garmoniki.txt, harmonics") RunHarmonicsExtraction(2);
  if (writer == "Test.par of a recording") {
    SimConfig c;
    c.Pace = 0;
    sim_.SetConfig(c);
    SetAdcLibrary(&sim_);
    m.Dlit = 1;
  }
  if (writer == "memo.txt") {
    BalInput() = BalancingInput();
    m.AcqStatus = 1;
    m.RPM = 3000;
  }
  QVERIFY(WriteBytes(dir_->filePath(target), kOld));
}

// Picks the writer by the row name and returns whether it succeeded. A MeasError is caught and its
// text becomes said; a name with no branch reaches qFatal and stops the whole test run.
bool TestWrites::Run(const QString& writer, QString* said) {
  const QString dir = dir_->path();
  try {
    if (writer == "Kavero.cfg") {
      return SaveSensorConfig(dir_->filePath("Kavero.cfg"), {"20,5", "19,8", "0,1", "0,2", "80"},
                              said);
    }
    if (writer == "Output.txt, measurement cycle") {
      CycleIo io;
      // Acquisition here only sets AcqStatus to 1, so the cycle works on the data Prepare wrote.
      io.acquire = [] { Meas().AcqStatus = 1; };
      io.outputPath = dir_->filePath("Output.txt");
      io.pauseBeforeAveraging = false;
      MeasCycle(io);
      return true;
    }
    if (writer == "Output.txt, broadband run") {
      RunBroadbandOutput();
      return true;
    }
    if (writer == "Output.txt, harmonics extraction") {
      RunHarmonicsExtraction(2);
      return true;
    }
    if (writer == "Garmoniki.txt, spectrum after a measurement") {
      RunSpectrumRoutine(false);
      return true;
    }
    if (writer == "Garmoniki.txt, spectrum view") {
      RunBandSpectrumAnalysis(*BandwidthFromItem("640"));
      return true;
    }
    if (writer == "Garmoniki.txt, harmonics") {
      RunHarmonicsAnalysis(2, 32);
      return true;
    }
    if (writer == "Protokol.txt") {
      TableRecord r(TableKind::Arch1);
      r.Set("NAME", "Fan 3");
      // The error text is copied even on success, where the ok flag decides the result.
      const ReportOutcome out = WriteReport(dir_->filePath("Protokol.txt"), Planes::One, r);
      *said = out.error;
      return out.ok;
    }
    if (writer == "diagram") {
      QImage image(320, 200, QImage::Format_RGB32);
      image.fill(Qt::white);
      const bool ok = WriteDiagramJpeg(image, dir_->filePath("pump_tm.jpg"));
      *said = dialogs_.errors.join('\n');
      return ok;
    }
    if (writer == "SimE154.cfg") {
      SimRig rig;
      // A failed Load returns before anything is written; the Save after Set is the write under
      // test.
      if (!rig.Load(dir_->filePath("SimE154.cfg"), said)) return false;
      rig.Set("ch1_noise", "0.02");
      return rig.Save(said);
    }
    if (writer == "memo.txt") {
      LogSink sink;
      const RunRecordResult r = RecordRun(BalancingMode::TwoPlane, kRun0, sink, [] {});
      *said = dialogs_.errors.join('\n');
      // Only a Recorded end counts as success; any other end counts as failure.
      return r.end == RunRecordResult::End::Recorded;
    }
    if (writer == "archived .par") return FileParameterFile("260108140305P1Run0", said);
    if (writer == "archived .dat") return FileRawData("260108140305P1Run0", said);
    if (writer == "Test.par of a recording") {
      // AdcAcquire returns nothing; success is read from AcqStatus and the message from the
      // observer's lines.
      AdcAcquire();
      *said = observer_.lines.join('\n');
      return Meas().AcqStatus == 1;
    }
  } catch (const MeasError& e) {
    *said = QString::fromUtf8(e.what());
    return false;
  }
  qFatal("unknown writer");
}

void TestWrites::writerKeepsOldFile_data() {
  QTest::addColumn<QString>("writer");
  QTest::addColumn<QString>("target");
  QTest::addColumn<int>("piece");  // bytes per write: small files are written a byte at a time
  // Piece sizes are chosen so the clean pass takes at least three writes, giving distinct first,
  // middle and last writes; 14 writers make 42 rows.
  const QList<std::tuple<const char*, const char*, int>> writers = {
      {"Kavero.cfg", "Kavero.cfg", 1},
      {"Output.txt, measurement cycle", "Output.txt", 64},
      {"Output.txt, broadband run", "Output.txt", 4096},
      {"Output.txt, harmonics extraction", "Output.txt", 64},
      {"Garmoniki.txt, spectrum after a measurement", "Garmoniki.txt", 64},
      {"Garmoniki.txt, spectrum view", "Garmoniki.txt", 64},
      {"Garmoniki.txt, harmonics", "Garmoniki.txt", 64},
      {"Protokol.txt", "Protokol.txt", 64},
      {"diagram", "pump_tm.jpg", 256},
      {"SimE154.cfg", "SimE154.cfg", 1},
      {"memo.txt", "Arc/Arc1/memo.txt", 4},
      {"archived .par", "Arc/Arc1/260108140305P1Run0.par", 1},
      {"archived .dat", "Arc/Arc1/260108140305P1Run0.dat", 16384},
      {"Test.par of a recording", "Test.par", 1}};
  for (const auto& [writer, target, piece] : writers)
    for (const char* which : {"first", "middle", "last"})
      QTest::addRow("%s, %s write", writer, which) << QString(writer) << QString(target) << piece;
}

void TestWrites::writerKeepsOldFile() {
  QFETCH(QString, writer);
  QFETCH(QString, target);
  QFETCH(int, piece);
  // Takes the last ", " part of the tag and its first word: "Output.txt, measurement cycle, middle
  // write" gives "middle".
  const QString which = QString(QTest::currentDataTag()).section(", ", -1).section(' ', 0, 0);
  test::FailingFileWrites files;
  files.piece = size_t(piece);
  // Only the bare name is given, e.g. memo.txt for Arc/Arc1/memo.txt; the leftover check below
  // matches it with a wildcard.
  files.onlyName = QFileInfo(target).fileName();

  // How many writes the file takes when nothing fails.
  Prepare(writer, target);
  // Installed after Prepare so Prepare's own setup writes are not counted.
  Svc().files = &files;
  QString said;
  QVERIFY2(Run(writer, &said), qPrintable(said));
  const int writes = files.writes;
  QVERIFY2(writes >= 3, qPrintable(QString::number(writes)));
  // The clean pass must have really replaced the old content, or a later equality with kOld would
  // prove nothing.
  QVERIFY(ReadBytes(dir_->filePath(target)) != kOld);

  Prepare(writer, target);
  files.writes = 0;
  // Writes are counted from 1 after the reset above: for 7 writes the failing one is 1, 4 or 7;
  // for 4 writes the middle is 2.
  files.failWrite = which == "first" ? 1 : which == "middle" ? (writes + 1) / 2 : writes;
  Svc().files = &files;
  said.clear();
  QVERIFY(!Run(writer, &said));
  // The failed write is expected to report no space, and said must include the system's text for
  // it in the local encoding.
  const QString system = QString::fromLocal8Bit(strerror(ENOSPC));
  QVERIFY2(said.contains(system), qPrintable(said));
  QCOMPARE(ReadBytes(dir_->filePath(target)), kOld);
  const QString folder = QFileInfo(dir_->filePath(target)).absolutePath();
  // Hidden files are listed too; the target must be the only file beginning with its name, so no
  // temporary copy named after it is left.
  QCOMPARE(QDir(folder).entryList({files.onlyName + "*"}, QDir::Files | QDir::Hidden),
           QStringList{files.onlyName});
}

void TestWrites::fileSizeLimit_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("target");
  QTest::newRow("rig set") << QStringList{"rig",      "set",    "ch1_noise=0.02", "ch2_noise=0.03",
                                          "rpm=1500", "seed=3", "tacho_noise=2"}
                           << "SimE154.cfg";
  QTest::newRow("measure --output")
      << QStringList{"measure", "Test.dat", "--output", "rev.txt"} << "rev.txt";
  QTest::newRow("broadband --output")
      << QStringList{"broadband", "Test.dat", "--output", "bb.txt"} << "bb.txt";
  QTest::newRow("archive report --output")
      << QStringList{"archive", "report", "--mode", "1", "--record", "1", "--output", "rep.txt"}
      << "rep.txt";
}

// The system's own refusal: files may grow to 1 KiB, and a process that passes the limit is told
// so by the failed write (SIGXFSZ ignored) instead of being killed.
void TestWrites::fileSizeLimit() {
  QFETCH(QStringList, args);
  QFETCH(QString, target);
  // An empty writer name skips every per-writer step; only the common setup runs and the target
  // gets kOld.
  Prepare(QString(), target);
  const QString dir = dir_->path();
  // An old rig file just under the limit; the others as short as before.
  QByteArray rig;
  while (rig.size() < 960) rig += "# a rig that was here before this test ran\r\n";
  QVERIFY(WriteBytes(dir_->filePath("SimE154.cfg"), rig + "pace = 0\r\n"));
  // Runs without the limit and makes a record, so "archive report --record 1" has something to
  // report.
  QCOMPARE(test::RunCli({"archive", "add", "--mode", "1", "Name=Fan"}, dir).exitCode, 0);
  // Read after all setup, so the SimE154.cfg row compares against the rig file and the others
  // against kOld.
  const QByteArray old = ReadBytes(dir_->filePath(target));
  QProcess p;
  p.setWorkingDirectory(dir);
  // Runs in the child before the program starts: soft and hard limits of 1024 bytes, with SIGXFSZ
  // ignored so a write past them fails with EFBIG.
  p.setChildProcessModifier([] {
    struct rlimit limit {
      1024, 1024
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_IGN);
  });
  p.start(QStringLiteral(VINTOR_CLI_PATH), args);
  QVERIFY(p.waitForFinished(30000));
  // A normal exit shows the program was not killed by the signal.
  QCOMPARE(p.exitStatus(), QProcess::NormalExit);
  const QByteArray err = p.readAllStandardError();
  QCOMPARE(p.exitCode(), 1);
  QVERIFY2(err.contains(strerror(EFBIG)), err.constData());
  QCOMPARE(ReadBytes(dir_->filePath(target)), old);
  QCOMPARE(QDir(dir).entryList({target + "*"}, QDir::Files | QDir::Hidden), QStringList{target});
}

QTEST_MAIN(TestWrites)
#include "test_writes.moc"
