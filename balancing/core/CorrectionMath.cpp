/*
 * Turns coefficients, trial masses and run vectors into correction masses, angles and unbalance
 * moments for one or two planes, and splits a mass between blades. The FromRecords functions copy
 * the shared records into plain inputs. The Solve functions work only on those inputs and return a
 * result, so they need no shared state. A failure zeroes the coefficients in the result.
 * Single-plane and two-plane code keep separate degree conversions and angle rounding, so their
 * figures are not interchangeable.
 */
#include "balancing/core/CorrectionMath.h"

#include <charconv>
#include <cmath>

#include "base/Formatting.h"

namespace vintor {
namespace {

// Degrees per radian as each computation has always used them; the results the operators
// know depend on these exact figures, so they are not unified.
constexpr double kDegSingle = 57.29577951;         // single-plane phases and angle
constexpr double kRadTwo = 0.0174444444444444444;  // two-plane phases: 3.14 / 180
constexpr double kDegTwo = 57.2829;                // two-plane angles
constexpr double kDegBlade = 57.2957;              // blade split

// 360 - A, with 360 itself written 0.
int32_t TurnToRotationSense(int32_t raw) {
  // Example: raw 90 gives 270 and raw 359 gives 1. Raw 0 gives 360, which is written 0, so raw
  // angles 0..359 map into 0..359.
  const int32_t a = 360 - raw;
  return a == 360 ? 0 : a;
}

// The phase in degrees that `rad` degrees-to-radians turns into the angle `atan2` gave: a negative
// angle counts from a whole turn, which is not quite 360 where 3.14 stands for pi.
double PhaseFromAngle(double angle, double rad) {
  constexpr double kTurn = 6.283185307179586;
  // Dividing radians by radians-per-degree gives the caller's degrees. Example: atan2 of -pi/2
  // becomes 3pi/2 first, so the phase is never negative.
  return (angle < 0.0 ? angle + kTurn : angle) / rad;
}

// Zeroes only the coefficient, so a caller that writes R11/R12 back forgets it. K, P and the other
// figures already computed stay in the result.
SinglePlaneResult FailSingle(SinglePlaneResult r, CorrFailure why) {
  r.ok = false;
  r.failure = why;
  r.R11 = r.R12 = 0.0;
  return r;
}

TwoPlaneResult FailTwo(TwoPlaneResult r, CorrFailure why) {
  r.ok = false;
  r.failure = why;
  r.R.fill(0.0);
  return r;
}

}  // namespace

QString FailureCode(CorrFailure failure) {
  switch (failure) {
    case CorrFailure::None:
      return QString();
    case CorrFailure::NoTrialEffect:
      return QStringLiteral("no-trial-effect");
    case CorrFailure::TrialTooLight:
      return QStringLiteral("trial-too-light");
    case CorrFailure::Singular:
      return QStringLiteral("singular");
    case CorrFailure::WeakPlane1:
      return QStringLiteral("weak-plane1");
    case CorrFailure::Plane2TooLarge:
      return QStringLiteral("plane2-too-large");
    case CorrFailure::Plane1TooLarge:
      return QStringLiteral("plane1-too-large");
    case CorrFailure::NotFinite:
      return QStringLiteral("not-finite");
  }
  // Reached only for a value outside the enumerators, which gives the same empty key as None.
  return QString();
}

SinglePlaneInput SinglePlaneInputFromRecords() {
  const BalancingInput& b = BalInput();
  const RunRecords& r = Runs();
  SinglePlaneInput in;
  in.R11 = b.R11;
  in.R12 = b.R12;
  in.TrialM1 = b.TrialM1;
  in.PlaceRadius1 = b.PlaceRadius1;
  in.Run0V1o = r.Run0V1o;
  in.Run0F1 = r.Run0F1;
  in.Run1V1o = r.Run1V1o;
  in.Run1F1 = r.Run1F1;
  return in;
}

SinglePlaneResult SolveSinglePlane(const SinglePlaneInput& in) {
  SinglePlaneResult r;
  r.R11 = in.R11;
  r.R12 = in.R12;
  // A stored coefficient with a zero component counts as unknown.
  if (in.R11 * in.R12 == 0.0) {
    // The trial mass's effect is Run#1 minus Run#0. Example: Run#0 (5, 0°) and Run#1 (5, 90°) give
    // k ≈ (-5, 5).
    const Cx k =
        SinglePlaneVector(in.Run1V1o, in.Run1F1) - SinglePlaneVector(in.Run0V1o, in.Run0F1);
    r.R11 = k.re;
    r.R12 = k.im;
    r.derived = true;
  }

  r.K = std::sqrt(r.R11 * r.R11 + r.R12 * r.R12);
  // The negated test rejects NaN as well as zero.
  if (!(r.K > 0.0) || !std::isfinite(r.K)) return FailSingle(r, CorrFailure::NoTrialEffect);
  // Reference amplitude over the effect of one trial mass, in percent. Example: amplitude 5 with K
  // ≈ 7.07 gives P ≈ 70.7.
  r.P = 100.0 * in.Run0V1o / r.K;
  if (!(r.P < 1000.0)) return FailSingle(r, CorrFailure::TrialTooLight);

  double a;
  // The reference phase is turned by the coefficient's direction plus 180° so that it cancels.
  // atan only spans -90..90, so the sign of R11 picks the half: for R11 < 0 the extra half turn
  // cancels the 180. A zero R11 takes ±90 directly instead of dividing by zero.
  if (r.R11 == 0.0)
    a = in.Run0F1 + 180.0 - 90.0 * (r.R12 > 0.0 ? 1.0 : -1.0);
  else if (r.R11 > 0.0)
    a = in.Run0F1 + 180.0 - std::atan(r.R12 / r.R11) * kDegSingle;
  else
    a = in.Run0F1 - std::atan(r.R12 / r.R11) * kDegSingle;
  a = RoundHalfEven(a);
  // Into 0..359 whatever the phase; for the phases a measurement gives (0..360) this is one
  // subtraction or one addition of 360.
  a = std::fmod(a, 360.0);
  if (a < 0.0) a += 360.0;
  int32_t angle = static_cast<int32_t>(a);
  // Continuing the example: F0 = 0 and k = (-5, 5) give atan -45, so a = 45 and the angle is 315.
  // An angle of 0 stays 0.
  if (angle != 0) angle = 360 - angle;

  // Nothing to correct: the phase of a zero vibration is noise, so no angle is made up.
  if (r.P == 0.0) {
    r.noCorrection = true;
    angle = 0;
  }
  r.CorrAngle = angle;

  r.grams = in.TrialM1 > 0.0;
  // Example: P 70.7 with a 10 g trial mass gives M 7.07 g. With a 100 mm radius, U is 707 g*mm.
  r.M = r.grams ? r.P * in.TrialM1 / 100.0 : r.P;
  // A moment needs grams; a radius times a percentage is no g*mm figure.
  r.U = r.grams ? in.PlaceRadius1 * r.M : 0.0;
  if (!std::isfinite(r.M) || !std::isfinite(r.U)) return FailSingle(r, CorrFailure::NotFinite);
  r.ok = true;
  return r;
}

Cx SinglePlaneVector(double amplitude, double phaseDeg) {
  return {amplitude * std::cos(phaseDeg / kDegSingle), amplitude * std::sin(phaseDeg / kDegSingle)};
}

// Passing 1/kDegSingle as rad turns the division into a multiplication by kDegSingle.
double SinglePlanePhase(Cx v) { return PhaseFromAngle(std::atan2(v.im, v.re), 1.0 / kDegSingle); }

int32_t SinglePlaneAngle(Cx correction) {
  if (correction.re == 0.0 && correction.im == 0.0) return 0;
  // Unlike SolveSinglePlane, this angle comes straight from the vector's atan2 direction. It is
  // rounded before it is brought into 0..359.
  double a = std::fmod(RoundHalfEven(std::atan2(correction.im, correction.re) * kDegSingle), 360.0);
  if (a < 0.0) a += 360.0;
  return TurnToRotationSense(static_cast<int32_t>(a));
}

Cx RunVector(double amplitude, double phaseDeg) {
  // Example: phase 180 gives 3.14 rad, so sin is about 0.0016 rather than 0.
  const double rad = phaseDeg * kRadTwo;
  return {amplitude * std::cos(rad), amplitude * std::sin(rad)};
}

TwoPlaneVectors TwoPlaneVectorsFromRuns(const RunRecords& runs) {
  TwoPlaneVectors v;
  v.A0 = RunVector(runs.Run0V1o, runs.Run0F1);
  v.B0 = RunVector(runs.Run0V2o, runs.Run0F2);
  v.A1 = RunVector(runs.Run1V1o, runs.Run1F1);
  v.B1 = RunVector(runs.Run1V2o, runs.Run1F2);
  v.A2 = RunVector(runs.Run2V1o, runs.Run2F1);
  v.B2 = RunVector(runs.Run2V2o, runs.Run2F2);
  return v;
}

TwoPlaneInput TwoPlaneInputFromRecords() {
  const BalancingInput& b = BalInput();
  TwoPlaneInput in;
  // Same layout that SolveTwoPlane reads: plane 1 on channels 1 and 2, then plane 2 on channels 1
  // and 2.
  in.R = {b.R11, b.R12, b.R21, b.R22, b.R31, b.R32, b.R41, b.R42};
  in.TrialM1 = b.TrialM1;
  in.TrialM2 = b.TrialM2;
  in.PlaceRadius1 = b.PlaceRadius1;
  in.PlaceRadius2 = b.PlaceRadius2;
  in.v = TwoPlaneVectorsFromRuns(Runs());
  return in;
}

int32_t TwoPlaneRawAngle(Cx v) {
  if (v.re == 0.0 && v.im == 0.0) return 0;
  double a;
  if (v.re == 0.0)
    a = RoundHalfEven(90.0 * v.im / std::fabs(v.im) + 0.5);
  else if (v.re < 0.0)
    a = RoundHalfEven(std::atan(v.im / v.re) * kDegTwo + 180.0 + 0.5);
  else
    a = RoundHalfEven(std::atan(v.im / v.re) * kDegTwo + 0.5);
  if (a < 0.0) a += 360.0;
  return static_cast<int32_t>(a);
}

int32_t TwoPlaneAngle(Cx correction) { return TurnToRotationSense(TwoPlaneRawAngle(correction)); }

double TwoPlanePhase(Cx v) { return PhaseFromAngle(std::atan2(v.im, v.re), kRadTwo); }

TwoPlaneResult SolveTwoPlane(const TwoPlaneInput& in) {
  TwoPlaneResult r;
  r.R = in.R;
  const TwoPlaneVectors& v = in.v;
  // Signed on purpose: a stored set below 0.01 in every value counts as unknown.
  bool allSmall = true;
  for (double c : in.R) allSmall = allSmall && c < 0.01;
  if (allSmall) {
    // alpha and beta are plane 1's effect on channels 1 and 2; gamma and delta are plane 2's.
    const Cx a = v.A1 - v.A0, b = v.B1 - v.B0, g = v.A2 - v.A0, d = v.B2 - v.B0;
    r.R = {a.re, a.im, b.re, b.im, g.re, g.im, d.re, d.im};
    r.derived = true;
  }
  const Cx alpha{r.R[0], r.R[1]}, beta{r.R[2], r.R[3]};
  const Cx gamma{r.R[4], r.R[5]}, delta{r.R[6], r.R[7]};

  // Solves A0 + alpha*Y + gamma*X = 0 and B0 + beta*Y + delta*X = 0 for X by elimination. The
  // complex division is done as n*conj(d)/|d|^2.
  const Cx n = v.B0 * alpha - v.A0 * beta;
  const Cx d = beta * gamma - alpha * delta;
  const double d2 = Norm2(d);
  // Only an exactly zero determinant fails here. A tiny nonzero one passes and is caught by the
  // 999 % limits.
  if (d2 == 0.0) return FailTwo(r, CorrFailure::Singular);
  const Cx nd = n * Conj(d);
  r.X = {nd.re / d2, nd.im / d2};

  const Cx t = -(v.A0 + gamma * r.X);
  const double a2 = Norm2(alpha);
  // Y divides by alpha, so a plane-1 effect shorter than about 0.0316 (squared 0.001) is refused.
  if (a2 < 0.001) return FailTwo(r, CorrFailure::WeakPlane1);
  const Cx ta = t * Conj(alpha);
  r.Y = {ta.re / a2, ta.im / a2};

  // Non-finite figures (overflowing input) fail like oversized ones.
  r.PercentP2 = RoundHalfEven(100.0 * std::sqrt(Norm2(r.X)));
  // Plane 2 is checked first, so when both planes are too large the failure names plane 2.
  // Example: |X| = 1.5 trial masses gives 150.
  if (!(r.PercentP2 <= 999.0)) return FailTwo(r, CorrFailure::Plane2TooLarge);
  const int32_t raw2 = TwoPlaneRawAngle(r.X);
  r.PercentP1 = RoundHalfEven(100.0 * std::sqrt(Norm2(r.Y)));
  if (!(r.PercentP1 <= 999.0)) return FailTwo(r, CorrFailure::Plane1TooLarge);
  const int32_t raw1 = TwoPlaneRawAngle(r.Y);

  // Only an exact zero counts. A correction that rounds to 0 % still gets an angle.
  r.noCorrectionP1 = r.Y.re == 0.0 && r.Y.im == 0.0;
  r.noCorrectionP2 = r.X.re == 0.0 && r.X.im == 0.0;
  r.CorrAngleP1 = TurnToRotationSense(raw1);
  r.CorrAngleP2 = TurnToRotationSense(raw2);

  // Both trial masses are needed for grams; with either one missing, both planes stay in percent.
  r.grams = in.TrialM1 > 0.0 && in.TrialM2 > 0.0;
  r.CorrMassP1 = r.grams ? r.PercentP1 * in.TrialM1 / 100.0 : r.PercentP1;
  r.CorrMassP2 = r.grams ? r.PercentP2 * in.TrialM2 / 100.0 : r.PercentP2;
  r.U1 = r.grams ? in.PlaceRadius1 * r.CorrMassP1 : 0.0;
  r.U2 = r.grams ? in.PlaceRadius2 * r.CorrMassP2 : 0.0;
  for (double figure : {r.CorrMassP1, r.CorrMassP2, r.U1, r.U2})
    if (!std::isfinite(figure)) return FailTwo(r, CorrFailure::NotFinite);
  r.ok = true;
  return r;
}

int32_t ShownAngle(int32_t angle, CorrectionMethod method) {
  // Example: 270 removed gives 450 - 360 = 90. Inputs in 0..359 stay in 0..359.
  int32_t a = method == CorrectionMethod::RemoveMass ? angle + 180 : angle;
  if (a >= 360) a -= 360;
  return a;
}

double MassAsShown(double mass) {
  // A point separator lets from_chars, which ignores the locale, read the text back. If parsing
  // fails, v stays 0.
  const QByteArray text = FormatMassValue(mass, QLatin1Char('.')).toLatin1();
  double v = 0.0;
  std::from_chars(text.constData(), text.constData() + text.size(), v);
  return v;
}

BladeSplit SplitToBlades(double mass, int32_t angle, int32_t bladeCount) {
  BladeSplit s;
  if (bladeCount < 3) return s;
  s.valid = true;
  const int64_t n = bladeCount;
  // Brings any angle, negative ones too, into 0..359: -30 gives 330.
  const int64_t phi = ((static_cast<int64_t>(angle) % 360) + 360) % 360;
  // Exact integer form of x = phi * N / 360: blade i at or before the angle, i = floor(x) + 1.
  s.i = static_cast<int32_t>(phi * n / 360 + 1);
  if ((phi * n) % 360 == 0) {
    s.massI = mass;
    return s;
  }
  // The blade after the last wraps round to blade 1.
  s.j = s.i + 1 > bladeCount ? 1 : s.i + 1;
  const double pitch = 360.0 / static_cast<double>(n);
  const double thetaI = (s.i - 1) * pitch;
  const double thetaJ = (s.j - 1) * pitch;
  const double f = static_cast<double>(phi);
  // Sine rule: each part is mass * sin(gap to the other blade) / sin(180 - pitch). Example: N = 8,
  // phi = 100, blades at 90° and 135°: massI ≈ sin 35°/sin 135° ≈ 0.811 of the mass, massJ ≈ sin
  // 10°/sin 135° ≈ 0.246.
  const double sinGap = std::sin((180.0 - pitch) / kDegBlade);
  s.massI = mass * std::sin((thetaJ - f) / kDegBlade) / sinGap;
  s.massJ = mass * std::sin((f - thetaI) / kDegBlade) / sinGap;
  return s;
}

}  // namespace vintor
