#pragma once

// What a multi-speed job knows of its rotor before the runs: planes, measuring channels, the
// service speeds and the trial masses, and the coefficients when they are known from an earlier
// job. The points of a job are every channel at every speed, speed by speed.

#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "balancing/core/MultiSpeedMath.h"

namespace vintor {

inline constexpr int kMsMaxSpeeds = 8;

struct MsPoint {
  int channel = 1;   // 1 or 2
  double rpm = 0.0;  // the speed it is measured at
};

struct MsRotor {
  QString name;
  int planes = 2;
  int channels = 2;            // 1: channel 1 only; 2: both channels at every speed
  std::vector<double> speeds;  // rev/min, in the order of the points
  int32_t BladeCount = 0;
  double TrialM1 = 0.0, TrialM2 = 0.0;            // g; 0: percent
  double PlaceRadius1 = 0.0, PlaceRadius2 = 0.0;  // mm
  // [plane][point]: the change one trial mass makes; empty while unknown.
  std::array<std::vector<Cx>, kLsMaxPlanes> coeffs;

  int Points() const { return channels * static_cast<int>(speeds.size()); }
  bool Known() const { return !coeffs[0].empty(); }
};

std::vector<MsPoint> MsPoints(int channels, const std::vector<double>& speeds);
// "Ch1 1500" (the column heading of a point).
QString MsPointName(const MsPoint& p);

// What is wrong with a speed list ("" when it can be used): one to eight distinct speeds above 0.
QString SpeedsProblem(const std::vector<double>& speeds);

// What is wrong with a rotor's description ("" when it can be used): planes and channels 1 or 2,
// one to eight distinct speeds above 0, at least as many points as planes, masses and radii not
// negative, a blade count of 0 or more than 2, and (when known) one coefficient per plane and
// point, all finite.
QString MsRotorProblem(const MsRotor& rotor);

// The speed list as the operator types it ("1000; 1500 2000": blanks or ";" between speeds,
// "." or "," before decimals), and back.
std::optional<std::vector<double>> ParseSpeeds(const QString& text);
QString SpeedsText(const std::vector<double>& speeds, const QString& separator = "; ");

}  // namespace vintor
