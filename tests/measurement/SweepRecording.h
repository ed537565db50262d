#pragma once

// Synthetic raw recordings of a rotor whose speed changes by a known law (linear or
// exponential in time), with a tachometer pulse that ends at each revolution's mark and a 1x
// component on each channel that may follow the speed. For the tracking tests and benchmarks.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace vintor::test {

struct SweepSpec {
  double seconds = 10.0;
  double rpm0 = 3000.0, rpm1 = 600.0;  // speed at the start and at the end
  bool exponential = false;            // speed exponential in time (a free coast-down)
  double startAngle = 0.3;             // revolutions after a mark at the first frame
  double pulseDegrees = 15.0;          // tachometer High before each mark
  int16_t tachoHigh = 1200;
  // The 1x vector of each channel at a speed: peak codes at the angle after the mark where the
  // component peaks.
  std::function<std::complex<double>(double rpm)> v1, v2;
  double h2 = 0.0;     // a 2nd harmonic on channel 1, peak codes
  double noise = 0.0;  // white noise on both channels, codes RMS
  double dc1 = 0.0, dc2 = 0.0;
  uint32_t seed = 11;
  static constexpr double kFrameRate = 25000.0;

  int64_t Frames() const { return static_cast<int64_t>(seconds * kFrameRate); }
  // Speed at t seconds.
  double Rpm(double t) const {
    if (exponential) return rpm0 * std::pow(rpm1 / rpm0, t / seconds);
    return rpm0 + (rpm1 - rpm0) * t / seconds;
  }
  // Revolutions turned from the start to t seconds.
  double Turns(double t) const {
    if (exponential) {
      const double k = std::log(rpm1 / rpm0) / seconds;
      return rpm0 / 60.0 * (std::exp(k * t) - 1.0) / k;
    }
    return (rpm0 * t + (rpm1 - rpm0) * t * t / (2.0 * seconds)) / 60.0;
  }
};

// Frame k (from 1) is sampled at t = k / 25000 s.
inline std::vector<int16_t> MakeSweep(const SweepSpec& s) {
  const int64_t frames = s.Frames();
  std::vector<int16_t> out(static_cast<size_t>(frames) * 4, 0);
  std::mt19937 rng(s.seed);
  std::normal_distribution<double> gauss(0.0, 1.0);
  const double pulse = s.pulseDegrees / 360.0;
  auto code = [](double v) {
    return static_cast<int16_t>(std::clamp(std::nearbyint(v), -2047.0, 2047.0));
  };
  for (int64_t k = 1; k <= frames; ++k) {
    const double t = static_cast<double>(k) / SweepSpec::kFrameRate;
    const double turns = s.startAngle + s.Turns(t);
    const double within = turns - std::floor(turns);  // revolutions after the last mark
    const double angle = 2.0 * std::numbers::pi * within;
    const double rpm = s.Rpm(t);
    double x[2] = {s.dc1, s.dc2};
    for (int ch = 0; ch < 2; ++ch) {
      const auto& f = ch == 0 ? s.v1 : s.v2;
      if (f) {
        const std::complex<double> v = f(rpm);
        x[ch] += std::abs(v) * std::cos(angle - std::arg(v));
      }
      if (s.noise > 0) x[ch] += s.noise * gauss(rng);
    }
    if (s.h2 != 0) x[0] += s.h2 * std::cos(2 * angle - 1.0);
    int16_t* f = out.data() + static_cast<size_t>(k - 1) * 4;
    f[0] = code(x[0]);
    f[1] = code(x[1]);
    f[2] = within >= 1.0 - pulse ? s.tachoHigh : 0;
  }
  return out;
}

}  // namespace vintor::test
