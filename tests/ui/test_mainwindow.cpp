/*
 * Tests the main window (Form0) with QtTest, one function per behaviour. Each test starts in a
 * fresh temporary directory with program state and services reset, a recording fake in place of
 * the dialogs and ',' as the decimal separator. ShowIn optionally writes Kavero.cfg and then shows
 * the window with its actions replaced by recorders that append to calls_. Tests then press keys
 * or click buttons and check calls_, the recorded warnings and errors, the settings in use, the
 * widgets and the bytes on disk. cleanup undoes init in reverse order, so no state carries into
 * the next test.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>
#include <memory>

#include "app/ui/Unit0.h"
#include "measurement/DisplayChoice.h"
#include "measurement/MeasState.h"
#include "platform/Services.h"
#include "tests/support/TestFakes.h"
#include "tests/support/TestFiles.h"

using namespace vintor;

// QtTest runs init before and cleanup after every private slot, and runs the matching _data slot
// first to supply the rows of a data-driven test.
class TestMainWindow : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void firstShowSetsPathsAndLoadsSettings();
  void badConfigWarnsAndOpensSettings();
  void configThatIsNoFileIsSaidAndSkipped();
  void functionKeys_data();
  void functionKeys();
  void disabledButtonIgnoresItsKey();
  void f10Closes();
  void saveWritesFileButValuesInUseStay();
  void saveFailureWarnsAndStillReturns();
  void saveFailureKeepsOldFile_data();
  void saveFailureKeepsOldFile();
  void displayChoiceKeptInItsOwnFile();
  void numericFieldsFilterKeys_data();
  void numericFieldsFilterKeys();
  void leavingFieldMendsSeparators();

 private:
  // A null array (the default) writes no file. An empty but non-null one would write an empty
  // Kavero.cfg.
  void ShowIn(const QByteArray& config = {});
  // Held by pointer so that cleanup can delete the window first and remove the directory after it.
  std::unique_ptr<test::CurrentTempDir> dir_;
  // Owned by the test and deleted in cleanup. f10Closes only hides it.
  Form0* form_ = nullptr;
  // Replaced in init so no warning or error from an earlier test is counted, and Svc().dialogs
  // points at it.
  test::RecordingDialogs dialogs_;
  // Each recorded action is its name plus its flag, which formats as 0 or 1, e.g. "meter 1" for
  // the two-plane meter.
  QStringList calls_;
};

void TestMainWindow::init() {
  // Services are reset before Svc().dialogs is pointed at the fresh recorder, so the reset cannot
  // drop it.
  ResetProgramState();
  ResetServices();
  dialogs_ = test::RecordingDialogs();
  Svc().dialogs = &dialogs_;
  calls_.clear();
  dir_ = std::make_unique<test::CurrentTempDir>();
  // A fixed ',' makes expected texts such as "21,5" the same on every system locale.
  SetDecimalSeparatorOverride(QChar(','));
}

void TestMainWindow::cleanup() {
  delete form_;
  form_ = nullptr;
  dir_.reset();
  // The override goes back to a null QChar, so neither the ',' from init nor a separator a test
  // set is left for the next one.
  SetDecimalSeparatorOverride(QChar());
  ResetServices();
}

void TestMainWindow::ShowIn(const QByteArray& config) {
  if (!config.isNull()) {
    // The file must exist before the form is created, because the first show reads it.
    QFile f(dir_->filePath("Kavero.cfg"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(config);
  }
  form_ = new Form0;
  Form0::Actions a;
  a.about = [this] { calls_ << "about"; };
  a.vibrationMeter = [this](bool two) { calls_ << QString("meter %1").arg(two); };
  a.reports = [this](bool two) { calls_ << QString("reports %1").arg(two); };
  a.balancing = [this](bool two) { calls_ << QString("balancing %1").arg(two); };
  a.charts = [this] { calls_ << "charts"; };
  form_->SetActions(a);
  form_->show();
  // Key clicks sent before the window is active could be lost, so every test waits here.
  QVERIFY(QTest::qWaitForWindowActive(form_));
}

void TestMainWindow::firstShowSetsPathsAndLoadsSettings() {
  ShowIn("21.5\r\n19,5\r\n0.1\r\n0\r\n80\r\n");
  QCOMPARE(form_->windowTitle(), QString("Balancing system Vintor-1"));
  QCOMPARE(form_->size(), QSize(590, 446));
  QCOMPARE(form_->PageControl1->currentIndex(), 1);
  QCOMPARE(Paths().WorkDir, dir_->path());
  QVERIFY(QFileInfo(dir_->filePath("Arc/Arc1")).isDir());
  QCOMPARE(Meas().AdcRate, 100.0);
  QCOMPARE(Settings().Kpr1, 21.5);
  QCOMPARE(Settings().Vs1Offset, 0.1);
  QCOMPARE(form_->EditKPR1->text(), QString("21,5"));
  QVERIFY(dialogs_.warnings.isEmpty());
  QVERIFY(!form_->Image1->pixmap().isNull());
  QVERIFY(!form_->Image2->pixmap().isNull());
}

void TestMainWindow::badConfigWarnsAndOpensSettings() {
  ShowIn("20\r\nabc\r\n0\r\n0\r\n80\r\n");
  // The warning can come after the window is shown, so QTRY_COMPARE polls instead of checking
  // once.
  QTRY_COMPARE(dialogs_.warnings, QStringList{"Wrong sensitivity value!!!"});
  QCOMPARE(form_->PageControl1->currentIndex(), 2);
  QCOMPARE(Settings().Kpr1, 20.0);
  // The bad second line leaves Kpr2 at 0, while the valid first line is still applied and the
  // field keeps "abc" for the operator to mend.
  QCOMPARE(Settings().Kpr2, 0.0);
  QCOMPARE(form_->EditKPR2->text(), QString("abc"));
}

// A FIFO at Kavero.cfg: the start neither waits for a writer nor loads anything, and says why.
void TestMainWindow::configThatIsNoFileIsSaidAndSkipped() {
  const QString path = dir_->filePath("Kavero.cfg");
  // ShowIn is called without a config, so this FIFO is what the start finds at Kavero.cfg.
  QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  ShowIn();
  QTRY_COMPARE(dialogs_.errors.size(), 1);
  QCOMPARE(dialogs_.errors[0],
           "Cannot read " + path + ": " + path + " is a FIFO, not a regular file");
  QVERIFY(dialogs_.warnings.isEmpty());
  // Nothing is loaded, so Kpr1 keeps its reset value of 0 while the field shows its own start
  // text.
  QCOMPARE(Settings().Kpr1, 0.0);
  QCOMPARE(form_->EditKPR1->text(), QString("20,1"));
}

void TestMainWindow::functionKeys_data() {
  // The rows below show tab 0 as single-plane, 1 as two-plane and 2 as settings. call is the
  // expected record, or empty when nothing may be recorded.
  QTest::addColumn<int>("tab");
  QTest::addColumn<int>("key");
  QTest::addColumn<QString>("call");
  QTest::addColumn<int>("tabAfter");
  QTest::newRow("F1 about") << 2 << int(Qt::Key_F1) << "about" << 2;
  QTest::newRow("F2 single") << 1 << int(Qt::Key_F2) << "" << 0;
  QTest::newRow("F3 two") << 2 << int(Qt::Key_F3) << "" << 1;
  QTest::newRow("F4 settings") << 0 << int(Qt::Key_F4) << "" << 2;
  QTest::newRow("F5 single") << 0 << int(Qt::Key_F5) << "meter 0" << 0;
  QTest::newRow("F5 two") << 1 << int(Qt::Key_F5) << "meter 1" << 1;
  QTest::newRow("F5 settings") << 2 << int(Qt::Key_F5) << "" << 2;
  QTest::newRow("F6 single") << 0 << int(Qt::Key_F6) << "reports 0" << 0;
  QTest::newRow("F6 two") << 1 << int(Qt::Key_F6) << "reports 1" << 1;
  QTest::newRow("F7 single") << 0 << int(Qt::Key_F7) << "balancing 0" << 0;
  QTest::newRow("F7 two") << 1 << int(Qt::Key_F7) << "balancing 1" << 1;
  QTest::newRow("F7 settings") << 2 << int(Qt::Key_F7) << "" << 2;
  QTest::newRow("F8 single") << 0 << int(Qt::Key_F8) << "charts" << 0;
  QTest::newRow("F8 two") << 1 << int(Qt::Key_F8) << "charts" << 1;
  QTest::newRow("F8 settings") << 2 << int(Qt::Key_F8) << "" << 2;
  QTest::newRow("F9 nothing") << 1 << int(Qt::Key_F9) << "" << 1;
}

void TestMainWindow::functionKeys() {
  QFETCH(int, tab);
  QFETCH(int, key);
  QFETCH(QString, call);
  QFETCH(int, tabAfter);
  ShowIn();
  form_->PageControl1->setCurrentIndex(tab);
  // Keys reach the window first even when a control has the focus.
  QWidget* target = tab == 2 ? static_cast<QWidget*>(form_->EditKPR1) : form_;
  target->setFocus();
  QTest::keyClick(target, Qt::Key(key));
  QCOMPARE(calls_, call.isEmpty() ? QStringList() : QStringList{call});
  QCOMPARE(form_->PageControl1->currentIndex(), tabAfter);
  // No key in the table, F9 included, may close the window.
  QVERIFY(form_->isVisible());
}

void TestMainWindow::disabledButtonIgnoresItsKey() {
  ShowIn();
  // F5 starts the meter on tab 0. With its button disabled, the key must record nothing.
  form_->Button12->setEnabled(false);
  QTest::keyClick(form_, Qt::Key_F5);
  QVERIFY(calls_.isEmpty());
}

void TestMainWindow::f10Closes() {
  ShowIn();
  QTest::keyClick(form_, Qt::Key_F10);
  QVERIFY(!form_->isVisible());
}

void TestMainWindow::saveWritesFileButValuesInUseStay() {
  ShowIn("20\r\n20\r\n0\r\n0\r\n80\r\n");
  form_->PageControl1->setCurrentIndex(2);
  form_->EditKPR1->setText("25,5");
  QTest::mouseClick(form_->Button10, Qt::LeftButton);
  // Saving leaves the settings tab for tab 0.
  QCOMPARE(form_->PageControl1->currentIndex(), 0);
  QFile f(dir_->filePath("Kavero.cfg"));
  QVERIFY(f.open(QIODevice::ReadOnly));
  // The field text is written as typed, comma included, in front of the four lines that were
  // loaded, each ending in CRLF.
  QCOMPARE(f.readAll(), QByteArray("25,5\r\n20\r\n0\r\n0\r\n80\r\n"));
  QCOMPARE(Settings().Kpr1, 20.0);  // used from the next start
  // Cancel shows the values in use, not the saved ones.
  QTest::mouseClick(form_->Button9, Qt::LeftButton);
  // Cancel fills the field from Settings().Kpr1 = 20, which shows as "20" with no decimal part.
  QCOMPARE(form_->EditKPR1->text(), QString("20"));
  QCOMPARE(form_->EditMaxV->text(), QString("80"));
  QVERIFY(dialogs_.warnings.isEmpty());
}

void TestMainWindow::saveFailureWarnsAndStillReturns() {
  ShowIn();
  // A working directory that vanished (or a read-only one) cannot take the file.
  Paths().WorkDir = dir_->filePath("missing/dir");
  form_->PageControl1->setCurrentIndex(2);
  QTest::mouseClick(form_->Button10, Qt::LeftButton);
  // A failed write is reported with the same text as a bad value in the file, and the window still
  // returns to tab 0.
  QCOMPARE(dialogs_.warnings, QStringList{"Wrong sensitivity value!!!"});
  QCOMPARE(form_->PageControl1->currentIndex(), 0);
}

void TestMainWindow::saveFailureKeepsOldFile_data() {
  QTest::addColumn<QString>("failure");
  // error is the errno whose message must end the error text. A 0 means only the directory left at
  // the path is checked.
  QTest::addColumn<int>("error");
  QTest::newRow("file-size limit") << "limit" << int(EFBIG);
  QTest::newRow("disk full at the last write") << "disk full" << int(ENOSPC);
  QTest::newRow("folder at the file's path") << "folder" << 0;
}

// Failures that hold for root too: the settings file in use stays as it was, whole, and the
// operator is told why besides the warning.
void TestMainWindow::saveFailureKeepsOldFile() {
  QFETCH(QString, failure);
  QFETCH(int, error);
  const QByteArray old = "20\r\n20\r\n0\r\n0\r\n80\r\n";
  ShowIn(old);
  const QString path = dir_->filePath("Kavero.cfg");
  if (failure == "folder") {
    QVERIFY(QFile::remove(path));
    // The file is replaced by a directory of the same name, so no write to that path can succeed.
    QVERIFY(QDir(dir_->path()).mkdir("Kavero.cfg"));
  }
  form_->PageControl1->setCurrentIndex(2);
  form_->EditKPR1->setText(QString(1000, '2'));  // more than the limit lets through
  test::FailingFileWrites files;
  // The file is 1002 + 4 + 3 + 3 + 4 = 1016 bytes. Three writes carry 765 bytes and the fourth the
  // last 251.
  files.failWrite = 4;  // 1016 bytes in writes of 255: the fourth is the last
  files.piece = 255;
  // The failing writer is installed only for the disk-full row. The other rows write through the
  // normal file service.
  if (failure == "disk full") Svc().files = &files;
  struct rlimit saved {};
  QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With SIGXFSZ ignored, passing the size limit makes the write fail with EFBIG instead of ending
  // the process.
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  if (failure == "limit") {
    struct rlimit limit = saved;
    // 512 is below the 1016 bytes to be written, so the write stops partway through.
    limit.rlim_cur = 512;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  QTest::mouseClick(form_->Button10, Qt::LeftButton);
  // The limit and the handler are restored before any check, because a failing QCOMPARE returns at
  // once and would leave them in place.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  QCOMPARE(dialogs_.warnings, QStringList{"Wrong sensitivity value!!!"});
  QCOMPARE(dialogs_.errors.size(), 1);
  QVERIFY2(dialogs_.errors[0].startsWith("Cannot write " + path), qPrintable(dialogs_.errors[0]));
  if (error != 0) {
    QVERIFY(dialogs_.errors[0].endsWith(QString::fromLocal8Bit(strerror(error))));
    // The old file is byte-for-byte what ShowIn wrote.
    QCOMPARE(test::ReadBytes(path), old);
  } else {
    QVERIFY(QFileInfo(path).isDir());
  }
  // Hidden entries included, only Kavero.cfg itself may match the pattern, so no other file is
  // left beside it.
  QCOMPARE(QDir(dir_->path())
               .entryList({"Kavero.cfg*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
           QStringList{"Kavero.cfg"});
  QCOMPARE(form_->PageControl1->currentIndex(), 0);
}

void TestMainWindow::displayChoiceKeptInItsOwnFile() {
  QVERIFY(test::WriteBytes(dir_->filePath("Display.cfg"),
                           "units=g-pk\r\ngroup=1\r\nsupport=flexible\r\n"));
  ShowIn("20\r\n20\r\n0\r\n0\r\n80\r\n");
  QVERIFY(DisplayPrefs() ==
          (DisplayChoice{VibUnit::GPeak, MachineGroup::Group1, MachineSupport::Flexible}));
  QCOMPARE(form_->ComboUnits->currentText(), QString("g peak"));
  QCOMPARE(form_->ComboGroup->currentIndex(), 1);
  QCOMPARE(form_->ComboSupport->currentText(), QString("flexible"));
  QVERIFY(form_->ComboSupport->isEnabled());

  form_->PageControl1->setCurrentIndex(2);
  // Index 2 is saved below as "in/s" and used as InSRms.
  form_->ComboUnits->setCurrentIndex(2);
  form_->ComboGroup->setCurrentIndex(0);
  QVERIFY(!form_->ComboSupport->isEnabled());  // no zones, no support to choose
  QTest::mouseClick(form_->Button10, Qt::LeftButton);
  QCOMPARE(test::ReadBytes(dir_->filePath("Display.cfg")),
           QByteArray("units=in/s\r\ngroup=none\r\nsupport=flexible\r\n"));
  // Kavero.cfg keeps its five lines; the display choice is used at once.
  QCOMPARE(test::ReadBytes(dir_->filePath("Kavero.cfg")),
           QByteArray("20\r\n20\r\n0\r\n0\r\n80\r\n"));
  // Unlike the sensitivity values, the display choice applies at once. Support is still saved as
  // flexible although the combo is disabled.
  QVERIFY(DisplayPrefs() ==
          (DisplayChoice{VibUnit::InSRms, MachineGroup::None, MachineSupport::Flexible}));
  QVERIFY(dialogs_.warnings.isEmpty());

  form_->ComboUnits->setCurrentIndex(0);
  QTest::mouseClick(form_->Button9, Qt::LeftButton);
  // Index 0 was only picked. Cancel restores in/s RMS, the choice in use.
  QCOMPARE(form_->ComboUnits->currentText(), QString("in/s RMS"));

  // Kavero.cfg saved but Display.cfg not: said, and still used until the program ends.
  QVERIFY(QDir(dir_->path()).mkdir("Display.cfg.blocked"));
  QVERIFY(QFile::remove(dir_->filePath("Display.cfg")));
  QVERIFY(QDir(dir_->path()).rename("Display.cfg.blocked", "Display.cfg"));
  form_->ComboUnits->setCurrentIndex(1);
  QTest::mouseClick(form_->Button10, Qt::LeftButton);
  QCOMPARE(dialogs_.warnings.size(), 1);
  QVERIFY2(dialogs_.warnings[0].startsWith("Display.cfg not saved: "),
           qPrintable(dialogs_.warnings[0]));
  // Index 1, MmSPeak, is used even though writing it failed.
  QCOMPARE(DisplayPrefs().units, VibUnit::MmSPeak);
}

void TestMainWindow::numericFieldsFilterKeys_data() {
  // For each row, kpr is what EditKPR2 must hold after typing and maxv what EditMaxV must hold.
  QTest::addColumn<QChar>("sep");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("kpr");
  QTest::addColumn<QString>("maxv");
  QTest::newRow("comma system") << QChar(',') << "1.5-e 2,x"
                                << "1,52,"
                                << "1.5-e 2,x";
  QTest::newRow("point system") << QChar('.') << "1,5+3"
                                << "1.53"
                                << "1,5+3";
}

void TestMainWindow::numericFieldsFilterKeys() {
  QFETCH(QChar, sep);
  QFETCH(QString, typed);
  QFETCH(QString, kpr);
  QFETCH(QString, maxv);
  SetDecimalSeparatorOverride(sep);
  ShowIn();
  form_->PageControl1->setCurrentIndex(2);
  for (QLineEdit* e : {form_->EditKPR2, form_->EditMaxV}) {
    // The fields start with text, so they are cleared before typing.
    e->clear();
    e->setFocus();
    QTest::keyClicks(e, typed);
  }
  QCOMPARE(form_->EditKPR2->text(), kpr);
  QCOMPARE(form_->EditMaxV->text(), maxv);  // takes any key
}

void TestMainWindow::leavingFieldMendsSeparators() {
  ShowIn();
  form_->PageControl1->setCurrentIndex(2);
  form_->EditKPR1->setText("1.5,2");
  form_->EditKPR2->setText("1.5,2");
  form_->EditMaxV->setText("1.5");
  // Each setFocus leaves the previous field, and the last call leaves EditMaxV, so all three
  // fields have been left once.
  form_->EditKPR1->setFocus();
  form_->EditKPR2->setFocus();
  form_->EditMaxV->setFocus();
  form_->EditKPR1->setFocus();
  // Under ',' the '.' turns into ',' and the existing ',' stays, so "1.5,2" becomes "1,5,2".
  // EditMaxV is not changed.
  QCOMPARE(form_->EditKPR1->text(), QString("1,5,2"));
  QCOMPARE(form_->EditKPR2->text(), QString("1,5,2"));
  QCOMPARE(form_->EditMaxV->text(), QString("1.5"));
  SetDecimalSeparatorOverride(QChar('.'));
  form_->EditKPR1->setText("1,5");
  form_->EditKPR2->setText("2,5");
  form_->EditKPR2->setFocus();
  form_->EditMaxV->setFocus();
  // Under '.', EditKPR1 turns ',' into '.' when left, while EditKPR2 keeps "2,5".
  QCOMPARE(form_->EditKPR1->text(), QString("1.5"));
  QCOMPARE(form_->EditKPR2->text(), QString("2,5"));  // only "." is mended here
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
