/*
 * Checks the two-plane correction at three levels: SolveTwoPlane on hand-built TwoPlaneInput
 * values, TwoPlaneRawAngle and RunVector on their own, and TwoPlaneCorrection, which reads the
 * shared balancing state (BalInput, Runs) and writes its results back into that state and into
 * Corr(). Before each test, init resets the shared state and fixes '.' as the decimal separator so
 * formatted texts compare exactly. The state-based tests store coefficients and run records first,
 * then call Compute, then read Texts, Result and the global records. Some of them call SetMethod
 * afterwards to see which texts follow the chosen method.
 */
#include <QtTest>
#include <cmath>

#include "balancing/core/BalancingState.h"
#include "balancing/core/CorrectionView.h"
#include "platform/DecimalSeparator.h"

using namespace vintor;

// Lets Cx serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(vintor::Cx)

namespace {

// Equals 3.14 / 180, the factor the runVector rows show RunVector using. SetRun divides by it
// rather than by pi / 180, so the phase it stores leads RunVector back to the same vector, up to
// rounding.
constexpr double kRad = 0.0174444444444444444;  // the two-plane phase conversion

// Amplitude and phase that RunVector turns back into `target`.
void SetRun(double& amplitude, double& phase, Cx target) {
  // hypot gives the magnitude without overflow from squaring. A zero target gives amplitude 0 and,
  // since atan2(0, 0) is 0, phase 0.
  amplitude = std::hypot(target.re, target.im);
  // The phase can be negative and is not in true degrees: a target of (0, -2) gives atan2 = -pi/2,
  // which becomes about -90.05 after the division.
  phase = std::atan2(target.im, target.re) / kRad;
}

// Builds a Cartesian vector from a magnitude and an angle in true radians. The tests negate it to
// store a run whose correction points the given way.
Cx Polar(double magnitude, double rad) {
  return {magnitude * std::cos(rad), magnitude * std::sin(rad)};
}

// Coefficients that keep the planes apart: each channel feels its own plane only.
void SetDecoupled() {
  BalancingInput& b = BalInput();
  // R11 and R41 are the real parts of alpha and delta. A coefficient of at least 0.01 keeps the
  // solver from deriving the coefficients from the runs (see coefficientsDerivedOnlyWhenAllSmall),
  // so these values are used as stored.
  b.R11 = 1;
  b.R41 = 1;
}

TwoPlaneInput Decoupled(Cx a0, Cx b0) {
  TwoPlaneInput in;
  // R holds alpha, beta, gamma and delta as re/im pairs, so here alpha = delta = 1 and beta =
  // gamma = 0. The channel equations then reduce to A0 + Y = 0 and B0 + X = 0, which gives Y = -A0
  // and X = -B0.
  in.R = {1, 0, 0, 0, 0, 0, 1, 0};
  in.v.A0 = a0;
  in.v.B0 = b0;
  return in;
}

}  // namespace

class TestCorrection2 : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    ResetBalancingState();
    // Texts such as "12.0" are compared literally, so every test needs the same separator.
    SetDecimalSeparatorOverride(QLatin1Char('.'));
  }
  // An empty QChar lifts the override set in init.
  void cleanup() { SetDecimalSeparatorOverride(QChar()); }

  void solve_data();
  void solve();
  void rawAngle_data();
  void rawAngle();
  void runVectorUsesThreePointFourteen_data();
  void runVectorUsesThreePointFourteen();
  void solutionCancelsBothChannels_data();
  void solutionCancelsBothChannels();
  void coefficientsDerivedOnlyWhenAllSmall_data();
  void coefficientsDerivedOnlyWhenAllSmall();

  void resultLineGramsAndMoments();
  void percentModeTexts();
  void bladesSecondMassOneDecimal();
  void failureClearsAllCoefficients();
  void zeroCorrectionVector();
  void derivesFromRunVectors();
};

void TestCorrection2::solve_data() {
  QTest::addColumn<TwoPlaneInput>("in");
  QTest::addColumn<int>("failure");
  QTest::addColumn<double>("p1");
  QTest::addColumn<int>("angle1");
  QTest::addColumn<double>("p2");
  QTest::addColumn<int>("angle2");
  // The failure column is an int, so expected failures are stored as ints and solve converts
  // r.failure the same way.
  const int none = int(CorrFailure::None);
  // X = (0, -2), Y = (-1, 0): plane-2 raw angle Round(-89.5) = -90, 270, shown 90.
  QTest::newRow("decoupled") << Decoupled({1, 0}, {0, 2}) << none << 100.0 << 180 << 200.0 << 90;
  // Y = (1, 0) has raw angle 0, which is shown as 0 rather than 360. X = (0, 2) has raw angle 90
  // and is shown as 270: the shown angle is the raw one taken from 360.
  QTest::newRow("angle 0 is not 360")
      << Decoupled({-1, 0}, {0, -2}) << none << 100.0 << 0 << 200.0 << 270;
  // The percentage is 100 times the magnitude of the correction: |Y| = 9.99 gives 999, the largest
  // value accepted.
  QTest::newRow("999 % plane 1") << Decoupled({9.99, 0}, {0, 2}) << none << 999.0 << 180 << 200.0
                                 << 90;
  // |Y| = 10 gives 1000 %, one past the limit. solve never reads the remaining columns of a
  // failing row.
  QTest::newRow("1000 % plane 1") << Decoupled({10, 0}, {0, 2}) << int(CorrFailure::Plane1TooLarge)
                                  << 0.0 << 0 << 0.0 << 0;
  QTest::newRow("999 % plane 2") << Decoupled({1, 0}, {0, 9.99}) << none << 100.0 << 180 << 999.0
                                 << 90;
  QTest::newRow("1000 % plane 2") << Decoupled({1, 0}, {0, 10}) << int(CorrFailure::Plane2TooLarge)
                                  << 0.0 << 0 << 0.0 << 0;
  TwoPlaneInput same = Decoupled({1, 0}, {0, 2});
  // With all four coefficients equal to 1, both channels see the two corrections alike, so the two
  // equations coincide and have no single solution.
  same.R = {1, 0, 1, 0, 1, 0, 1, 0};  // both planes act alike on both channels
  QTest::newRow("singular") << same << int(CorrFailure::Singular) << 0.0 << 0 << 0.0 << 0;
  TwoPlaneInput weak = Decoupled({1, 0}, {0, 2});
  // 0.03 is above the 0.01 limit, so this alpha is used as stored instead of being derived, and
  // only then is it judged too weak.
  weak.R[0] = 0.03;  // |alpha|^2 = 0.0009
  QTest::newRow("weak plane 1") << weak << int(CorrFailure::WeakPlane1) << 0.0 << 0 << 0.0 << 0;
  // Both planes are far beyond 999 % here, and this row fixes Plane2TooLarge as the failure that
  // gets reported.
  TwoPlaneInput huge = Decoupled({1e200, 1e200}, {1e200, 1e200});
  QTest::newRow("overflow fails") << huge << int(CorrFailure::Plane2TooLarge) << 0.0 << 0 << 0.0
                                  << 0;
  // 200 % of a trial mass of 1e308 g in plane 2, and 2 g at a radius of 1e308 mm in plane 1.
  TwoPlaneInput heavy = Decoupled({1, 0}, {0, 2});
  heavy.TrialM1 = 1;
  heavy.TrialM2 = 1e308;
  QTest::newRow("mass beyond any number")
      << heavy << int(CorrFailure::NotFinite) << 0.0 << 0 << 0.0 << 0;
  TwoPlaneInput far = Decoupled({1, 0}, {0, 2});
  // Both trial masses are nonzero, which gram results need (percentModeTexts stays in percent with
  // only one). Plane 1 therefore gets 2 g, and its moment 2 × 1e308 overflows.
  far.TrialM1 = 2;
  far.TrialM2 = 1;
  far.PlaceRadius1 = 1e308;
  QTest::newRow("moment beyond any number")
      << far << int(CorrFailure::NotFinite) << 0.0 << 0 << 0.0 << 0;
}

void TestCorrection2::solve() {
  QFETCH(TwoPlaneInput, in);
  QFETCH(int, failure);
  QFETCH(double, p1);
  QFETCH(int, angle1);
  QFETCH(double, p2);
  QFETCH(int, angle2);
  const TwoPlaneResult r = SolveTwoPlane(in);
  QCOMPARE(int(r.failure), failure);
  // ok must be true exactly when no failure is reported.
  QCOMPARE(r.ok, failure == int(CorrFailure::None));
  // On any failure all eight result coefficients must be zero; the other fields are not checked.
  if (!r.ok) {
    for (double c : r.R) QCOMPARE(c, 0.0);
    return;
  }
  QCOMPARE(r.PercentP1, p1);
  QCOMPARE(r.CorrAngleP1, angle1);
  QCOMPARE(r.PercentP2, p2);
  QCOMPARE(r.CorrAngleP2, angle2);
  // No trial masses are set, so the result stays in percent and the plane-1 mass equals its
  // percentage.
  QVERIFY(!r.grams);
  QCOMPARE(r.CorrMassP1, p1);
}

void TestCorrection2::rawAngle_data() {
  QTest::addColumn<Cx>("v");
  QTest::addColumn<int>("angle");
  // Each row name gives the degree value before rounding, that is, the angle plus 0.5. Halves go
  // to the even neighbour (90.5 to 90, -89.5 to -90), and negative results get 360 added, so -90
  // becomes 270.
  QTest::newRow("x=0 y>0: Round(90.5)") << Cx{0, 2} << 90;
  QTest::newRow("x=0 y<0: Round(-89.5)") << Cx{0, -2} << 270;
  QTest::newRow("x<0 on axis: Round(180.5)") << Cx{-1, 0} << 180;
  QTest::newRow("x>0 on axis: Round(0.5)") << Cx{1, 0} << 0;
  // The angle is about -1.15; adding 0.5 gives -0.65, which rounds to -1 and wraps to 359 rather
  // than 0.
  QTest::newRow("x>0 slightly negative") << Cx{1, -0.02} << 359;
  QTest::newRow("x>0 y>0") << Cx{1, 1} << 45;
  QTest::newRow("x>0 y<0") << Cx{1, -1} << 316;
  QTest::newRow("x<0 y>0") << Cx{-1, 1} << 136;
  QTest::newRow("x<0 y<0") << Cx{-1, -1} << 225;
  // 81.01 true degrees: 57.2829 per radian gives 80.99 + 0.5, which stays 81.
  const double skew = 81.01 / 57.29577951308232;
  // With a factor of 180 / pi the value would be 81.01 + 0.5 = 81.51 and round to 82. Getting 81
  // shows the smaller factor is in use.
  QTest::newRow("degree factor 57.2829") << Cx{std::cos(skew), std::sin(skew)} << 81;
  // The zero vector has no direction, and its angle is pinned to 0.
  QTest::newRow("zero vector") << Cx{0, 0} << 0;
}

void TestCorrection2::rawAngle() {
  QFETCH(Cx, v);
  QFETCH(int, angle);
  QCOMPARE(TwoPlaneRawAngle(v), angle);
}

// Phases have always been turned into radians with 3.14 / 180: 90 degrees is 1.57 rad, a
// little short of a right angle. Worked in Python.
void TestCorrection2::runVectorUsesThreePointFourteen_data() {
  QTest::addColumn<double>("amplitude");
  QTest::addColumn<double>("phase");
  QTest::addColumn<Cx>("expected");
  QTest::newRow("2 at 90") << 2.0 << 90.0 << Cx{0.0015926534214665267, 1.9999993658636692};
  QTest::newRow("1 at 180") << 1.0 << 180.0 << Cx{-0.9999987317275395, 0.0015926529164868282};
  QTest::newRow("3 at 45") << 3.0 << 45.0 << Cx{2.1221648075015995, 2.1204755433160978};
  QTest::newRow("0.5 at 300") << 0.5 << 300.0 << Cx{0.24884972188184462, -0.4336747812812368};
}

void TestCorrection2::runVectorUsesThreePointFourteen() {
  QFETCH(double, amplitude);
  QFETCH(double, phase);
  QFETCH(Cx, expected);
  const Cx v = RunVector(amplitude, phase);
  // Only the 3.14-based conversion passes at 1e-15: at 90 degrees, true pi would give a real part
  // near 1e-16 instead of 0.0016. The message prints 17 significant digits, enough to show the
  // double exactly.
  QVERIFY2(std::fabs(v.re - expected.re) < 1e-15, qPrintable(QString::number(v.re, 'g', 17)));
  QVERIFY2(std::fabs(v.im - expected.im) < 1e-15, qPrintable(QString::number(v.im, 'g', 17)));
}

// Whatever the coupling, the corrections must cancel the reference vibration on both channels.
// The percentages are |Y| and |X| of a solve by elimination in Python, to the nearest whole.
void TestCorrection2::solutionCancelsBothChannels_data() {
  QTest::addColumn<TwoPlaneInput>("in");
  QTest::addColumn<double>("p1");
  QTest::addColumn<double>("p2");
  TwoPlaneInput a;
  a.R = {1, 0.5, 0.2, -0.1, 0.3, 0.2, 0.8, -0.4};
  a.v.A0 = {0.5, 0.3};
  a.v.B0 = {-0.2, 0.7};
  QTest::newRow("mild coupling: 79.52 % and 97.85 %") << a << 80.0 << 98.0;
  TwoPlaneInput b;
  b.R = {-0.6, 0.9, 1.1, 0.4, 0.7, -0.7, -0.3, 1.2};
  b.v.A0 = {-2.0, 1.0};
  b.v.B0 = {0.4, -3.1};
  QTest::newRow("strong coupling: 65.27 % and 273.03 %") << b << 65.0 << 273.0;
}

void TestCorrection2::solutionCancelsBothChannels() {
  QFETCH(TwoPlaneInput, in);
  QFETCH(double, p1);
  QFETCH(double, p2);
  const TwoPlaneResult r = SolveTwoPlane(in);
  QVERIFY(r.ok);
  // R stores the four complex coefficients as re/im pairs in the order alpha, beta, gamma, delta.
  const Cx alpha{in.R[0], in.R[1]}, beta{in.R[2], in.R[3]};
  const Cx gamma{in.R[4], in.R[5]}, delta{in.R[6], in.R[7]};
  // Y, the plane-1 correction, acts through alpha on channel 1 and through beta on channel 2. X,
  // the plane-2 correction, acts through gamma and delta.
  const Cx ch1 = in.v.A0 + alpha * r.Y + gamma * r.X;
  const Cx ch2 = in.v.B0 + beta * r.Y + delta * r.X;
  // Norm2 is a squared magnitude, so 1e-20 bounds each residual at 1e-10.
  QVERIFY(Norm2(ch1) < 1e-20);
  QVERIFY(Norm2(ch2) < 1e-20);
  QCOMPARE(r.PercentP1, p1);
  QCOMPARE(r.PercentP2, p2);
}

void TestCorrection2::coefficientsDerivedOnlyWhenAllSmall_data() {
  QTest::addColumn<TwoPlaneInput>("in");
  QTest::addColumn<bool>("derived");
  TwoPlaneInput base;
  // Read the six vectors as A0, B0, then the run 1 pair, then the run 2 pair. The expected
  // coefficients below are differences from run 0: alpha = (2, 0) - (1, 0) = (1, 0), beta = (0,
  // 0.5), gamma = (0, 0.5) and delta = (0, 3) - (0, 1) = (0, 2).
  base.v = {{1, 0}, {0, 1}, {2, 0}, {0, 1.5}, {1, 0.5}, {0, 3}};
  TwoPlaneInput zeros = base;
  QTest::newRow("all zero") << zeros << true;
  TwoPlaneInput negative = base;
  // The test is signed: -5 is below 0.01, so these large values are still replaced by derived
  // ones.
  negative.R = {-5, -5, -5, -5, -5, -5, -5, -5};
  QTest::newRow("all negative: signed test") << negative << true;
  TwoPlaneInput justBelow = base;
  // Just under the 0.01 limit, so the coefficients are still derived.
  justBelow.R = {0.0099, 0, 0, 0, 0, 0, 0, 0};
  QTest::newRow("0.0099") << justBelow << true;
  TwoPlaneInput one = base;
  one.R = {0.01, 0, 0, 0, 0, 0, 0, 0};  // fails later (weak plane 1) but is used as given
  QTest::newRow("one at 0.01") << one << false;
}

void TestCorrection2::coefficientsDerivedOnlyWhenAllSmall() {
  QFETCH(TwoPlaneInput, in);
  QFETCH(bool, derived);
  const TwoPlaneResult r = SolveTwoPlane(in);
  QCOMPARE(r.derived, derived);
  if (derived) {
    QVERIFY(r.ok);
    const std::array<double, 8> expect{1, 0.0, 0, 0.5, 0, 0.5, 0, 2};
    // Adding 1.0 to both sides lets the fuzzy double comparison in QCOMPARE accept tiny residuals
    // where the expected value is 0.
    for (size_t k = 0; k < 8; ++k) QCOMPARE(r.R[k] + 1.0, expect[k] + 1.0);
  }
}

// Stored decoupled coefficients, so that X = -B0 and Y = -A0.
void TestCorrection2::resultLineGramsAndMoments() {
  SetDecoupled();
  BalancingInput& b = BalInput();
  // Both trial masses are set, so the results come in grams: 120 % of 10 g is 12 g, and 70 % of 5
  // g is 3.5 g.
  b.TrialM1 = 10;
  b.TrialM2 = 5;
  b.PlaceRadius1 = 100;
  b.PlaceRadius2 = 50;
  RunRecords& runs = Runs();
  // Raw angles -40 (shown 40) and 60 (shown 300), off the rounding edges.
  SetRun(runs.Run0V1o, runs.Run0F1, -Polar(1.2, -40.5 / 57.2829));
  SetRun(runs.Run0V2o, runs.Run0F2, -Polar(0.7, 59.5 / 57.2829));
  TwoPlaneCorrection c;
  const QDateTime when(QDate(2026, 1, 8), QTime(14, 3, 5));
  const CorrectionOutcome out = c.Compute(when);
  QVERIFY(out.ok);
  QVERIFY(c.HasResult());
  const CorrectionTexts& t = c.Texts();
  // Mass precision depends on size: 12.0 has one decimal and 3.50 has two. The angles are the
  // shown values 40 and 300.
  QCOMPARE(t.CorrLine2, QStringLiteral("M1=12.0 U1=40 M2=3.50 U2=300"));
  QCOMPARE(Corr().CorrLine2, t.CorrLine2);
  QCOMPARE(out.logLines.size(), 4);
  QCOMPARE(out.logLines[0], QStringLiteral("---"));
  QCOMPARE(out.logLines[1], QStringLiteral("Corr.Mass and angles ") + BalancingLogStamp(when));
  QVERIFY(BalancingLogStamp(when).endsWith(QStringLiteral(" 14:03:05")));
  QCOMPARE(out.logLines[2], t.CorrLine2);
  QCOMPARE(out.logLines[3], QStringLiteral("---"));
  QCOMPARE(t.LabelM1, QStringLiteral(" g."));
  QCOMPARE(t.LabelM22, QStringLiteral(" g."));
  QCOMPARE(Corr().CorrMassP1, 12.0);
  QCOMPARE(Corr().CorrMassP2, 3.5);
  // A moment is mass times placement radius: 12 g × 100 = 1200.0, and 3.5 g × 50 = 175.0.
  QCOMPARE(t.EditD1, QStringLiteral("1200.0"));
  QCOMPARE(t.EditD2, QStringLiteral("175.0"));
  QCOMPARE(Corr().StartD1, 1200.0);
  QCOMPARE(Corr().StartD2, 175.0);
  // The first computation sets only the start moments; EndD1 stays 0 until a later one.
  QCOMPARE(Corr().EndD1, 0.0);
  QVERIFY(!t.BladesShown);

  // Removing mass turns each shown angle by 180 degrees, 40 to 220 and 300 to 120. The stored
  // result line keeps the angles for adding mass.
  c.SetMethod(CorrectionMethod::RemoveMass);
  QCOMPARE(c.Texts().EditF1, QStringLiteral("220"));
  QCOMPARE(c.Texts().EditF2, QStringLiteral("120"));
  QCOMPARE(Corr().CorrAngleP1Shown, 220);
  QCOMPARE(Corr().CorrAngleP2Shown, 120);
  QCOMPARE(Corr().CorrLine2, QStringLiteral("M1=12.0 U1=40 M2=3.50 U2=300"));

  // A later computation (the check run) fills the end moments; the angles obey the method.
  b.PlaceRadius1 = 10;
  QVERIFY(c.Compute(when).ok);
  QCOMPARE(Corr().StartD1, 1200.0);
  QCOMPARE(Corr().EndD1, 120.0);
  QCOMPARE(Corr().EndD2, 175.0);
  // The method chosen before Compute still applies to the new result.
  QCOMPARE(c.Texts().EditF1, QStringLiteral("220"));
}

void TestCorrection2::percentModeTexts() {
  SetDecoupled();
  BalInput().TrialM1 = 10;  // only one trial mass: still percent
  BalInput().PlaceRadius1 = 100;
  RunRecords& runs = Runs();
  // Y = -(1.2, 0) gives 120 % and X = -(0, 0.7) gives 70 %. The texts show 120 without a decimal
  // and 70.0 with one.
  SetRun(runs.Run0V1o, runs.Run0F1, {1.2, 0});
  SetRun(runs.Run0V2o, runs.Run0F2, {0, 0.7});
  TwoPlaneCorrection c;
  QVERIFY(c.Compute().ok);
  const CorrectionTexts& t = c.Texts();
  QCOMPARE(t.EditM1, QStringLiteral("120"));
  QCOMPARE(t.EditM2, QStringLiteral("70.0"));
  QCOMPARE(t.LabelM1, QStringLiteral(" %"));
  QCOMPARE(t.LabelM2, QStringLiteral(" %"));
  // Without gram results no moment is computed, so both texts read "n.d." and StartD1 stays 0.
  QCOMPARE(t.EditD1, QStringLiteral("n.d."));
  QCOMPARE(t.EditD2, QStringLiteral("n.d."));
  QCOMPARE(Corr().StartD1, 0.0);
}

void TestCorrection2::bladesSecondMassOneDecimal() {
  SetDecoupled();
  // Six blades sit 60 degrees apart, blade k at (k - 1) × 60, so blade 1 is at 0 and blade 4 at
  // 180.
  BalInput().BladeCount = 6;
  RunRecords& runs = Runs();
  SetRun(runs.Run0V1o, runs.Run0F1, {1, 0});
  SetRun(runs.Run0V2o, runs.Run0F2, {0, 2});
  TwoPlaneCorrection c;
  QVERIFY(c.Compute().ok);
  const CorrectionTexts& t = c.Texts();
  QVERIFY(t.BladesShown);
  // Plane 1: 100 % at 180, right on blade 4.
  QCOMPARE(t.LabelZ11, QStringLiteral("Z4="));
  QCOMPARE(t.EditM11, QStringLiteral("100"));
  // A correction lying right on a blade needs no second blade, which shows as Z0 with 0.0.
  QCOMPARE(t.LabelZ12, QStringLiteral("Z0="));
  QCOMPARE(t.EditM12, QStringLiteral("0.0"));
  // Plane 2: 200 % at 90, between blades 2 (60) and 3 (120): 115.47 each.
  QCOMPARE(t.LabelZ21, QStringLiteral("Z2="));
  // Each of the two masses lies 30 degrees from 90, so together they give 2 × 115.47 × cos 30 =
  // 200. The first is shown whole and the second with one decimal.
  QCOMPARE(t.EditM21, QStringLiteral("115"));
  QCOMPARE(t.LabelZ22, QStringLiteral("Z3="));
  QCOMPARE(t.EditM22, QStringLiteral("115.5"));

  c.SetMethod(CorrectionMethod::RemoveMass);  // 180 -> 0 and 90 -> 270
  QCOMPARE(c.Texts().EditF1, QStringLiteral("0"));
  QCOMPARE(c.Texts().LabelZ11, QStringLiteral("Z1="));
  // 270 lies between blade 5 at 240 and blade 6 at 300.
  QCOMPARE(c.Texts().LabelZ21, QStringLiteral("Z5="));
  QCOMPARE(c.Texts().LabelZ22, QStringLiteral("Z6="));
}

void TestCorrection2::failureClearsAllCoefficients() {
  SetDecoupled();
  BalInput().BladeCount = 6;
  RunRecords& runs = Runs();
  SetRun(runs.Run0V1o, runs.Run0F1, {1, 0});
  SetRun(runs.Run0V2o, runs.Run0F2, {0, 2});
  TwoPlaneCorrection c;
  QVERIFY(c.Compute().ok);
  // A copy, so it keeps the successful texts after the failing Compute.
  const CorrectionTexts before = c.Texts();

  SetRun(runs.Run0V1o, runs.Run0F1, {10, 0});  // 1000 % in plane 1
  const CorrectionOutcome out = c.Compute();
  QVERIFY(!out.ok);
  QVERIFY(!c.HasResult());
  QCOMPARE(out.warning, QStringLiteral("Trial mass weight is wrong"));
  QCOMPARE(out.logLines, QStringList{QStringLiteral("---Trial mass weight is wrong---")});
  const BalancingInput& b = BalInput();
  // The failure zeroes every stored coefficient in the input, including R11 and R41 from
  // SetDecoupled.
  for (double v : {b.R11, b.R12, b.R21, b.R22, b.R31, b.R32, b.R41, b.R42}) QCOMPARE(v, 0.0);
  for (const QString& s : {c.Texts().EditM1, c.Texts().EditF1, c.Texts().EditM2, c.Texts().EditF2})
    QCOMPARE(s, QStringLiteral("n.d."));
  // Only the four main texts become "n.d."; the blade texts and the result line keep the values
  // from the last success.
  QCOMPARE(c.Texts().LabelZ21, before.LabelZ21);
  QCOMPARE(c.Texts().EditM22, before.EditM22);
  QCOMPARE(c.Texts().CorrLine2, before.CorrLine2);

  // After a failure, SetMethod leaves "n.d." in place and does not rebuild the blade labels.
  c.SetMethod(CorrectionMethod::RemoveMass);
  QCOMPARE(c.Texts().EditF1, QStringLiteral("n.d."));
  QCOMPARE(c.Texts().LabelZ11, before.LabelZ11);
}

void TestCorrection2::zeroCorrectionVector() {
  SetDecoupled();
  RunRecords& runs = Runs();
  runs.Run0F1 = 77;  // no amplitude: the phases mean nothing
  runs.Run0F2 = 13;
  TwoPlaneCorrection c;
  QVERIFY(c.Compute().ok);
  // Both corrections are zero, so both planes are flagged, and the line shows zero masses at angle
  // 0 whatever phases are stored.
  QVERIFY(c.Result().noCorrectionP1 && c.Result().noCorrectionP2);
  QCOMPARE(c.Texts().CorrLine2, QStringLiteral("M1=0.000 U1=0 M2=0.000 U2=0"));
  QCOMPARE(c.Texts().Note, QStringLiteral("No correction needed"));

  // (0, 2) gives X = (0, -2): 200 % at shown angle 90, as in the decoupled solve row, while plane
  // 1 stays at zero with angle 0.
  SetRun(runs.Run0V2o, runs.Run0F2, {0, 2});  // plane 2 only
  QVERIFY(c.Compute().ok);
  QVERIFY(c.Result().noCorrectionP1 && !c.Result().noCorrectionP2);
  QCOMPARE(c.Texts().EditF1, QStringLiteral("0"));
  QCOMPARE(c.Texts().EditF2, QStringLiteral("90"));
  QCOMPARE(c.Texts().Note, QStringLiteral("No correction needed in plane 1"));
}

// A new rotor: the eight coefficients come from the three runs and stay in the input.
void TestCorrection2::derivesFromRunVectors() {
  RunRecords& r = Runs();
  SetRun(r.Run0V1o, r.Run0F1, {1, 0});
  SetRun(r.Run0V2o, r.Run0F2, {0, 2});
  SetRun(r.Run1V1o, r.Run1F1, {2, 0});  // alpha = (1, 0)
  SetRun(r.Run1V2o, r.Run1F2, {0, 2});  // beta = 0
  SetRun(r.Run2V1o, r.Run2F1, {1, 0});  // gamma = 0
  SetRun(r.Run2V2o, r.Run2F2, {1, 2});  // delta = (1, 0)
  TwoPlaneCorrection c;
  QVERIFY(c.Compute().ok);
  QVERIFY(c.Result().derived);
  // SetRun goes through trigonometry, so the written coefficients are compared within 1e-12. R11,
  // R41 and R21 are the real parts of alpha, delta and beta.
  QVERIFY(std::fabs(BalInput().R11 - 1) < 1e-12);
  QVERIFY(std::fabs(BalInput().R41 - 1) < 1e-12);
  QVERIFY(std::fabs(BalInput().R21) < 1e-12);
  // The solution matches the decoupled case: 100 % at 180 in plane 1 and 200 % at 90 in plane 2.
  QCOMPARE(c.Texts().EditM1, QStringLiteral("100"));
  QCOMPARE(c.Texts().EditF1, QStringLiteral("180"));
  QCOMPARE(c.Texts().EditM2, QStringLiteral("200"));
  QCOMPARE(c.Texts().EditF2, QStringLiteral("90"));
}

QTEST_GUILESS_MAIN(TestCorrection2)
#include "test_correction2.moc"
