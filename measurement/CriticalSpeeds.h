#pragma once

// Critical speeds in a run-up or coast-down track: a peak of the 1x amplitude together with a
// change of its phase, the amplification factor from the half-power points, and the separation
// margin to a service speed.

#include <vector>

#include "measurement/SpeedTracking.h"

namespace vintor {

// Least phase change between the half-power points for a peak to count as a resonance (a
// single lightly damped one turns the phase by about 90 degrees between them).
inline constexpr double kMinPhaseChange = 45.0;
// Fewest points between the half-power points for an amplification factor.
inline constexpr int kMinPointsForQ = 5;

// A peak of one channel with both half-power points inside the recorded range.
struct SpeedPeak {
  int channel = 1;
  double rpm = 0.0;           // middle of the half-power band: sqrt(N1 x N2)
  double amplitude = 0.0;     // the highest amplitude between N1 and N2, mm/s
  double phaseChange = 0.0;   // degrees from N1 to N2, positive when the phase grows with speed
  double n1 = 0.0, n2 = 0.0;  // half-power speeds
  int points = 0;             // points between N1 and N2
  bool hasQ = false;          // enough points for Q
  double Q = 0.0;             // rpm / (N2 - N1)
};

// A peak that runs into either end of the recorded range: a critical speed may lie beyond.
struct EdgePeak {
  int channel = 1;
  double rpm = 0.0;  // the point of the peak
  double amplitude = 0.0;
  bool top = false;  // at the highest speed (else the lowest)
};

struct CriticalSpeedResult {
  std::vector<SpeedPeak> critical;   // peaks with the phase change, by channel, then speed
  std::vector<SpeedPeak> peaksOnly;  // peaks without it: not taken for critical speeds
  std::vector<EdgePeak> edge;
};

// Looks for peaks in the amplitude divided by the square of the speed: an unbalance force grows
// as the square of the speed, and what is left is the machine's own response, whose peak and
// half-power band a resonance sets. Noise (scatter from point to point) does not make a peak.
CriticalSpeedResult FindCriticalSpeeds(const std::vector<TrackPoint>& points);

// The separation margin between a critical speed and the service speed.
struct SeparationMargin {
  double percent = 0.0;   // |Nc - Ns| / Ns x 100
  bool below = false;     // the critical speed lies below the service speed
  bool warn = false;      // under 15 % with Q of 2.5 or more (or Q not known)
  double required = 0.0;  // what API 684 asks for at this Q, percent (0: none)
  bool requiredKnown = false;
};
inline constexpr double kRuleOfThumbMargin = 15.0;
inline constexpr double kRuleOfThumbQ = 2.5;

SeparationMargin MarginTo(const SpeedPeak& critical, double serviceRpm);

// Takes the slow-roll vector of each channel (the mean vector of the points within 2 % of the
// lowest speed) off every point: runout and electrical noise that do not grow with speed.
void SubtractSlowRoll(std::vector<TrackPoint>& points);

}  // namespace vintor
