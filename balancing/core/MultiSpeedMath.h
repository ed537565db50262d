#pragma once

// Balancing over several speeds by least squares. A point is one channel at one speed; every
// run is measured at every point, and the correction minimises the residual over all points
// together instead of cancelling it at one speed.

#include <QString>
#include <array>
#include <vector>

#include "balancing/core/CorrectionMath.h"

namespace vintor {

inline constexpr int kLsMaxPlanes = 2;
inline constexpr int kLsMaxPoints = 16;  // two channels at eight speeds
// Above this the planes or points hardly tell the unbalance apart.
inline constexpr double kLsConditionLimit = 100.0;
// Minimax stops once an iteration moves the worst residual by less than this share.
inline constexpr double kMinimaxTolerance = 0.001;

inline const QString kLsIllConditioned =
    QStringLiteral("The planes or points do not separate the unbalance well");

// A measured 1x vector: amplitude in mm/s, phase in degrees.
struct PointReading {
  double amplitude = 0.0;
  double phase = 0.0;
};

struct LsInput {
  int planes = 1;                                             // 1 or 2
  std::vector<PointReading> run0;                             // the reference run at the M points
  std::array<std::vector<PointReading>, kLsMaxPlanes> trial;  // Run#1, Run#2 at the same points
  // Known coefficients, [plane][point]: the change one trial mass makes. When given, the trial
  // runs are not read.
  std::array<std::vector<Cx>, kLsMaxPlanes> known;
  std::vector<double> weights;  // empty: 1 at every point
  bool minimax = false;
  double TrialM1 = 0.0, TrialM2 = 0.0;            // g; 0: masses in percent of the trial mass
  double PlaceRadius1 = 0.0, PlaceRadius2 = 0.0;  // mm

  int Points() const { return static_cast<int>(run0.size()); }
  bool KnownCoefficients() const { return !known[0].empty(); }
};

// What is wrong with an input before anything is computed ("" when it can be solved).
QString LsInputProblem(const LsInput& in);

struct LsPlaneCorrection {
  Cx x;                  // in trial masses, measurement sense
  double percent = 0.0;  // of the trial mass; whole percent with two planes
  double mass = 0.0;     // grams or percent
  int32_t angle = 0;     // 0..359 from the trial mass point by the rotation
  bool noCorrection = false;
  double U = 0.0;  // g*mm (0 unless in grams)
};

struct LsResult {
  bool ok = false;
  CorrFailure failure = CorrFailure::None;
  QString problem;  // the input could not be used: LsInputProblem
  int planes = 1;
  bool grams = false;
  bool derived = false;                              // coefficients from the trial runs
  std::array<std::vector<Cx>, kLsMaxPlanes> coeffs;  // used, [plane][point]
  std::array<LsPlaneCorrection, kLsMaxPlanes> plane;
  std::vector<Cx> residual;  // predicted at each point after the correction, mm/s
  double worstResidual = 0.0;
  double condition = 0.0;  // of the weighted system; infinite when singular
  bool illConditioned = false;
  int solutions = 0;  // weighted solutions made: 1, more with minimax
};

// The reading as a vector, and back, with the conversion of the one-speed mode of that many
// planes, so that the square case reads like it.
Cx LsPointVector(int planes, PointReading reading);
PointReading LsPointReading(int planes, Cx v);

LsResult SolveLeastSquares(const LsInput& in);

// The residual left at every point by the corrections `x` (in trial masses).
std::vector<Cx> LsResidual(const std::array<std::vector<Cx>, kLsMaxPlanes>& coeffs,
                           const std::vector<Cx>& reference, int planes,
                           const std::array<Cx, kLsMaxPlanes>& x);

}  // namespace vintor
