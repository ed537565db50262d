// The program as it is wired: main window keys open the real windows.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>
#include <memory>

#include "analysis/UnitCoast.h"
#include "analysis/UnitIzm2.h"
#include "app/ui/AppWindows.h"
#include "balancing/core/BalancingState.h"
#include "charts/SignalCharts.h"
#include "measurement/MeasState.h"
#include "meter/UnitIzm1.h"
#include "tests/support/TestFiles.h"

using namespace vintor;

// Each slot runs against a fresh AppWindows that init() builds and cleanup() destroys. The modal
// tests queue a zero-delay timer before the key click, because the click does not return until the
// opened dialog's own event loop ends. The timer's lambda, running inside that loop, inspects the
// dialog and closes it.
class TestAppWindows : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void f5OpensMeterWithChannelTwoPerTab_data();
  void f5OpensMeterWithChannelTwoPerTab();
  void f1InMeterShowsAbout();
  void meterMeasurementFillsDeviceLog();
  void f6OpensArchiveOfTheTab_data();
  void f6OpensArchiveOfTheTab();
  void f7OpensBalancingOfTheTab_data();
  void f7OpensBalancingOfTheTab();
  void balancingReachesTheTablesAndTheArchive();
  void f8ShowsChartsWithoutModality_data();
  void f8ShowsChartsWithoutModality();
  void coastDownOpensBesideTheSpecifiedKeys_data();
  void coastDownOpensBesideTheSpecifiedKeys();

 private:
  // Owns the temporary directory that the tests use as the current one, so files the windows
  // write, such as the archive databases, land here.
  std::unique_ptr<test::CurrentTempDir> dir_;
  // Raw owner of the whole window set; cleanup() deletes it.
  AppWindows* app_ = nullptr;
};

void TestAppWindows::init() {
  dir_ = std::make_unique<test::CurrentTempDir>();
  // The configuration is written before AppWindows is constructed, so it is already on disk when
  // the windows are built.
  QVERIFY(test::WriteBytes(dir_->filePath("Kavero.cfg"), test::kSimSensorsConfig));
  app_ = new AppWindows;
  app_->Main().show();
  // Keys are sent to the main window, so it must be active before any test starts.
  QVERIFY(QTest::qWaitForWindowActive(&app_->Main()));
}

void TestAppWindows::cleanup() {
  delete app_;
  // The windows are deleted first, while the temporary directory still exists, and the directory
  // is removed afterwards.
  dir_.reset();
}

void TestAppWindows::f5OpensMeterWithChannelTwoPerTab_data() {
  QTest::addColumn<int>("tab");
  QTest::addColumn<bool>("channelTwo");
  QTest::newRow("single-plane") << 0 << false;
  QTest::newRow("two-plane") << 1 << true;
}

void TestAppWindows::f5OpensMeterWithChannelTwoPerTab() {
  QFETCH(int, tab);
  QFETCH(bool, channelTwo);
  app_->Main().PageControl1->setCurrentIndex(tab);
  // Both flags start opposite to what the lambda expects, so its checks prove that the F5 path set
  // them.
  Meas().NeedSighting = false;
  Meas().StopRequested = true;
  // shown starts at the wrong answer, so the final QCOMPARE fails unless the lambda ran and
  // measured the labels.
  bool seen = false, shown = !channelTwo;
  QTimer::singleShot(0, [&] {
    auto* meter = qobject_cast<FormIzm1*>(QApplication::activeModalWidget());
    // A failing QVERIFY here only returns from the lambda; seen then stays false, and the check
    // after the click reports it.
    QVERIFY(meter);
    seen = true;
    shown = meter->LabelV21->isVisible() && meter->LabelS21->isVisible() &&
            meter->LabelF21->isVisible();
    QVERIFY(Meas().NeedSighting);
    QVERIFY(!Meas().StopRequested);
    // Closing the meter ends its modal loop and lets the F5 click below return.
    QTest::keyClick(meter, Qt::Key_F10);
  });
  QTest::keyClick(&app_->Main(), Qt::Key_F5);
  QVERIFY(seen);
  QCOMPARE(shown, channelTwo);
  QVERIFY(!QApplication::activeModalWidget());
}

void TestAppWindows::f1InMeterShowsAbout() {
  QStringList titles;
  QTimer::singleShot(0, [&] {
    QWidget* meter = QApplication::activeModalWidget();
    titles << meter->windowTitle();
    // The inner timer is queued before F1, so it fires inside the About dialog's loop, which is
    // nested in the meter's loop.
    QTimer::singleShot(0, [&] {
      QWidget* about = QApplication::activeModalWidget();
      titles << about->windowTitle();
      QTest::keyClick(about, Qt::Key_F10);
      // With About gone, the meter is the active modal widget again, and this second F10 closes
      // it.
      QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_F10);
    });
    QTest::keyClick(meter, Qt::Key_F1);
  });
  QTest::keyClick(&app_->Main(), Qt::Key_F5);
  QCOMPARE(titles, (QStringList{"Measure RPM, Vs, Vo, F", "About"}));
}

void TestAppWindows::meterMeasurementFillsDeviceLog() {
  QFile sim(dir_->filePath("SimE154.cfg"));
  QVERIFY(sim.open(QIODevice::WriteOnly));
  // A simulator config is placed in the temporary directory before the meter is opened.
  sim.write("pace = 0\n");
  sim.close();
  QTimer::singleShot(0, [&] {
    QWidget* meter = QApplication::activeModalWidget();
    // F9 starts the measurement and F10 closes the meter afterwards. The log and status are read
    // only after the outer F5 click returns.
    QTest::keyClick(meter, Qt::Key_F9);
    QTest::keyClick(meter, Qt::Key_F10);
  });
  QTest::keyClick(&app_->Main(), Qt::Key_F5);
  const QString log = app_->Main().Memo1->toPlainText();
  QVERIFY(log.contains(" DLL Version --> OK"));
  QVERIFY(log.contains(" The program was completed successfully!!!"));
  QVERIFY(log.contains(QString::fromUtf8("\"Рабочий\" цикл - измерение")));
  // After this run the acquisition status is expected to be exactly 1.
  QCOMPARE(Meas().AcqStatus, 1);
}

void TestAppWindows::f6OpensArchiveOfTheTab_data() {
  QTest::addColumn<int>("tab");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("file");
  QTest::newRow("single-plane") << 0 << "Single Plane balancing archive"
                                << "ArchTable1.db";
  QTest::newRow("two-plane") << 1 << "Two-Plane balancing archive"
                             << "ArchTable2.db";
}

void TestAppWindows::f6OpensArchiveOfTheTab() {
  QFETCH(int, tab);
  QFETCH(QString, title);
  QFETCH(QString, file);
  app_->Main().PageControl1->setCurrentIndex(tab);
  QString shown;
  QTimer::singleShot(0, [&] {
    QWidget* archive = QApplication::activeModalWidget();
    shown = archive->windowTitle();
    QTest::keyClick(archive, Qt::Key_F10);
  });
  QTest::keyClick(&app_->Main(), Qt::Key_F6);
  QCOMPARE(shown, title);
  QVERIFY(!QApplication::activeModalWidget());
  // The archive database of the chosen tab is left as a file in the current directory.
  QVERIFY(QFile::exists(dir_->filePath(file)));
}

void TestAppWindows::f7OpensBalancingOfTheTab_data() {
  QTest::addColumn<int>("tab");
  QTest::addColumn<QString>("window");
  QTest::newRow("single-plane") << 0 << "FormB10";
  QTest::newRow("two-plane") << 1 << "FormB20";
}

void TestAppWindows::f7OpensBalancingOfTheTab() {
  QFETCH(int, tab);
  QFETCH(QString, window);
  app_->Main().PageControl1->setCurrentIndex(tab);
  // Cleared so that the check inside the lambda shows F7 set it again.
  Meas().NeedSighting = false;
  QString seen, runs;
  QTimer::singleShot(0, [&] {
    QWidget* initial = QApplication::activeModalWidget();
    seen = initial->objectName();
    QVERIFY(Meas().NeedSighting);
    // Continue opens the run window of the mode over it; its Exit closes both.
    QTest::keyClick(initial, Qt::Key_F9);
    // The run window is read as soon as the F9 click returns, so its visibility is checked without
    // another timer.
    QWidget* run = tab == 0 ? static_cast<QWidget*>(&app_->B11()) : &app_->B21();
    runs = run->isVisible() ? run->objectName() : QString();
    QTest::keyClick(run, Qt::Key_F10);
  });
  QTest::keyClick(&app_->Main(), Qt::Key_F7);
  QCOMPARE(seen, window);
  QCOMPARE(runs, tab == 0 ? QString("FormB11") : QString("FormB21"));
  QVERIFY(!QApplication::activeModalWidget());
}

void TestAppWindows::balancingReachesTheTablesAndTheArchive() {
  app_->Main().PageControl1->setCurrentIndex(0);
  QStringList seen;
  bool archiveModeless = false;
  QTimer::singleShot(0, [&] {
    FormB10& initial = app_->B10();
    // Choosing the second option and clicking Button3 opens the coefficient table. The timer for
    // the table is queued first, so its modal loop can be closed from inside.
    initial.RadioGroup0->Item(1)->click();
    // "Select": the coefficient table, modally; F10 leaves it without a choice.
    QTimer::singleShot(0, [&] {
      QWidget* table = QApplication::activeModalWidget();
      seen << table->windowTitle();
      QTest::keyClick(table, Qt::Key_F10);
    });
    initial.Button3->click();
    initial.RadioGroup0->Item(0)->click();
    QTest::keyClick(&initial, Qt::Key_F9);
    // "View archieves": the archive of the mode, not modally, over the run window.
    FormB11& runs = app_->B11();
    runs.Button2->click();
    seen << app_->Arch1().windowTitle();
    archiveModeless = app_->Arch1().isVisible() && !app_->Arch1().isModal() &&
                      QApplication::activeModalWidget() == &initial;
    app_->Arch1().close();
    QTest::keyClick(&runs, Qt::Key_F10);
  });
  QTest::keyClick(&app_->Main(), Qt::Key_F7);
  QCOMPARE(seen, QStringList({"Influence coeff. Single plane.", "Single Plane balancing archive"}));
  QVERIFY(archiveModeless);
  QVERIFY(!QApplication::activeModalWidget());
}

void TestAppWindows::f8ShowsChartsWithoutModality_data() {
  QTest::addColumn<int>("tab");
  QTest::newRow("single-plane") << 0;
  QTest::newRow("two-plane") << 1;
}

void TestAppWindows::f8ShowsChartsWithoutModality() {
  QFETCH(int, tab);
  QFile sim(dir_->filePath("SimE154.cfg"));
  QVERIFY(sim.open(QIODevice::WriteOnly));
  sim.write("pace = 0\n");
  sim.close();
  app_->Main().PageControl1->setCurrentIndex(tab);
  QTest::keyClick(&app_->Main(), Qt::Key_F8);
  // The charts window is not modal, so it is found by object name as a child of the main window
  // rather than through activeModalWidget.
  auto* charts = app_->Main().findChild<FormIzm2*>("FormIzm2");
  QVERIFY(charts);
  QVERIFY(charts->isVisible());
  QVERIFY(!QApplication::activeModalWidget());
  QVERIFY(QTest::qWaitForWindowActive(charts));
  // Its run moves its own gauge and writes to the main window's device log.
  QTest::keyClick(charts, Qt::Key_F9);
  // These values are already set when the F9 click returns, so the run finishes inside that click.
  QCOMPARE(charts->Chart1->PointCount(), 409);
  QVERIFY(charts->Gauge1->value() > 0);
  QVERIFY(app_->Main().Memo1->toPlainText().contains(" The program was completed successfully!!!"));
  // The main window stays usable: its tabs still answer their keys.
  QTest::keyClick(&app_->Main(), Qt::Key_F4);
  // F4 moves the main window to its third tab, index 2, while the charts window stays open.
  QCOMPARE(app_->Main().PageControl1->currentIndex(), 2);
  // A value other than 100.0 is set first, so the check after closing shows that F10 leaves
  // AdcRate at 100.0.
  Meas().AdcRate = 100.5;
  QTest::keyClick(charts, Qt::Key_F10);
  QVERIFY(!charts->isVisible());
  QCOMPARE(Meas().AdcRate, 100.0);
}

// "Run-up / coast-down" opens from either tab of the main window and from the charts window,
// without being modal, with the last balancing run's speed as its service speed.
void TestAppWindows::coastDownOpensBesideTheSpecifiedKeys_data() {
  QTest::addColumn<QString>("from");
  QTest::newRow("single-plane tab") << "ButtonCoast1";
  QTest::newRow("two-plane tab") << "ButtonCoast2";
  QTest::newRow("charts window") << "ButtonCoast";
}

void TestAppWindows::coastDownOpensBesideTheSpecifiedKeys() {
  QFETCH(QString, from);
  // 2950.4 is expected in the service field as "2950", so the fraction is dropped when it is
  // shown.
  Runs().LastRunRPM = 2950.4;
  // The charts row also uses tab 1, because only "ButtonCoast1" selects tab 0.
  app_->Main().PageControl1->setCurrentIndex(from == "ButtonCoast1" ? 0 : 1);
  QWidget* window = &app_->Main();
  if (from == "ButtonCoast") {
    // Button4 opens the charts window, and its own coast button is then looked up.
    app_->Main().Button4->click();
    window = &app_->Izm2();
  }
  auto* button = window->findChild<QPushButton*>(from);
  // The button must be visible in the chosen window, not just present as a child.
  QVERIFY(button && button->isVisible());
  QTest::mouseClick(button, Qt::LeftButton);
  FormCoast& coast = app_->Coast();
  QVERIFY(coast.isVisible());
  // No active modal widget means the coast window opened beside the others rather than over them.
  QVERIFY(!QApplication::activeModalWidget());
  QCOMPARE(coast.windowTitle(), QString("Run-up / coast-down"));
  QCOMPARE(coast.EditService->text(), QString("2950"));
  // F10 is sent only after the coast window has become active.
  QVERIFY(QTest::qWaitForWindowActive(&coast));
  QTest::keyClick(&coast, Qt::Key_F10);
  QVERIFY(!coast.isVisible());
}

QTEST_MAIN(TestAppWindows)
#include "test_appwindows.moc"
