// Balancing that converges: whole jobs on the simulated rig through the program's windows, the
// way an operator does them. The trial mass goes on at the trial-mass point, the correction the
// window shows is fitted (the trial mass taken off) and the check run must find a tenth of the
// initial 1x vibration or less, after one correction step.
#include <QRegularExpression>
#include <QtTest>
#include <array>
#include <complex>
#include <numbers>

#include "RigOperator.h"
#include "balancing/core/RunSequence.h"
#include "platform/SimAdc.h"

using namespace vintor;
using namespace vintor::test;

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// Masses at each plane's radius, grams at degrees.
struct Masses {
  bool ok = false;
  double grams[2] = {0, 0};
  double angle[2] = {0, 0};
};

// The masses that would cancel the 1x vibration of the rig as it is now: channel 1 with
// plane 1 alone, or both channels with both planes. Worked out from the rig's own model, mass by
// mass, and checked by fitting them, so it holds whatever the angle convention.
Masses NeededCorrection(const SimConfig& rig, bool two) {
  using C = std::complex<double>;
  const C v[2] = {SimVibration1x(rig, 0), SimVibration1x(rig, 1)};
  C unit[2][2];  // channel i per 1 g at 0 degrees in plane j
  for (int j = 0; j < 2; ++j) {
    SimConfig with = rig;
    with.Plane[j].Masses.push_back(SimMass{1.0, 0.0, 0.0});
    for (int i = 0; i < 2; ++i) unit[i][j] = SimVibration1x(with, i) - v[i];
  }
  // A mass m at angle a acts as m * exp(-i a) times the unit response.
  C w[2];
  if (two) {
    const C det = unit[0][0] * unit[1][1] - unit[0][1] * unit[1][0];
    w[0] = (-v[0] * unit[1][1] + v[1] * unit[0][1]) / det;
    w[1] = (-v[1] * unit[0][0] + v[0] * unit[1][0]) / det;
  } else {
    w[0] = -v[0] / unit[0][0];
  }
  Masses m;
  SimConfig fitted = rig;
  for (int j = 0; j < (two ? 2 : 1); ++j) {
    double angle = -std::arg(w[j]) / kDeg;
    if (angle < 0) angle += 360;
    m.grams[j] = std::abs(w[j]);
    m.angle[j] = angle;
    fitted.Plane[j].Masses.push_back(SimMass{m.grams[j], angle, 0.0});
  }
  m.ok = true;
  for (int i = 0; i < (two ? 2 : 1); ++i)
    m.ok = m.ok && std::abs(SimVibration1x(fitted, i)) < 1e-9 * (1 + std::abs(v[i]));
  return m;
}

double AngleGap(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

void Report(const char* what, bool two, const JobOutcome& o) {
  for (int ch = 0; ch < (two ? 2 : 1); ++ch)
    qInfo("%s channel %d: initial %.3f mm/s, residual %.3f mm/s (%.1f %%); shown %s;%s", what,
          ch + 1, o.initial[ch], o.residual[ch], 100 * o.residual[ch] / o.initial[ch],
          qPrintable(o.correction.text), ch == 0 ? qPrintable(o.fitted) : "");
}

void CheckConverged(bool two, const JobOutcome& o) {
  for (int ch = 0; ch < (two ? 2 : 1); ++ch) {
    QVERIFY2(o.initial[ch] > 1.0, qPrintable(QString::number(o.initial[ch])));
    QVERIFY2(o.residual[ch] <= 0.1 * o.initial[ch],
             qPrintable(QStringLiteral("channel %1: %2 of %3; shown %4;%5")
                            .arg(ch + 1)
                            .arg(o.residual[ch])
                            .arg(o.initial[ch])
                            .arg(o.correction.text, o.fitted)));
  }
}

}  // namespace

Q_DECLARE_METATYPE(vintor::test::JobSetup)

class TestConvergence : public QObject {
  Q_OBJECT
 private slots:
  void init() {}
  void cleanup() { p_.Finish(); }
  void newRotor_data();
  void newRotor();
  void knownCoefficientRoad_data();
  void knownCoefficientRoad();
  void residualCorrectionAfterCheckRun_data();
  void residualCorrectionAfterCheckRun();
  void weakTrialRepeatedWithHeavierMass_data();
  void weakTrialRepeatedWithHeavierMass();

 private:
  ProgramOnRig p_;
};

namespace {

JobSetup Setup(bool two, bool percent, bool remove, int blades, double trial = 3.0) {
  JobSetup s;
  s.two = two;
  s.percent = percent;
  s.remove = remove;
  s.blades = blades;
  s.trial = trial;
  return s;
}

}  // namespace

void TestConvergence::newRotor_data() {
  QTest::addColumn<JobSetup>("job");
  QTest::addColumn<QStringList>("rotor");  // on top of the quiet rig
  QTest::newRow("1: polar, grams, add")
      << Setup(false, false, false, 0) << QStringList{"unbalance1=400@130"};
  QTest::newRow("1: polar, grams, remove")
      << Setup(false, false, true, 0, 4.0) << QStringList{"unbalance1=500@310"};
  QTest::newRow("1: polar, percent, add")
      << Setup(false, true, false, 0, 2.5)
      << QStringList{"ch1_1x=0", "unbalance1=350@250", "radius1=150"};
  QTest::newRow("1: polar, percent, remove")
      << Setup(false, true, true, 0) << QStringList{"unbalance1=300@20"};
  QTest::newRow("1: blades, grams, add")
      << Setup(false, false, false, 6) << QStringList{"unbalance1=300@75"};
  QTest::newRow("1: blades, grams, remove")
      << Setup(false, false, true, 5) << QStringList{"unbalance1=450@100"};
  QTest::newRow("1: blades, percent, remove")
      << Setup(false, true, true, 7, 2.0) << QStringList{"unbalance1=280@200", "ch1_1x=1.5"};
  QTest::newRow("2: polar, grams, add") << Setup(true, false, false, 0, 2.0)
                                        << QStringList{"unbalance1=300@40", "unbalance2=250@220"};
  QTest::newRow("2: polar, percent, remove, strong coupling")
      << Setup(true, true, true, 0)
      << QStringList{"ch1_1x=0",          "ch2_1x=0",           "influence12=9@100",
                     "influence21=8@280", "unbalance1=200@300", "unbalance2=350@10"};
  QTest::newRow("2: blades, grams, remove")
      << Setup(true, false, true, 8, 2.0)
      << QStringList{"unbalance1=150@160", "unbalance2=400@290"};
  QTest::newRow("2: blades, percent, add")
      << Setup(true, true, false, 6) << QStringList{"unbalance1=350@200", "unbalance2=300@80"};
}

void TestConvergence::newRotor() {
  QFETCH(JobSetup, job);
  QFETCH(QStringList, rotor);
  p_.Start(ProgramOnRig::QuietRig() + rotor);
  if (QTest::currentTestFailed()) return;
  JobOutcome o;
  p_.Job(job.two, [&] {
    p_.EnterNewRotor(job);
    TrialRuns(p_, job, &o);
    CorrectAndCheck(p_, job, &o);
    QTest::keyClick(&p_.Runs(job.two), Qt::Key_F10);
  });
  Report(QTest::currentDataTag(), job.two, o);
  CheckConverged(job.two, o);
  QCOMPARE(o.correction.percent, job.percent);
  QCOMPARE(o.correction.blades, job.blades != 0);
  QVERIFY(p_.dialogs.warnings.isEmpty());
}

void TestConvergence::knownCoefficientRoad_data() {
  QTest::addColumn<JobSetup>("job");
  QTest::addColumn<QStringList>("first");   // the rotor as found in the first job
  QTest::addColumn<QStringList>("second");  // and in the second
  QTest::newRow("1: polar, grams")
      << Setup(false, false, false, 0) << QStringList{"unbalance1=400@130"}
      << QStringList{"unbalance1=250@290"};
  QTest::newRow("1: blades, percent, remove")
      << Setup(false, true, true, 6) << QStringList{"unbalance1=300@75"}
      << QStringList{"unbalance1=500@200"};
  QTest::newRow("2: polar, grams")
      << Setup(true, false, false, 0, 2.0) << QStringList{"unbalance1=300@40", "unbalance2=250@220"}
      << QStringList{"unbalance1=200@250", "unbalance2=350@120"};
  QTest::newRow("2: blades, percent, remove")
      << Setup(true, true, true, 8, 2.0) << QStringList{"unbalance1=150@160", "unbalance2=400@290"}
      << QStringList{"unbalance1=450@10", "unbalance2=100@180"};
}

// Coefficients saved after the first job are selected in the second, on a new initial
// unbalance: no trial runs, Run#0 leads straight to the correction, and it converges as well.
void TestConvergence::knownCoefficientRoad() {
  QFETCH(JobSetup, job);
  QFETCH(QStringList, first);
  QFETCH(QStringList, second);
  p_.Start(ProgramOnRig::QuietRig() + first);
  if (QTest::currentTestFailed()) return;
  const bool two = job.two;
  JobOutcome one, other;
  QStringList labels;
  p_.Job(two, [&] {
    p_.EnterNewRotor(job);
    TrialRuns(p_, job, &one);
    CorrectAndCheck(p_, job, &one,
                    [&](CorrectionForm& c) { StoreCoefficients(p_, c, "Rig rotor", &labels); });
    QTest::keyClick(&p_.Runs(two), Qt::Key_F10);
  });
  const BalancingInput stored = BalInput();
  QCOMPARE(labels.size(), two ? 8 : 2);

  QCOMPARE(p_.rig.Clear(), QString());
  QCOMPARE(p_.rig.Set(second), QString());
  const int logBefore = p_.Log(two).size();
  p_.Job(two, [&] {
    p_.SelectRotor(two, [](CoeffTableForm& t) { PickRotor(t, "Rig rotor"); });
    p_.Continue(two);
    p_.OnCorrection(two, [&](CorrectionForm& c) {
      c.RadioGroup1->Item(job.remove ? 1 : 0)->click();
      other.correction = ReadCorrection(c);
    });
    QVERIFY(p_.Run(two));
    QCOMPARE(p_.Runs(two).Sequence().State().RunStep, kRunC);
    CorrectAndCheck(p_, job, &other);
    QCOMPARE(p_.Log(two).mid(logBefore).filter(QRegularExpression("^Run#[12]")), QStringList());
    QTest::keyClick(&p_.Runs(two), Qt::Key_F10);
  });
  // The stored coefficients were used, not derived again.
  const BalancingInput& used = BalInput();
  for (auto [a, b] : {std::pair{stored.R11, used.R11},
                      {stored.R12, used.R12},
                      {stored.R21, used.R21},
                      {stored.R42, used.R42}})
    QVERIFY2(std::fabs(a - b) < 1e-9, qPrintable(QString("%1 / %2").arg(a).arg(b)));
  Report((QTest::currentDataTag() + QByteArray(", first job")).constData(), two, one);
  Report((QTest::currentDataTag() + QByteArray(", selected")).constData(), two, other);
  CheckConverged(two, one);
  CheckConverged(two, other);
  QVERIFY(p_.dialogs.warnings.isEmpty());
}

void TestConvergence::residualCorrectionAfterCheckRun_data() {
  QTest::addColumn<JobSetup>("job");
  QTest::addColumn<QStringList>("rotor");
  QTest::newRow("single-plane") << Setup(false, false, false, 0)
                                << QStringList{"unbalance1=400@130"};
  QTest::newRow("two-plane") << Setup(true, false, false, 0, 2.0)
                             << QStringList{"unbalance1=300@40", "unbalance2=250@220"};
}

// The correction fitted badly on purpose (60 % of the mass, 25 degrees late): after the check
// run the window shows what the rotor still needs, computed with the coefficients of the job's
// own trial runs, and a second step with it converges.
void TestConvergence::residualCorrectionAfterCheckRun() {
  QFETCH(JobSetup, job);
  QFETCH(QStringList, rotor);
  p_.Start(ProgramOnRig::QuietRig() + rotor);
  if (QTest::currentTestFailed()) return;
  const bool two = job.two;
  JobOutcome o;
  BalancingInput fromTrials;
  Masses needed;
  double poor[2] = {0, 0}, second[2] = {0, 0};
  CorrectionRecords afterCheck;
  QStringList labels;
  p_.Job(two, [&] {
    p_.EnterNewRotor(job);
    TrialRuns(p_, job, &o);
    fromTrials = BalInput();
    std::vector<Fit> fits = FitsFor(o.correction, job);
    for (Fit& f : fits) {
      f.grams *= 0.6;
      f.angle += 25;
    }
    p_.FitAll(fits);
    needed = NeededCorrection(p_.rig.Config(), two);
    p_.OnCorrection(two, [&](CorrectionForm& c) {
      o.residualCorrection = ReadCorrection(c);
      StoreCoefficients(p_, c, "Rig rotor", &labels);
    });
    QVERIFY(p_.Run(two));
    afterCheck = Corr();
    poor[0] = Runs().EndV1o, poor[1] = Runs().EndV2o;
    o.initial[0] = Runs().StartV1o, o.initial[1] = Runs().StartV2o;
    // The coefficients in use (and saved) are still those of the trial runs.
    for (auto [now, then] : {std::pair{BalInput().R11, fromTrials.R11},
                             {BalInput().R12, fromTrials.R12},
                             {BalInput().R21, fromTrials.R21},
                             {BalInput().R32, fromTrials.R32},
                             {BalInput().R41, fromTrials.R41},
                             {BalInput().R42, fromTrials.R42}})
      QCOMPARE(now, then);

    // A second step with the residual correction, on top of what is fitted.
    p_.FitAll(FitsFor(o.residualCorrection, job));
    p_.OnCorrection(two, [](CorrectionForm&) {});
    QVERIFY(p_.Run(two));
    second[0] = Runs().EndV1o, second[1] = Runs().EndV2o;
    QTest::keyClick(&p_.Runs(two), Qt::Key_F10);
  });
  if (QTest::currentTestFailed()) return;
  QVERIFY(needed.ok);

  for (int j = 0; j < (two ? 2 : 1); ++j) {
    const double mass = o.residualCorrection.mass[j], angle = o.residualCorrection.angle[j];
    const QString what = QStringLiteral("plane %1: shown %2 g at %3, needed %4 g at %5")
                             .arg(j + 1)
                             .arg(mass)
                             .arg(angle)
                             .arg(needed.grams[j], 0, 'f', 3)
                             .arg(needed.angle[j], 0, 'f', 1);
    qInfo("%s", qPrintable(what));
    QVERIFY2(std::fabs(mass - needed.grams[j]) < 0.1 * needed.grams[j] + 0.05, qPrintable(what));
    QVERIFY2(AngleGap(angle, needed.angle[j]) < 6, qPrintable(what));
  }
  // The residual unbalance archived as D7 (D8) is the one shown with the residual correction.
  for (int j = 0; j < (two ? 2 : 1); ++j) {
    const double end = j == 0 ? afterCheck.EndD1 : afterCheck.EndD2;
    QVERIFY2(std::fabs(end - o.residualCorrection.d[j]) <= 0.05,
             qPrintable(QStringLiteral("%1 / %2").arg(end).arg(o.residualCorrection.d[j])));
    QVERIFY(std::fabs(end - job.radius * needed.grams[j]) < 0.1 * job.radius * needed.grams[j] + 5);
  }
  // What "F9 - Save" stored: the coefficients of the trial runs.
  const QString r11 = QStringLiteral("R11= ") + QString::number(fromTrials.R11, 'f', 3);
  QVERIFY2(labels.value(0).replace(',', '.') == r11, qPrintable(labels.join(" ")));
  for (int ch = 0; ch < (two ? 2 : 1); ++ch) {
    qInfo("channel %d: initial %.3f, after the poor fit %.3f, after the second step %.3f mm/s",
          ch + 1, o.initial[ch], poor[ch], second[ch]);
    QVERIFY(poor[ch] > 0.2 * o.initial[ch]);
    QVERIFY(second[ch] <= 0.1 * o.initial[ch]);
  }
}

void TestConvergence::weakTrialRepeatedWithHeavierMass_data() {
  QTest::addColumn<JobSetup>("job");  // with the heavier trial mass
  QTest::addColumn<QStringList>("rotor");
  QTest::addColumn<double>("light");  // g: typed and fitted first, too little to tell anything
  QTest::newRow("single-plane") << Setup(false, false, false, 0, 3.0)
                                << QStringList{"unbalance1=400@130"} << 0.3;
  QTest::newRow("two-plane") << Setup(true, false, false, 0, 2.0)
                             << QStringList{"unbalance1=300@40", "unbalance2=250@220"} << 0.2;
}

// A trial mass typed and fitted too light is warned about; the operator repeats the run with
// the heavier mass typed into the question. The job then shows the correction that the same
// job gives with the heavier mass from the start (within the rig's scatter), not one scaled by
// the light mass, nor "n.d.".
void TestConvergence::weakTrialRepeatedWithHeavierMass() {
  QFETCH(JobSetup, job);
  QFETCH(QStringList, rotor);
  QFETCH(double, light);
  p_.Start(ProgramOnRig::QuietRig() + rotor);
  if (QTest::currentTestFailed()) return;
  const bool two = job.two;
  JobOutcome direct;
  p_.Job(two, [&] {
    p_.EnterNewRotor(job);
    TrialRuns(p_, job, &direct);
    QTest::keyClick(&p_.Runs(two), Qt::Key_F10);
  });

  JobSetup lightJob = job;
  lightJob.trial = light;
  ShownCorrection repeated;
  QStringList logTexts;
  p_.Job(two, [&] {
    p_.EnterNewRotor(lightJob);
    QVERIFY(p_.Run(two));
    p_.OnCorrection(two, [&](CorrectionForm& c) {
      repeated = ReadCorrection(c);
      logTexts = c.LogTexts();
    });
    RunForm& w = p_.Runs(two);
    for (int plane = 1; plane <= (two ? 2 : 1); ++plane) {
      const int step = plane == 1 ? kRun1 : kRun2;
      QCOMPARE(p_.rig.Clear(), QString());
      QCOMPARE(p_.rig.Attach(plane, light, 0.0), QString());
      p_.steps.Expect(w.TrialQuestion, [&w, &job] {
        AnswerTrialQuestion(*w.TrialQuestion, QString::number(job.trial), Qt::Key_Return);
      });
      p_.Run(two);
      // Repeated: the step stays, with the mass typed in the initial data.
      QCOMPARE(w.Sequence().State().RunStep, step);
      QLineEdit* field = plane == 1 ? p_.Initial(two).EditM1 : p_.Initial(two).EditM2;
      QCOMPARE(Number(field->text()), job.trial);
      QCOMPARE(p_.rig.Clear(), QString());
      QCOMPARE(p_.rig.Attach(plane, job.trial, 0.0), QString());
      QVERIFY(p_.Run(two));
    }
    QCOMPARE(p_.steps.Pending(), 0);
    QCOMPARE(p_.rig.Clear(), QString());
    QTest::keyClick(&w, Qt::Key_F10);
  });
  if (QTest::currentTestFailed()) return;

  for (int j = 0; j < (two ? 2 : 1); ++j) {
    const QString what = QStringLiteral("plane %1: after the repeat %2, heavier from the start %3")
                             .arg(j + 1)
                             .arg(repeated.text, direct.correction.text);
    qInfo("%s", qPrintable(what));
    const double m = direct.correction.mass[j];
    QVERIFY2(std::fabs(repeated.mass[j] - m) <= 0.04 * m + 0.02, qPrintable(what));
    QVERIFY2(AngleGap(repeated.angle[j], direct.correction.angle[j]) <= 3, qPrintable(what));
  }
  // The single-plane log line of the repeated run carries the correction with the new mass.
  if (!two) {
    const QStringList runs1 = p_.Log(false).filter(QRegularExpression("^Run#1 "));
    QCOMPARE(runs1.size(), 3);  // two jobs, the second with the light run and its repeat
    QVERIFY2(runs1.last().endsWith(" M1=" + logTexts.value(0) + " f1=" + logTexts.value(1)),
             qPrintable(runs1.last()));
  }
  QVERIFY(p_.dialogs.warnings.isEmpty());
}

QTEST_MAIN(TestConvergence)
#include "test_convergence.moc"
