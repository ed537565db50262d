// Least-squares balancing over several speeds: hand-worked systems, the one-speed modes as its
// square case, minimax, conditioning and unusable input.
#include <QtTest>
#include <cmath>

#include "balancing/core/BalancingState.h"
#include "balancing/core/CorrectionView.h"
#include "balancing/core/MultiSpeedView.h"
#include "platform/DecimalSeparator.h"

using namespace vintor;

Q_DECLARE_METATYPE(vintor::LsInput)

namespace {

constexpr double kRadTwo = 0.0174444444444444444;  // 3.14 / 180
constexpr double kRadSingle = 1.0 / 57.29577951;

// The reading whose vector, by the conversion of that many planes, is `v`.
PointReading Reading(int planes, Cx v) {
  const double rad = planes == 1 ? kRadSingle : kRadTwo;
  return {std::hypot(v.re, v.im), std::atan2(v.im, v.re) / rad};
}

Cx Polar(double magnitude, double deg) {
  return {magnitude * std::cos(deg * M_PI / 180), magnitude * std::sin(deg * M_PI / 180)};
}

// Three points, one plane: coefficients 1, i and 2 per trial mass; the reference vectors lie on
// the 40 degree ray at 0.7, 1.2 and 1.1 trial masses' worth (the third coefficient is 2).
LsInput ThreeByOne() {
  LsInput in;
  in.planes = 1;
  in.known[0] = {{1, 0}, {0, 1}, {2, 0}};
  in.run0 = {{0.7, 220}, {1.2, 310}, {2.2, 220}};
  in.TrialM1 = 10;
  in.PlaceRadius1 = 100;
  return in;
}

// Two planes, two points: coefficients alpha 1, beta 0, gamma 1, delta 1, and the reference
// vectors that Y = 0.3 + 0.4i, X = -0.36 + 0.48i cancel.
LsInput TwoByTwo() {
  LsInput in;
  in.planes = 2;
  in.known[0] = {{1, 0}, {0, 0}};
  in.known[1] = {{1, 0}, {1, 0}};
  in.run0 = {Reading(2, {0.06, -0.88}), Reading(2, {0.36, -0.48})};
  in.TrialM1 = 10;
  in.TrialM2 = 20;
  in.PlaceRadius1 = 100;
  in.PlaceRadius2 = 50;
  return in;
}

// Two planes, four points (two channels at two speeds) with orthogonal coefficient columns of
// lengths 2 and 4: the corrections Y = 0.3 + 0.4i, X = -0.18 + 0.24i, and a remainder that no
// correction can reach (orthogonal to both columns) is what is left.
LsInput FourByTwo() {
  LsInput in;
  in.planes = 2;
  in.known[0] = {{1, 0}, {1, 0}, {1, 0}, {-1, 0}};
  in.known[1] = {{2, 0}, {-2, 0}, {2, 0}, {2, 0}};
  const Cx y{0.3, 0.4}, x{-0.18, 0.24};
  const Cx rest[4] = {{0.2, 0}, {0, 0.1}, {-0.2, 0}, {0, 0.1}};
  for (size_t i = 0; i < 4; ++i) {
    const Cx b = rest[i] - (in.known[0][i] * y + in.known[1][i] * x);
    in.run0.push_back(Reading(2, b));
  }
  return in;
}

// Every point twice: the least-squares answer is the square one, reached the general way.
LsInput Doubled(LsInput in) {
  const auto twice = [](auto& list) {
    const auto copy = list;
    list.insert(list.end(), copy.begin(), copy.end());
  };
  twice(in.run0);
  for (int j = 0; j < 2; ++j) {
    if (!in.trial[j].empty()) twice(in.trial[j]);
    if (!in.known[j].empty()) twice(in.known[j]);
  }
  return in;
}

double Amp(Cx v) { return std::hypot(v.re, v.im); }

}  // namespace

class TestMultiSpeed : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    ResetBalancingState();
    SetDecimalSeparatorOverride(QLatin1Char('.'));
  }
  void cleanup() { SetDecimalSeparatorOverride(QChar()); }

  void threeByOne_data();
  void threeByOne();
  void twoByTwo();
  void fourByTwo();
  void squareCaseReadsAsOneSpeedMode_data();
  void squareCaseReadsAsOneSpeedMode();
  void minimaxLowersTheWorstPoint();
  void minimaxOnTwoPlanesNeverAboveLeastSquares();
  void conditioning_data();
  void conditioning();
  void unusableInput_data();
  void unusableInput();
  void residualPhaseUsesModeConversion();
};

// Unit weights: x = 6.3 / 6 = 1.05 on the ray, residuals 0.35, 0.15, 0.10. Weights 1, 4, 1:
// x = 9.9 / 9 = 1.1, residuals 0.4, 0.1, 0.
void TestMultiSpeed::threeByOne_data() {
  QTest::addColumn<std::vector<double>>("weights");
  QTest::addColumn<QString>("mass");
  QTest::addColumn<QString>("moment");
  QTest::addColumn<std::vector<double>>("residual");
  QTest::newRow("unit weights") << std::vector<double>{} << "10.5"
                                << "1050.0" << std::vector<double>{0.35, 0.15, 0.10};
  QTest::newRow("weights 1, 4, 1") << std::vector<double>{1, 4, 1} << "11.0"
                                   << "1100.0" << std::vector<double>{0.4, 0.1, 0.0};
}

void TestMultiSpeed::threeByOne() {
  QFETCH(std::vector<double>, weights);
  QFETCH(QString, mass);
  QFETCH(QString, moment);
  QFETCH(std::vector<double>, residual);
  LsInput in = ThreeByOne();
  in.weights = weights;
  const LsResult r = SolveLeastSquares(in);
  QVERIFY(r.ok);
  QCOMPARE(r.condition, 1.0);
  QVERIFY(!r.illConditioned);
  const CorrectionTexts t = LsCorrectionTexts(r, in, CorrectionMethod::AddMass, 0);
  QCOMPARE(t.EditM1, mass);
  QCOMPARE(t.LabelM1, QStringLiteral(" g."));
  QCOMPARE(t.EditF1, QStringLiteral("320"));  // 40 degrees measured, turned to the rotation
  QCOMPARE(t.EditD1, moment);
  QCOMPARE(LsCorrectionTexts(r, in, CorrectionMethod::RemoveMass, 0).EditF1, QStringLiteral("140"));
  QCOMPARE(r.residual.size(), residual.size());
  double worst = 0;
  for (size_t i = 0; i < residual.size(); ++i) {
    QVERIFY2(std::fabs(Amp(r.residual[i]) - residual[i]) < 1e-9, qPrintable(QString::number(i)));
    worst = std::max(worst, residual[i]);
  }
  QVERIFY(std::fabs(r.worstResidual - worst) < 1e-9);
}

// Cancelled exactly: plane 1 50 % at raw 54 (53.118 + 0.5 by the 57.2829 rule), plane 2 60 %
// at raw 127; the singular values of [1 1; 0 1] are the golden ratio and its inverse.
void TestMultiSpeed::twoByTwo() {
  const LsInput in = TwoByTwo();
  const LsResult r = SolveLeastSquares(in);
  QVERIFY(r.ok);
  QCOMPARE(r.plane[0].percent, 50.0);
  QCOMPARE(r.plane[1].percent, 60.0);
  QVERIFY(std::fabs(r.condition - 2.6180339887) < 1e-9);
  QVERIFY(r.worstResidual < 1e-12);
  const CorrectionTexts t = LsCorrectionTexts(r, in, CorrectionMethod::AddMass, 0);
  QCOMPARE(t.EditM1, QStringLiteral("5.00"));
  QCOMPARE(t.EditF1, QStringLiteral("306"));
  QCOMPARE(t.EditM2, QStringLiteral("12.0"));
  QCOMPARE(t.EditF2, QStringLiteral("233"));
  QCOMPARE(t.EditD1, QStringLiteral("500.0"));
  QCOMPARE(t.EditD2, QStringLiteral("600.0"));
  QCOMPARE(t.CorrLine2, QStringLiteral("M1=5.00 U1=306 M2=12.0 U2=233"));
  const CorrectionTexts removed = LsCorrectionTexts(r, in, CorrectionMethod::RemoveMass, 0);
  QCOMPARE(removed.EditF1, QStringLiteral("126"));
  QCOMPARE(removed.EditF2, QStringLiteral("53"));
}

// The unreachable remainder 0.2, 0.1i, -0.2, 0.1i is the residual; the corrections are found.
void TestMultiSpeed::fourByTwo() {
  const LsInput in = FourByTwo();
  const LsResult r = SolveLeastSquares(in);
  QVERIFY(r.ok);
  QCOMPARE(r.plane[0].percent, 50.0);
  QCOMPARE(r.plane[0].angle, 306);
  QCOMPARE(r.plane[1].percent, 30.0);
  QCOMPARE(r.plane[1].angle, 233);
  QVERIFY(!r.grams);  // no trial masses: percent
  QVERIFY(std::fabs(r.condition - 2.0) < 1e-12);
  const double want[4] = {0.2, 0.1, 0.2, 0.1};
  for (size_t i = 0; i < 4; ++i) QVERIFY(std::fabs(Amp(r.residual[i]) - want[i]) < 1e-12);
  QVERIFY(std::fabs(r.worstResidual - 0.2) < 1e-12);
  const CorrectionTexts t = LsCorrectionTexts(r, in, CorrectionMethod::AddMass, 0);
  QCOMPARE(t.EditM1, QStringLiteral("50.0"));
  QCOMPARE(t.LabelM1, QStringLiteral(" %"));
  QCOMPARE(t.EditD1, QStringLiteral("n.d."));
}

// With as many points as planes the texts are those of the one-speed window: computed there
// from the same runs, and here both directly and from every point given twice (which takes the
// general least-squares road to the same answer).
void TestMultiSpeed::squareCaseReadsAsOneSpeedMode_data() {
  QTest::addColumn<LsInput>("in");
  QTest::addColumn<int>("blades");
  LsInput one;
  one.planes = 1;
  one.run0 = {{3.1, 47}};
  one.trial[0] = {{5.2, 113}};
  one.TrialM1 = 12;
  one.PlaceRadius1 = 80;
  QTest::newRow("one plane, grams") << one << 0;
  one.TrialM1 = 0;
  one.PlaceRadius1 = 0;
  QTest::newRow("one plane, percent, seven blades") << one << 7;
  LsInput known = one;
  known.trial[0].clear();
  known.known[0] = {{0.8, -1.9}};
  known.TrialM1 = 7.5;
  QTest::newRow("one plane, known coefficient") << known << 0;

  LsInput two;
  two.planes = 2;
  two.run0 = {{4.4, 61}, {2.7, 208}};
  two.trial[0] = {{6.9, 95}, {3.3, 170}};
  two.trial[1] = {{3.8, 12}, {5.6, 251}};
  two.TrialM1 = 15;
  two.TrialM2 = 9;
  two.PlaceRadius1 = 120;
  two.PlaceRadius2 = 90;
  QTest::newRow("two planes, grams") << two << 0;
  QTest::newRow("two planes, eight blades") << two << 8;
  LsInput twoKnown = two;
  twoKnown.trial = {};
  twoKnown.known[0] = {{1.2, 0.9}, {-0.4, 0.3}};
  twoKnown.known[1] = {{0.2, -0.6}, {1.5, 1.1}};
  QTest::newRow("two planes, known coefficients") << twoKnown << 0;
}

void TestMultiSpeed::squareCaseReadsAsOneSpeedMode() {
  QFETCH(LsInput, in);
  QFETCH(int, blades);
  BalancingInput& b = BalInput();
  RunRecords& runs = Runs();
  b.TrialM1 = in.TrialM1;
  b.TrialM2 = in.TrialM2;
  b.PlaceRadius1 = in.PlaceRadius1;
  b.PlaceRadius2 = in.PlaceRadius2;
  b.BladeCount = blades;
  runs.Run0V1o = in.run0[0].amplitude;
  runs.Run0F1 = in.run0[0].phase;
  CorrectionTexts window;
  for (CorrectionMethod method : {CorrectionMethod::AddMass, CorrectionMethod::RemoveMass}) {
    if (in.planes == 1) {
      if (in.KnownCoefficients()) {
        b.R11 = in.known[0][0].re;
        b.R12 = in.known[0][0].im;
      } else {
        runs.Run1V1o = in.trial[0][0].amplitude;
        runs.Run1F1 = in.trial[0][0].phase;
      }
      SinglePlaneCorrection corr;
      corr.SetMethod(method);
      QVERIFY(corr.Compute().ok);
      window = corr.Texts();
    } else {
      runs.Run0V2o = in.run0[1].amplitude;
      runs.Run0F2 = in.run0[1].phase;
      if (in.KnownCoefficients()) {
        b.R11 = in.known[0][0].re, b.R12 = in.known[0][0].im;
        b.R21 = in.known[0][1].re, b.R22 = in.known[0][1].im;
        b.R31 = in.known[1][0].re, b.R32 = in.known[1][0].im;
        b.R41 = in.known[1][1].re, b.R42 = in.known[1][1].im;
      } else {
        runs.Run1V1o = in.trial[0][0].amplitude, runs.Run1F1 = in.trial[0][0].phase;
        runs.Run1V2o = in.trial[0][1].amplitude, runs.Run1F2 = in.trial[0][1].phase;
        runs.Run2V1o = in.trial[1][0].amplitude, runs.Run2F1 = in.trial[1][0].phase;
        runs.Run2V2o = in.trial[1][1].amplitude, runs.Run2F2 = in.trial[1][1].phase;
      }
      TwoPlaneCorrection corr;
      corr.SetMethod(method);
      QVERIFY(corr.Compute().ok);
      window = corr.Texts();
    }
    for (const LsInput& ls : {in, Doubled(in)}) {
      const LsResult r = SolveLeastSquares(ls);
      QVERIFY(r.ok);
      const CorrectionTexts t = LsCorrectionTexts(r, ls, method, blades);
      const QStringList got = {t.EditM1,  t.EditF1,  t.EditM2,   t.EditF2,    t.EditD1,
                               t.EditD2,  t.LabelM1, t.LabelZ11, t.EditM11,   t.LabelZ12,
                               t.EditM12, t.EditM21, t.EditM22,  t.CorrLine2, t.Note};
      const QStringList want = {window.EditM1,  window.EditF1,    window.EditM2,  window.EditF2,
                                window.EditD1,  window.EditD2,    window.LabelM1, window.LabelZ11,
                                window.EditM11, window.LabelZ12,  window.EditM12, window.EditM21,
                                window.EditM22, window.CorrLine2, window.Note};
      QCOMPARE(got, want);
    }
  }
}

// The least-squares answer 1.05 leaves 0.35 at the first point. The smallest worst residual
// is 4/15 (= 0.2667) at x = 29/30, where the first and third points are equal; the iteration
// stops within about a percent of it.
void TestMultiSpeed::minimaxLowersTheWorstPoint() {
  LsInput in = ThreeByOne();
  in.minimax = true;
  const LsResult r = SolveLeastSquares(in);
  QVERIFY(r.ok);
  QVERIFY(r.solutions > 1);
  QVERIFY2(r.worstResidual >= 4.0 / 15 && r.worstResidual < 4.0 / 15 * 1.01,
           qPrintable(QString::number(r.worstResidual, 'g', 10)));
  QCOMPARE(r.plane[0].angle, 320);
  QVERIFY(std::fabs(r.plane[0].percent - 100.0 * 29 / 30) < 1.0);
}

// Over a spread of coupled two-plane systems minimax never ends above least squares, and with
// one point far off it pulls that point down.
void TestMultiSpeed::minimaxOnTwoPlanesNeverAboveLeastSquares() {
  LsInput in;
  in.planes = 2;
  in.known[0] = {{1.0, 0.3}, {0.4, -0.2}, {1.6, 0.9}, {0.7, -0.8}, {2.2, 0.1}};
  in.known[1] = {{0.3, 0.2}, {1.1, 0.4}, {0.5, -0.6}, {1.9, 1.2}, {-0.4, 1.4}};
  in.run0 = {{2.0, 30}, {1.5, 200}, {3.2, 80}, {2.8, 300}, {4.1, 150}};
  for (int k = 0; k < 12; ++k) {
    in.run0[static_cast<size_t>(k % 5)].phase += 37.0 * k;
    in.minimax = false;
    const LsResult ls = SolveLeastSquares(in);
    in.minimax = true;
    const LsResult mm = SolveLeastSquares(in);
    QVERIFY(ls.ok && mm.ok);
    QVERIFY2(mm.worstResidual <= ls.worstResidual * (1 + 1e-12), qPrintable(QString::number(k)));
  }
}

void TestMultiSpeed::conditioning_data() {
  QTest::addColumn<LsInput>("in");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<int>("failure");
  QTest::addColumn<double>("condition");  // 0: infinite
  LsInput near;
  near.planes = 2;
  near.known[0] = {{1, 0}, {1, 0}};
  near.known[1] = {{1, 0}, {1.01, 0}};
  near.run0 = {{0.01, 0}, {0.02, 90}};
  // Eigenvalues of [1 1; 1 1.01]: 2.0050125 and 0.0049875.
  QTest::newRow("nearly dependent: warned, solved")
      << near << true << int(CorrFailure::None) << 402.0075125;
  LsInput same;
  same.planes = 2;
  same.known[0] = {{1, 0.5}, {0.2, 1}, {-1, 0.3}};
  same.known[1] = same.known[0];
  same.run0 = {{1, 0}, {1, 90}, {1, 180}};
  QTest::newRow("both planes alike: singular")
      << same << false << int(CorrFailure::Singular) << 0.0;
  LsInput twice = same;
  for (Cx& c : twice.known[1]) c = c * Cx{0, 2};  // the same column turned and doubled
  QTest::newRow("one plane a multiple of the other")
      << twice << false << int(CorrFailure::Singular) << 0.0;
  LsInput dead;
  dead.planes = 1;
  dead.run0 = {{1, 10}, {2, 20}};
  dead.trial[0] = dead.run0;  // the trial mass changed nothing
  QTest::newRow("one plane without effect")
      << dead << false << int(CorrFailure::NoTrialEffect) << 0.0;
}

void TestMultiSpeed::conditioning() {
  QFETCH(LsInput, in);
  QFETCH(bool, ok);
  QFETCH(int, failure);
  QFETCH(double, condition);
  const LsResult r = SolveLeastSquares(in);
  QCOMPARE(r.ok, ok);
  QCOMPARE(int(r.failure), failure);
  QVERIFY(r.illConditioned);
  if (condition > 0)
    QVERIFY2(std::fabs(r.condition - condition) < 1e-5, qPrintable(QString::number(r.condition)));
  else
    QVERIFY(!(r.condition < 1e12));
  const CorrectionTexts t = LsCorrectionTexts(r, in, CorrectionMethod::AddMass, 0);
  QCOMPARE(t.EditM1 == QStringLiteral("n.d."), !ok);
}

void TestMultiSpeed::unusableInput_data() {
  QTest::addColumn<LsInput>("in");
  QTest::addColumn<QString>("problem");
  LsInput base = FourByTwo();
  LsInput shortRun = base;
  shortRun.known[1].pop_back();
  QTest::newRow("runs of different lengths") << shortRun << "runs of different lengths";
  LsInput trialShort;
  trialShort.planes = 1;
  trialShort.run0 = {{1, 0}, {1, 90}};
  trialShort.trial[0] = {{2, 0}};
  QTest::newRow("trial run shorter") << trialShort << "runs of different lengths";
  LsInput few = base;
  few.run0.resize(1);
  few.known[0].resize(1);
  few.known[1].resize(1);
  QTest::newRow("fewer points than planes") << few << "fewer points than planes";
  LsInput zeroWeight = base;
  zeroWeight.weights = {1, 0, 1, 1};
  QTest::newRow("zero weight") << zeroWeight << "a weight that is not positive";
  LsInput negWeight = base;
  negWeight.weights = {1, 1, -2, 1};
  QTest::newRow("negative weight") << negWeight << "a weight that is not positive";
  LsInput fewWeights = base;
  fewWeights.weights = {1, 1};
  QTest::newRow("weights short") << fewWeights << "one weight per point is needed";
  LsInput many;
  many.planes = 1;
  many.run0.assign(17, {1, 0});
  many.known[0].assign(17, {1, 0});
  QTest::newRow("seventeen points") << many << "more than 16 points";
  LsInput nan = base;
  nan.run0[2].phase = std::nan("");
  QTest::newRow("not a number") << nan << "a reading that is not a number";
}

void TestMultiSpeed::unusableInput() {
  QFETCH(LsInput, in);
  QFETCH(QString, problem);
  QCOMPARE(LsInputProblem(in), problem);
  const LsResult r = SolveLeastSquares(in);
  QVERIFY(!r.ok);
  QCOMPARE(r.problem, problem);
}

// A residual is shown back as amplitude and phase by the conversion it was made with.
void TestMultiSpeed::residualPhaseUsesModeConversion() {
  const PointReading two = LsPointReading(2, RunVector(1.5, 300));
  QVERIFY(std::fabs(two.amplitude - 1.5) < 1e-12);
  QVERIFY(std::fabs(two.phase - 300) < 1e-9);
  const PointReading one = LsPointReading(1, Polar(2.0, 135));
  QVERIFY(std::fabs(one.phase - 135) < 1e-6);
}

QTEST_APPLESS_MAIN(TestMultiSpeed)
#include "test_multispeed.moc"
