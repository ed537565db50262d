/*
 * Finds the correction vectors for one or two planes that best cancel the vibration read at
 * several points, by weighted least squares and, on request, by a minimax refinement.
 * SolveLeastSquares validates the input with LsInputProblem, builds each plane's coefficient
 * column from known values or as trial run minus reference run, and solves once with
 * SolveWeighted. Minimax then reweights and solves again repeatedly. A square system is handed to
 * the one-speed solvers through SolveSquare; otherwise Figures turns the vectors into percent,
 * mass, angle and moment. Residuals are filled in only when a correction came out.
 */
#include "balancing/core/MultiSpeedMath.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

#include "base/Formatting.h"

namespace vintor {
namespace {

using Z = std::complex<double>;

// Past this the system is singular for all practical purposes: rounding decides the answer.
constexpr double kSingularCondition = 1e12;
// Caps the weighted solves of a whole job, the first least-squares one included, because the
// caller's count starts at 1.
constexpr int kMaxMinimaxSolutions = 1000;

Z ToZ(Cx v) { return {v.re, v.im}; }
Cx ToCx(Z v) { return {v.real(), v.imag()}; }

// One weighted solve: ok stays false, and condition infinite, when the first column vanishes or
// the pair of columns is singular.
struct Weighted {
  bool ok = false;
  std::array<Z, kLsMaxPlanes> x{};
  double condition = std::numeric_limits<double>::infinity();
};

// min sum w|Ax + b|^2 by a QR factorisation of the weighted columns (Gram-Schmidt, done twice
// for the second column so that a nearly dependent pair keeps its small remainder honestly).
Weighted SolveWeighted(const std::array<std::vector<Z>, kLsMaxPlanes>& a, const std::vector<Z>& b,
                       const std::vector<double>& w, int planes) {
  Weighted out;
  const size_t m = b.size();
  std::vector<double> s(m);
  // Scaling each row by sqrt(w) turns sum w|Ax + b|^2 into a plain squared norm. w needs at least
  // m entries.
  for (size_t i = 0; i < m; ++i) s[i] = std::sqrt(w[i]);
  // Conjugates its first argument, so dot(u, u) is real and norm is the Hermitian length.
  auto dot = [&](const std::vector<Z>& u, const std::vector<Z>& v) {
    Z sum = 0.0;
    for (size_t i = 0; i < m; ++i) sum += std::conj(u[i]) * v[i];
    return sum;
  };
  auto norm = [&](const std::vector<Z>& u) { return std::sqrt(std::real(dot(u, u))); };

  std::vector<Z> q1(m), bs(m);
  for (size_t i = 0; i < m; ++i) {
    q1[i] = s[i] * a[0][i];
    bs[i] = s[i] * b[i];
  }
  const double r11 = norm(q1);
  // The negated test also rejects a NaN norm, so a zero, NaN or infinite first column leaves ok
  // false.
  if (!(r11 > 0.0) || !std::isfinite(r11)) return out;
  for (Z& v : q1) v /= r11;
  // The minimised residual is Ax + b, so the target is -b, and y1 is the first component of
  // Q^H(-b).
  const Z y1 = -dot(q1, bs);
  // One plane: x = y1 / r11, and a 1x1 R has condition 1.
  if (planes == 1) {
    out.x[0] = y1 / r11;
    out.condition = 1.0;
    out.ok = true;
    return out;
  }

  std::vector<Z> q2(m);
  for (size_t i = 0; i < m; ++i) q2[i] = s[i] * a[1][i];
  Z r12 = 0.0;
  // r12 adds up both projections, so R matches the q2 that is actually used.
  for (int pass = 0; pass < 2; ++pass) {
    const Z c = dot(q1, q2);
    for (size_t i = 0; i < m; ++i) q2[i] -= c * q1[i];
    r12 += c;
  }
  const double r22 = norm(q2);
  // Singular values of R = [r11 r12; 0 r22]: their product is r11 r22, the sum of their squares
  // the sum of the squared entries.
  const double sum = r11 * r11 + std::norm(r12) + r22 * r22;
  const double prod = r11 * r22;
  // With s1 s2 = prod and s1^2 + s2^2 = sum, the larger square is (sum + sqrt(sum^2 - 4 prod^2)) /
  // 2, and condition = s1^2 / (s1 s2) = s1/s2. Example: r11 = 2, r12 = 0, r22 = 1 gives sum 5,
  // prod 2, sqrt(1 * 9) = 3, big2 = 4, condition 2. The max with 0 keeps rounding from taking a
  // root of a negative.
  const double big2 = 0.5 * (sum + std::sqrt(std::max(0.0, (sum - 2 * prod) * (sum + 2 * prod))));
  out.condition = prod > 0.0 ? big2 / prod : std::numeric_limits<double>::infinity();
  // The negated test also catches NaN. Reporting infinity tells the caller the pair is singular,
  // and ok stays false.
  if (!(out.condition < kSingularCondition)) {
    out.condition = std::numeric_limits<double>::infinity();
    return out;
  }
  for (Z& v : q2) v /= r22;
  const Z y2 = -dot(q2, bs);
  // Back substitution on the upper triangular R: plane 2 first, then plane 1 from it.
  out.x[1] = y2 / r22;
  out.x[0] = (y1 - r12 * out.x[1]) / r11;
  out.ok = std::isfinite(std::abs(out.x[0])) && std::isfinite(std::abs(out.x[1]));
  return out;
}

// sqrt(w)|r| per point is the term whose square enters the weighted sum, so Worst of it is the
// weighted measure that Minimax lowers.
std::vector<double> WeightedAbs(const std::vector<Z>& r, const std::vector<double>& w) {
  std::vector<double> e(r.size());
  for (size_t i = 0; i < r.size(); ++i) e[i] = std::sqrt(w[i]) * std::abs(r[i]);
  return e;
}

// b plus the sum of a_j x_j: the vibration predicted at each point after the corrections.
std::vector<Z> Residual(const std::array<std::vector<Z>, kLsMaxPlanes>& a, const std::vector<Z>& b,
                        int planes, const std::array<Z, kLsMaxPlanes>& x) {
  std::vector<Z> r = b;
  for (int j = 0; j < planes; ++j)
    for (size_t i = 0; i < r.size(); ++i)
      r[i] += a[static_cast<size_t>(j)][i] * x[static_cast<size_t>(j)];
  return r;
}

double Worst(const std::vector<double>& e) {
  // An empty list counts as no residual.
  return e.empty() ? 0.0 : *std::max_element(e.begin(), e.end());
}

// Lawson's iteration: each point's weight grows with its weighted residual until the largest
// one is as small as it gets. The best solution seen is kept, so the worst residual never ends
// above the least-squares one.
std::array<Z, kLsMaxPlanes> Minimax(const std::array<std::vector<Z>, kLsMaxPlanes>& a,
                                    const std::vector<Z>& b, const std::vector<double>& w,
                                    int planes, std::array<Z, kLsMaxPlanes> x, int& solutions) {
  const size_t m = b.size();
  // u holds the Lawson weights, all equal at first. uw = u*w is what gets solved, so the caller's
  // weights keep applying.
  std::vector<double> u(m, 1.0), uw(m);
  double prev = Worst(WeightedAbs(Residual(a, b, planes, x), w));
  double best = prev;
  std::array<Z, kLsMaxPlanes> bestX = x;
  // Stops at the solve cap, or at once when the worst residual is already zero.
  while (solutions < kMaxMinimaxSolutions && prev > 0.0) {
    const std::vector<double> e = WeightedAbs(Residual(a, b, planes, x), w);
    double total = 0.0;
    for (size_t i = 0; i < m; ++i) total += u[i] * e[i];
    if (!(total > 0.0)) break;
    for (size_t i = 0; i < m; ++i) {
      // Normalised by total, so u sums to 1 after each step. Example: u = 1, 1 and e = 3, 1 give
      // total 4 and u = 0.75, 0.25, shifting weight to the worse point.
      u[i] = u[i] * e[i] / total;
      uw[i] = u[i] * w[i];
    }
    const Weighted next = SolveWeighted(a, b, uw, planes);
    ++solutions;
    // Too few points keep a weight to fix the planes: nothing better can come.
    if (!next.ok) break;
    x = next.x;
    const double worst = Worst(WeightedAbs(Residual(a, b, planes, x), w));
    if (worst < best) {
      best = worst;
      bestX = x;
    }
    // A relative change below kMinimaxTolerance ends the loop: with prev = 2.0, any worst within
    // 0.002 of it stops.
    if (std::fabs(worst - prev) < kMinimaxTolerance * prev) break;
    prev = worst;
  }
  // This is the starting x when no iteration beat it.
  return bestX;
}

// A square system has one exact solution; the one-speed arithmetic gives it with the very
// roundings and limits its windows show, so both modes read alike.
bool SolveSquare(const LsInput& in, LsResult& r, std::array<Z, kLsMaxPlanes>& x) {
  // Returns false only when known coefficients cannot be passed to the one-speed solver; the
  // caller then falls back to Figures. Otherwise r is filled from the one-speed result, even when
  // that failed, and returns true.
  const bool known = in.KnownCoefficients();
  if (in.planes == 1) {
    SinglePlaneInput sp;
    if (known) {
      sp.R11 = in.known[0][0].re;
      sp.R12 = in.known[0][0].im;
      // A zero component would make it derive from runs it does not have.
      if (sp.R11 * sp.R12 == 0.0) return false;
    } else {
      sp.Run1V1o = in.trial[0][0].amplitude;
      sp.Run1F1 = in.trial[0][0].phase;
    }
    sp.TrialM1 = in.TrialM1;
    sp.PlaceRadius1 = in.PlaceRadius1;
    sp.Run0V1o = in.run0[0].amplitude;
    sp.Run0F1 = in.run0[0].phase;
    const SinglePlaneResult s = SolveSinglePlane(sp);
    r.failure = s.failure;
    r.ok = s.ok;
    LsPlaneCorrection& p = r.plane[0];
    // With one plane x is not replaced, so p.x and the residuals come from the least-squares
    // vector.
    p.x = ToCx(x[0]);
    p.percent = s.P;
    p.mass = s.M;
    p.angle = s.CorrAngle;
    p.noCorrection = s.noCorrection;
    p.U = s.U;
    return true;
  }
  TwoPlaneInput tp;
  if (known) {
    tp.R = {in.known[0][0].re, in.known[0][0].im, in.known[0][1].re, in.known[0][1].im,
            in.known[1][0].re, in.known[1][0].im, in.known[1][1].re, in.known[1][1].im};
    // A set below 0.01 in every value would be derived from runs it does not have.
    if (std::all_of(tp.R.begin(), tp.R.end(), [](double c) { return c < 0.01; })) return false;
  } else {
    tp.v.A1 = LsPointVector(2, in.trial[0][0]);
    tp.v.B1 = LsPointVector(2, in.trial[0][1]);
    tp.v.A2 = LsPointVector(2, in.trial[1][0]);
    tp.v.B2 = LsPointVector(2, in.trial[1][1]);
  }
  tp.v.A0 = LsPointVector(2, in.run0[0]);
  tp.v.B0 = LsPointVector(2, in.run0[1]);
  tp.TrialM1 = in.TrialM1;
  tp.TrialM2 = in.TrialM2;
  tp.PlaceRadius1 = in.PlaceRadius1;
  tp.PlaceRadius2 = in.PlaceRadius2;
  const TwoPlaneResult t = SolveTwoPlane(tp);
  r.failure = t.failure;
  r.ok = t.ok;
  // Plane 1 takes Y and plane 2 takes X of the two-plane result.
  r.plane[0] = {t.Y, t.PercentP1, t.CorrMassP1, t.CorrAngleP1, t.noCorrectionP1, t.U1};
  r.plane[1] = {t.X, t.PercentP2, t.CorrMassP2, t.CorrAngleP2, t.noCorrectionP2, t.U2};
  // Replaced only on success, so the residuals are those of the one-speed vectors.
  if (t.ok) x = {ToZ(t.Y), ToZ(t.X)};
  return true;
}

// Percent, mass, angle and moment of each plane from its correction vector, with the limits
// of the one-speed mode of that many planes.
void Figures(const LsInput& in, const std::array<Z, kLsMaxPlanes>& x, LsResult& r) {
  const double trial[2] = {in.TrialM1, in.TrialM2};
  const double radius[2] = {in.PlaceRadius1, in.PlaceRadius2};
  // Two planes check plane 2 first, as the two-plane window does.
  for (int j = in.planes - 1; j >= 0; --j) {
    LsPlaneCorrection& p = r.plane[static_cast<size_t>(j)];
    p.x = ToCx(x[static_cast<size_t>(j)]);
    // Correction size in percent of the trial mass: |x| = 0.25 gives 25.
    const double size = 100.0 * std::abs(x[static_cast<size_t>(j)]);
    if (in.planes == 1) {
      p.percent = size;
      // One plane keeps the unrounded percent and fails at 1000 or more, or on NaN. The early
      // return leaves r.ok false.
      if (!(size < 1000.0)) {
        r.failure = CorrFailure::TrialTooLight;
        return;
      }
      p.angle = SinglePlaneAngle(p.x);
    } else {
      // Two planes round to whole percent, half to even: 999.5 becomes 1000 and fails.
      p.percent = RoundHalfEven(size);
      if (!(p.percent <= 999.0)) {
        // Plane 2 is checked first, so when both are too large the failure names plane 2.
        r.failure = j == 0 ? CorrFailure::Plane1TooLarge : CorrFailure::Plane2TooLarge;
        return;
      }
      p.angle = TwoPlaneAngle(p.x);
    }
    p.noCorrection = p.x.re == 0.0 && p.x.im == 0.0;
    // Example: 25 percent of a 40 g trial mass is 10 g, and at a radius of 100 mm that gives U =
    // 1000 g*mm.
    p.mass = r.grams ? p.percent * trial[j] / 100.0 : p.percent;
    p.U = r.grams ? radius[j] * p.mass : 0.0;
  }
  r.ok = true;
}

}  // namespace

// Runs the checks in order and returns the first message. Empty runs, such as trial[1] with one
// plane, pass the finiteness test.
QString LsInputProblem(const LsInput& in) {
  if (in.planes != 1 && in.planes != 2) return QStringLiteral("planes must be 1 or 2");
  const int m = in.Points();
  if (m < in.planes) return QStringLiteral("fewer points than planes");
  if (m > kLsMaxPoints) return QStringLiteral("more than %1 points").arg(kLsMaxPoints);
  for (int j = 0; j < in.planes; ++j) {
    // Each used plane needs a list as long as the reference run, from known coefficients or from
    // the trial runs.
    const auto& list = in.KnownCoefficients() ? in.known[static_cast<size_t>(j)].size()
                                              : in.trial[static_cast<size_t>(j)].size();
    if (static_cast<int>(list) != m) return QStringLiteral("runs of different lengths");
  }
  if (!in.weights.empty()) {
    if (static_cast<int>(in.weights.size()) != m)
      return QStringLiteral("one weight per point is needed");
    for (double v : in.weights)
      if (!(v > 0.0) || !std::isfinite(v)) return QStringLiteral("a weight that is not positive");
  }
  const double trial[2] = {in.TrialM1, in.TrialM2};
  for (int j = 0; j < in.planes; ++j)
    if (!(trial[j] >= 0.0)) return QStringLiteral("a negative trial mass");
  const auto finite = [](const std::vector<PointReading>& run) {
    return std::all_of(run.begin(), run.end(), [](PointReading p) {
      return std::isfinite(p.amplitude) && std::isfinite(p.phase);
    });
  };
  if (!finite(in.run0) || !finite(in.trial[0]) || !finite(in.trial[1]))
    return QStringLiteral("a reading that is not a number");
  return QString();
}

Cx LsPointVector(int planes, PointReading reading) {
  // One plane and two planes use their own one-speed conversion, so a square job matches that
  // mode.
  return planes == 1 ? SinglePlaneVector(reading.amplitude, reading.phase)
                     : RunVector(reading.amplitude, reading.phase);
}

PointReading LsPointReading(int planes, Cx v) {
  const double phase = planes == 1 ? SinglePlanePhase(v) : TwoPlanePhase(v);
  // Amplitude by hypot; only the phase convention depends on the plane count.
  return {std::hypot(v.re, v.im), phase};
}

// Same sum as the solver's residual, over the project's complex type.
std::vector<Cx> LsResidual(const std::array<std::vector<Cx>, kLsMaxPlanes>& coeffs,
                           const std::vector<Cx>& reference, int planes,
                           const std::array<Cx, kLsMaxPlanes>& x) {
  std::vector<Cx> r = reference;
  for (int j = 0; j < planes; ++j)
    for (size_t i = 0; i < r.size(); ++i)
      r[i] = r[i] + coeffs[static_cast<size_t>(j)][i] * x[static_cast<size_t>(j)];
  return r;
}

LsResult SolveLeastSquares(const LsInput& in) {
  LsResult r;
  r.planes = in.planes;
  r.problem = LsInputProblem(in);
  // Unusable input is reported as Singular, with the reason in problem.
  if (!r.problem.isEmpty()) {
    r.failure = CorrFailure::Singular;
    return r;
  }
  const size_t m = static_cast<size_t>(in.Points());
  // Grams only when every used trial mass is positive; otherwise masses stay in percent of the
  // trial mass.
  r.grams = in.TrialM1 > 0.0 && (in.planes == 1 || in.TrialM2 > 0.0);

  std::vector<Z> b(m);
  for (size_t i = 0; i < m; ++i) b[i] = ToZ(LsPointVector(in.planes, in.run0[i]));
  std::array<std::vector<Z>, kLsMaxPlanes> a;
  r.derived = !in.KnownCoefficients();
  for (size_t j = 0; j < static_cast<size_t>(in.planes); ++j) {
    a[j].resize(m);
    r.coeffs[j].resize(m);
    for (size_t i = 0; i < m; ++i) {
      // A derived coefficient is the trial run minus the reference run at the same point: the
      // change one trial mass made there.
      const Cx c = r.derived ? LsPointVector(in.planes, in.trial[j][i]) -
                                   LsPointVector(in.planes, in.run0[i])
                             : in.known[j][i];
      r.coeffs[j][i] = c;
      a[j][i] = ToZ(c);
    }
  }
  std::vector<double> w = in.weights;
  if (w.empty()) w.assign(m, 1.0);

  const Weighted first = SolveWeighted(a, b, w, in.planes);
  r.solutions = 1;
  r.condition = first.condition;
  // The negated test marks an infinite or NaN condition as ill-conditioned too.
  r.illConditioned = !(first.condition <= kLsConditionLimit);
  std::array<Z, kLsMaxPlanes> x = first.x;
  // Minimax runs only on a usable first solve with more points than planes.
  if (first.ok && in.minimax && m > static_cast<size_t>(in.planes))
    x = Minimax(a, b, w, in.planes, x, r.solutions);

  // SolveSquare is called only in the square case. When it returns false, control falls through to
  // the branches below.
  if (static_cast<int>(m) == in.planes && SolveSquare(in, r, x)) {
    // The one-speed arithmetic decided; its corrections are the exact solution.
  } else if (!first.ok) {
    // A vanishing single column means the trial run changed nothing.
    r.failure = in.planes == 1 ? CorrFailure::NoTrialEffect : CorrFailure::Singular;
  } else {
    Figures(in, x, r);
  }
  if (!r.ok) return r;

  const std::vector<Z> res = Residual(a, b, in.planes, x);
  r.residual.resize(m);
  for (size_t i = 0; i < m; ++i) {
    r.residual[i] = ToCx(res[i]);
    // Unweighted largest magnitude, unlike the weighted measure Minimax lowers.
    r.worstResidual = std::max(r.worstResidual, std::abs(res[i]));
  }
  return r;
}

}  // namespace vintor
