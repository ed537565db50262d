// The vibration meter driven through its keys on the simulated module (fast pace).
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "acquisition/AdcAcquire.h"
#include "app/core/ProgramStart.h"
#include "charts/SignalCharts.h"
#include "kit/WindowObserver.h"
#include "measurement/DisplayChoice.h"
#include "measurement/MeasCycle.h"
#include "measurement/MeasState.h"
#include "meter/UnitIzm1.h"
#include "platform/AdcLibrary.h"
#include "platform/DecimalSeparator.h"
#include "platform/Services.h"
#include "platform/SimAdc.h"
#include "tests/support/TestFakes.h"
#include "tests/support/TestFiles.h"

using namespace vintor;

namespace {

// Takes the second space-separated field of a result label and reads it as a number.
double ValueOf(const QLabel* label) {
  // "V1o= 4,50 mm/s" -> 4.5
  QString t = label->text().section(' ', 1, 1);
  t.replace(',', '.');
  return t.toDouble();
}

// Over-limit results are marked with a pure red background, which is read from the palette's
// Window role.
bool IsRed(const QLabel* label) {
  return label->palette().color(QPalette::Window) == QColor(255, 0, 0);
}

}  // namespace

class TestMeterWindow : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void singleMeasuresTheRotor();
  void autoRepeatsUntilStop();
  void autoSaveFilesEachMeasurement();
  void levelOverLimitWarnsAndColours();
  void chosenUnitAndZonesBesideResults();
  void moduleFaultHaltsUntilExit();
  void badAveragingTextKeepsWindowUsable();
  void zeroSensitivityAsksForCoefficients_data();
  void zeroSensitivityAsksForCoefficients();
  void closeKeyKeepsPathsExitRestores();
  void exitDuringRecordingStopsIt();

 private:
  // Sends the key to the meter window, as the keyboard would.
  void Press(Qt::Key key) { QTest::keyClick(form_, key); }
  // The directory given to InitProgramPaths, where the tests find Test.dat and Garmoniki.txt; it
  // is released only after the window is deleted.
  std::unique_ptr<test::CurrentTempDir> dir_;
  FormIzm1* form_ = nullptr;
  test::RecordingDialogs dialogs_;
  // A fixed time, so the archived file stem in autoSaveFilesEachMeasurement is known beforehand.
  test::FixedClock clock_{QDateTime(QDate(2009, 3, 7), QTime(9, 5, 3))};
  SimAdcLibrary sim_;
  SimConfig config_;
  WindowObserver* observer_ = nullptr;
};

void TestMeterWindow::init() {
  // Program and service state is global, so every test starts from a reset to keep one test's
  // settings, paths and dialogs out of the next.
  ResetProgramState();
  ResetServices();
  BindCycleAcquisition([] { AdcAcquire(); });
  dialogs_ = test::RecordingDialogs();
  Svc().dialogs = &dialogs_;
  Svc().clock = &clock_;
  // With a comma separator, labels read like "V1o= 4,50 mm/s", which is what ValueOf parses.
  SetDecimalSeparatorOverride(QChar(','));
  dir_ = std::make_unique<test::CurrentTempDir>();
  InitProgramPaths(dir_->path());
  // Sensor settings are set anew each time because some tests change Kpr1, Kpr2 and MaxV.
  Settings() = SensorSettings{20, 20, 0, 0, 100};
  config_ = SimConfig{};
  config_.Pace = 0;  // as fast as possible
  config_.Rpm = 1500;
  config_.RpmWander = 0;
  // The first two fields are the 1x amplitude in mm/s and the phase in degrees, which the results
  // are checked against: 4.5 at 60 degrees on channel 1 and 2.0 at 200 degrees on channel 2.
  config_.Ch1 = SimChannel{4.5, 60, 0, 0, 0, 0, 0.05, 6, 20};
  config_.Ch2 = SimChannel{2.0, 200, 0, 0, 0, 0, 0.05, -3, 20};
  sim_.SetConfig(config_);
  // The simulated library must be in place before the form is built and any key is pressed.
  SetAdcLibrary(&sim_);
  form_ = new FormIzm1;
  // Wired as the program wires it: the window's gauge and labels, and event processing.
  observer_ = new WindowObserver;
  // Without the observer, acquisition would not update the window or process events, and the timed
  // Exit click in exitDuringRecordingStopsIt could not fire during recording.
  observer_->Add(form_);
  SetObserver(observer_);
  // Channel 2 labels are shown by default; single-plane tests switch them off.
  form_->SetPlaneTwoShown(true);
  form_->show();
  // Tests check visibility and press keys, so the window must be shown and active first.
  QVERIFY(QTest::qWaitForWindowActive(form_));
}

void TestMeterWindow::cleanup() {
  // The observer is unhooked before it is deleted, so nothing is left pointing at freed memory.
  SetObserver(nullptr);
  delete observer_;
  delete form_;
  SetAdcLibrary(nullptr);
  dir_.reset();
  // An empty QChar removes the override set in init.
  SetDecimalSeparatorOverride(QChar());
  ResetServices();
}

void TestMeterWindow::singleMeasuresTheRotor() {
  // Before any run the value reads n.d.
  QCOMPARE(form_->LabelV11->text(), QString("V1o= n.d."));
  // RadioButton1 selects a single measurement; the default mode repeats.
  form_->RadioButton1->setChecked(true);
  Press(Qt::Key_F9);
  // A status of 1 marks a completed recording; -1 marks a fault or an abort, and 0 means nothing
  // was recorded.
  QCOMPARE(Meas().AcqStatus, 1);
  // The working pass reports 1500000 / RevPeriod x 0.9977: 1496.55 for 1500 rev/min.
  QCOMPARE(form_->LabelN1->text(), QString("Nrev= 1497 rpm"));
  // 1x amplitude within 2 % and phase within 2 degrees: the noise is 1 % of the 1x level and
  // 64 revolutions are averaged; the resampling grid costs well under a degree at 1500 rev/min.
  QVERIFY2(qAbs(ValueOf(form_->LabelV11) - 4.5) < 0.09, qPrintable(form_->LabelV11->text()));
  // 0.09 and 0.04 are 2 % of 4.5 and 2.0 mm/s.
  QVERIFY2(qAbs(ValueOf(form_->LabelF11) - 60) <= 2, qPrintable(form_->LabelF11->text()));
  QVERIFY2(qAbs(ValueOf(form_->LabelV21) - 2.0) < 0.04, qPrintable(form_->LabelV21->text()));
  QVERIFY2(qAbs(ValueOf(form_->LabelF21) - 200) <= 2, qPrintable(form_->LabelF21->text()));
  QVERIFY(form_->LabelV11->text().endsWith(" mm/s"));
  QVERIFY(form_->LabelF11->text().endsWith(" degree"));
  QVERIFY(form_->btn2Run->isEnabled());
  QVERIFY(!form_->Timer1->isActive());
  QVERIFY(!Meas().NeedSighting);  // cleared by the first good measurement
  QVERIFY(!form_->Label5->isVisible());
  // The spectrum shows the 1x line at 25 Hz and is listed in Garmoniki.txt.
  QCOMPARE(form_->Chart2->BarCount(), 128);
  int peak = 0;
  for (int j = 1; j < 128; ++j)
    if (form_->Chart2->BarValue(0, j) > form_->Chart2->BarValue(0, peak)) peak = j;
  QVERIFY2(qAbs(peak - 25) <= 1, qPrintable(QString::number(peak)));
  QFile list(dir_->filePath("Garmoniki.txt"));
  QVERIFY(list.open(QIODevice::ReadOnly));
  // One CRLF-terminated line for each of the 128 spectrum lines.
  QCOMPARE(list.readAll().count("\r\n"), 128);
  QCOMPARE(Meas().AdcRate, 100.0);
}

void TestMeterWindow::autoRepeatsUntilStop() {
  // Repeated measurement is the mode selected when the window opens.
  QVERIFY(form_->RadioButton2->isChecked());
  Press(Qt::Key_F9);
  // Between runs the timer waits to repeat, and the run button stays disabled.
  QVERIFY(form_->Timer1->isActive());
  QVERIFY(!form_->btn2Run->isEnabled());
  Press(Qt::Key_F9);        // ignored while waiting to repeat
  form_->Button2->click();  // Stop: one more run, then idle
  QVERIFY(form_->RadioButton1->isChecked());
  // Stop switches to single mode, so after the pending run the button comes back.
  QTRY_VERIFY_WITH_TIMEOUT(form_->btn2Run->isEnabled(), 20000);
  QVERIFY(!form_->Timer1->isActive());
  QVERIFY(dialogs_.errors.isEmpty());
}

void TestMeterWindow::autoSaveFilesEachMeasurement() {
  form_->RadioButton3->setChecked(true);
  // The .par file then holds GainText followed by CRLF.
  Meas().NextGainCode = 0;
  Press(Qt::Key_F9);
  QVERIFY(form_->Timer1->isActive());
  // The fixed clock's time, as two-digit year, month, day, hour, minute and second, names the
  // archived pair.
  const QString stem = Paths().ArcDir + "/090307090503";
  QVERIFY(QFile::exists(stem + ".dat"));
  // The archived copy must match the working recording byte for byte in size.
  QCOMPARE(QFileInfo(stem + ".dat").size(), QFileInfo(Paths().TestDatPath).size());
  QFile par(stem + ".par");
  QVERIFY(par.open(QIODevice::ReadOnly));
  QCOMPARE(par.readAll(), Meas().GainText.toLatin1() + "\r\n");
  // Only the parameter path is moved to the archive; the recording path stays at Test.dat.
  QCOMPARE(Paths().TestParPath, stem + ".par");
  QCOMPARE(Paths().TestDatPath, dir_->filePath("Test.dat"));
  // The timer is stopped before ArcDir changes, so no repeat runs against a half-changed path.
  form_->Timer1->stop();
  // An unwritable archive gives the message and the repetition goes on.
  Paths().ArcDir = dir_->filePath("gone/Arc1");
  // A zero interval fires the next repetition at once.
  form_->Timer1->start(0);
  QTRY_COMPARE_WITH_TIMEOUT(dialogs_.messages.size(), 1, 20000);
  QCOMPARE(dialogs_.messages[0].caption, QString());
  QVERIFY(dialogs_.messages[0].text.startsWith(QString::fromUtf8("Ошибка!код: ")));
  // A failed archive write shows one message but does not end the repetition.
  QVERIFY(form_->Timer1->isActive());
}

void TestMeterWindow::levelOverLimitWarnsAndColours() {
  // Channel 1 at 4.5 and its second value exceed 3.0 mm/s; channel 2 at 2.0 does not.
  Settings().MaxV = 3.0;  // V1o 4.5 and V1s over it; channel 2 at 2.0 is not
  form_->SetPlaneTwoShown(false);
  form_->RadioButton1->setChecked(true);
  Press(Qt::Key_F9);
  QCOMPARE(dialogs_.warnings,
           QStringList{
               "Vibration level is too high to measure! Mount vibration sensors in other place! "});
  QVERIFY(IsRed(form_->LabelV11));
  QVERIFY(IsRed(form_->LabelS11));
  // Channel 2 is checked even when hidden, so colouring depends on the level alone.
  QVERIFY(!IsRed(form_->LabelV21));
  QVERIFY(form_->btn2Run->isEnabled());
}

void TestMeterWindow::chosenUnitAndZonesBesideResults() {
  // The program's own display: nothing beside the labels.
  for (QLabel* l : {form_->LabelSU1, form_->LabelVU1, form_->LabelZ1, form_->LabelZ2})
    QVERIFY(!l->isVisibleTo(form_));
  // in/s, and the zones of a medium machine on rigid supports (B/C 2.8, C/D 4.5 mm/s).
  DisplayPrefs() = DisplayChoice{VibUnit::InSRms, MachineGroup::Group2, MachineSupport::Rigid};
  // 3.5 mm/s lies between 2.8 and 4.5, in zone C, and channel 2 at 2.0 between 1.4 and 2.8, in
  // zone B.
  config_.Ch1.Amp1x = 3.5;
  sim_.SetConfig(config_);
  // The window is hidden and shown again after the display choice changes; before any run the zone
  // reads n.d.
  form_->hide();
  form_->show();
  QVERIFY(QTest::qWaitForWindowActive(form_));
  QCOMPARE(form_->LabelZ1->text(), QString("Zone n.d."));
  form_->RadioButton1->setChecked(true);
  Press(Qt::Key_F9);
  QCOMPARE(Meas().AcqStatus, 1);
  // Labels stay in mm/s; beside them 3.5 / 25.4 = 0.138 and 2.0 / 25.4 = 0.0787 in/s.
  QVERIFY2(qAbs(ValueOf(form_->LabelV11) - 3.5) < 0.07, qPrintable(form_->LabelV11->text()));
  QVERIFY(form_->LabelV11->text().endsWith(" mm/s"));
  auto inches = [](const QLabel* l) {
    // The unit labels begin with the number, so the first field is taken.
    return l->text().section(' ', 0, 0).replace(',', '.').toDouble();
  };
  QVERIFY(form_->LabelVU1->text().endsWith(" in/s RMS"));
  // The tolerances are 2 % of 0.1378 and 0.0787 in/s.
  QVERIFY2(qAbs(inches(form_->LabelVU1) - 0.1378) < 0.003, qPrintable(form_->LabelVU1->text()));
  QVERIFY2(qAbs(inches(form_->LabelVU2) - 0.0787) < 0.0016, qPrintable(form_->LabelVU2->text()));
  QVERIFY2(qAbs(inches(form_->LabelSU1) - 0.1378) < 0.003, qPrintable(form_->LabelSU1->text()));
  QCOMPARE(form_->LabelZ1->text(), QString("Zone C"));
  QCOMPARE(form_->LabelZ2->text(), QString("Zone B"));
  QVERIFY(form_->LabelZ1->isVisibleTo(form_));
  // The zone has its own colour; the result label keeps the normal one.
  QCOMPARE(form_->LabelZ1->palette().color(QPalette::Window), QColor(255, 192, 0));
  QVERIFY(!IsRed(form_->LabelS11));
}

void TestMeterWindow::moduleFaultHaltsUntilExit() {
  // No module answers at slot 127, so acquisition fails.
  config_.ModuleSlot = 127;  // no module answers
  sim_.SetConfig(config_);
  Press(Qt::Key_F9);
  QCOMPARE(Meas().AcqStatus, -1);
  QVERIFY(!form_->btn2Run->isEnabled());
  QVERIFY(!form_->Timer1->isActive());
  // A failed run writes no spectrum list, and its result labels show zero.
  QVERIFY(!QFile::exists(dir_->filePath("Garmoniki.txt")));
  QCOMPARE(form_->LabelV11->text(), QString("V1o= 0,000 mm/s"));
  Press(Qt::Key_F9);  // halted: the key does nothing
  // Still one message: the halted window ignored the second F9.
  QCOMPARE(dialogs_.messages.size(), 1);
  form_->Button1->click();  // Exit enables the run again
  QVERIFY(form_->btn2Run->isEnabled());
}

void TestMeterWindow::badAveragingTextKeepsWindowUsable() {
  form_->AverNumCBox1->setEditText("abc");
  // The typed text is copied into Meas().AverNumText at once, before any run.
  QCOMPARE(Meas().AverNumText, QString("abc"));
  form_->RadioButton1->setChecked(true);
  Press(Qt::Key_F9);
  // Bad averaging text gives one error and leaves the run button usable.
  QCOMPARE(dialogs_.errors.size(), 1);
  QVERIFY(form_->btn2Run->isEnabled());
  form_->AverNumCBox1->setEditText("16");
  Press(Qt::Key_F9);
  QCOMPARE(dialogs_.errors.size(), 1);
  // After valid text the run succeeds with no new error, and the parsed count is stored.
  QCOMPARE(Meas().AverNum, int16_t(16));
}

void TestMeterWindow::zeroSensitivityAsksForCoefficients_data() {
  QTest::addColumn<bool>("twoPlane");
  QTest::addColumn<double>("kpr1");
  QTest::addColumn<double>("kpr2");
  QTest::addColumn<bool>("refused");
  // As after a start without a settings file, or with one sensor only.
  QTest::newRow("two-plane, no channel 2") << true << 20.0 << 0.0 << true;
  // Two-plane mode needs both coefficients; single-plane mode needs channel 1 only.
  QTest::newRow("two-plane, no channel 1") << true << 0.0 << 20.0 << true;
  QTest::newRow("single-plane, no channel 1") << false << 0.0 << 20.0 << true;
  QTest::newRow("single-plane, no channel 2") << false << 20.0 << 0.0 << false;
}

void TestMeterWindow::zeroSensitivityAsksForCoefficients() {
  QFETCH(bool, twoPlane);
  QFETCH(double, kpr1);
  QFETCH(double, kpr2);
  QFETCH(bool, refused);
  form_->SetPlaneTwoShown(twoPlane);
  form_->RadioButton1->setChecked(true);
  Settings().Kpr1 = kpr1;
  Settings().Kpr2 = kpr2;
  Press(Qt::Key_F9);
  QVERIFY(form_->btn2Run->isEnabled());
  QVERIFY(!form_->Timer1->isActive());
  if (refused) {
    QCOMPARE(dialogs_.warnings, QStringList{"Set proper coefficient!"});
    // A refused run records nothing.
    QCOMPARE(Meas().AcqStatus, 0);  // nothing was recorded
    return;
  }
  // Channel 1 is measured; the silent channel 2 raises no level warning.
  QCOMPARE(Meas().AcqStatus, 1);
  QVERIFY(dialogs_.warnings.isEmpty());
  // The looser 0.2 tolerance allows for whatever the zero coefficient does to the run; only
  // channel 1 matters here.
  QVERIFY(qAbs(ValueOf(form_->LabelV11) - 4.5) < 0.2);
  // The channel without a coefficient reports zero, so it cannot trip the level warning.
  QCOMPARE(Meas().V2o, 0.0);
  QCOMPARE(Meas().V2s, 0.0);
}

void TestMeterWindow::closeKeyKeepsPathsExitRestores() {
  form_->RadioButton3->setChecked(true);
  Press(Qt::Key_F9);
  const QString filedPar = Paths().TestParPath;
  QVERIFY(filedPar.startsWith(Paths().ArcDir));
  // F10 hides the window and stops repetition but leaves the archive path in place.
  Press(Qt::Key_F10);
  QVERIFY(!form_->isVisible());
  QVERIFY(!form_->Timer1->isActive());
  QCOMPARE(Paths().TestParPath, filedPar);
  form_->show();
  QVERIFY(QTest::qWaitForWindowActive(form_));
  // Reopening clears the previous results.
  QCOMPARE(form_->LabelV11->text(), QString("V1o= n.d."));
  form_->Button1->click();
  QVERIFY(!form_->isVisible());
  // Exit restores the working Test.par path and asks any measurement to stop.
  QCOMPARE(Paths().TestParPath, dir_->filePath("Test.par"));
  QVERIFY(Meas().StopRequested);
}

void TestMeterWindow::exitDuringRecordingStopsIt() {
  // At real-time pace the Exit click at 700 ms lands while the F9 run is still recording.
  config_.Pace = 1;  // real time: the sighting pass alone takes about two seconds
  sim_.SetConfig(config_);
  QTimer::singleShot(700, form_->Button1, &QPushButton::click);
  Press(Qt::Key_F9);
  // The interrupted recording ends with status -1, and the window closes with the run button
  // enabled again.
  QCOMPARE(Meas().AcqStatus, -1);
  QVERIFY(!form_->isVisible());
  QVERIFY(!form_->Timer1->isActive());
  QVERIFY(form_->btn2Run->isEnabled());
}

// Widgets need a full application object, unlike the GUI-less unit tests.
QTEST_MAIN(TestMeterWindow)
#include "test_meterwindow.moc"
