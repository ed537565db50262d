// The charts window on the simulated module at its fast pace: layout and keys, the four runs,
// their lists and diagram files, and the refusals.
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>
#include <functional>
#include <memory>

#include "acquisition/AdcAcquire.h"
#include "analysis/UnitIzm2.h"
#include "app/core/ProgramStart.h"
#include "charts/SignalCharts.h"
#include "kit/WindowObserver.h"
#include "measurement/MeasCycle.h"
#include "measurement/MeasState.h"
#include "platform/AdcLibrary.h"
#include "platform/DecimalSeparator.h"
#include "platform/Services.h"
#include "platform/SimAdc.h"
#include "tests/support/TestFakes.h"
#include "tests/support/TestFiles.h"

using namespace vintor;

namespace {

// A message counts as a warning here: a run that should stay quiet shows neither.
class FakeDialogs final : public test::RecordingDialogs {
 public:
  // Counts every call to AskSaveFileName, whether or not a name comes back.
  int asked = 0;
  // Messages land in the same warnings list as warnings, caption and text joined by a bar, so a
  // test that expects no warnings also fails on any stray message.
  void Message(const QString& c, const QString& t) override { warnings << c + "|" + t; }
  // Hands back whatever saveName holds; savesTwoJpegDiagrams clears it to act as a cancelled
  // dialog and expects nothing to be written.
  QString AskSaveFileName() override {
    ++asked;
    return saveName;
  }
};

// The device log, and a hook that runs once while a recording waits for its blocks.
class Probe final : public MeasObserver {
 public:
  // Every device log line, in order, so tests can look for one message, e.g. exactly one "nothing
  // analysed" line after a failed recording.
  QStringList log;
  // Set by a test before a run; called from the next GaugesStep, which happens while the recording
  // is still going.
  std::function<void()> duringRecording;
  void LogLine(const QString& line) override { log << line; }
  void GaugesStep() override {
    // std::exchange empties the hook before calling it, so a hook that presses keys or closes the
    // window does not run itself again from a later gauge step, and it fires at most once for each
    // setting.
    if (duringRecording) std::exchange(duringRecording, nullptr)();
  }
};

// Records each pause of the program with the number of documents opened before it; reads the
// time from the system clock.
class PauseClock final : public Clock {
 public:
  // Keeps a reference to the shell, so the shell must outlive this clock; in savesTwoJpegDiagrams
  // the clock is a local and the shell a member of the test object.
  explicit PauseClock(const test::RecordingShell& shell) : shell_(shell) {}
  // One pair per Sleep: the milliseconds asked for and how many documents the shell had opened by
  // then, e.g. {1000, 1} is a one-second pause after the first picture was opened.
  std::vector<std::pair<qint64, qsizetype>> pauses;
  // Time is read from the real clock; only Sleep is replaced.
  QDateTime Now() const override { return RealClock().Now(); }
  qint64 MonotonicMs() const override { return RealClock().MonotonicMs(); }
  // Sleep does not wait at all; it only records, so a run that pauses between openings goes
  // straight on.
  void Sleep(qint64 ms) override { pauses.emplace_back(ms, shell_.opened.size()); }
  bool WaitFor(std::condition_variable& cond, std::unique_lock<std::mutex>& lock, qint64 ms,
               const std::function<bool()>& ready) override {
    // Condition-variable waits still go through the real clock, so they block until ready() holds
    // or the time runs out.
    return RealClock().WaitFor(cond, lock, ms, ready);
  }

 private:
  const test::RecordingShell& shell_;
};

// Returns "<missing>" when the file cannot be opened, so a file that was removed never matches an
// expected empty QByteArray; the tests need emptied and missing to differ.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A chart value against a worked one: equal but for the last digits of rounding.
void CheckWorked(double value, double worked) {
  // An absolute tolerance of 1e-12 is far below the millimetres per second charted here (values of
  // order 0.1 to 10), yet above the last-digit rounding of double arithmetic.
  QVERIFY2(std::abs(value - worked) < 1e-12, qPrintable(QString::number(value, 'g', 17)));
}

// Splits a file into lines: "a\r\nb\r\n" gives ["a", "b"], because the one empty piece after the
// final line break is dropped and each trailing carriage return is cut.
QList<QByteArray> Lines(const QString& path) {
  QList<QByteArray> lines = ReadAll(path).split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  // chop(0) leaves a line without a carriage return unchanged.
  for (QByteArray& l : lines) l.chop(l.endsWith('\r') ? 1 : 0);
  return lines;
}

}  // namespace

// Each test gets a freshly created charts window over the simulated module, built in init and
// deleted in cleanup, with files kept in its own temporary directory.
class TestChartsWindow : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void showsTheWindowAsDescribed();
  void tabChangeAppliesLayoutAndEmpties_data();
  void tabChangeAppliesLayoutAndEmpties();
  void keysActOnlyWhereAndWhileTheyMay();
  void closingSetsTheRateBack();
  void cornerLabelsStayInPlace();
  void broadbandRunAndLimits();
  void broadbandRefusesBadDuration_data();
  void broadbandRefusesBadDuration();
  void rotationalRunShowsTheRevolution();
  void rotationalRunOverLimitAndWithoutTacho();
  void harmonicsListsAndBars_data();
  void harmonicsListsAndBars();
  void harmonicsRefusals();
  void failedRecordingLeavesResultsAlone_data();
  void failedRecordingLeavesResultsAlone();
  void spectrumLabelsPerBandwidth_data();
  void spectrumLabelsPerBandwidth();
  void spectrumRefusesEmptyBandwidth();
  void spectrumGaugeFollowsTheReading();
  void zeroSensitivityIsRefused_data();
  void zeroSensitivityIsRefused();
  void runsNeverNest();
  void savesTwoJpegDiagrams();
  void savesOneChartAndReportsFailures();
  void workingFileNotWritten_data();
  void workingFileNotWritten();
  void closingDuringRecording_data();
  void closingDuringRecording();

 private:
  // Appends extra after the default keys, so a test can change one value, e.g. rpm = 3000, without
  // restating the others.
  void WriteSim(const QByteArray& extra = QByteArray());
  // Keys go straight to the window, which handles F1 to F10 itself whichever child has focus.
  void Press(Qt::Key key) { QTest::keyClick(form_, key); }
  QString Path(const QString& name) const { return dir_->filePath(name); }
  void RunBroadband(const QString& duration);
  void RunHarmonics(const QString& revs);

  // The current directory for the test; resetting it in cleanup removes Output.txt, Garmoniki.txt,
  // Test.dat and any saved pictures.
  std::unique_ptr<test::CurrentTempDir> dir_;
  // Owned by the test: created in init, deleted in cleanup after the observer that refers to it.
  FormIzm2* form_ = nullptr;
  FakeDialogs dialogs_;
  test::RecordingShell shell_;
  test::FixedClock clock_;
  SimAdcLibrary sim_;
  WindowObserver* observer_ = nullptr;
  Probe probe_;
  // How many times F1 asked for the About box.
  int abouts_ = 0;
  // The simulated library is a member and lives across tests, so its opening count is taken as a
  // baseline in init and Attempts counts only from there.
  int attempts0_ = 0;
  // Module openings since the test began.
  int Attempts() const { return sim_.OpenAttempts() - attempts0_; }
};

// Truncates and rewrites the simulator's configuration; the tests rely on a key repeated in extra,
// such as rpm = 3000, taking effect over the default written first.
void TestChartsWindow::WriteSim(const QByteArray& extra) {
  QFile f(Path("SimE154.cfg"));
  // QVERIFY only returns from WriteSim on failure; the calling test goes on and fails on what
  // follows.
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // pace = 0 makes the module run at its fast pace; the rotor turns at a steady 1500 rev/min with
  // a 4.5 mm/s 1x on channel 1 and 2.0 mm/s at 200 degrees on channel 2, both with a little noise.
  f.write(
      "pace = 0\nrpm = 1500\nrpm_wander = 0\n"
      "ch1_1x = 4.5\nch1_2x = 0\nch1_3x = 0\nch1_noise = 0.05\n"
      "ch2_1x = 2.0\nch2_1x_phase = 200\nch2_2x = 0\nch2_3x = 0\nch2_noise = 0.05\n" +
      extra);
}

// Puts every shared piece back to a known state before each test; the services must point at the
// fakes before the window is created and shown.
void TestChartsWindow::init() {
  ResetProgramState();
  ResetServices();
  BindCycleAcquisition([] { AdcAcquire(); });
  // The fakes are reassigned rather than recreated because the services hold their addresses from
  // the next lines on.
  dialogs_ = FakeDialogs();
  shell_ = test::RecordingShell();
  Svc().dialogs = &dialogs_;
  Svc().shell = &shell_;
  Svc().clock = &clock_;  // the recordings' closing pauses take no time
  // A comma decimal separator: labels are expected as "4,50" and lists as "1,0000", and "2,5" is a
  // fraction to be refused.
  SetDecimalSeparatorOverride(QChar(','));
  dir_ = std::make_unique<test::CurrentTempDir>();
  // Working and saved files go to the temporary directory, which Path() names.
  InitProgramPaths(dir_->path());
  // The module clock every test expects to find again after a run, a failed run or a close.
  Meas().AdcRate = 100.0;
  // Starting sensor settings; the worked scale factors below assume 20 mV per mm/s on both
  // channels, and tests change Kpr1, Kpr2 and MaxV from here.
  Settings() = SensorSettings{20, 20, 0, 0, 100};
  WriteSim();
  sim_.UseConfigFile();
  SetAdcLibrary(&sim_);
  // Baseline for Attempts, taken after the library is installed and before any key is pressed.
  attempts0_ = sim_.OpenAttempts();
  abouts_ = 0;
  // Counts About requests instead of showing a box.
  Kit().showAbout = [this] { ++abouts_; };
  form_ = new FormIzm2;
  probe_ = Probe();
  // The observer passes events to the probe and to the window, so log lines and gauge steps reach
  // both.
  observer_ = new WindowObserver;
  observer_->Add(&probe_);
  observer_->Add(form_);
  SetObserver(observer_);
  form_->ShowModeless();
  // Key clicks are only delivered once the window is active.
  QVERIFY(QTest::qWaitForWindowActive(form_));
}

// Undoes init in reverse: the observer is unhooked before it and the window are deleted, and the
// library is unset before the next test's init.
void TestChartsWindow::cleanup() {
  SetObserver(nullptr);
  delete observer_;
  delete form_;
  Kit().showAbout = nullptr;
  SetAdcLibrary(nullptr);
  dir_.reset();
  // An empty QChar ends the decimal separator override.
  SetDecimalSeparatorOverride(QChar());
  ResetServices();
}

// Sets the duration text, then starts the broadband run the same way a user would.
void TestChartsWindow::RunBroadband(const QString& duration) {
  form_->ComboBox1->setCurrentText(duration);
  Press(Qt::Key_F9);
}

// F4 comes first so that the revolution count is typed into the harmonics tab's list before F9
// runs that tab.
void TestChartsWindow::RunHarmonics(const QString& revs) {
  Press(Qt::Key_F4);
  form_->ComboBox2->setCurrentText(revs);
  Press(Qt::Key_F9);
}

void TestChartsWindow::showsTheWindowAsDescribed() {
  QCOMPARE(form_->windowTitle(), QString("Charts - 2 channels "));
  QVERIFY(!form_->isModal());
  const QStringList tabs{"Broadband vibration", "Rotational frequency vibration",
                         "Harmonics (1\\rev)", "Spectrum (Hz)"};
  // Qt's tab text holds the backslash as written here.
  for (int i = 0; i < 4; ++i) QCOMPARE(form_->PageControl1->tabText(i), tabs[i]);
  QCOMPARE(form_->PageControl1->toolTip(),
           QString("Vibration on the rotation frequency (1x vibration)"));
  QCOMPARE(form_->Chart1->Title(), QString("Vibration  - channel 1 & 2 (mm/sec) "));
  QCOMPARE(form_->Chart1->ValueAxisTitle(), QString("mm/s"));
  QCOMPARE(form_->Chart1->CornerLabel()->text(), QString("# point"));
  const QStringList series1{"Ch1", "Ch2", "Rev mark", "Zero"};
  for (int i = 0; i < 4; ++i) QCOMPARE(form_->Chart1->SeriesName(i), series1[i]);
  QCOMPARE(form_->Chart1->SeriesColour(2), QColor(193, 192, 255));
  QCOMPARE(form_->Chart2->Title(), QString("Vibration spectrum  - channel 1 & 2 (mm/sec) "));
  QCOMPARE(form_->Chart2->ValueAxisTitle(), QString("mm/sec"));
  const QStringList series2{"Ch1", "Ch2", "Zero"};
  for (int i = 0; i < 3; ++i) QCOMPARE(form_->Chart2->SeriesName(i), series2[i]);
  QCOMPARE(form_->Chart2->SeriesColour(2), QColor(171, 205, 243));
  // Show: tab 0 with its layout, lists at their first items, nothing to save or list.
  QCOMPARE(form_->PageControl1->currentIndex(), 0);
  // Tab 0's strip height; tab 1 uses 83 (see tabChangeAppliesLayoutAndEmpties_data).
  QCOMPARE(form_->PageControl1->height(), 73);
  QVERIFY(form_->Panel2->isVisible());
  QVERIFY(!form_->Panel2->isEnabled());
  QCOMPARE(form_->Panel2->height(), 60);
  // The same 77-pixel offset the corner labels keep from a chart's right edge.
  QCOMPARE(form_->TrackBar1->width(), form_->Panel2->width() - 77);
  QCOMPARE(form_->TrackBar2->value(), 15000);
  // The slider range before any recording; a two-unit broadband run makes it 65536.
  QCOMPARE(form_->TrackBar1->maximum(), 25000);
  QCOMPARE(form_->ComboBox1->currentText(), QString("2"));
  QCOMPARE(form_->ComboBox2->currentText(), QString("1"));
  QCOMPARE(form_->ComboBox3->currentText(), QString("32"));
  // The order list is off until a harmonics or spectrum run has data.
  QVERIFY(!form_->ComboBox3->isEnabled());
  QCOMPARE(form_->ComboBox4->currentText(), QString("64"));
  QCOMPARE(form_->ComboBox4->count(), 5);
  QVERIFY(!form_->Button13->isVisible());
  for (QPushButton* b : {form_->Button13, form_->Button12, form_->Button11, form_->Button10,
                         form_->Button3, form_->Button9})
    QVERIFY(!b->isEnabled());
  const QStringList captions{"F9 - Run", "F7 - Save Diagram", "F8 - List"};
  QCOMPARE(form_->Button8->text(), captions[0]);
  QCOMPARE(form_->Button10->text(), captions[1]);
  QCOMPARE(form_->Button9->text(), captions[2]);
  // A second showing resets what the first left.
  form_->ComboBox2->setCurrentText("8");
  Press(Qt::Key_F5);
  form_->hide();
  form_->ShowModeless();
  QCOMPARE(form_->PageControl1->currentIndex(), 0);
  QCOMPARE(form_->ComboBox2->currentText(), QString("1"));
  // Back on tab 0 Chart2 is hidden again.
  QCOMPARE(form_->Chart2Height(), 0);
}

// For each tab key: the tab it selects, the strip height, whether the limits panel shows, Chart2's
// height (0 when hidden) and the corner text of the chart.
void TestChartsWindow::tabChangeAppliesLayoutAndEmpties_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("tab");
  QTest::addColumn<int>("strip");
  QTest::addColumn<bool>("panel");
  QTest::addColumn<int>("chart2");
  QTest::addColumn<QString>("label8");
  // F2 is tab 0 (broadband), F3 rotational, F4 harmonics, F5 spectrum.
  QTest::newRow("F2") << int(Qt::Key_F2) << 0 << 73 << true << 0 << "x.z.";
  QTest::newRow("F3") << int(Qt::Key_F3) << 1 << 83 << false << 0 << "x.z.";
  QTest::newRow("F4") << int(Qt::Key_F4) << 2 << 73 << false << 200 << "# Harmonic";
  QTest::newRow("F5") << int(Qt::Key_F5) << 3 << 73 << false << 200 << "Freq, Hz";
}

void TestChartsWindow::tabChangeAppliesLayoutAndEmpties() {
  QFETCH(int, key);
  QFETCH(int, tab);
  QFETCH(int, strip);
  QFETCH(bool, panel);
  QFETCH(int, chart2);
  QFETCH(QString, label8);
  // Start from another tab with results on show.
  const int from = tab == 1 ? 2 : 1;
  form_->PageControl1->setCurrentIndex(from);
  // Fills both charts, a label, every tab's save and list buttons, the limits panel and
  // Output.txt, so each emptying below has something to remove.
  form_->Chart1->SetSignals({1, 2, 3}, {3, 2, 1}, 0.1);
  form_->Chart2->SetBars({"0", "1"}, {1, 2}, {2, 1});
  form_->LabelV11->setText("V1o= 4,50 mm/sec");
  form_->Button11->setEnabled(true);
  form_->Button3->setEnabled(true);
  form_->Button10->setEnabled(true);
  form_->Button9->setEnabled(true);
  form_->Button12->setEnabled(true);
  form_->Panel2->setEnabled(true);
  QFile out(Path("Output.txt"));
  QVERIFY(out.open(QIODevice::WriteOnly));
  out.write("1\t2\t0\r\n");
  out.close();

  Press(Qt::Key(key));
  QCOMPARE(form_->PageControl1->currentIndex(), tab);
  QCOMPARE(form_->PageControl1->height(), strip);
  QCOMPARE(form_->Panel2->isVisible(), panel);
  QVERIFY(!form_->Panel2->isEnabled());
  QCOMPARE(form_->Chart2Height(), chart2);
  QCOMPARE(form_->Chart2->height(), chart2);
  QCOMPARE(form_->Splitter1->isVisible(), chart2 > 0);
  QCOMPARE(form_->Label8->text(), label8);
  // Emptied to zero bytes, not deleted: a missing file would read as "<missing>".
  QCOMPARE(ReadAll(Path("Output.txt")), QByteArray());
  QCOMPARE(form_->Chart1->PointCount(), 0);
  QCOMPARE(form_->Chart2->BarCount(), 0);
  QCOMPARE(form_->LabelV11->text(), QString("V1o= n.d."));
  QCOMPARE(form_->LabelN1->text(), QString("Nrev= n.d."));
  // Focus moves to the selected tab's run button: Button1, Button2, Button5 or Button8 for tabs 0
  // to 3.
  QCOMPARE(QApplication::focusWidget(),
           static_cast<QWidget*>(QList<QPushButton*>{form_->Button1, form_->Button2, form_->Button5,
                                                     form_->Button8}[tab]));
  // The new tab's save and list buttons are off; the others keep their state.
  const QList<QList<QPushButton*>> own{{form_->Button13},
                                       {form_->Button12},
                                       {form_->Button11, form_->Button3},
                                       {form_->Button10, form_->Button9}};
  // Tab 0's only button, Button13, was never enabled above, so only tabs 1 to 3 show that other
  // tabs keep their buttons.
  for (int t = 0; t < 4; ++t)
    for (QPushButton* b : own[t])
      if (t == tab)
        QVERIFY(!b->isEnabled());
      else if (t != 0)
        QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
  // Choosing the tab already active changes nothing: results shown since then stay.
  QVERIFY(out.open(QIODevice::WriteOnly));
  out.write("1\t2\t0\r\n");
  out.close();
  form_->Chart1->SetSignals({1, 2, 3}, {3, 2, 1}, 0.1);
  form_->LabelV11->setText("V1o= 4,50 mm/sec");
  for (QPushButton* b : own[tab]) b->setEnabled(true);
  form_->Panel2->setEnabled(true);
  Press(Qt::Key(key));
  // Pressing the current tab's key again left Output.txt, the chart and the label as they were.
  QCOMPARE(ReadAll(Path("Output.txt")), QByteArray("1\t2\t0\r\n"));
  QCOMPARE(form_->Chart1->PointCount(), 3);
  QCOMPARE(form_->LabelV11->text(), QString("V1o= 4,50 mm/sec"));
  for (QPushButton* b : own[tab]) QVERIFY(b->isEnabled());
  QVERIFY(form_->Panel2->isEnabled());
}

void TestChartsWindow::keysActOnlyWhereAndWhileTheyMay() {
  // F1: About.
  Press(Qt::Key_F1);
  QCOMPARE(abouts_, 1);
  // F8 opens the list only on the spectrum tab, and only while its button is enabled.
  Press(Qt::Key_F4);
  // F8 is ignored on the harmonics tab even with its list button enabled.
  form_->Button3->setEnabled(true);
  Press(Qt::Key_F8);
  QVERIFY(shell_.opened.isEmpty());
  Press(Qt::Key_F5);
  Press(Qt::Key_F8);
  QVERIFY(shell_.opened.isEmpty());
  form_->Button9->setEnabled(true);
  // The shell reports that it could not open the document, so the window warns "file not found"
  // after trying.
  shell_.answer = false;
  Press(Qt::Key_F8);
  // The spectrum tab's list is Garmoniki.txt in the working directory.
  QCOMPARE(shell_.opened, QStringList{Path("Garmoniki.txt")});
  QCOMPARE(dialogs_.warnings, QStringList{Path("Garmoniki.txt") + " file not found"});
  // The harmonics list by mouse.
  Press(Qt::Key_F4);
  form_->Button3->setEnabled(true);
  form_->Button3->click();
  // The harmonics list opens the same file by mouse: a second opening.
  QCOMPARE(shell_.opened.size(), 2);
  // F9 only while the run button is enabled; F6 and F7 do nothing.
  Press(Qt::Key_F2);
  // With the run button off F9 is ignored, and F6 and F7 are not bound on this tab: no module
  // opening, no recording file, same tab, still shown.
  form_->Button1->setEnabled(false);
  Press(Qt::Key_F9);
  Press(Qt::Key_F6);
  Press(Qt::Key_F7);
  QCOMPARE(Attempts(), 0);
  QVERIFY(!QFile::exists(Path("Test.dat")));
  QCOMPARE(form_->PageControl1->currentIndex(), 0);
  QVERIFY(form_->isVisible());
}

// Whatever the rate was when the window closes, F10 and the title-bar close both put the clock
// back to 100.0.
void TestChartsWindow::closingSetsTheRateBack() {
  Meas().AdcRate = 102.6;
  Press(Qt::Key_F10);
  QVERIFY(!form_->isVisible());
  QCOMPARE(Meas().AdcRate, 100.0);
  form_->ShowModeless();
  QVERIFY(QTest::qWaitForWindowExposed(form_));
  Meas().AdcRate = 100.5;
  form_->close();  // the title-bar close
  QVERIFY(!form_->isVisible());
  QCOMPARE(Meas().AdcRate, 100.0);
}

// On the harmonics tab both charts are shown, so both corner labels can be checked.
void TestChartsWindow::cornerLabelsStayInPlace() {
  Press(Qt::Key_F4);
  for (QSize size : {QSize(956, 685), QSize(1100, 760), QSize(800, 600)}) {
    form_->resize(size);
    QApplication::processEvents();
    for (ChartWidget* chart : std::initializer_list<ChartWidget*>{form_->Chart1, form_->Chart2}) {
      const QLabel* corner = chart->CornerLabel();
      // Each corner label sits 77 pixels from its chart's right edge and 15 from its bottom,
      // whatever the window size.
      QCOMPARE(corner->pos(), QPoint(chart->width() - 77, chart->height() - 15));
    }
    // Chart2 keeps 200 pixels on any resize; the remaining height goes to Chart1.
    QCOMPARE(form_->Chart2->height(), 200);
    QCOMPARE(form_->TrackBar2->width(), form_->Panel2->width() - 77);
  }
  // Dragging the splitter up by 50 pixels gives Chart2 50 more; the corner texts follow.
  const QPointF at(form_->Splitter1->width() / 2.0, 1);
  // Mouse events are sent straight to the splitter, so no real pointer or window system input is
  // needed.
  auto send = [&](QEvent::Type type, QPointF local, Qt::MouseButtons buttons) {
    QMouseEvent e(type, local, form_->Splitter1->mapToGlobal(local), Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(form_->Splitter1, &e);
  };
  send(QEvent::MouseButtonPress, at, Qt::LeftButton);
  send(QEvent::MouseMove, at - QPointF(0, 50), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, at - QPointF(0, 50), Qt::NoButton);
  QCOMPARE(form_->Chart2->height(), 250);
  for (ChartWidget* chart : std::initializer_list<ChartWidget*>{form_->Chart1, form_->Chart2})
    QCOMPARE(chart->CornerLabel()->pos(), QPoint(chart->width() - 77, chart->height() - 15));
}

// Duration 2 gives four blocks (Dlit 4) at the widest range (gain 0), and the gauge counts those
// four blocks.
void TestChartsWindow::broadbandRunAndLimits() {
  RunBroadband("2");
  QVERIFY(dialogs_.errors.isEmpty());
  QCOMPARE(Meas().Dlit, int16_t{4});
  QCOMPARE(Meas().GainCode, int16_t{0});
  QCOMPARE(form_->Gauge1->maximum(), 4);
  // 2 x 2 blocks of 16384 frames: one line per frame.
  const QList<QByteArray> lines = Lines(Path("Output.txt"));
  // 4 x 16384 = 65536 lines, each ended by CRLF, as the next check counts.
  QCOMPARE(lines.size(), 65536);
  QCOMPARE(ReadAll(Path("Output.txt")).count("\r\n"), 65536);
  QCOMPARE(form_->TrackBar1->maximum(), 65536);
  QCOMPARE(form_->TrackBar2->maximum(), 65536);
  // 65536 / 10 = 6553.6; the End slider starts at 6554.
  QCOMPARE(form_->TrackBar2->value(), 6554);
  QCOMPARE(form_->TrackBar1->value(), 1);
  QVERIFY(form_->Panel2->isEnabled());
  QVERIFY(form_->Button13->isEnabled());
  // Points are means of whole 16-line groups: Begin 1 skips group 0, and End 6554 / 16 = 409.6
  // keeps groups 1 to 409, labelled 16 to 6544, 409 in all.
  QCOMPARE(form_->Chart1->PointCount(), 409);
  QCOMPARE(form_->Chart1->PointLabel(0), QString("16"));
  QCOMPARE(form_->Chart1->PointLabel(408), QString("6544"));

  int marks = 0;
  for (int i = 0; i < 409; ++i) {
    QCOMPARE(form_->Chart1->PointValue(3, i), 0.0);
    if (form_->Chart1->PointValue(2, i) > 0) ++marks;
  }
  // 1500 rev/min at 25 000 frames/s: a revolution every 1000 frames.
  QVERIFY2(marks >= 5 && marks <= 7, qPrintable(QString::number(marks)));
  QVERIFY(form_->Chart1->DrawnPointCount(0) > 0);

  // Begin 100: the first whole group after it starts at 112; End 200 / 16 = 12.5 keeps groups up
  // to 12, starting at 192: labels 112 to 192, six points.
  form_->TrackBar1->setValue(100);
  form_->TrackBar2->setValue(200);
  QCOMPARE(form_->Chart1->PointCount(), 6);
  QCOMPARE(form_->Chart1->PointLabel(0), QString("112"));
  QCOMPARE(form_->Chart1->PointLabel(5), QString("192"));

  // Points from a file worked by hand: groups of 16 lines, their means taken to the nearest
  // whole code (halves to the even one) and scaled at gain 0, the marks summed.
  //   lines  0-15  100 each              before "Begin" 1: not drawn
  //   lines 16-31  ch1 40 / 16 = 2.5 -> 2, ch2 -24 / 16 = -1.5 -> -2, marks 37
  //   lines 32-47  ch1 56 / 16 = 3.5 -> 4, ch2 8 / 16 = 0.5 -> 0, no mark
  //   lines 48-63  ch1 -112 / 16 = -7, ch2 40 / 16 = 2.5 -> 2, marks 12 + 30
  //   lines 64-71  a group cut short: never drawn
  QByteArray fixture;
  // Appends count copies of one tab-separated line, each with CRLF, as the run writes them.
  auto add = [&](int count, const char* line) {
    for (int i = 0; i < count; ++i) fixture += QByteArray(line) + "\r\n";
  };
  add(16, "100\t100\t100");
  add(15, "2\t-2\t0"), add(1, "10\t6\t37");
  add(8, "3\t1\t0"), add(7, "3\t0\t0"), add(1, "11\t0\t0");
  add(3, "-7\t2\t0"), add(1, "-7\t2\t12"), add(4, "-7\t2\t0");
  add(1, "-7\t3\t0"), add(1, "-7\t3\t30"), add(6, "-7\t3\t0");
  add(8, "100\t100\t100");
  // Replaces the run's Output.txt; each slider change below reads the file again.
  QVERIFY(test::WriteBytes(Path("Output.txt"), fixture));
  // Channel 2 at 10 mV per mm/s: k1 = 5000 / (2047 x 20) = 0.12213 mm/s per code,
  // k2 = 5000 / (2047 x 10) = 0.24426, the marks (k1 + k2) / 2 = 0.18319 (worked in Python).
  Settings().Kpr2 = 10;
  // Begin goes from 100 back to 1, which redraws from the hand-made file.
  form_->TrackBar1->setValue(1);
  struct Point {
    const char* label;
    double ch1, ch2, mark;
  };
  // Traced: group 1 is 2 x 0.12213 = 0.24426, -2 x 0.24426 = -0.48852 and 37 x 0.18319 = 6.778;
  // group 3 is -7 x 0.12213 = -0.85491, 2 x 0.24426 = 0.48852 and (12 + 30) x 0.18319 = 7.694.
  const Point worked[] = {{"16", 0.24425989252564728, -0.48851978505129456, 6.778212017586712},
                          {"32", 0.48851978505129456, 0.0, 0.0},
                          {"48", -0.8549096238397655, 0.48851978505129456, 7.694186614557889}};
  // "End" 60: groups below 60 / 16 = 3.75, so group 3 too; at 80 group 4 is cut short.
  for (const int end : {60, 80}) {
    form_->TrackBar2->setValue(end);
    QCOMPARE(form_->Chart1->PointCount(), 3);
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(form_->Chart1->PointLabel(i), QString(worked[i].label));
      CheckWorked(form_->Chart1->PointValue(0, i), worked[i].ch1);
      CheckWorked(form_->Chart1->PointValue(1, i), worked[i].ch2);
      CheckWorked(form_->Chart1->PointValue(2, i), worked[i].mark);
      QCOMPARE(form_->Chart1->PointValue(3, i), 0.0);
    }
  }
  // "Begin" 17 starts at the first whole group after it.
  form_->TrackBar1->setValue(17);
  QCOMPARE(form_->Chart1->PointCount(), 2);
  QCOMPARE(form_->Chart1->PointLabel(0), QString("32"));

  // A tab change empties Output.txt: moving a limit afterwards draws nothing.
  Press(Qt::Key_F3);
  Press(Qt::Key_F2);
  form_->TrackBar2->setValue(6000);
  // An empty Output.txt draws nothing and raises no error.
  QCOMPARE(form_->Chart1->PointCount(), 0);
  QVERIFY(dialogs_.errors.isEmpty());
  // Another program leaves something else there: said once per redraw, nothing drawn.
  QFile junk(Path("Output.txt"));
  QVERIFY(junk.open(QIODevice::WriteOnly));
  junk.write("1\t2\t0\r\nnot numbers\r\n");
  junk.close();
  form_->TrackBar2->setValue(6100);
  QCOMPARE(form_->Chart1->PointCount(), 0);
  QCOMPARE(dialogs_.errors.size(), 1);
  QVERIFY(dialogs_.errors[0].contains("line 2"));
}

// Durations the window must refuse, each before any module opening; "2,5" is a fraction under the
// comma separator.
void TestChartsWindow::broadbandRefusesBadDuration_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("n.d.") << "n.d.";
  QTest::newRow("zero") << "0";
  QTest::newRow("negative") << "-2";
  QTest::newRow("fraction") << "2,5";
  QTest::newRow("word") << "two";
  QTest::newRow("empty") << "";
  QTest::newRow("beyond the block count") << "16384";
}

void TestChartsWindow::broadbandRefusesBadDuration() {
  QFETCH(QString, text);
  // A refused duration leaves no module opening, no Test.dat, and the run button enabled for the
  // next try.
  RunBroadband(text);
  QCOMPARE(dialogs_.warnings, QStringList{"Set duration!!"});
  QCOMPARE(Attempts(), 0);
  QVERIFY(!QFile::exists(Path("Test.dat")));
  QVERIFY(form_->Button1->isEnabled());
}

void TestChartsWindow::rotationalRunShowsTheRevolution() {
  // Kpr2 = 10 makes channel 2's mm/s per code twice channel 1's, as checked on point 7.
  Press(Qt::Key_F3);
  Meas().NeedSighting = false;
  Settings().Kpr2 = 10;
  Press(Qt::Key_F9);
  QVERIFY(dialogs_.errors.isEmpty());
  QVERIFY(dialogs_.warnings.isEmpty());
  // The log line is matched as written, from UTF-8.
  QVERIFY(probe_.log.contains(QString::fromUtf8("\"Пристрелочний\" цикл - измерение")));
  // Near the simulated 1500 rev/min.
  QCOMPARE(form_->LabelN1->text(), QString("Nrev= 1497 rpm"));
  QVERIFY2(form_->LabelV11->text().startsWith("V1o= 4,"), qPrintable(form_->LabelV11->text()));
  // Amplitudes show two decimals with a comma, e.g. "V1o= 4,50 mm/sec".
  const QRegularExpression twoDecimals("^V[12][so]= \\d+,\\d\\d mm/sec$");
  for (QLabel* l : {form_->LabelS11, form_->LabelV11, form_->LabelS21, form_->LabelV21}) {
    QVERIFY2(twoDecimals.match(l->text()).hasMatch(), qPrintable(l->text()));
    // Light yellow marks a level within MaxV; rotationalRunOverLimitAndWithoutTacho shows red
    // above it.
    QCOMPARE(l->palette().color(QPalette::Window), QColor(255, 255, 166));
  }
  QVERIFY(QRegularExpression("^F1= \\d+ degree$").match(form_->LabelF11->text()).hasMatch());
  // One point per sample of the averaged revolution, labelled with its angle.
  const QList<QByteArray> lines = Lines(Path("Output.txt"));
  QCOMPARE(form_->Chart1->PointCount(), lines.size());
  QCOMPARE(form_->Chart1->PointLabel(0), QString("0"));
  // 1500 rev/min at 25 000 frames/s: 1000 frames a revolution, 0.36 degree a frame.
  QCOMPARE(Meas().RevPeriod, 1000.0);
  QCOMPARE(lines.size(), qsizetype(1000));
  // Labels are angles rounded to whole degrees: 7 x 0.36 = 2.52 gives "3", 500 x 0.36 = 180, 999 x
  // 0.36 = 359.64 gives "360".
  for (auto [point, label] : {std::pair{7, "3"}, {500, "180"}, {999, "360"}})
    QCOMPARE(form_->Chart1->PointLabel(point), QString(label));
  // The codes scaled for the range the sighting chose: mm/s per code at gains 0 to 3 for
  // 20 mV per mm/s, 5000 / (3.16227^gain x 2047 x 20) (worked in Python); channel 2 at 10.
  const double perCode[4] = {0.12212994626282364, 0.03862097362427106, 0.012213053794986217,
                             0.0038621160732594676};
  // The scale depends on the gain code the run picked, so it is looked up, not fixed.
  const double k = perCode[Meas().GainCode];
  const QList<QByteArray> line7 = lines[7].split('\t');
  CheckWorked(form_->Chart1->PointValue(0, 7), k * line7[0].toInt());
  // Channel 2 at 10 mV per mm/s has twice the mm/s per code of channel 1 at 20.
  CheckWorked(form_->Chart1->PointValue(1, 7), 2 * k * line7[1].toInt());
  QCOMPARE(form_->Chart1->PointValue(2, 7), 0.0);
  QVERIFY(form_->Button12->isEnabled());
}

void TestChartsWindow::rotationalRunOverLimitAndWithoutTacho() {
  // A limit of 3 mm/s lies below channel 1's simulated 4.5 mm/s 1x and above channel 2's 2.0.
  Settings().MaxV = 3;
  Press(Qt::Key_F3);
  Press(Qt::Key_F9);
  QCOMPARE(dialogs_.warnings,
           QStringList{"Vibration level is too high to measure! Place vibration sensors in other "
                       "place! "});
  const QColor red(255, 0, 0), yellow(255, 255, 166);
  // Channel 1's two labels turn red; channel 2's stays yellow.
  QCOMPARE(form_->LabelV11->palette().color(QPalette::Window), red);
  QCOMPARE(form_->LabelS11->palette().color(QPalette::Window), red);
  QCOMPARE(form_->LabelV21->palette().color(QPalette::Window), yellow);
  QVERIFY(form_->Chart1->PointCount() > 0);

  // No tachometer: no speed, an empty chart and nothing to save.
  Press(Qt::Key_F2);
  Press(Qt::Key_F3);
  // With tacho_height = 0 the simulator gives no tachometer pulses.
  WriteSim("tacho_height = 0\n");
  Settings().MaxV = 100;
  Press(Qt::Key_F9);
  QCOMPARE(form_->LabelN1->text(), QString("Nrev= 0 rpm"));
  QCOMPARE(form_->LabelV11->text(), QString("V1o= 0,00 mm/sec"));
  QCOMPARE(form_->LabelV11->palette().color(QPalette::Window), yellow);
  QCOMPARE(form_->Chart1->PointCount(), 0);
  QVERIFY(!form_->Button12->isEnabled());
}

// For each revolution count: Chart1's point count, the list's data lines without the header, and
// the order on the last listed line.
void TestChartsWindow::harmonicsListsAndBars_data() {
  QTest::addColumn<QString>("revs");
  QTest::addColumn<int>("N");
  QTest::addColumn<int>("dataLines");
  QTest::addColumn<QString>("lastLabel");
  // 3000 rev/min: 500 frames per revolution.
  QTest::newRow("R=1") << "1" << 256 << 33 << "32";
  QTest::newRow("R=2 alternates") << "2" << 512 << 65 << "32";
  QTest::newRow("R=8 stops after bin 128") << "8" << 2048 << 129 << "16";
}

void TestChartsWindow::harmonicsListsAndBars() {
  QFETCH(QString, revs);
  QFETCH(int, N);
  QFETCH(int, dataLines);
  QFETCH(QString, lastLabel);
  // 3000 rev/min at 25 000 frames/s: 500 frames a revolution.
  WriteSim("rpm = 3000\n");
  RunHarmonics(revs);
  QVERIFY(dialogs_.warnings.isEmpty());
  QVERIFY(dialogs_.errors.isEmpty());
  const int R = revs.toInt();
  QCOMPARE(form_->HarmRevs(), R);
  // R revolutions and one frame, from the second pulse.
  const int j = static_cast<int>(Lines(Path("Output.txt")).size());
  // E.g. R=2 writes about 1001 lines; up to two frames either way are accepted.
  QVERIFY2(std::abs(j - (500 * R + 1)) <= 2, qPrintable(QString::number(j)));
  QCOMPARE(form_->Chart1->PointCount(), N);
  // Chart1's points are labelled 0 to N-1 by index.
  QCOMPARE(form_->Chart1->PointLabel(N - 1), QString::number(N - 1));
  const QList<QByteArray> list = Lines(Path("Garmoniki.txt"));
  QCOMPARE(list.size(), dataLines + 1);
  QCOMPARE(list[0], QByteArray("Harmonic\tChan-1\tChan-2"));
  QCOMPARE(form_->Chart2->BarCount(), dataLines);
  for (int i = 0; i < dataLines; ++i) {
    const QList<QByteArray> f = list[i + 1].split('\t');
    QCOMPARE(f.size(), 3);
    // Bins that fall on a whole order carry it: with R=2, bin 4 is order 2 and bin 5 a ".".
    const QString expected = i % R == 0 ? QString::number(i / R) : QString(".");
    QCOMPARE(QString(f[0]), expected);
    QCOMPARE(form_->Chart2->BarLabel(i), expected);
    QVERIFY(QRegularExpression("^\\d+,\\d{4}$").match(QString(f[1])).hasMatch());
    // The bars are H, the list H / 1.41421.
    const double listed = QString(f[1]).replace(',', '.').toDouble();
    // The tolerance of 6e-5 covers the list's rounding to four decimals (up to 5e-5).
    QVERIFY(std::abs(form_->Chart2->BarValue(0, i) / 1.41421 - listed) < 6e-5);
  }
  QCOMPARE(QString(list.last().split('\t')[0]), lastLabel);
  // The 1x bar: 4.5 mm/s RMS for channel 1 (the simulated rotor's true 1x RMS).
  QVERIFY2(std::abs(form_->Chart2->BarValue(0, R) - 4.5) < 0.25,
           qPrintable(QString::number(form_->Chart2->BarValue(0, R))));
  // The axis shows as many whole orders as fit, never the "." of the bins between them.
  const QStringList shown = form_->Chart2->BottomAxisLabels();
  QVERIFY(shown.size() >= 5);
  QCOMPARE(shown.first(), QString("0"));
  for (const QString& l : shown)
    QVERIFY2(QRegularExpression("^\\d+$").match(l).hasMatch(), qPrintable(l));
  QVERIFY(form_->Button3->isEnabled());
  QVERIFY(form_->Button11->isEnabled());
  QVERIFY(form_->ComboBox2->isEnabled());
  QCOMPARE(form_->ComboBox3->currentText(), QString("32"));
  // The order list ends at half the point count, but never below 32: 128 for R=1, 1024 for R=8.
  QCOMPARE(form_->ComboBox3->itemText(form_->ComboBox3->count() - 1),
           QString::number(std::max(32, N / 2)));
}

void TestChartsWindow::harmonicsRefusals() {
  // Revolution text.
  Press(Qt::Key_F4);
  for (const char* text : {"n.d.", "0", "1.5", "x"}) {
    form_->ComboBox2->setCurrentText(text);
    Press(Qt::Key_F9);
  }
  // Each bad text is refused on its own, before any module opening; this tab's text has three
  // exclamation marks.
  QCOMPARE(dialogs_.warnings, QStringList(4, "Set duration!!!"));
  QCOMPARE(Attempts(), 0);
  // No speed: out of range, nothing extracted.
  dialogs_.warnings.clear();
  // A list left over from earlier must survive a run that finds no speed.
  WriteSim("tacho_height = 0\n");
  QFile list(Path("Garmoniki.txt"));
  QVERIFY(list.open(QIODevice::WriteOnly));
  list.write("old\r\n");
  list.close();
  form_->ComboBox2->setCurrentText("1");
  Press(Qt::Key_F9);
  QCOMPARE(dialogs_.warnings, QStringList{"Rotor speed is out of range!!! (200-30000 RPM)"});
  // The speed check fails before Garmoniki.txt is rewritten, and its list button stays off.
  QCOMPARE(ReadAll(Path("Garmoniki.txt")), QByteArray("old\r\n"));
  QVERIFY(!form_->Button3->isEnabled());
}

// The file each tab's run writes and that a later failed run must leave as it was.
void TestChartsWindow::failedRecordingLeavesResultsAlone_data() {
  QTest::addColumn<int>("tab");
  QTest::addColumn<QString>("file");  // what the run writes
  QTest::newRow("broadband") << 0 << "Output.txt";
  QTest::newRow("harmonics") << 2 << "Garmoniki.txt";
  QTest::newRow("spectrum") << 3 << "Garmoniki.txt";
}

void TestChartsWindow::failedRecordingLeavesResultsAlone() {
  QFETCH(int, tab);
  QFETCH(QString, file);
  WriteSim("rpm = 3000\n");
  form_->PageControl1->setCurrentIndex(tab);
  // The broadband tab needs a duration; one unit is enough here.
  if (tab == 0) form_->ComboBox1->setCurrentText("1");
  Press(Qt::Key_F9);
  QVERIFY(dialogs_.errors.isEmpty());
  const QByteArray list = ReadAll(Path(file));
  const int bars = form_->Chart2->BarCount();
  // A snapshot of one bar, to prove below that the failed run did not redraw Chart2.
  const double bar = bars > 0 ? form_->Chart2->BarValue(0, 2) : 0.0;
  const int points = form_->Chart1->PointCount();
  QVERIFY((bars > 0 || tab == 0) && points > 0);
  QVERIFY(form_->Panel2->isEnabled() || tab != 0);

  // Another window records meanwhile (half as long), then the module is gone: that recording
  // must not come back as this run's result.
  {
    QFile dat(Path("Test.dat"));
    // Halving Test.dat makes a recording the first run did not produce; the failed run must not
    // analyse it.
    QVERIFY(dat.resize(dat.size() / 2));
  }
  // With this setting the next run's acquisition ends with AcqStatus -1, as checked below.
  WriteSim("module_slot = 127\n");
  dialogs_.warnings.clear();
  probe_.log.clear();
  // Set again so the check below shows the failed run put the clock back.
  Meas().AdcRate = 100.0;
  Press(Qt::Key_F9);
  QCOMPARE(Meas().AcqStatus, -1);
  // The file, the bars and the points are exactly as after the first run.
  QCOMPARE(ReadAll(Path(file)), list);
  QCOMPARE(form_->Chart2->BarCount(), bars);
  if (bars > 0) QCOMPARE(form_->Chart2->BarValue(0, 2), bar);
  QCOMPARE(form_->Chart1->PointCount(), points);
  // The broadband limits still redraw the recording they were set for.
  QVERIFY(form_->Panel2->isEnabled() || tab != 0);
  // The failure is logged once, not once per step.
  QVERIFY2(probe_.log.filter("the recording failed or was stopped, nothing analysed").size() == 1,
           qPrintable(probe_.log.join('\n')));
  QCOMPARE(Meas().AdcRate, 100.0);
  // After the failure every tab's run and the spectrum controls are usable again.
  QVERIFY(form_->PageControl1->widget(3)->isEnabled());
  QVERIFY(form_->ComboBox4->isEnabled());
  for (QPushButton* b : {form_->Button1, form_->Button2, form_->Button5, form_->Button8})
    QVERIFY(b->isEnabled());
}

// For each bandwidth: the rate the module is set to, and the frequencies on the second and last of
// 128 lines.
void TestChartsWindow::spectrumLabelsPerBandwidth_data() {
  QTest::addColumn<QString>("item");
  QTest::addColumn<double>("rate");
  QTest::addColumn<QString>("second");
  QTest::addColumn<QString>("last");
  // Bin spacing is bandwidth / 128: 64 gives 0,5 and a last bin at 127 x 0.5 = 63,5; 128 gives 1
  // and 127; 640 gives 5 and 635.
  QTest::newRow("64") << "64" << 100.5 << "0,5"
                      << "63,5";
  QTest::newRow("128") << "128" << 100.63 << "1"
                       << "127";
  QTest::newRow("640") << "640" << 102.7 << "5"
                       << "635";
}

void TestChartsWindow::spectrumLabelsPerBandwidth() {
  QFETCH(QString, item);
  QFETCH(double, rate);
  QFETCH(QString, second);
  QFETCH(QString, last);
  Press(Qt::Key_F5);
  form_->ComboBox4->setCurrentText(item);
  Press(Qt::Key_F9);
  QVERIFY(dialogs_.errors.isEmpty());
  // The module's clock comes as near the asked rate as its divider allows.
  QVERIFY2(std::abs(sim_.LastSetPars().AdcRate - rate) < 0.1,
           qPrintable(QString::number(sim_.LastSetPars().AdcRate)));
  // The module was set near the asked rate, but afterwards the stored rate is 100.0 again.
  QCOMPARE(Meas().AdcRate, 100.0);
  QCOMPARE(Meas().Dlit, int16_t{4});
  QCOMPARE(Meas().GainCode, int16_t{0});
  QCOMPARE(form_->Gauge1->maximum(), 4);
  // 524288 bytes for the four blocks of the spectrum recording.
  QCOMPARE(QFileInfo(Path("Test.dat")).size(), 4 * 131072);
  const QList<QByteArray> list = Lines(Path("Garmoniki.txt"));
  // 128 lines and no header line, unlike the harmonics list.
  QCOMPARE(list.size(), 128);
  QCOMPARE(QString(list[0].split('\t')[0]), QString("0"));
  QCOMPARE(QString(list[1].split('\t')[0]), second);
  QCOMPARE(QString(list[127].split('\t')[0]), last);
  QCOMPARE(form_->Chart2->BarCount(), 128);
  QCOMPARE(form_->Chart2->BarLabel(1), second);
  QCOMPARE(form_->Chart2->BarLabel(127), last);
  // Here the listed value is the bar itself, printed with four decimals and a comma.
  QCOMPARE(QString::number(form_->Chart2->BarValue(0, 5), 'f', 4).replace('.', ','),
           QString(list[5].split('\t')[1]));
  QCOMPARE(form_->Chart1->PointCount(), 512);
  // Chart1's 512 points carry no labels.
  QCOMPARE(form_->Chart1->PointLabel(3), QString());
  QVERIFY(form_->Button9->isEnabled());
  QVERIFY(form_->Button10->isEnabled());
  QVERIFY(form_->ComboBox2->isEnabled());
  QVERIFY(form_->ComboBox3->isEnabled());
  QVERIFY(form_->PageControl1->widget(3)->isEnabled());

  // Another bandwidth empties the charts and recomputes nothing.
  const QByteArray before = ReadAll(Path("Garmoniki.txt"));
  // Stays among the first four items; item 4 is empty (see spectrumRefusesEmptyBandwidth).
  form_->ComboBox4->setCurrentIndex((form_->ComboBox4->currentIndex() + 1) % 4);
  QCOMPARE(form_->Chart1->PointCount(), 0);
  QCOMPARE(form_->Chart2->BarCount(), 0);
  // Garmoniki.txt is not rewritten on the change.
  QCOMPARE(ReadAll(Path("Garmoniki.txt")), before);
}

void TestChartsWindow::spectrumRefusesEmptyBandwidth() {
  Press(Qt::Key_F5);
  // Item 4 has empty text, which F9 must refuse.
  form_->ComboBox4->setCurrentIndex(4);
  QCOMPARE(form_->ComboBox4->currentText(), QString());
  Press(Qt::Key_F9);
  QCOMPARE(dialogs_.warnings, QStringList{"Set bandwidth!!"});
  QCOMPARE(Attempts(), 0);
  QCOMPARE(Meas().AdcRate, 100.0);
}

// After the recording the gauge goes back to 0, counts the four blocks again as the file is
// read, and ends at 0.
void TestChartsWindow::spectrumGaugeFollowsTheReading() {
  Press(Qt::Key_F5);
  form_->ComboBox4->setCurrentText("128");
  QList<int> values;
  // form_ as context disconnects the lambda when the window is deleted, before values goes out of
  // scope.
  connect(form_->Gauge1, &QProgressBar::valueChanged, form_, [&](int v) { values << v; });
  Press(Qt::Key_F9);
  QVERIFY(dialogs_.errors.isEmpty());
  QCOMPARE(form_->Gauge1->maximum(), 4);
  // Values before the first 0 are the recording's own progress; at least one is required.
  const qsizetype recorded = values.indexOf(0);
  QVERIFY2(recorded > 0, qPrintable(QString::number(values.size())));
  QCOMPARE(values.mid(recorded), (QList<int>{0, 1, 2, 3, 4, 0}));
}

void TestChartsWindow::zeroSensitivityIsRefused_data() {
  QTest::addColumn<int>("tab");
  QTest::addColumn<int>("channel");
  // Every tab with either channel set to zero: eight rows.
  for (int tab = 0; tab < 4; ++tab)
    for (int channel = 1; channel <= 2; ++channel)
      QTest::addRow("tab %d, channel %d", tab, channel) << tab << channel;
}

void TestChartsWindow::zeroSensitivityIsRefused() {
  QFETCH(int, tab);
  QFETCH(int, channel);
  (channel == 1 ? Settings().Kpr1 : Settings().Kpr2) = 0;
  form_->PageControl1->setCurrentIndex(tab);
  Press(Qt::Key_F9);
  QCOMPARE(dialogs_.warnings, QStringList{"Set proper coefficient!"});
  QCOMPARE(Attempts(), 0);
  QCOMPARE(Meas().AdcRate, 100.0);
}

void TestChartsWindow::runsNeverNest() {
  WriteSim("rpm = 3000\n");
  bool seen = false;
  // Runs from the recording's first gauge step, while the run is still in progress.
  probe_.duringRecording = [&] {
    seen = true;
    QVERIFY(form_->Running());
    for (QPushButton* b : {form_->Button1, form_->Button2, form_->Button5, form_->Button8})
      QVERIFY(!b->isEnabled());
    QVERIFY(!form_->PageControl1->tabBar()->isEnabled());
    // Neither another tab's run nor this one's starts meanwhile.
    Press(Qt::Key_F9);
    form_->Button5Click();
    form_->Button8Click();
    form_->Button2Click();
    Press(Qt::Key_F4);
    QCOMPARE(form_->PageControl1->currentIndex(), 0);
  };
  RunBroadband("2");
  QVERIFY(seen);
  // One module opening: none of the attempts during the run started another.
  QCOMPARE(Attempts(), 1);
  QVERIFY(!form_->Running());
  QVERIFY(form_->Button1->isEnabled());
  QVERIFY(form_->PageControl1->tabBar()->isEnabled());
  // The same 409 points as an undisturbed two-unit broadband run.
  QCOMPARE(form_->Chart1->PointCount(), 409);
}

void TestChartsWindow::savesTwoJpegDiagrams() {
  WriteSim("rpm = 3000\n");
  RunHarmonics("2");
  QVERIFY(form_->Button11->isEnabled());
  // The summed heights of both charts before saving; each picture must fill it.
  const int area = form_->Chart1->height() + form_->Chart2->height();
  dialogs_.saveName = Path("pump");
  // The shell reports each opening as failed, so a warning follows each picture.
  shell_.answer = false;
  PauseClock clock(shell_);
  // Only for this test; init points the services back at clock_ before the next one.
  Svc().clock = &clock;
  form_->Button11->click();
  const QStringList files{Path("pump_tm.jpg"), Path("pump_gr.jpg")};
  QCOMPARE(shell_.opened, files);
  // The viewer gets a second with the first picture before the second is opened.
  QCOMPARE(clock.pauses, (std::vector<std::pair<qint64, qsizetype>>{{1000, 1}}));
  QCOMPARE(dialogs_.warnings,
           QStringList({files[0] + " file not found", files[1] + " file not found"}));
  for (const QString& f : files) {
    QVERIFY(ReadAll(f).startsWith("\xFF\xD8"));
    QImageReader reader(f);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    // Each chart filled the chart area in turn.
    QVERIFY2(std::abs(reader.size().height() - area) <= 4,
             qPrintable(QString::number(reader.size().height())));
    QCOMPARE(reader.size().width(), form_->Chart1->width());
  }
  // After saving, Chart2 is back to its 200 pixels.
  QCOMPARE(form_->Chart2->height(), 200);
  // Cancelling the dialog writes nothing.
  QFile::remove(files[0]);
  dialogs_.saveName.clear();
  form_->Button11->click();
  QVERIFY(!QFile::exists(files[0]));
}

void TestChartsWindow::savesOneChartAndReportsFailures() {
  Press(Qt::Key_F3);
  Press(Qt::Key_F9);
  QVERIFY(form_->Button12->isEnabled());
  dialogs_.saveName = Path("fan");
  // The rotational chart's picture adds "_ob" to the chosen name; broadband adds "_sm", harmonics
  // "_tm" and "_gr".
  form_->Button12->click();
  QCOMPARE(shell_.opened, QStringList{Path("fan_ob.jpg")});
  QVERIFY(ReadAll(Path("fan_ob.jpg")).startsWith("\xFF\xD8"));
  QVERIFY(dialogs_.warnings.isEmpty());
  // The broadband tab's hidden button.
  Press(Qt::Key_F2);
  RunBroadband("2");
  QVERIFY(form_->Button13->isEnabled());
  form_->Button13->click();
  QCOMPARE(shell_.opened.last(), Path("fan_sm.jpg"));
  QVERIFY(ReadAll(Path("fan_sm.jpg")).startsWith("\xFF\xD8"));
  // A picture that cannot be written is reported and not opened.
  shell_.opened.clear();
  // A name in a folder that does not exist: the write fails.
  dialogs_.saveName = Path("no/such/dir/fan");
  form_->Button13->click();
  QVERIFY(shell_.opened.isEmpty());
  QCOMPARE(dialogs_.errors.size(), 1);
  // The error begins with the full picture path, and the shell is not asked to open it.
  QVERIFY(dialogs_.errors[0].startsWith("Cannot write " + Path("no/such/dir/fan_sm.jpg")));
}

void TestChartsWindow::workingFileNotWritten_data() {
  QTest::addColumn<int>("tab");
  QTest::addColumn<QString>("file");
  QTest::newRow("broadband run, Output.txt") << 0 << "Output.txt";
  QTest::newRow("rotational run, Output.txt") << 1 << "Output.txt";
  QTest::newRow("harmonics run, Output.txt") << 2 << "Output.txt";
  QTest::newRow("harmonics run, Garmoniki.txt") << 2 << "Garmoniki.txt";
  QTest::newRow("spectrum run, Garmoniki.txt") << 3 << "Garmoniki.txt";
}

// The disk refuses a working file in the middle of a run: the system's text is shown, the old
// file stays, nothing of the run is offered to save or list, and the window runs again.
void TestChartsWindow::workingFileNotWritten() {
  QFETCH(int, tab);
  QFETCH(QString, file);
  WriteSim("rpm = 3000\n");
  form_->PageControl1->setCurrentIndex(tab);
  // The revolution count matters only on the harmonics tab; elsewhere it is ignored.
  form_->ComboBox2->setCurrentText("2");
  // Known old content, to prove below that the failed run kept it.
  const QByteArray old = "0\t1,0000\t2,0000\r\n";
  QVERIFY(test::WriteBytes(Path(file), old));
  test::FailingFileWrites files;
  files.onlyName = file;
  files.failWrite = 2;
  // The real file writer is put back right after the run, so the second run below writes normally.
  FileWrites* const system = Svc().files;
  Svc().files = &files;
  Press(Qt::Key_F9);
  Svc().files = system;
  QCOMPARE(dialogs_.errors.size(), 1);
  // The message is the path followed by the system's text for ENOSPC.
  QCOMPARE(dialogs_.errors[0], "Cannot write " + Path(file) + ": " + strerror(ENOSPC));
  QCOMPARE(ReadAll(Path(file)), old);
  // Hidden files are listed too, so no leftover partial file named after the working file may
  // remain.
  QCOMPARE(QDir(dir_->path()).entryList({file + "*"}, QDir::Files | QDir::Hidden),
           QStringList{file});
  for (QPushButton* b :
       {form_->Button13, form_->Button11, form_->Button10, form_->Button3, form_->Button9})
    QVERIFY(!b->isEnabled());
  QVERIFY(!form_->Running());
  // The failed run left no module instance open.
  QCOMPARE(sim_.LiveInstances(), 0);
  // Once the disk takes it again, the same run goes through.
  dialogs_.errors.clear();
  Press(Qt::Key_F9);
  QVERIFY2(dialogs_.errors.isEmpty(), qPrintable(dialogs_.errors.join('\n')));
  // The retry really rewrote the file.
  QVERIFY(ReadAll(Path(file)) != old);
}

void TestChartsWindow::closingDuringRecording_data() {
  QTest::addColumn<int>("tab");
  QTest::newRow("broadband") << 0;
  QTest::newRow("rotational") << 1;
  QTest::newRow("harmonics") << 2;
  QTest::newRow("spectrum") << 3;
}

// The operator closes the window while its recording runs: the recording ends as it would, the
// module is let go, the clock is back at 100.0 kHz, and the window shown again starts afresh
// and measures.
void TestChartsWindow::closingDuringRecording() {
  QFETCH(int, tab);
  WriteSim("rpm = 3000\n");
  form_->PageControl1->setCurrentIndex(tab);
  bool closed = false;
  // The window is closed from inside the recording's gauge step, while the run holds the module.
  probe_.duringRecording = [&] {
    QVERIFY(form_->Running());
    form_->close();
    closed = !form_->isVisible();
  };
  Press(Qt::Key_F9);
  QVERIFY(closed);
  QVERIFY(!form_->isVisible());
  QVERIFY(!form_->Running());
  QCOMPARE(sim_.LiveInstances(), 0);
  QCOMPARE(Meas().AdcRate, 100.0);
  // Closing stops the recording, and no stop request is left pending for the next run.
  QVERIFY(!Meas().StopRequested);
  QVERIFY2(dialogs_.errors.isEmpty(), qPrintable(dialogs_.errors.join('\n')));

  // The window shown again starts on tab 0 with no chart and no save buttons, and a broadband run
  // works as in runsNeverNest.
  form_->ShowModeless();
  QVERIFY(QTest::qWaitForWindowExposed(form_));
  QCOMPARE(form_->PageControl1->currentIndex(), 0);
  QCOMPARE(form_->Chart1->PointCount(), 0);
  for (QPushButton* b : {form_->Button13, form_->Button12, form_->Button11, form_->Button10})
    QVERIFY(!b->isEnabled());
  RunBroadband("2");
  QCOMPARE(form_->Chart1->PointCount(), 409);
  QVERIFY(form_->Button13->isEnabled());
}

// Widgets need a full QApplication, so this uses QTEST_MAIN rather than the GUI-less main.
QTEST_MAIN(TestChartsWindow)
#include "test_chartswindow.moc"
