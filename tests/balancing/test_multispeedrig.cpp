// Balancing over three service speeds on the simulated rig, a bending mode between the upper
// two: the two-plane correction made at one speed against the least-squares and minimax
// corrections of the multi-speed window, each judged by the worst 1x vibration it leaves at the
// three speeds.
#include <QTableWidget>
#include <QtTest>
#include <algorithm>

#include "RigOperator.h"
#include "balancing/MultiSpeedForm.h"
#include "balancing/core/MultiSpeedJob.h"
#include "measurement/MeasCycle.h"
#include "measurement/MeasState.h"

using namespace vintor;
using namespace vintor::test;

class TestMultiSpeedRig : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() { p_.Finish(); }
  void leastSquaresAgainstOneSpeed();

 private:
  // The largest 1x amplitude of both channels at the three speeds, measured as the meter does.
  double WorstAtServiceSpeeds();
  // The masses a correction window shows, fitted on a rotor cleared of any other.
  void Fit(const std::vector<Fit>& fits);
  ProgramOnRig p_;
};

namespace {

const double kSpeeds[3] = {900, 1500, 2100};

}  // namespace

double TestMultiSpeedRig::WorstAtServiceSpeeds() {
  double worst = 0;
  for (double rpm : kSpeeds) {
    const QString why = p_.rig.Set({QStringLiteral("rpm_end=%1").arg(rpm), "ramp_time=0"});
    Meas().NeedSighting = true;
    MeasCycle();
    const MeasState& m = Meas();
    if (!why.isEmpty() || m.AcqStatus == -1 || m.WrongTacho || std::fabs(m.RPM / rpm - 1) > 0.01) {
      QTest::qFail(qPrintable(QStringLiteral("no measurement at %1 rpm %2").arg(rpm).arg(why)),
                   __FILE__, __LINE__);
      return std::nan("");
    }
    worst = std::max({worst, m.V1o, m.V2o});
  }
  // Back to the speed of the coefficients.
  p_.rig.Set({"rpm_end=", "ramp_time="});
  return worst;
}

void TestMultiSpeedRig::Fit(const std::vector<::vintor::test::Fit>& fits) {
  QCOMPARE(p_.rig.Clear(), QString());
  p_.FitAll(fits);
}

void TestMultiSpeedRig::leastSquaresAgainstOneSpeed() {
  // Unbalance in both planes and between them; the bending mode at 1800 rpm amplifies the part
  // from between the planes past 1500 rpm and turns it, which no pair of plane masses can follow
  // at every speed.
  p_.Start(ProgramOnRig::QuietRig() << "rpm=1500"
                                    << "unbalance1=300@40"
                                    << "unbalance2=250@200"
                                    << "unbalance_mid=250@70"
                                    << "bending_rpm=1800"
                                    << "bending_damping=0.1");
  if (QTest::currentTestFailed()) return;
  const double initial = WorstAtServiceSpeeds();

  // The two-plane procedure at 1500 rpm.
  JobSetup job;
  job.two = true;
  JobOutcome oneSpeed;
  p_.Job(true, [&] {
    p_.EnterNewRotor(job);
    TrialRuns(p_, job, &oneSpeed);
    QTest::keyClick(&p_.Runs(true), Qt::Key_F10);
  });
  const std::vector<::vintor::test::Fit> oneSpeedFits = FitsFor(oneSpeed.correction, job);

  // The multi-speed window at the three speeds: least squares, then minimax from the same runs.
  MultiSpeedForm& w = p_.App().MultiSpeed();
  std::vector<::vintor::test::Fit> lsFits, minimaxFits;
  double predictedLs = 0, predictedMinimax = 0;
  p_.steps.Watch(&w);
  p_.steps.Expect(&w, [&] {
    EnterMultiSpeedJob(w, "900 1500 2100");
    for (int row : {kMsRun0, kMsRun1, kMsRun2}) {
      QCOMPARE(p_.rig.Clear(), QString());
      if (row != kMsRun0) QCOMPARE(p_.rig.Attach(row, 3, 0), QString());
      QCOMPARE(w.GridRuns->currentRow(), row);
      for (int s = 0; s < 3; ++s) QTest::keyClick(&w, Qt::Key_F9);
    }
    QCOMPARE(p_.rig.Clear(), QString());
    const auto read = [&w] {
      return std::vector<::vintor::test::Fit>{
          {1, Number(w.EditM1Corr->text()), double(w.EditF1Corr->text().toInt())},
          {2, Number(w.EditM2Corr->text()), double(w.EditF2Corr->text().toInt())}};
    };
    QVERIFY(w.Job().Correction() && w.Job().Correction()->ok);
    lsFits = read();
    predictedLs = w.Job().Correction()->worstResidual;
    w.RadioObjective->Item(1)->click();
    QVERIFY(w.Job().Minimax() && w.Job().Correction()->ok);
    minimaxFits = read();
    predictedMinimax = w.Job().Correction()->worstResidual;
    QTest::keyClick(&w, Qt::Key_F10);
  });
  p_.App().Main().PageControl1->setCurrentIndex(1);
  QTest::keyClick(&p_.App().Main(), Qt::Key_F11);
  QCOMPARE(p_.steps.Pending(), 0);

  Fit(oneSpeedFits);
  const double afterOneSpeed = WorstAtServiceSpeeds();
  Fit(lsFits);
  const double afterLs = WorstAtServiceSpeeds();
  Fit(minimaxFits);
  const double afterMinimax = WorstAtServiceSpeeds();
  qInfo(
      "worst 1x over 900, 1500 and 2100 rpm, mm/s: as found %.3f; one-speed two-plane "
      "correction %.3f; least squares %.3f (predicted %.3f); minimax %.3f (predicted %.3f)",
      initial, afterOneSpeed, afterLs, predictedLs, afterMinimax, predictedMinimax);
  QVERIFY(afterLs < 0.8 * afterOneSpeed);
  QVERIFY(predictedMinimax <= predictedLs);
  QVERIFY(afterMinimax <= afterLs);
  // The predictions hold on the rig to the measurement's scatter and the masses' rounding.
  QVERIFY(std::fabs(afterLs - predictedLs) < 0.1 * predictedLs);
  QVERIFY(std::fabs(afterMinimax - predictedMinimax) < 0.1 * predictedMinimax);
  QVERIFY(p_.dialogs.warnings.isEmpty());
}

QTEST_MAIN(TestMultiSpeedRig)
#include "test_multispeedrig.moc"
