#pragma once

// The rotor behind the simulated module: its 1x vibration from the planes' unbalance, and the
// signals it gives at the module's four inputs frame by frame.

#include <complex>
#include <cstdint>

#include "platform/SimConfig.h"

namespace vintor {

// The plane's unbalance (plane 0 or 1): as found plus every mass, g*mm as a complex number
// whose argument is the rotor angle.
std::complex<double> SimPlaneUnbalance(const SimConfig& config, int plane);
// What the planes' unbalances add to channel 0 or 1: the 1x vector in mm/s whose argument is
// the measured phase. Zero when no plane carries unbalance.
std::complex<double> SimUnbalanceResponse(const SimConfig& config, int channel);
// What the unbalance between the planes adds to channel 0 or 1 at Rpm (mm/s, measured phase).
std::complex<double> SimMidResponse(const SimConfig& config, int channel);
// The whole 1x vector of a channel at Rpm: its fixed part plus the unbalance responses.
std::complex<double> SimVibration1x(const SimConfig& config, int channel);

// The speed an acquisition has `seconds` after its start, without the drift.
double SimSpeedAt(const SimConfig& config, double seconds);
// How bearing 0 or 1 answers at `rpm` against the speed the coefficients are given at (Rpm, or
// RpmEnd when Rpm is 0): G(n) / G(ref) with G(n) = r^3 / sqrt((1 - r^2)^2 + (2 zeta r)^2),
// r = n / Nc, turned by the growth of the phase lag atan2(2 zeta r, 1 - r^2), which the
// program reads as a growing phase. 1 without a resonance at that bearing.
std::complex<double> SimResponseRatio(const SimConfig& config, int bearing, double rpm);
// How the bending mode answers at `rpm` against the speed the coefficients are given at, as a
// bearing does; 1 without a bending mode.
std::complex<double> SimBendingRatio(const SimConfig& config, double rpm);
// The influence coefficient of plane 0 or 1 at bearing 0 or 1 at `rpm`: mm/s per 1000 g*mm,
// whose argument is the measured phase.
std::complex<double> SimInfluenceAt(const SimConfig& config, int bearing, int plane, double rpm);
// A channel's whole 1x vector at `rpm`: its fixed part acts like an unbalance already there;
// the part from between the planes follows the bending mode besides the bearing.
std::complex<double> SimVibration1xAt(const SimConfig& config, int channel, double rpm);
// splitmix64: small, fast and the same everywhere, so a seed gives the same recording.
class SimRandom {
 public:
  explicit SimRandom(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }  // [0, 1)
  double Gauss();

 private:
  uint64_t state_;
  double spare_ = 0.0;
  bool haveSpare_ = false;
};

// The signals at the module's four inputs, in mV, frame by frame.
class SimRotor {
 public:
  explicit SimRotor(const SimConfig& c);

  void SetFrameRate(double framesPerSecond) { frameRate_ = framesPerSecond; }

  // Advances one frame; mv[0], mv[1] vibration, mv[2] tachometer, mv[3] the spare input.
  void Next(double* mv);

 private:
  struct Vib {
    double a1, p1, a2, p2, a3, p3, noise;
  };

  void StartBounce();
  bool Bouncing() const;

  SimConfig c_;
  SimRandom random_;
  Vib vib_[2]{};
  bool ramp_ = false;              // the speed changes
  bool resonant_[2]{};             // the channel's 1x follows its bearing's response
  std::complex<double> atRef_[2];  // the bearing's response at the speed the 1x is given at
  bool bending_ = false;           // part of the 1x follows the bending mode
  std::complex<double> bendingAtRef_;
  std::complex<double> rest_[2], mid_[2];  // the 1x at Rpm without and from the mid-span part
  double frameRate_ = 25000.0;
  double theta_ = 0.0;  // revolutions after the mark, [0, 1)
  double wander_ = 0.0;
  double pulseStart_ = 1.0;
  uint64_t frame_ = 0;
  int bounces_ = 0;  // none before the first mark
  double bounceFrames_ = 0.0;
  uint64_t bounceStart_ = 0;
};

}  // namespace vintor
