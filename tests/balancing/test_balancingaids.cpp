// The balancing aids in the windows: the polar diagrams after jobs on the simulated module and
// their export, the permissible residual unbalance with its verdicts, the trial-mass hint, the
// trial-effect question and the vector tools window.
#include <QComboBox>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>
#include <cmath>
#include <memory>

#include "SimulatedJobs.h"
#include "balancing/AidFields.h"
#include "balancing/PolarPanel.h"
#include "balancing/TrialRepeatForm.h"
#include "balancing/VectorToolsForm.h"
#include "balancing/core/BalRecords.h"
#include "charts/PolarChart.h"

using namespace vintor;
using namespace vintor::test;

namespace {

// The effects of trial masses too light.
const Vib kLightA{0.6, 80}, kLightB{0.1, 220};

double Number(const QString& text) { return QString(text).replace(',', '.').toDouble(); }

// Labels come in the order the chart holds its items, and the tests compare these lists exactly,
// so the order matters as much as the content.
QStringList Labels(const PolarChannel& c) {
  QStringList out;
  for (const PolarItem& it : c.items) out << it.label;
  return out;
}

// Same as above for the chart of one channel of a panel, where channel 0 is the first plane.
QStringList Labels(const PolarPanel* p, int channel) {
  return Labels(p->Chart(channel)->Channel());
}

// Gives the shortest way round the circle between two angles, always in 0..180. For example, a=350
// and b=10 give |a−b| = 340, and min(340, 20) = 20. Taking the absolute value first also keeps
// differences above 360 in range: 725 against 0 gives 5.
double AngleGap(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

// Runs in the two-plane convention, as the correction windows read them.
void AsRun(double x, double y, double& v, double& f) {
  v = std::hypot(x, y);
  f = std::atan2(y, x) / 0.0174444444444444444;
}

// The verdict checks read the label's WindowText palette role, so a colour set any other way would
// not be seen here.
QColor TextColour(const QLabel* l) { return l->palette().color(QPalette::WindowText); }

}  // namespace

class TestBalancingAids : public QObject, public SimulatedJobs {
  Q_OBJECT
 private slots:
  // QtTest calls init and cleanup around every test function and around every data row of it, so
  // each row starts from what Start builds and is torn down by Finish.
  void init() { Start(QChar('.')); }
  void cleanup() { Finish(); }

  // Each *_data slot declares columns and rows. QtTest then runs the matching slot once per row,
  // and QFETCH reads that row's values.
  void polarDiagramsFollowTheJob_data();
  void polarDiagramsFollowTheJob();
  void polarDiagramExport_data();
  void polarDiagramExport();
  void toleranceVerdicts_data();
  void toleranceVerdicts();
  void entriesSharedAndKept();
  void trialMassHint_data();
  void trialMassHint();
  void trialEffectQuestion_data();
  void trialEffectQuestion();
  void trialQuestionMassEntry_data();
  void trialQuestionMassEntry();
  void vectorTools_data();
  void vectorTools();
  void vectorToolsFromTheCorrectionWindow();

 private:
  // Runs the current step with the rotor as given.
  void Run(bool two, Vib a, Vib b, const QString& extra = QString()) {
    // Rig sets what the simulated module will measure, optionally with extra settings (a row below
    // passes "tacho_height = 0" to make the run fail). F9 on the run window then performs
    // whichever step is current.
    Rig(a, b, extra);
    Press(&w_->Runs(two), Qt::Key_F9);
  }
};

// ---- Polar diagrams ----

void TestBalancingAids::polarDiagramsFollowTheJob_data() {
  // A blade count of 0 means the job has no blade marks, so no blade labels are expected on the
  // charts.
  QTest::addColumn<bool>("two");
  QTest::addColumn<int>("blades");
  QTest::newRow("single") << false << 0;
  QTest::newRow("two") << true << 0;
  QTest::newRow("two, six blades") << true << 6;
}

// Walks one whole job: an empty rotor, Run#0, the trial runs, the correction, the check run, and
// then a fresh job, checking the chart labels and arrows at every stage.
void TestBalancingAids::polarDiagramsFollowTheJob() {
  QFETCH(bool, two);
  QFETCH(int, blades);
  RunForm& w = w_->Runs(two);
  CorrectionForm& c = w_->Correction(two);
  // There is one chart per measured channel: one for a single plane, two for two planes.
  const int channels = two ? 2 : 1;
  // Name=value entries fill fields of the job's initial data. "gramm" selects grams, as the trial
  // mass hint test shows by clicking item 1 of RadioGroup1.
  QStringList fields{"gramm", "EditM1=10", "EditM2=5", "EditD1=200", "EditD2=150"};
  if (blades) fields << "blades" << QStringLiteral("Edit2=%1").arg(blades);
  QStringList bladeLabels;
  // Blade marks are labelled "1" up to the blade count and always come after every run and
  // correction label.
  for (int k = 1; k <= blades; ++k) bladeLabels << QString::number(k);
  StartJob(two, fields);
  QCOMPARE(w.Polar->ChartCount(), channels);
  // Before any run only the blade marks are drawn; with no blades the list is empty.
  QCOMPARE(Labels(w.Polar, 0), bladeLabels);  // the rotor before any run
  // Under the charts one line says how the arrows' angles relate to the measured phases.
  const QLabel* note = w.Polar->LabelAngles;
  QVERIFY(note->isVisibleTo(&w) && !note->wordWrap());
  QVERIFY2(note->text().contains(QString::fromUtf8("360° − F")), qPrintable(note->text()));
  // The note must lie below the last chart: its top edge is not above that chart's bottom edge.
  QVERIFY(note->geometry().top() >= w.Polar->Chart(channels - 1)->geometry().bottom());

  // Each run appears as measured, its arrow as the fields read (degrees turned into the rotor's).
  Run(two, kA0, kB0);
  for (int ch = 0; ch < channels; ++ch) {
    QCOMPARE(Labels(w.Polar, ch), QStringList{"Run#0"} + bladeLabels);
    const PolarItem* run0 = w.Polar->Chart(ch)->Channel().Find("Run#0");
    const StepControls& s = w.Step(kRun0);
    // The arrow's length must match the amplitude field of the step to within 0.01.
    QVERIFY(std::fabs(run0->amplitude - Number((ch ? s.EditV2 : s.EditV1)->text())) < 0.01);
    // Arrow angles are 360 minus the measured phase. A phase of 30 gives an arrow at 330. AngleGap
    // makes 0 and 360 count as equal, and the 0.6 allowance covers the rounding of the field text.
    QVERIFY(AngleGap(run0->angle, 360 - Number((ch ? s.EditF2 : s.EditF1)->text())) <= 0.6);
  }
  for (int k = 0; k < blades; ++k) {
    const PolarItem* b = w.Polar->Chart(0)->Channel().Find(QString::number(k + 1));
    QCOMPARE(b->kind, PolarKind::Blade);
    // Blade k sits at k·360/blades, so six blades sit at 0, 60, …, 300. The comparison is exact
    // because the same formula is used on both sides.
    QCOMPARE(b->angle, k * 360.0 / blades);
  }

  // Only rigged here, not run. The F9 presses further down take these values as the trial-mass
  // measurement.
  Rig(kA0 + kTrial1A, kB0 + kTrial1B);
  // Trial effects appear as differences from Run#0, listed after the plain runs.
  const QStringList trialRuns =
      two ? QStringList{"Run#0", "Run#1", "Run#2", "Run#1-Run#0", "Run#2-Run#0"}
          : QStringList{"Run#0", "Run#1", "Run#1-Run#0"};
  double m1Angle = -1;
  // The correction window draws the same runs with the correction marks, and turns M1 with
  // "Remove mass".
  auto checkCorrection = [&] {
    const QStringList expected = trialRuns + (two ? QStringList{"M1", "M2"} : QStringList{"M1"});
    for (int ch = 0; ch < channels; ++ch) QCOMPARE(Labels(c.Polar, ch), expected + bladeLabels);
    const PolarItem* m1 = c.Polar->Chart(0)->Channel().Find("M1");
    QCOMPARE(m1->angle, double(two ? Corr().CorrAngleP1Shown : Corr().CorrAngleShown));
    // The angle field is compared only when there are no blades. With blades, M1 is checked
    // against the records alone.
    if (!blades) QCOMPARE(m1->angle, Number(c.EditF1->text()));
    QVERIFY2(m1->text.startsWith(c.EditM1->text()), qPrintable(m1->text));
    m1Angle = m1->angle;
    c.RadioGroup1->Item(1)->click();
    QCOMPARE(c.Polar->Chart(0)->Channel().Find("M1")->angle, std::fmod(m1Angle + 180, 360));
    c.RadioGroup1->Item(0)->click();
  };
  // Two planes need a second trial run. The first F9 makes Run#1, and channel 2 then shows Run#0,
  // Run#1 and their difference. The rig is then changed for the plane 2 trial.
  if (two) {
    Press(&w, Qt::Key_F9);
    QCOMPARE(Labels(w.Polar, 1), (QStringList{"Run#0", "Run#1", "Run#1-Run#0"} + bladeLabels));
    Rig(kA0 + kTrial2A, kB0 + kTrial2B);
  }
  // The callback runs when the correction window next appears. shown counts the appearances, so
  // exactly one is required after the last trial run.
  Answer(two).Expect(checkCorrection);
  Press(&w, Qt::Key_F9);
  QCOMPARE(Answer(two).shown, 1);
  // The run window shows the correction too, once it is closed.
  for (int ch = 0; ch < channels; ++ch) QCOMPARE(Labels(w.Polar, ch), Labels(c.Polar, ch));
  QCOMPARE(w.Polar->Chart(0)->Channel().Find("M1")->angle, m1Angle);

  // The check run is drawn beside Run#0, which the reference slots no longer hold.
  Answer(two).Expect([&] {
    QVERIFY(c.Polar->Chart(0)->Channel().Find("RunC"));
    QVERIFY(c.Polar->Chart(0)->Channel().Find("Run#0"));
  });
  // The check run, measured with the rotor as left after the correction.
  Run(two, kLeftA, kLeftB);
  const PolarChannel& after = w.Polar->Chart(channels - 1)->Channel();
  // RunC slots in after the plain runs and before the differences, so a single plane gives Run#0,
  // Run#1, RunC, Run#1-Run#0. Only this prefix is compared; the marks that follow are not checked
  // here.
  const QStringList expected =
      trialRuns.mid(0, two ? 3 : 2) + QStringList{"RunC"} + trialRuns.mid(two ? 3 : 2);
  QCOMPARE(Labels(after).mid(0, expected.size()), expected);
  const StepControls& sc = w.Step(kRunC);
  QVERIFY(std::fabs(after.Find("RunC")->amplitude - Number((two ? sc.EditV2 : sc.EditV1)->text())) <
          0.002);
  // The chart examined is the last channel, so two planes compare against kB0 and a single plane
  // against kA0.
  QVERIFY(std::fabs(after.Find("Run#0")->amplitude - (two ? kB0 : kA0).amp) < 0.1);

  // A new job: nothing of the old one, not even its correction.
  Press(&w, Qt::Key_F10);
  StartJob(two, {});
  QCOMPARE(Labels(w.Polar, 0), bladeLabels);
  Run(two, kA0, kB0);
  QCOMPARE(Labels(w.Polar, 0), QStringList{"Run#0"} + bladeLabels);
}

void TestBalancingAids::polarDiagramExport_data() {
  QTest::addColumn<bool>("two");
  QTest::newRow("single") << false;
  QTest::newRow("two") << true;
}

void TestBalancingAids::polarDiagramExport() {
  QFETCH(bool, two);
  RunForm& w = w_->Runs(two);
  StartJob(two, {});
  Run(two, kA0, kB0);
  // The name from the save dialog gets "_pl.jpg" appended, so "fan" is written as "fan_pl.jpg".
  const QString path = dir_->filePath("fan_pl.jpg");
  dialogs_.saveName = dir_->filePath("fan");
  w.Polar->ButtonSave->click();
  // shell_.opened records each file handed to the viewer; exactly the written image must be
  // opened.
  QCOMPARE(shell_.opened, QStringList{path});
  QFile f(path);
  QVERIFY(f.open(QIODevice::ReadOnly));
  // Every JPEG file starts with the bytes FF D8, so this checks the content as well as the name.
  QVERIFY(f.read(2) == QByteArray("\xFF\xD8"));
  f.close();
  QImageReader reader(path);
  QCOMPARE(reader.format(), QByteArray("jpeg"));
  // The charts are laid out side by side, so the image is as many heights wide as there are
  // channels.
  QCOMPARE(reader.size().width(), (two ? 2 : 1) * reader.size().height());
  QVERIFY(dialogs_.warnings.isEmpty() && dialogs_.errors.isEmpty());

  // The viewer missing is said; a cancelled dialog writes nothing; a bad place is an error.
  shell_.answer = false;
  w.Polar->ButtonSave->click();
  QCOMPARE(dialogs_.warnings, QStringList{path + " file not found"});
  QVERIFY(QFile::remove(path));
  // An empty name stands for a cancelled save dialog: nothing is written and nothing is opened.
  dialogs_.saveName.clear();
  w.Polar->ButtonSave->click();
  QVERIFY(!QFile::exists(path));
  // A missing directory still gets the suffix and is reported once as an error. shell_.opened
  // stays at the two earlier openings.
  dialogs_.saveName = dir_->filePath("no/such/dir/fan");
  w.Polar->ButtonSave->click();
  QCOMPARE(dialogs_.errors.size(), 1);
  QVERIFY(
      dialogs_.errors[0].startsWith("Cannot write " + dir_->filePath("no/such/dir/fan_pl.jpg")));
  QCOMPARE(shell_.opened.size(), 2);
}

// ---- Permissible residual unbalance ----

void TestBalancingAids::toleranceVerdicts_data() {
  // Grade indexes follow the combo list: 3 is G 2.5 and 4 is G 6.3. The U_per values fit
  // 9549·G·m/n. For example, 9549·6.3·100/3000 = 2005.29, and at 7000 rpm the same gives 859.41.
  QTest::addColumn<bool>("two");
  QTest::addColumn<bool>("grams");           // residuals in g*mm; else "n.d."
  QTest::addColumn<QStringList>("entries");  // fields of the correction window; grade index
  QTest::addColumn<double>("lastRpm");
  QTest::addColumn<QString>("verdicts");  // beside D1 (and D2): "within", "exceeds", "-"
  QTest::addColumn<QString>("uper");
  QTest::addColumn<double>("archived");  // DOP_D of "F9 - Archive"; -1: empty
  // Single: D1 = 1000.0 g*mm. Two: D1 = 1200.0, D2 = 700.0.
  const QStringList g25{"EditRotorMass=100", "grade=3", "EditServiceRpm=3000"};
  const QStringList g63{"EditRotorMass=100", "grade=4", "EditServiceRpm=3000"};
  QTest::newRow("single, G 2.5 exceeds") << false << true << g25 << 0.0 << "exceeds"
                                         << "U_per = 795.8 g*mm" << 795.75;
  QTest::newRow("single, G 6.3 within") << false << true << g63 << 0.0 << "within"
                                        << "U_per = 2005.3 g*mm" << 2005.29;
  // With no speed typed, the last measured speed (3000) is used, so the result matches the G 6.3
  // row.
  QTest::newRow("single, speed of the last run")
      << false << true << QStringList{"EditRotorMass=100", "grade=4"} << 3000.0 << "within"
      << "U_per = 2005.3 g*mm" << 2005.29;
  // A typed speed wins over the last run's. 7000 rpm lowers U_per to 859.4, below D1 = 1000, so
  // the verdict is "exceeds".
  QTest::newRow("single, the entered speed over the last run's")
      << false << true << QStringList{"EditRotorMass=100", "grade=4", "EditServiceRpm=7000"}
      << 3000.0 << "exceeds"
      << "U_per = 859.4 g*mm" << 859.41;
  QTest::newRow("single, no grade")
      << false << true << QStringList{"EditRotorMass=100", "EditServiceRpm=3000"} << 0.0 << "-"
      << "" << -1.0;
  QTest::newRow("single, no rotor mass")
      << false << true << QStringList{"grade=4", "EditServiceRpm=3000"} << 0.0 << "-"
      << "U_per needs the rotor mass and the service speed" << -1.0;
  QTest::newRow("single, no speed at all")
      << false << true << QStringList{"EditRotorMass=100", "grade=4"} << 0.0 << "-"
      << "U_per needs the rotor mass and the service speed" << -1.0;
  QTest::newRow("single, residual n.d.") << false << false << g63 << 0.0 << "-"
                                         << "U_per = 2005.3 g*mm" << 2005.29;
  // Shares split U_per between the planes. Equal shares give 1002.6 each: 1200 exceeds and 700 is
  // within. At 60 %, 1203.2 just covers 1200. At 30 %, plane 1 gets only 601.6.
  QTest::newRow("two, equal shares")
      << true << true << g63 << 0.0 << "exceeds within"
      << "U_per = 2005.3 g*mm; plane 1: 1002.6, plane 2: 1002.6" << 2005.29;
  QTest::newRow("two, plane 1 takes 60 %")
      << true << true << (g63 + QStringList{"EditShare1=60"}) << 0.0 << "within within"
      << "U_per = 2005.3 g*mm; plane 1: 1203.2, plane 2: 802.1" << 2005.29;
  QTest::newRow("two, plane 1 takes 30 %")
      << true << true << (g63 + QStringList{"EditShare1=30"}) << 0.0 << "exceeds within"
      << "U_per = 2005.3 g*mm; plane 1: 601.6, plane 2: 1403.7" << 2005.29;
  // A 100 % share is refused with a message in place of the figures. The archive still stores the
  // whole-rotor 2005.29, as it does for n.d. residuals.
  QTest::newRow("two, a share of 100 %")
      << true << true << (g63 + QStringList{"EditShare1=100"}) << 0.0 << "- -"
      << "The share of plane 1 must lie between 0 and 100 %" << 2005.29;
  QTest::newRow("two, residuals n.d.")
      << true << false << g63 << 0.0 << "- -"
      << "U_per = 2005.3 g*mm; plane 1: 1002.6, plane 2: 1002.6" << 2005.29;
}

void TestBalancingAids::toleranceVerdicts() {
  QFETCH(bool, two);
  QFETCH(bool, grams);
  QFETCH(QStringList, entries);
  QFETCH(double, lastRpm);
  QFETCH(QString, verdicts);
  QFETCH(QString, uper);
  QFETCH(double, archived);
  answer1_.reset();  // the correction windows stay up here
  answer2_.reset();
  // A speed of 0 stands for no last run; the service speed placeholder then stays empty.
  Meas().RPM = lastRpm;
  RunRecords& r = Runs();
  if (two) {
    // Uncoupled planes (each trial mass moves only its own channel by 1): the corrections are
    // 1.2 x 10 g and 0.7 x 5 g at radii 100 and 200 mm.
    FormB20& f = w_->b20;
    Show(&f);
    // Item 1 switches to grams so that masses and radii can be entered. Without it the residual
    // fields read "n.d.", as the rows with grams false expect.
    if (grams) {
      f.RadioGroup1->Item(1)->click();
      f.EditM1->setText("10");
      f.EditM2->setText("5");
      f.EditD1->setText("100");
      f.EditD2->setText("200");
    }
    Press(&f, Qt::Key_F9);
    // Run#1 moves only channel 1, from (1.2, 0) to (2.2, 0). Run#2 moves only channel 2, from (0,
    // 0.7) to (1, 0.7).
    AsRun(1.2, 0, r.Run0V1o, r.Run0F1);
    AsRun(0, 0.7, r.Run0V2o, r.Run0F2);
    AsRun(2.2, 0, r.Run1V1o, r.Run1F1);
    AsRun(0, 0.7, r.Run1V2o, r.Run1F2);
    AsRun(1.2, 0, r.Run2V1o, r.Run2F1);
    AsRun(1, 0.7, r.Run2V2o, r.Run2F2);
  } else {
    BalInput().TrialM1 = grams ? 10 : 0;
    BalInput().PlaceRadius1 = grams ? 100 : 0;
    // One unit of effect per 10 g against a Run#0 of 1 calls for 10 g. At radius 100 that is the
    // 1000.0 g·mm that D1 must show.
    r.Run0V1o = 1, r.Run0F1 = 10, r.Run1V1o = 2, r.Run1F1 = 10;
  }
  CorrectionForm& c = w_->Correction(two);
  Show(&c);
  for (const QString& e : entries) {
    if (e.startsWith("grade=")) {
      // The index counts the empty first entry, as in the grade list checked further down.
      c.ComboGrade->setCurrentIndex(e.section('=', 1).toInt());
    } else {
      // Typing with keyClicks after selectAll replaces the text the way a user would. Unlike
      // setText, it also emits textEdited.
      auto* field = Control<QLineEdit>(&c, e.section('=', 0, 0));
      field->setFocus();
      field->selectAll();
      QTest::keyClicks(field, e.section('=', 1));
    }
  }
  QCOMPARE(c.EditD1->text(), grams ? (two ? QString("1200.0") : QString("1000.0")) : "n.d.");
  QStringList shown;
  // The single-plane window has no LabelVerdict2; the null pointer is skipped, so that row yields
  // one verdict word.
  for (QLabel* l : {c.LabelVerdict1, c.LabelVerdict2}) {
    if (!l) continue;
    const QString t = l->text();
    // Only the first word ("within" or "exceeds") is compared, and an empty label counts as "-".
    shown << (t.isEmpty() ? "-" : t.section(' ', 0, 0));
    if (!t.isEmpty()) {
      QVERIFY(l->isVisibleTo(&c));
      // Green (0,128,0) is reserved for the exact text "within tolerance"; any other verdict must
      // be red.
      QCOMPARE(TextColour(l), t == "within tolerance" ? QColor(0, 128, 0) : QColor(210, 0, 0));
    }
  }
  QCOMPARE(shown.join(' '), verdicts);
  QCOMPARE(c.LabelUper->text(), uper);
  // The placeholder offers the last measured speed, for example "3000 (last run)", and is empty
  // when there was none.
  QCOMPARE(c.EditServiceRpm->placeholderText(),
           lastRpm > 0 ? QString("%1 (last run)").arg(lastRpm) : QString());
  // "F9 - Archive" stores the same U_per, at the same speed, whole rotor.
  const auto dopD = ArchiveUnbalanceTolerance(Meas().RPM);
  QCOMPARE(dopD.has_value(), archived >= 0);
  if (dopD) QVERIFY2(std::fabs(*dopD - archived) < 0.01, qPrintable(QString::number(*dopD)));
}

void TestBalancingAids::entriesSharedAndKept() {
  // Typed in one window, shown in the others, and by windows made later.
  FormB10& f = w_->b10;
  Show(&f);
  f.EditRotorMass->setFocus();
  QTest::keyClicks(f.EditRotorMass, "120.5");
  // Aids() holds the shared value. Each window below must show it without having been edited
  // itself.
  QCOMPARE(Aids().RotorMass, 120.5);
  for (CorrectionForm* c : {static_cast<CorrectionForm*>(&w_->b12), &w_->Correction(true)})
    QCOMPARE(c->EditRotorMass->text(), QString("120.5"));
  // Index 2 of the grade list is "G 1", stored as the number 1.0.
  w_->b22.ComboGrade->setCurrentIndex(2);
  QCOMPARE(Aids().Grade, 1.0);
  QCOMPARE(w_->b12.ComboGrade->currentText(), QString("G 1"));
  // An empty share stands for equal shares (0.5). Typed values are percentages stored as
  // fractions, so 25 becomes 0.25.
  w_->b22.EditShare1->setText("");  // empty: equal shares
  QCOMPARE(Aids().Share1, 0.5);
  w_->b22.EditShare1->setText("25");
  QCOMPARE(Aids().Share1, 0.25);
  f.hide();

  // The windows are destroyed and rebuilt, and new answerers are made for the new correction
  // windows. Rotor mass, grade and share survive the rebuild; the service speed does not.
  w_.reset();
  answer1_.reset();
  answer2_.reset();
  w_ = std::make_unique<BalancingWindows>();
  answer1_ = std::make_unique<CorrectionAnswerer>(&w_->b12);
  answer2_ = std::make_unique<CorrectionAnswerer>(&w_->b22);
  QCOMPARE(w_->b20.EditRotorMass->text(), QString("120.5"));
  QCOMPARE(w_->b22.ComboGrade->currentText(), QString("G 1"));
  QCOMPARE(w_->b22.EditShare1->text(), QString("25"));
  QCOMPARE(w_->b22.EditServiceRpm->text(), QString());
  // The grade list, the empty choice first.
  QStringList grades;
  for (int i = 0; i < w_->b12.ComboGrade->count(); ++i) grades << w_->b12.ComboGrade->itemText(i);
  // Index 0 is the empty choice, meaning no grade. The other entries run from G 0.4 to G 40.
  QCOMPARE(grades, QStringList({"", "G 0.4", "G 1", "G 2.5", "G 6.3", "G 16", "G 40"}));
}

// ---- Trial mass ----

void TestBalancingAids::trialMassHint_data() {
  QTest::addColumn<bool>("two");
  QTest::addColumn<QStringList>("entries");
  QTest::addColumn<double>("measuredRpm");
  QTest::addColumn<QString>("hint1");
  QTest::addColumn<QString>("hint2");
  const QString g497 = "Suggested trial mass: 4.97 g";
  // The hint scales with rotor mass divided by radius and the square of the speed. Halving the
  // speed to 1500 rpm turns 4.97 g into 19.9 g. Two planes take half the rotor each: 2.48 g at
  // radius 200 and 4.97 g at radius 100.
  QTest::newRow("single") << false
                          << QStringList{"gramm", "EditD1=200", "EditRotorMass=100",
                                         "EditServiceRpm=3000"}
                          << 0.0 << g497 << "";
  QTest::newRow("single, the last measured speed")
      << false << QStringList{"gramm", "EditD1=200", "EditRotorMass=100"} << 3000.0 << g497 << "";
  QTest::newRow("single, the entered speed first")
      << false << QStringList{"gramm", "EditD1=200", "EditRotorMass=100", "EditServiceRpm=1500"}
      << 3000.0 << "Suggested trial mass: 19.9 g"
      << "";
  // Without a speed, a rotor mass or a radius in grams, no hint is shown.
  QTest::newRow("single, no speed")
      << false << QStringList{"gramm", "EditD1=200", "EditRotorMass=100"} << 0.0 << ""
      << "";
  QTest::newRow("single, no rotor mass")
      << false << QStringList{"gramm", "EditD1=200", "EditServiceRpm=3000"} << 0.0 << ""
      << "";
  QTest::newRow("single, radius n.d. (percent)")
      << false << QStringList{"EditRotorMass=100", "EditServiceRpm=3000"} << 0.0 << ""
      << "";
  QTest::newRow("two, half the rotor per plane")
      << true
      << QStringList{"gramm", "EditD1=200", "EditD2=100", "EditRotorMass=100",
                     "EditServiceRpm=3000"}
      << 0.0 << "1st plane: Suggested trial mass: 2.48 g"
      << "2nd plane: Suggested trial mass: 4.97 g";
  QTest::newRow("two, no radius in plane 2")
      << true << QStringList{"gramm", "EditD1=200", "EditRotorMass=100", "EditServiceRpm=3000"}
      << 0.0 << "1st plane: Suggested trial mass: 2.48 g"
      << "";
}

// Fills the initial-data window row by row and reads the hints, which appear only when a value can
// be worked out.
void TestBalancingAids::trialMassHint() {
  QFETCH(bool, two);
  QFETCH(QStringList, entries);
  QFETCH(double, measuredRpm);
  QFETCH(QString, hint1);
  QFETCH(QString, hint2);
  Meas().RPM = measuredRpm;
  InitialDataForm& f = w_->Initial(two);
  Show(&f);
  // The hint label starts hidden; it must appear only once the entries allow a value.
  QVERIFY(!f.LabelTrialHint1->isVisibleTo(&f));
  for (const QString& e : entries) {
    // "gramm" picks grams. The other entries go in with setText, so the hint has to follow changes
    // made without typing.
    if (e == "gramm") f.RadioGroup1->Item(1)->click();
    if (e.contains('=')) Control<QLineEdit>(&f, e.section('=', 0, 0))->setText(e.section('=', 1));
  }
  QCOMPARE(f.LabelTrialHint1->text(), hint1);
  QCOMPARE(f.LabelTrialHint1->isVisibleTo(&f), !hint1.isEmpty());
  if (two) {
    QCOMPARE(f.LabelTrialHint2->text(), hint2);
    QCOMPARE(f.LabelTrialHint2->isVisibleTo(&f), !hint2.isEmpty());
  }
  // Never put into the trial mass fields.
  QCOMPARE(f.EditM1->text(), QString("n.d."));
  // Percent again: the radius reads "n.d." and the hint goes.
  f.RadioGroup1->Item(0)->click();
  // Switching back to percent must hide the hint again.
  QVERIFY(!f.LabelTrialHint1->isVisibleTo(&f));
}

void TestBalancingAids::trialEffectQuestion_data() {
  // Nine rows: Run#1 for a single plane, and Run#1 and Run#2 for two planes, each answered by
  // going on, by repeating, or with a failed run that asks nothing.
  QTest::addColumn<bool>("two");
  QTest::addColumn<int>("step");
  QTest::addColumn<QString>("answer");  // "go on", "repeat", or "failed": the light run fails
  for (bool two : {false, true}) {
    for (int step : {kRun1, kRun2}) {
      if (step == kRun2 && !two) continue;
      for (const char* answer : {"go on", "repeat", "failed"})
        QTest::addRow("%s %s %s", two ? "two" : "single", step == kRun1 ? "Run#1" : "Run#2", answer)
            << two << step << answer;
    }
  }
}

void TestBalancingAids::trialEffectQuestion() {
  QFETCH(bool, two);
  QFETCH(int, step);
  QFETCH(QString, answer);
  RunForm& w = w_->Runs(two);
  CorrectionForm& c = w_->Correction(two);
  // The last trial run is the one followed by the correction: Run#1 for a single plane, Run#2 for
  // two planes.
  const bool lastTrial = step == (two ? kRun2 : kRun1);
  const int plane = step == kRun2 ? 2 : 1;
  StartJob(two, {"gramm", "EditM1=10", "EditM2=5"});
  Run(two, kA0, kB0);
  // A good trial run asks nothing (a question nobody expects fails the test).
  if (step == kRun2) Run(two, kA0 + kTrial1A, kB0 + kTrial1B);

  // The trial mass too light: under a fifth of Run#0 and a few degrees on both channels.
  if (answer == "go on") ExpectQuestion(two, QString(), Qt::Key_F9);
  // Going on leaves the mass field empty and presses F9. Repeating types 20 and presses Return.
  if (answer == "repeat") ExpectQuestion(two, "20", Qt::Key_Return);
  // The correction window is expected, with no checks, only when going on after the last trial
  // run.
  if (lastTrial && answer == "go on") Answer(two).Expect();
  Run(two, kA0 + kLightA, kB0 + kLightB, answer == "failed" ? "tacho_height = 0\n" : "");
  // Every expected question must have been asked and answered; a failed run asks none.
  QCOMPARE(questions_->Pending(), 0);
  const StepControls& s = w.Step(step);
  QLineEdit* field = plane == 2 ? w_->Initial(two).EditM2 : w_->Initial(two).EditM1;
  // A reference, so the value read below is the trial mass after the run, not before.
  const double& trial = plane == 2 ? BalInput().TrialM2 : BalInput().TrialM1;
  if (answer == "failed") {
    // A failed run leaves the same step current.
    QCOMPARE(w.Sequence().State().RunStep, step);
    return;
  }
  if (answer == "go on") {
    // Going on moves to the next step: a single plane goes from Run#1 to RunC, and two planes go
    // from Run#1 to Run#2 or from Run#2 to RunC. The trial mass stays at 10 or 5.
    QCOMPARE(w.Sequence().State().RunStep, step == kRun1 && two ? kRun2 : kRunC);
    QCOMPARE(Answer(two).shown, lastTrial ? 1 : 0);
    QCOMPARE(trial, plane == 2 ? 5.0 : 10.0);
    return;
  }
  // Repeat: the step stays current with its buttons, no correction was shown, and the mass
  // typed is the plane's trial mass, in the initial-data window too.
  QCOMPARE(w.Sequence().State().RunStep, step);
  QVERIFY(s.group->isEnabled());
  // A repeated step keeps its enabled look, drawn in green (0,128,0).
  QCOMPARE(GroupColourOf(s.group), QColor(0, 128, 0));
  QVERIFY(s.run->isEnabledTo(s.group) && s.leave->isEnabledTo(s.group));
  QCOMPARE(Answer(two).shown, 0);
  QVERIFY(dialogs_.warnings.isEmpty());
  QVERIFY(!w.Polar->Chart(0)->Channel().Find("M1"));  // computed for the log line only
  QCOMPARE(trial, 20.0);
  QCOMPARE(field->text(), QString("20"));

  // The heavier trial mass: the step goes on, and its correction comes from the new run and
  // the new mass alone: 4.5 mm/s against 3 mm/s per 20 g is 30 g.
  if (lastTrial) {
    Answer(two).Expect([&] {
      // With two planes, only the appearance of the correction window is checked.
      if (two) return;
      // The allowances are 1.2 g on the mass and 2 degrees on the angle.
      QVERIFY2(std::fabs(Number(c.EditM1->text()) - 30) < 1.2, qPrintable(c.EditM1->text()));
      QVERIFY2(std::fabs(Number(c.EditF1->text()) - 270) <= 2, qPrintable(c.EditF1->text()));
    });
  }
  // The heavy run uses the ordinary trial effects, so the step now moves on as a good trial run
  // does.
  if (step == kRun1)
    Run(two, kA0 + kTrial1A, kB0 + kTrial1B);
  else
    Run(two, kA0 + kTrial2A, kB0 + kTrial2B);
  QCOMPARE(w.Sequence().State().RunStep, step == kRun1 && two ? kRun2 : kRunC);
  QCOMPARE(Answer(two).shown, lastTrial ? 1 : 0);
}

void TestBalancingAids::trialQuestionMassEntry_data() {
  // Each typed mass is followed by the same key. Refused masses add one warning each, in order.
  QTest::addColumn<bool>("two");
  QTest::addColumn<int>("step");
  QTest::addColumn<bool>("percent");
  QTest::addColumn<QStringList>("typed");  // masses typed one after the other, each with `key`
  QTest::addColumn<int>("key");
  QTest::addColumn<QStringList>("warnings");
  QTest::addColumn<double>("mass");  // the plane's trial mass afterwards
  const QString mass1 = "Trial mass is wrong ", text1 = "Trial mass  is wrong ";
  const QString weight = "Trial weight is wrong ";
  // A single plane refuses "0" and an empty entry with two different messages, then takes 12.5.
  QTest::newRow("single: 0, then empty, then 12,5")
      << false << int(kRun1) << false << QStringList{"0", "", "12.5"} << int(Qt::Key_Return)
      << QStringList{mass1, text1} << 12.5;
  // With Escape as the key, "0" is still refused and "7" is taken as the plane 2 trial mass.
  QTest::newRow("two, plane 2: 0, then 7 with Escape")
      << true << int(kRun2) << false << QStringList{"0", "7"} << int(Qt::Key_Escape)
      << QStringList{weight} << 7.0;
  QTest::newRow("two, plane 1: empty") << true << int(kRun1) << false << QStringList{"", "3"}
                                       << int(Qt::Key_Return) << QStringList{weight} << 3.0;
  // In percent mode nothing is typed and the trial mass stays at 0.
  QTest::newRow("single, percent") << false << int(kRun1) << true << QStringList{}
                                   << int(Qt::Key_Return) << QStringList{} << 0.0;
}

// The question's mass field: filled with the trial mass and holding the focus; a mass that is
// not above 0 is refused with the initial-data window's message and the question stays.
void TestBalancingAids::trialQuestionMassEntry() {
  QFETCH(bool, two);
  QFETCH(int, step);
  QFETCH(bool, percent);
  QFETCH(QStringList, typed);
  QFETCH(int, key);
  QFETCH(QStringList, warnings);
  QFETCH(double, mass);
  const int plane = step == kRun2 ? 2 : 1;
  // The grams job sets trial masses 2.5 and 4, which the question must offer as its starting text.
  StartJob(two, percent ? QStringList{} : QStringList{"gramm", "EditM1=2.5", "EditM2=4"});
  Run(two, kA0, kB0);
  if (step == kRun2) Run(two, kA0 + kTrial1A, kB0 + kTrial1B);
  TrialRepeatForm* q = w_->Runs(two).TrialQuestion;
  bool asked = false;
  // The callback runs while the question is up; asked proves that it appeared at all.
  questions_->Expect(q, [&] {
    asked = true;
    QCOMPARE(q->LabelWarning->text(), kTrialEffectSmall);
    QCOMPARE(q->EditMass->isVisible(), !percent);
    if (percent) {
      QCOMPARE(q->LabelMass->text(),
               QString("The correction will be given in percent of the mass fitted for the "
                       "repeated run."));
      AnswerTrialQuestion(*q, QString(), Qt::Key(key));
      return;
    }
    QCOMPARE(q->EditMass->text(), plane == 2 ? QString("4") : QString("2.5"));
    // Window activation is asynchronous, so QTRY_COMPARE waits for the question to become the
    // active window.
    QTRY_COMPARE(QApplication::activeWindow(), q);
    QCOMPARE(QApplication::focusWidget(), q->EditMass);
    // A refused mass keeps the question open, which the isVisible check at the start of the next
    // round confirms.
    for (const QString& m : typed) {
      QVERIFY(q->isVisible());
      AnswerTrialQuestion(*q, m, Qt::Key(key));
    }
  });
  Run(two, kA0 + kLightA, kB0 + kLightB);
  QVERIFY(asked);
  QVERIFY(!q->isVisible());
  QCOMPARE(dialogs_.warnings, warnings);
  QCOMPARE(plane == 2 ? BalInput().TrialM2 : BalInput().TrialM1, mass);
  // Whatever mass is taken, the light run is repeated, so the step does not advance.
  QCOMPARE(w_->Runs(two).Sequence().State().RunStep, step);  // repeated
}

// ---- Vector tools ----

void TestBalancingAids::vectorTools_data() {
  QTest::addColumn<QStringList>("typed");  // field=text, then Enter in the last field
  QTest::addColumn<QStringList>("shown");  // result labels: combined, or the two split masses
  QTest::addColumn<QString>("warning");
  // 10 at 0 plus 10 at 90 is 14.14 at 45.
  QTest::newRow("combine two") << QStringList{"EditMass1=10", "EditAngle1=0", "EditMass2=10",
                                              "EditAngle2=90"}
                               << QStringList{"= 14.1 at 45°"} << "";
  // Fields 2, 4 and 5 are empty and skipped. 5 at 350 and 5 at 10 add up to 9.85 at 0, and 2 at
  // 180 leaves 7.85 at 0.
  QTest::newRow("combine three, gaps skipped")
      << QStringList{"EditMass1=5",   "EditAngle1=350", "EditMass3=5",
                     "EditAngle3=10", "EditMass6=2",    "EditAngle6=180"}
      << QStringList{"= 7.85 at 0°"} << "";
  // A zero resultant is shown as 0.000 at 0°.
  QTest::newRow("combine: they cancel")
      << QStringList{"EditMass1=3", "EditAngle1=30", "EditMass2=3", "EditAngle2=210"}
      << QStringList{"= 0.000 at 0°"} << "";
  // An angle without a mass is refused as a whole, leaving the result label empty.
  QTest::newRow("combine: an angle without its mass")
      << QStringList{"EditMass1=4", "EditAngle1=0", "EditAngle2=90"} << QStringList{""}
      << "Enter at least one mass above 0 with its angle";
  const QString huge = "1" + QString(308, '0');  // 1e308 g: two of them are beyond any number
  // The sum, 2e308, is beyond the largest double (about 1.8e308), so nothing is shown.
  QTest::newRow("combine: beyond any number")
      << QStringList{"EditMass1=" + huge, "EditAngle1=0", "EditMass2=" + huge, "EditAngle2=0"}
      << QStringList{""} << "The masses are too large to add up";
  // 10 at 45 splits onto 0 and 90 as 10·cos 45 = 7.07 on each.
  QTest::newRow("split between the angles")
      << QStringList{"EditSplitMass=10", "EditSplitAngle=45", "EditAt1=0", "EditAt2=90"}
      << QStringList{"7.07 at 0°", "7.07 at 90°"} << "";
  // 10 at 180 onto 0 and 90 needs −10 at 0 and nothing at 90. A negative share is shown as taking
  // off, or as adding the same mass opposite.
  QTest::newRow("split outside the sector")
      << QStringList{"EditSplitMass=10", "EditSplitAngle=180", "EditAt1=0", "EditAt2=90"}
      << QStringList{"-10.0 at 0° (take off, or add 10.0 at 180°)", "0.000 at 90°"} << "";
  // Equal or opposite angles give no single split, so both labels stay empty and one warning is
  // given.
  QTest::newRow("split onto equal angles")
      << QStringList{"EditSplitMass=10", "EditSplitAngle=45", "EditAt1=30", "EditAt2=30"}
      << QStringList{"", ""} << "Enter the two angles; they must not be equal or 180° apart";
  QTest::newRow("split onto opposite angles")
      << QStringList{"EditSplitMass=10", "EditSplitAngle=45", "EditAt1=10", "EditAt2=190"}
      << QStringList{"", ""} << "Enter the two angles; they must not be equal or 180° apart";
  QTest::newRow("split without a mass")
      << QStringList{"EditSplitAngle=45", "EditAt1=0", "EditAt2=90"} << QStringList{"", ""}
      << "Enter a mass above 0 and its angle";
}

void TestBalancingAids::vectorTools() {
  QFETCH(QStringList, typed);
  QFETCH(QStringList, shown);
  QFETCH(QString, warning);
  // A window of its own, made here on the stack rather than opened from a correction window.
  VectorToolsForm v;
  Show(&v);
  QLineEdit* last = nullptr;
  for (const QString& t : typed) {
    last = Control<QLineEdit>(&v, t.section('=', 0, 0));
    last->setFocus();
    QTest::keyClicks(last, t.section('=', 1));
  }
  // Return in the last field typed triggers the calculation.
  QTest::keyClick(last, Qt::Key_Return);
  // One expected label means the combine result is read; two mean the split results are read.
  const QStringList got = shown.size() == 1
                              ? QStringList{v.LabelCombined->text()}
                              : QStringList{v.LabelSplit1->text(), v.LabelSplit2->text()};
  QCOMPARE(got, shown);
  QCOMPARE(dialogs_.warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
  // F10 closes the tools window.
  QTest::keyClick(&v, Qt::Key_F10);
  QVERIFY(!v.isVisible());
}

void TestBalancingAids::vectorToolsFromTheCorrectionWindow() {
  // Without the answerer nothing closes the correction window, so it stays up for the whole test.
  answer1_.reset();
  FormB12& c = w_->b12;
  Show(&c);
  bool shown = false;
  // The zero timer fires once the event loop turns, which the modal tools window provides while
  // the click is under way. It records the window's state and closes it with F10 so that the click
  // can return.
  QTimer::singleShot(0, [&] {
    VectorToolsForm* v = c.VectorTools();
    shown = v->isVisible() && v->isModal();
    QTest::keyClick(v, Qt::Key_F10);
  });
  c.ButtonVectorTools->click();
  QVERIFY(shown);
  // Closing the tools window must leave the correction window open.
  QVERIFY(c.isVisible());
  QTest::keyClick(&c, Qt::Key_F10);
}

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is defined in this file.
QTEST_MAIN(TestBalancingAids)
#include "test_balancingaids.moc"
