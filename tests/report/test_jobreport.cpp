// The balancing report of a job: a journal and run recordings on disk, the report written by
// vintor-cli and by the correction window's "PDF report", its text read back with pdftotext and
// compared with figures worked out by hand.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <numbers>

#include "balancing/UnitB12.h"
#include "balancing/core/JobJournal.h"
#include "measurement/MeasState.h"
#include "platform/Services.h"
#include "report/JobReport.h"
#include "tests/support/CliRun.h"
#include "tests/support/TestFakes.h"
#include "tests/support/TestFiles.h"

using namespace vintor;
using namespace vintor::test;

namespace {

// A meter spectrum line k lies at k x (25000 / 49) / 512 Hz: a sine there fills one line.
double LineHz(int k) { return k * (25000.0 / 49.0) / 512.0; }

// 512 x 49 frames: channel 1 a sine of `peak1` codes on line `line1`, channel 2 likewise.
QByteArray SineRecording(int line1, double peak1, int line2, double peak2) {
  const int frames = 512 * 49;
  QByteArray bytes(frames * 8, '\0');
  auto* s = reinterpret_cast<int16_t*>(bytes.data());
  for (int f = 0; f < frames; ++f) {
    const double t = f / 25000.0;
    s[f * 4] = static_cast<int16_t>(
        std::lround(peak1 * std::sin(2 * std::numbers::pi * LineHz(line1) * t)));
    s[f * 4 + 1] = static_cast<int16_t>(
        std::lround(peak2 * std::sin(2 * std::numbers::pi * LineHz(line2) * t)));
  }
  return bytes;
}

JournalRun Run(int step, const QString& stem, double rpm, double v1, double f1, double v2 = 0,
               double f2 = 0, bool repeated = false) {
  return {step, stem, true, true, repeated, rpm, v1, f1, v2, f2};
}

// Trial mass 10 g at 100 mm; Run#0 4.5 mm/s, the check run leaves 0.009 mm/s. The correction
// 12.5 g at 245 degrees is 1250 g*mm; G 6.3 for 100 kg at the last run's 1502 rpm permits
// 9549 x 6.3 x 100 / 1502 = 4005.2 g*mm.
JobJournal SinglePlaneJob() {
  JobJournal j;
  j.mode = BalancingMode::SinglePlane;
  j.changed = QDateTime(QDate(2025, 3, 1), QTime(10, 40));
  j.initial.grams = true;
  j.initial.EditM1 = "10";
  j.initial.EditD1 = "100";
  j.input.TrialM1 = 10;
  j.input.PlaceRadius1 = 100;
  j.runs = {Run(kRun0, "250301100000P1Run0", 1500, 4.5, 60),
            Run(kRun1, "250301101000P1Run1", 1498, 7.8, 120),
            Run(kRunC, "250301103000P1RunC", 1502, 0.009, 200)};
  j.window.polarRun0 = RunVectors{{4.5, 60}, {}};
  j.window.polarCheckRuns = {RunVectors{{0.009, 200}, {}}};
  j.window.correctionInJob = true;
  j.correction.valid = true;
  j.correction.single.ok = true;
  j.correction.single.grams = true;
  j.correction.single.M = 12.5;
  j.correction.single.CorrAngle = 245;
  j.correction.single.U = 1250;
  j.correction.texts.EditM1 = "12.5";
  j.correction.texts.LabelM1 = " g.";
  j.correction.texts.EditF1 = "245";
  j.correction.texts.EditD1 = "1250.0";
  j.aids.RotorMass = 100;
  j.aids.Grade = 6.3;
  return j;
}

// Known coefficients, 8 blades, a repeated trial run. G 2.5 for 50 kg at 3000 rpm permits
// 9549 x 2.5 x 50 / 3000 = 397.9 g*mm, 198.9 per plane: 465 exceeds it, 150 does not.
JobJournal TwoPlaneJob() {
  JobJournal j;
  j.mode = BalancingMode::TwoPlane;
  j.changed = QDateTime(QDate(2025, 3, 2), QTime(9, 5));
  j.initial.selectRotor = true;
  j.initial.grams = true;
  j.initial.blades = true;
  j.input = {0.25, -0.1, 0.05, 0.02, 0.03, 0.01, 0.2, -0.15, 5, 4, 150, 120, 8};
  j.runs = {Run(kRun0, "250302080000P2Run0", 2950, 3.2, 30, 2.1, 300),
            Run(kRun1, "250302081000P2Run1", 2951, 3.3, 31, 2.0, 301, true),
            Run(kRun1, "250302082000P2Run1", 2949, 5.6, 75, 2.6, 310),
            Run(kRun2, "250302083000P2Run2", 2952, 3.9, 20, 4.4, 250),
            Run(kRunC, "250302090000P2RunC", 2948, 0.0004, 10, 0.052, 90)};
  j.window.polarRun0 = RunVectors{{3.2, 30}, {2.1, 300}};
  j.window.polarCheckRuns = {RunVectors{{0.0004, 10}, {0.052, 90}}};
  j.window.correctionInJob = true;
  j.correction.valid = true;
  j.correction.method = CorrectionMethod::RemoveMass;
  j.correction.two.ok = true;
  j.correction.two.grams = true;
  j.correction.two.CorrMassP1 = 3.1;
  j.correction.two.CorrMassP2 = 2.2;
  j.correction.two.CorrAngleP1 = 220;
  j.correction.two.CorrAngleP2 = 135;
  j.correction.two.U1 = 465;
  j.correction.two.U2 = 150;
  CorrectionTexts& t = j.correction.texts;
  t.EditM1 = "3.1", t.LabelM1 = " g.", t.EditF1 = "40";
  t.EditM2 = "2.2", t.LabelM2 = " g.", t.EditF2 = "315";
  t.BladesShown = true;
  t.LabelZ11 = "Z1=", t.EditM11 = "1.9", t.LabelZ12 = "Z2=", t.EditM12 = "1.4";
  t.LabelM11 = " g.";
  t.LabelZ21 = "Z7=", t.EditM21 = "2.2", t.LabelZ22 = "Z0=", t.EditM22 = "0";
  t.LabelM21 = " g.";
  t.EditD1 = "465.0";
  t.EditD2 = "150.0";
  j.aids = {50, 2.5, 3000, 0.5};
  return j;
}

// The working directory of a job: its journal, Kavero.cfg for 20 mV per mm/s and the recordings
// the journal names, a sine on line 25 (1000 codes) and on line 40 (500 codes) in each.
void PutJob(const QString& dir, const JobJournal& j, const QStringList& leftOut = {}) {
  QVERIFY(WriteJournal(JournalPath(dir, j.mode), j));
  QVERIFY(WriteBytes(dir + "/Kavero.cfg", kSimSensorsConfig));
  QVERIFY(QDir().mkpath(dir + "/Arc/Arc1"));
  for (const JournalRun& r : j.runs) {
    if (leftOut.contains(r.archive)) continue;
    QVERIFY(WriteBytes(dir + "/Arc/Arc1/" + r.archive + ".dat", SineRecording(25, 1000, 40, 500)));
    QVERIFY(WriteBytes(dir + "/Arc/Arc1/" + r.archive + ".par", "0"));
  }
}

// The report's text in the order it was drawn, blanks run together.
QString PdfText(const QString& pdf) {
  QProcess p;
  p.start("pdftotext", {"-raw", pdf, "-"});
  if (!p.waitForFinished(20000)) return {};
  // Ligatures ("ﬁ", "ﬃ") come out as single letters.
  return QString::fromUtf8(p.readAllStandardOutput())
      .normalized(QString::NormalizationForm_KC)
      .replace(QRegularExpression("[ \\t]+"), " ");
}

// Every listed text in the report, compared without blanks: the extraction guesses the blanks
// between texts drawn apart and may join a value to its unit.
void ExpectTexts(const QString& text, const QStringList& expected) {
  static const QRegularExpression blanks("\\s+");
  const QString packed = QString(text).remove(blanks);
  for (const QString& e : expected)
    QVERIFY2(packed.contains(QString(e).remove(blanks)),
             qPrintable("\"" + e + "\" not in the report:\n" + text));
}

}  // namespace

class TestJobReport : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
      QSKIP("pdftotext (poppler-utils) is not installed");
  }

  void amplitudes_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("a good residual") << 0.009 << "0.009";
    QTest::newRow("below a thousandth") << 0.0004 << "< 0.001";
    QTest::newRow("below one") << 0.5234 << "0.523";
    QTest::newRow("one and up") << 4.5 << "4.50";
    QTest::newRow("large") << 123.456 << "123.46";
    QTest::newRow("nothing") << 0.0 << "0.000";
  }
  void amplitudes() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(ReportAmplitude(value), text);
  }

  void singlePlaneFromCli() {
    QTemporaryDir dir;
    PutJob(dir.path(), SinglePlaneJob(), {"250301103000P1RunC"});
    // Only the record added after the job's first run names this rotor.
    QCOMPARE(RunCli({"archive", "add", "--mode", "1", "--dir", dir.path(), "NAME=Old fan",
                     "Place=Hall 1", "Date=2025-02-20 12:00:00"})
                 .exitCode,
             0);
    QCOMPARE(RunCli({"archive", "add", "--mode", "1", "--dir", dir.path(), "NAME=Fan 7",
                     "Place=Boiler house 2", "Date=2025-03-01 10:35:00"})
                 .exitCode,
             0);
    const QString pdf = dir.filePath("fan7.pdf");
    const CliRun r = RunCli({"job", "report", "--mode", "1", "--dir", dir.path(), "--output", pdf});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(r.json["rotor"].toString(), QString("Fan 7"));
    QCOMPARE(r.json["runs"].toInt(), 3);
    const QString text = PdfText(pdf);
    ExpectTexts(text,
                {"Rotor Fan 7", "Place Boiler house 2", "Single-plane balancing", "Trial mass 10 g",
                 "Radius 100 mm", "Coordinates polar (degrees)", "Coefficients from the trial runs",
                 "Run#0 1500 4.50 60", "Run#1 1498 7.80 120", "RunC 1502 0.009 200",
                 "Correction 12.5 g at 245°", "Method add mass", "Residual unbalance 1250.0 g*mm",
                 "4005.2 g*mm (G 6.3, 100 kg, 1502 rpm)", "Verdict within tolerance", "Channel 1",
                 "Page 1 of 2", "Page 2 of 2",
                 "Spectrum of RunC left out: the run file "
                 "Arc/Arc1/250301103000P1RunC.dat is missing."});
    QVERIFY(!text.contains("Old fan"));
    // 1000 codes at 20 mV per mm/s on the widest range: 1000 x 5000 / (2047 x 20) = 122.13
    // mm/s peak, 86.36 RMS, less 0.4 % for the 49 frames averaged per point.
    const QRegularExpressionMatch m =
        QRegularExpression("Largest line: 25 Hz, ([0-9.]+) mm/s").match(text);
    QVERIFY2(m.hasMatch(), qPrintable(text));
    QVERIFY2(std::fabs(m.captured(1).toDouble() - 86.02) < 0.3, qPrintable(m.captured(0)));
    QCOMPARE(r.json["notes"].toArray().size(), 1);
  }

  void twoPlaneFromCli() {
    QTemporaryDir dir;
    PutJob(dir.path(), TwoPlaneJob());
    const QString pdf = dir.filePath("report.pdf");
    const CliRun r = RunCli({"job", "report", "--mode", "2", "--dir", dir.path(), "--output", pdf});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(r.json["notes"].toArray().isEmpty());
    const QString text = PdfText(pdf);
    ExpectTexts(text, {"Rotor not entered",
                       "Two-plane balancing",
                       "Trial mass, plane 2 4 g",
                       "Radius, plane 2 120 mm",
                       "Coordinates 8 blades",
                       "R11, R12 = 0.250 / -0.100",
                       "R41, R42 = 0.200 / -0.150",
                       "Run#0 2950 3.20 30 2.10 300",
                       "Run#1 2951 3.30 31 2.00 301 repeated",
                       "Run#1 2949 5.60 75 2.60 310",
                       "RunC 2948 < 0.001 10 0.052 90",
                       "Method remove mass",
                       "Correction, plane 1 3.1 g at 40°",
                       "Correction, plane 2 2.2 g at 315°",
                       "blade 1: 1.9 g, blade 2: 1.4 g",
                       "On blades, plane 2 blade 7: 2.2 g",
                       "397.9 g*mm (G 2.5, 50 kg, 3000 rpm); plane 1: 198.9, plane 2: 198.9",
                       "Verdict, plane 1 exceeds tolerance",
                       "Verdict, plane 2 within tolerance",
                       "Channel 2",
                       "Run#0 · channel 2",
                       "RunC · channel 2"});
    // Both channels of both runs: line 25 on channel 1, line 40 on channel 2 (500 codes: half
    // of channel 1's 86.0 mm/s, less the averaging's 1 %).
    QCOMPARE(text.count("Largest line: 25 Hz, "), 2);
    QCOMPARE(text.count(QRegularExpression("Largest line: 40 Hz, 42\\.[4-8]")), 2);
  }

  // Outputs that would take an input's place are refused before anything is drawn; a write
  // that fails leaves nothing under the name.
  void refusedOutputs_data() {
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("the journal") << "Job1.json" << 2;
    QTest::newRow("a recording") << "Arc/Arc1/250301100000P1Run0.dat" << 2;
    QTest::newRow("the settings") << "Kavero.cfg" << 2;
    QTest::newRow("a table") << "ArchTable1.db" << 2;
    QTest::newRow("a folder") << "Arc" << 2;
    QTest::newRow("no such folder") << "nowhere/report.pdf" << 1;
  }
  void refusedOutputs() {
    QFETCH(QString, output);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    PutJob(dir.path(), SinglePlaneJob());
    // The table is there as the program keeps it.
    QCOMPARE(RunCli({"archive", "add", "--mode", "1", "--dir", dir.path(), "NAME=Fan 7"}).exitCode,
             0);
    const auto before = Snapshot(dir.path());
    const auto arcBefore = Snapshot(dir.filePath("Arc/Arc1"));
    const CliRun r = RunCli(
        {"job", "report", "--mode", "1", "--dir", dir.path(), "--output", dir.filePath(output)});
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY(r.out.isEmpty());
    QVERIFY(!r.err.isEmpty());
    QCOMPARE(Snapshot(dir.path()), before);
    QCOMPARE(Snapshot(dir.filePath("Arc/Arc1")), arcBefore);
  }

  // The button of the correction window: the name from the save dialog (".pdf" added), the
  // report of the job as the journal keeps it now, shown with the shell; a refused name is
  // said and nothing is written.
  void windowButton() {
    QTemporaryDir dir;
    const JobJournal job = SinglePlaneJob();
    PutJob(dir.path(), job);
    ResetProgramState();
    Paths().WorkDir = dir.path();
    Paths().ArcDir = dir.filePath("Arc/Arc1");
    Settings().Kpr1 = Settings().Kpr2 = 20;
    RecordingDialogs dialogs;
    RecordingShell shell;
    Svc().dialogs = &dialogs;
    Svc().shell = &shell;
    {
      FormB12 window(nullptr);
      window.currentJob = [&] { return job; };
      auto* button = window.findChild<QPushButton*>("ButtonPdfReport");
      QVERIFY(button);
      QCOMPARE(button->text(), QString("PDF report"));

      dialogs.saveName = dir.filePath("from window");
      button->click();
      QCOMPARE(dialogs.errors, QStringList());
      QCOMPARE(shell.opened, QStringList{dir.filePath("from window.pdf")});
      const QString text = PdfText(dir.filePath("from window.pdf"));
      ExpectTexts(text, {"RunC 1502 0.009 200", "Verdict within tolerance"});

      const auto before = Snapshot(dir.path());
      dialogs.saveName = dir.filePath("Job1.json");
      button->click();
      QCOMPARE(dialogs.warnings.size(), 1);
      QVERIFY2(dialogs.warnings[0].endsWith("; nothing was written"),
               qPrintable(dialogs.warnings[0]));
      QCOMPARE(Snapshot(dir.path()), before);
      QCOMPARE(shell.opened.size(), 1);
    }
    ResetServices();
  }
};

QTEST_MAIN(TestJobReport)
#include "test_jobreport.moc"
