// The "Multi-speed balancing" window through the composition root on the simulated rig, worked
// by its keys: a whole job at three speeds, the coefficients saved under a rotor name and a
// later job on that rotor without trial runs, and the ways in from the main window and from an
// initial-data window.
#include <QDir>
#include <QHeaderView>
#include <QTableWidget>
#include <QtTest>

#include "RigOperator.h"
#include "balancing/MsRotorTableForm.h"
#include "balancing/MultiSpeedForm.h"
#include "balancing/core/BalancingState.h"
#include "balancing/core/MultiSpeedJob.h"
#include "measurement/MeasState.h"

using namespace vintor;
using namespace vintor::test;

class TestMultiSpeedWindow : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() { p_.Finish(); }
  void jobThenKnownRotor();
  void openedFromInitialData();

 private:
  MultiSpeedForm& Window() { return p_.App().MultiSpeed(); }
  // F11 on the tab of the mode; `body` works the window, which it must close with F10.
  void OpenFromMain(bool two, std::function<void()> body);
  // F9 once per speed: the row of the selected cell, the selection moving on by itself.
  void MeasureRow(int row);
  ProgramOnRig p_;
};

void TestMultiSpeedWindow::OpenFromMain(bool two, std::function<void()> body) {
  p_.steps.Watch(&Window());
  p_.steps.Expect(&Window(), std::move(body));
  p_.App().Main().PageControl1->setCurrentIndex(two ? 1 : 0);
  QTest::keyClick(&p_.App().Main(), Qt::Key_F11);
  QVERIFY(!Window().isVisible());
}

void TestMultiSpeedWindow::MeasureRow(int row) {
  MultiSpeedForm& w = Window();
  QCOMPARE(w.GridRuns->currentRow(), row);
  QCOMPARE(w.GridRuns->currentColumn(), 0);
  const QStringList asked{"900", "1500", "2100"};
  for (int s = 0; s < 3; ++s) {
    QVERIFY(w.LabelSpeed->text().endsWith("at " + asked[s] + " rpm"));
    QTest::keyClick(&w, Qt::Key_F9);
    // The rig was brought to the speed asked, and the run kept its own.
    for (int ch = 0; ch < 2; ++ch) {
      const MsCell& c = w.Job().Cell(row, 2 * s + ch);
      QVERIFY(c.measured && c.good && !c.speedOff);
      QVERIFY2(std::fabs(c.rpm / asked[s].toDouble() - 1) < 0.01,
               qPrintable(QString::number(c.rpm)));
    }
  }
}

void TestMultiSpeedWindow::jobThenKnownRotor() {
  p_.Start(ProgramOnRig::QuietRig() << "unbalance1=300@40"
                                    << "unbalance2=250@200");
  if (QTest::currentTestFailed()) return;
  double run0[6], residual[6];
  QString corrected;
  OpenFromMain(true, [&] {
    MultiSpeedForm& w = Window();
    QCOMPARE(w.windowTitle(), QStringLiteral("Multi-speed balancing"));
    QCOMPARE(w.RadioPlanes->ItemIndex(), 1);  // from the two-plane tab
    EnterMultiSpeedJob(w, "900; 1500; 2100");
    QVERIFY(w.Job().Started());
    QCOMPARE(w.GridRuns->columnCount(), 6);
    QCOMPARE(w.GridRuns->horizontalHeaderItem(3)->text(), QStringLiteral("Ch2 1500"));

    MeasureRow(kMsRun0);
    for (int i = 0; i < 6; ++i) run0[i] = w.Job().Cell(kMsRun0, i).reading.amplitude;
    for (int plane = 1; plane <= 2; ++plane) {
      QCOMPARE(p_.rig.Clear(), QString());
      QCOMPARE(p_.rig.Attach(plane, 3, 0), QString());
      MeasureRow(plane == 1 ? kMsRun1 : kMsRun2);
    }
    QCOMPARE(p_.rig.Clear(), QString());
    QVERIFY(w.Job().Correction() && w.Job().Correction()->ok);
    QVERIFY(w.LabelResult->text().startsWith("Worst predicted residual"));
    // The corrections as shown, in grams at the angles shown.
    for (int plane = 0; plane < 2; ++plane) {
      const double grams = Number((plane ? w.EditM2Corr : w.EditM1Corr)->text());
      const int angle = (plane ? w.EditF2Corr : w.EditF1Corr)->text().toInt();
      corrected += QStringLiteral(" P%1 %2 g at %3").arg(plane + 1).arg(grams).arg(angle);
      QCOMPARE(p_.rig.Attach(plane + 1, grams, angle), QString());
    }
    MeasureRow(kMsRunC);
    for (int i = 0; i < 6; ++i) {
      residual[i] = w.Job().Cell(kMsRunC, i).reading.amplitude;
      QVERIFY(!w.GridRuns->item(kMsRowCount, i)->text().isEmpty());  // the prediction beside it
    }
    QVERIFY(w.Job().FromCheckRun());

    Type(w.EditRotorName, "Fan 7");
    QTest::keyClick(&w, Qt::Key_F7);
    QVERIFY(w.Memo1->toPlainText().contains(
        "Coefficients saved: \"Fan 7\", record 1 of KftTableMS.db"));
    QTest::keyClick(&w, Qt::Key_F10);
  });
  for (int i = 0; i < 6; ++i)
    QVERIFY2(residual[i] < 0.1 * run0[i] + 0.05,
             qPrintable(QStringLiteral("point %1: %2 of %3 left after%4")
                            .arg(i)
                            .arg(residual[i])
                            .arg(run0[i])
                            .arg(corrected)));
  // Every measurement filed under its tag, and the log beside them.
  const QStringList files = QDir(Paths().ArcDir).entryList({"*PLRun*.dat"});
  QCOMPARE(files.size(), 12);
  for (const char* tag : {"PLRun0", "PLRun1", "PLRun2", "PLRunC"})
    QCOMPARE(files.filter(tag).size(), 3);
  QVERIFY(QFile::exists(MsMemoPath()));

  // A later job on the same rotor: the stored coefficients, no trial runs.
  QCOMPARE(p_.rig.Set({"unbalance1=200@300", "unbalance2=150@90"}), QString());
  OpenFromMain(true, [&] {
    MultiSpeedForm& w = Window();
    MsRotorTableForm& table = p_.App().MultiSpeedRotors();
    p_.steps.Watch(&table);
    w.RadioGroup0->Item(1)->click();
    p_.steps.Expect(&table, [&table] {
      QCOMPARE(table.Browser()->CurrentValues().Text("Name"), QStringLiteral("Fan 7"));
      QTest::keyClick(&table, Qt::Key_F2);
    });
    w.Button3->click();
    QCOMPARE(w.LabelRotor->text(), QStringLiteral("Rotor: Fan 7"));
    QCOMPARE(w.EditSpeeds->text(), QStringLiteral("900; 1500; 2100"));
    QCOMPARE(w.EditM1->text(), QStringLiteral("3"));
    QTest::keyClick(&w, Qt::Key_F9);
    QVERIFY(w.GridRuns->isRowHidden(kMsRun1) && w.GridRuns->isRowHidden(kMsRun2));
    MeasureRow(kMsRun0);
    QVERIFY(w.Job().Correction() && w.Job().Correction()->ok);
    QCOMPARE(w.GridRuns->currentRow(), int(kMsRunC));
    QVERIFY(!w.ButtonSave->isEnabled());  // nothing new to keep
    QTest::keyClick(&w, Qt::Key_F10);
  });
  QVERIFY2(p_.dialogs.warnings.isEmpty(), qPrintable(p_.dialogs.warnings.join('|')));
}

// F11 of a two-plane initial-data window opens the window for two planes with its entries; its
// own caption and keys are untouched.
void TestMultiSpeedWindow::openedFromInitialData() {
  p_.Start();
  if (QTest::currentTestFailed()) return;
  p_.Job(true, [&] {
    InitialDataForm& f = p_.Initial(true);
    QCOMPARE(f.windowTitle(), QStringLiteral("Two-Plane balancing, initial data"));
    f.RadioGroup1->Item(1)->click();
    Type(f.EditM1, "4");
    Type(f.EditD2, "120");
    p_.steps.Watch(&Window());
    p_.steps.Expect(&Window(), [&] {
      MultiSpeedForm& w = Window();
      QCOMPARE(w.RadioPlanes->ItemIndex(), 1);
      QCOMPARE(w.RadioGroup1->ItemIndex(), 1);
      QCOMPARE(w.EditM1->text(), QStringLiteral("4"));
      QCOMPARE(w.EditD2->text(), QStringLiteral("120"));
      // The initial data is checked as the two-plane window checks it.
      QTest::keyClick(&w, Qt::Key_F9);
      QCOMPARE(p_.dialogs.warnings, (QStringList{"Trial weight is wrong ", "Speeds are wrong"}));
      QVERIFY(!w.Job().Started());
      QTest::keyClick(&w, Qt::Key_F10);
    });
    QTest::keyClick(&f, Qt::Key_F11);
    QVERIFY(f.isVisible());
    QTest::keyClick(&f, Qt::Key_F10);
  });
}

QTEST_MAIN(TestMultiSpeedWindow)
#include "test_multispeedwindow.moc"
