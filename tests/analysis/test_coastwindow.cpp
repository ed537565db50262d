// The "Run-up / coast-down" window on the simulated rig: F9 records and analyses, F8 ends the
// recording early, the plots stay as they were when a recording holds no track, and the
// points and pictures are exported.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <functional>
#include <memory>

#include "acquisition/AdcAcquire.h"
#include "analysis/UnitCoast.h"
#include "app/core/ProgramStart.h"
#include "charts/SpeedCharts.h"
#include "kit/WindowObserver.h"
#include "measurement/MeasState.h"
#include "platform/DecimalSeparator.h"
#include "platform/Services.h"
#include "platform/SimAdc.h"
#include "tests/support/TestFakes.h"
#include "tests/support/TestFiles.h"

using namespace vintor;

namespace {

// A hook that runs once when the recording has delivered its `after`-th block.
class Probe final : public MeasObserver {
 public:
  int blocks = 0;
  int after = 0;
  std::function<void()> duringRecording;
  void GaugesStep() override {
    if (++blocks == after && duringRecording) std::exchange(duringRecording, nullptr)();
  }
};

// A coast-down from 3000 rpm through a resonance of bearing 1 at 1500 rpm.
const QByteArray kCoast =
    "pace = 0\nrpm = 3000\nrpm_end = 600\nramp_time = 5.5\nramp_shape = coast\n"
    "resonance1 = 1500\ndamping1 = 0.04\n";

}  // namespace

class TestCoastWindow : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void recordsAndShowsTheCriticalSpeed();
  void recordingWithoutATrackLeavesThePlots_data();
  void recordingWithoutATrackLeavesThePlots();
  void stopEndsTheRecordingAndAnalysesWhatItHolds();
  void keysActOnlyWhileTheirButtonsMay();
  void serviceSpeedAndMargin();
  void refusesBadEntries_data();
  void refusesBadEntries();
  void exportsPointsAndPictures();
  void slowRollComesOffThePointsShown();

 private:
  void WriteSim(const QByteArray& text);
  void Press(Qt::Key key) { QTest::keyClick(form_, key); }
  QString Path(const char* name) const { return dir_->filePath(QString::fromLatin1(name)); }

  std::unique_ptr<test::CurrentTempDir> dir_;
  test::RecordingDialogs dialogs_;
  test::RecordingShell shell_;
  SimAdcLibrary sim_;
  Probe probe_;
  WindowObserver* observer_ = nullptr;
  FormCoast* form_ = nullptr;
  int attempts0_ = 0;
  // Module openings since the test began.
  int Attempts() const { return sim_.OpenAttempts() - attempts0_; }
};

void TestCoastWindow::WriteSim(const QByteArray& text) {
  QVERIFY(test::WriteBytes(Path("SimE154.cfg"), text));
}

void TestCoastWindow::init() {
  ResetProgramState();
  ResetServices();
  dialogs_ = test::RecordingDialogs();
  shell_ = test::RecordingShell();
  Svc().dialogs = &dialogs_;
  Svc().shell = &shell_;
  SetDecimalSeparatorOverride(QChar(','));
  dir_ = std::make_unique<test::CurrentTempDir>();
  InitProgramPaths(dir_->path());
  Meas().AdcRate = 100.0;
  Settings() = SensorSettings{20, 20, 0, 0, 100};
  WriteSim(kCoast);
  sim_.UseConfigFile();
  SetAdcLibrary(&sim_);
  attempts0_ = sim_.OpenAttempts();
  form_ = new FormCoast;
  form_->serviceSpeed = [] { return 2400.0; };
  probe_ = Probe();
  observer_ = new WindowObserver;
  observer_->Add(&probe_);
  observer_->Add(form_);
  SetObserver(observer_);
  form_->ComboDuration->setCurrentText("6");
  form_->ShowModeless();
  QVERIFY(QTest::qWaitForWindowActive(form_));
}

void TestCoastWindow::cleanup() {
  SetObserver(nullptr);
  delete observer_;
  delete form_;
  SetAdcLibrary(nullptr);
  dir_.reset();
  SetDecimalSeparatorOverride(QChar());
  ResetServices();
}

// F9: a recording on the widest input range at 100.0 kHz, its gauge, then both channels'
// plots and the critical speed with its margin to the service speed.
void TestCoastWindow::recordsAndShowsTheCriticalSpeed() {
  Meas().AdcRate = 100.63;  // left by the spectrum
  Meas().GainCode = 2;
  Press(Qt::Key_F9);
  QCOMPARE(Meas().AdcRate, 100.63);
  QCOMPARE(sim_.LastSetPars().AdcRate, 100.0);
  QCOMPARE(test::ReadBytes(Path("Test.par")), QByteArray("0\r\n"));
  QCOMPARE(Meas().GainCode, int16_t(2));   // as the next balancing run expects it
  QCOMPARE(form_->Gauge1->maximum(), 10);  // 6 s: 150 000 frames in blocks of 16 384
  QCOMPARE(form_->Gauge1->value(), 10);
  QVERIFY2(form_->Analysis().ok(), qPrintable(form_->LabelStatus->text()));
  for (int ch = 0; ch < 2; ++ch) {
    QVERIFY(form_->Bode[ch]->Trace().rpm.size() > 100);
    QCOMPARE(form_->Polar[ch]->Trace().rpm.size(), form_->Bode[ch]->Trace().rpm.size());
  }
  QCOMPARE(int(form_->Bode[0]->Marks().size()), 1);
  QVERIFY(std::fabs(form_->Bode[0]->Marks()[0].rpm / 1500 - 1) < 0.01);
  QVERIFY(!form_->Bode[0]->Marks()[0].warn);  // 37 % below the service speed
  QVERIFY(form_->Bode[1]->Marks().empty());
  const QString list = form_->LabelCritical[0]->text();
  QVERIFY2(list.contains("Critical 1") && list.contains("margin 37,"), qPrintable(list));
  QVERIFY2(form_->LabelCritical[1]->text().startsWith("No critical speed between"),
           qPrintable(form_->LabelCritical[1]->text()));
  QVERIFY(form_->ButtonSave->isEnabled() && form_->ButtonList->isEnabled());
  QVERIFY(dialogs_.warnings.isEmpty() && dialogs_.errors.isEmpty());
}

// The reason in the window and in the warning window; the plots keep the last good recording.
void TestCoastWindow::recordingWithoutATrackLeavesThePlots_data() {
  QTest::addColumn<QByteArray>("rig");
  QTest::addColumn<QString>("says");
  QTest::newRow("steady speed") << QByteArray("pace = 0\nrpm = 1480\n") << "No speed change";
  QTest::newRow("no tachometer") << kCoast + "tacho_fault = no_signal\n"
                                 << "No tachometer signal";
  QTest::newRow("bouncing tachometer") << kCoast + "tacho_fault = bounce\n"
                                       << "bouncing edges";
  QTest::newRow("module disconnected") << kCoast + "module_slot = 127\n"
                                       << "recording failed";
}

void TestCoastWindow::recordingWithoutATrackLeavesThePlots() {
  QFETCH(QByteArray, rig);
  QFETCH(QString, says);
  Press(Qt::Key_F9);
  QVERIFY(form_->Analysis().ok());
  const std::vector<double> shown = form_->Bode[0]->Trace().amplitude;
  const QString list = form_->LabelCritical[0]->text();
  WriteSim(rig);
  dialogs_ = test::RecordingDialogs();
  Press(Qt::Key_F9);
  QVERIFY2(form_->LabelStatus->text().contains(says), qPrintable(form_->LabelStatus->text()));
  QVERIFY(form_->LabelStatus->text().contains("plots are as they were"));
  QCOMPARE(form_->Bode[0]->Trace().amplitude, shown);
  QCOMPARE(form_->LabelCritical[0]->text(), list);
  // A recording refused is told in the warning window; a failed one in the device log and
  // the module's own message.
  if (!says.contains("failed")) QCOMPARE(dialogs_.warnings.size(), 1);
  QVERIFY(form_->ButtonRun->isEnabled());
}

// F8 while recording: the recording ends after the next block, and what it holds is analysed.
void TestCoastWindow::stopEndsTheRecordingAndAnalysesWhatItHolds() {
  form_->ComboDuration->setCurrentText("60");
  probe_.after = 4;
  bool stopEnabled = false, runEnabled = true;
  probe_.duringRecording = [&] {
    stopEnabled = form_->ButtonStop->isEnabled();
    runEnabled = form_->ButtonRun->isEnabled();
    Press(Qt::Key_F8);
  };
  Press(Qt::Key_F9);
  QVERIFY(stopEnabled && !runEnabled);
  QVERIFY(probe_.blocks < 8);
  QVERIFY2(form_->Analysis().ok(), qPrintable(form_->LabelStatus->text()));
  // Three seconds or so of the 5.5 s coast-down: from 3000 rpm to about 1200.
  QVERIFY(form_->Analysis().track.rpmMax > 2900);
  QVERIFY(form_->Analysis().track.rpmMin < 1700 && form_->Analysis().track.rpmMin > 900);
  QVERIFY(!form_->ButtonStop->isEnabled() && form_->ButtonRun->isEnabled());
}

void TestCoastWindow::keysActOnlyWhileTheirButtonsMay() {
  // Nothing to stop, save or list yet.
  for (QPushButton* b : {form_->ButtonStop, form_->ButtonSave, form_->ButtonList})
    QVERIFY(!b->isEnabled());
  dialogs_.saveName = Path("x");
  Press(Qt::Key_F8);
  Press(Qt::Key_F7);
  Press(Qt::Key_F6);
  QVERIFY(shell_.opened.isEmpty());
  QCOMPARE(Attempts(), 0);
  // F10 is refused while recording and closes the window otherwise.
  bool closed = true;
  probe_.after = 2;
  probe_.duringRecording = [&] {
    Press(Qt::Key_F10);
    closed = !form_->isVisible();
  };
  Press(Qt::Key_F9);
  QVERIFY(!closed);
  Press(Qt::Key_F10);
  QVERIFY(!form_->isVisible());
}

// The service speed starts at the last balancing run's; another one typed judges the critical
// speeds again: 1500 rpm is 6 % below 1600, under 15 % with Q about 12.
void TestCoastWindow::serviceSpeedAndMargin() {
  QCOMPARE(form_->EditService->text(), QString("2400"));
  Press(Qt::Key_F9);
  QVERIFY(!form_->Bode[0]->Marks()[0].warn);
  form_->EditService->setFocus();
  form_->EditService->selectAll();
  QTest::keyClicks(form_->EditService, "1600");
  QTest::keyClick(form_->EditService, Qt::Key_Tab);
  QVERIFY(form_->Bode[0]->Marks()[0].warn);
  QVERIFY2(form_->LabelCritical[0]->text().contains("Under 15 %"),
           qPrintable(form_->LabelCritical[0]->text()));
  // Without a service speed no margin is judged.
  form_->EditService->setFocus();
  form_->EditService->selectAll();
  QTest::keyClick(form_->EditService, Qt::Key_Backspace);
  QTest::keyClick(form_->EditService, Qt::Key_Tab);
  QCOMPARE(form_->EditService->text(), QString("n.d."));
  QVERIFY(!form_->Bode[0]->Marks()[0].warn);
  QVERIFY(!form_->LabelCritical[0]->text().contains("margin"));
  // The operator's speed stays when the window is shown again.
  form_->EditService->setFocus();
  form_->EditService->selectAll();
  QTest::keyClicks(form_->EditService, "1700");
  QTest::keyClick(form_->EditService, Qt::Key_Tab);
  form_->hide();
  form_->ShowModeless();
  QCOMPARE(form_->EditService->text(), QString("1700"));
}

void TestCoastWindow::refusesBadEntries_data() {
  QTest::addColumn<QString>("duration");
  QTest::addColumn<double>("kpr2");
  QTest::addColumn<QString>("warning");
  const QString duration = "Set duration! Enter whole seconds from 1 to 120.";
  QTest::newRow("duration 0") << "0" << 20.0 << duration;
  QTest::newRow("duration 121") << "121" << 20.0 << duration;
  QTest::newRow("duration of letters") << "ten" << 20.0 << duration;
  QTest::newRow("sensitivity not set") << "6" << 0.0 << "Set proper coefficient!";
}

void TestCoastWindow::refusesBadEntries() {
  QFETCH(QString, duration);
  QFETCH(double, kpr2);
  QFETCH(QString, warning);
  form_->ComboDuration->setCurrentText(duration);
  Settings().Kpr2 = kpr2;
  Press(Qt::Key_F9);
  QCOMPARE(dialogs_.warnings, QStringList{warning});
  QCOMPARE(Attempts(), 0);
}

// F6: the points as a CSV list in the program's decimal separator; F7: the Bode plots of both
// channels and their polar plots as two pictures. Each is shown with the shell.
void TestCoastWindow::exportsPointsAndPictures() {
  Press(Qt::Key_F9);
  dialogs_.saveName = Path("pump");
  Press(Qt::Key_F6);
  QFile csv(Path("pump.csv"));
  QVERIFY(csv.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = csv.readAll().split('\n');
  QCOMPARE(lines.first(), QByteArray("rpm;V1o;F1;V2o;F2;time\r"));
  QCOMPARE(lines.size() - 2, int(form_->Analysis().track.points.size()));  // header, last CR LF
  QVERIFY(lines[1].count(';') == 5 && lines[1].contains(','));
  Press(Qt::Key_F7);
  for (const char* name : {"pump_bd.jpg", "pump_pl.jpg"}) {
    const QImage image(Path(name), "JPG");
    QVERIFY2(!image.isNull(), name);
  }
  QCOMPARE(QImage(Path("pump_bd.jpg")).height(),
           form_->Bode[0]->height() + form_->Bode[1]->height());
  QCOMPARE(shell_.opened,
           QStringList({Path("pump.csv"), Path("pump_bd.jpg"), Path("pump_pl.jpg")}));
  // Cancelled: nothing written, nothing shown.
  dialogs_.saveName.clear();
  Press(Qt::Key_F6);
  Press(Qt::Key_F7);
  QCOMPARE(shell_.opened.size(), 3);
  QVERIFY(dialogs_.errors.isEmpty());
}

// The choice applies to the recording already shown (the raw data file may hold another
// window's recording by now) and to the next.
void TestCoastWindow::slowRollComesOffThePointsShown() {
  Press(Qt::Key_F9);
  const std::vector<double> before = form_->Bode[1]->Trace().amplitude;
  QVERIFY(before.back() > 2.0);  // channel 2: a steady 2.8 mm/s, no resonance
  QVERIFY(QFile::remove(Path("Test.dat")));
  form_->CheckSlowRoll->click();
  const std::vector<double> after = form_->Bode[1]->Trace().amplitude;
  QCOMPARE(after.size(), before.size());
  QVERIFY(after.back() < 0.2);
  QVERIFY(form_->LabelStatus->text().contains("slow roll taken off"));
  QCOMPARE(int(form_->Bode[0]->Marks().size()), 1);
  form_->CheckSlowRoll->click();
  QCOMPARE(form_->Bode[1]->Trace().amplitude, before);
  QVERIFY(dialogs_.warnings.isEmpty() && dialogs_.errors.isEmpty());
}

QTEST_MAIN(TestCoastWindow)
#include "test_coastwindow.moc"
