/*
 * Computes each channel's 1x vector from the fixed part and the unbalances, scales it to other
 * speeds with single-degree-of-freedom response ratios, and SimRotor turns this into samples. Its
 * constructor converts the vectors to peak millivolts once; each Next advances the drift, speed
 * and angle, then adds harmonics, noise and the tachometer pulse. One SimRandom seeded from the
 * configuration supplies start angle, drift, noise and bounce timing, so a seed and frame rate
 * give the same samples.
 */
#include "platform/SimRotor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vintor {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kDeg = std::numbers::pi / 180.0;
// Frames between two updates of the speed drift.
constexpr int kWanderStep = 64;

}  // namespace

std::complex<double> SimPlaneUnbalance(const SimConfig& config, int plane) {
  const SimPlane& p = config.Plane[plane];
  std::complex<double> u = std::polar(p.Unbalance.Amount, p.Unbalance.AngleDeg * kDeg);
  for (const SimMass& m : p.Masses) {
    const double r = m.RadiusMm > 0 ? m.RadiusMm : p.RadiusMm;
    // For a negative mass the sign goes in front of a unit vector: -2 g at 90 degrees, radius 100,
    // adds 200 g*mm at 270 degrees.
    u += m.Grams * r * std::polar(1.0, m.AngleDeg * kDeg);  // polar() wants rho >= 0
  }
  return u;
}

std::complex<double> SimUnbalanceResponse(const SimConfig& config, int channel) {
  std::complex<double> v = 0.0;
  for (int plane = 0; plane < 2; ++plane) {
    const std::complex<double> u = SimPlaneUnbalance(config, plane);
    if (u == 0.0) continue;
    // Example: 300 g*mm at 40 degrees with 15 mm/s at 30 degrees per 1000 g*mm adds 4.5 mm/s at 30
    // - 40 = 350 degrees.
    const SimPolar& k = config.Influence[channel][plane];
    // A mass ahead of the trial-mass point passes the sensor earlier, so its vibration peaks
    // at a smaller angle after the mark: rotor angles count against the measured phase.
    v += std::polar(k.Amount / 1000.0, k.AngleDeg * kDeg) * std::conj(u);
  }
  return v;
}

std::complex<double> SimMidResponse(const SimConfig& config, int channel) {
  const SimPolar& u = config.MidUnbalance;
  if (u.Amount == 0.0) return 0.0;
  const SimPolar& k = config.InfluenceMid[channel];
  return std::polar(k.Amount / 1000.0, k.AngleDeg * kDeg) *
         std::conj(std::polar(u.Amount, u.AngleDeg * kDeg));
}

std::complex<double> SimVibration1x(const SimConfig& config, int channel) {
  const SimChannel& s = channel == 0 ? config.Ch1 : config.Ch2;
  return std::polar(s.Amp1x, s.Phase1x * kDeg) + SimUnbalanceResponse(config, channel) +
         SimMidResponse(config, channel);
}

double SimSpeedAt(const SimConfig& config, double seconds) {
  if (config.RpmEnd < 0) return config.Rpm;
  // A RampTime of 0 or less jumps straight to RpmEnd. From 1480 to 370 over 30 s, at 10 s share is
  // 1/3: linear gives 1110 rev/min, coast 1480 * 0.25^(1/3), about 932.
  const double share = config.RampTime > 0 ? std::clamp(seconds / config.RampTime, 0.0, 1.0) : 1.0;
  if (config.RampShape == SimRampShape::Coast && config.Rpm > 0 && config.RpmEnd > 0)
    return config.Rpm * std::pow(config.RpmEnd / config.Rpm, share);
  return config.Rpm + (config.RpmEnd - config.Rpm) * share;
}

namespace {

// G(n) and its phase lag for one bearing.
std::complex<double> Response(const SimResonance& b, double rpm) {
  const double r = std::max(rpm, 0.0) / b.Rpm;
  // For r = 1 and damping 0.05, g = 1 / 0.1 = 10 and the lag is 90 degrees; far above resonance g
  // approaches r.
  const double g = r * r * r / std::hypot(1.0 - r * r, 2.0 * b.Damping * r);
  return std::polar(g, std::atan2(2.0 * b.Damping * r, 1.0 - r * r));
}

}  // namespace

std::complex<double> SimResponseRatio(const SimConfig& config, int bearing, double rpm) {
  const SimResonance& b = config.Resonance[bearing];
  const double ref = config.Rpm > 0 ? config.Rpm : config.RpmEnd;
  // Written with ! so a NaN speed counts as none; the ratio is 1 at the reference speed itself, so
  // the configured vectors hold exactly at Rpm.
  if (!(b.Rpm > 0) || !(ref > 0)) return 1.0;
  return Response(b, rpm) / Response(b, ref);
}

namespace {

double ReferenceSpeed(const SimConfig& config) {
  return config.Rpm > 0 ? config.Rpm : config.RpmEnd;
}

}  // namespace

std::complex<double> SimBendingRatio(const SimConfig& config, double rpm) {
  const double ref = ReferenceSpeed(config);
  if (!(config.Bending.Rpm > 0) || !(ref > 0)) return 1.0;
  return Response(config.Bending, rpm) / Response(config.Bending, ref);
}

std::complex<double> SimInfluenceAt(const SimConfig& config, int bearing, int plane, double rpm) {
  const SimPolar& k = config.Influence[bearing][plane];
  return std::polar(k.Amount, k.AngleDeg * kDeg) * SimResponseRatio(config, bearing, rpm);
}

std::complex<double> SimVibration1xAt(const SimConfig& config, int channel, double rpm) {
  const std::complex<double> mid = SimMidResponse(config, channel);
  const std::complex<double> whole =
      SimVibration1x(config, channel) + mid * (SimBendingRatio(config, rpm) - 1.0);
  return whole * SimResponseRatio(config, channel, rpm);
}

double SimRandom::Gauss() {
  if (haveSpare_) {
    haveSpare_ = false;
    return spare_;
  }
  // 1 - Uniform lies in (0, 1], so log never sees 0; Box-Muller gives two values, the second kept
  // for the next call.
  const double u = 1.0 - Uniform();  // (0, 1]
  const double v = Uniform();
  const double r = std::sqrt(-2.0 * std::log(u));
  spare_ = r * std::sin(kTwoPi * v);
  haveSpare_ = true;
  return r * std::cos(kTwoPi * v);
}

SimRotor::SimRotor(const SimConfig& c) : c_(c), random_(c.Seed) {
  theta_ = random_.Uniform();  // the recording starts somewhere in a revolution
  for (int ch = 0; ch < 2; ++ch) {
    const SimChannel& s = ch == 0 ? c.Ch1 : c.Ch2;
    Vib& v = vib_[ch];
    // Peak millivolts: 4.5 mm/s at 20 mV per mm/s gives 4.5 * 11.28 / 8 * 20 = 126.9 mV.
    v.a1 = s.Amp1x * 11.28 / 8.0 * s.Sensitivity;
    v.p1 = s.Phase1x * kDeg;
    // Without unbalance the fixed part stays exactly as given.
    const std::complex<double> mid = SimMidResponse(c, ch);
    if (SimUnbalanceResponse(c, ch) != 0.0 || mid != 0.0) {
      const std::complex<double> whole = SimVibration1x(c, ch);
      v.a1 = std::abs(whole) * 11.28 / 8.0 * s.Sensitivity;
      v.p1 = std::arg(whole);
    }
    mid_[ch] = mid * 11.28 / 8.0 * s.Sensitivity;
    // rest_ plus mid_ is the whole 1x at the reference speed, so only mid_ needs the bending
    // factor each frame.
    rest_[ch] = std::polar(v.a1, v.p1) - mid_[ch];
    if (mid != 0.0 && c.Bending.Rpm > 0 && ReferenceSpeed(c) > 0) bending_ = true;
    v.a2 = std::numbers::sqrt2 * s.Amp2x * s.Sensitivity;
    v.p2 = s.Phase2x * kDeg;
    v.a3 = std::numbers::sqrt2 * s.Amp3x * s.Sensitivity;
    v.p3 = s.Phase3x * kDeg;
    v.noise = s.Noise * s.Sensitivity;
    resonant_[ch] = c.Resonance[ch].Rpm > 0 && (c.Rpm > 0 || c.RpmEnd > 0);
    if (resonant_[ch]) atRef_[ch] = Response(c.Resonance[ch], c.Rpm > 0 ? c.Rpm : c.RpmEnd);
  }
  if (bending_) bendingAtRef_ = Response(c.Bending, ReferenceSpeed(c));
  ramp_ = c.RpmEnd >= 0;
  // A 15-degree pulse starts at 1 - 15/360, about 0.958 of a revolution, and falls at the mark.
  pulseStart_ = 1.0 - std::clamp(c.TachoWidthDeg, 0.0, 360.0) / 360.0;
}

void SimRotor::Next(double* mv) {
  if (c_.RpmWander > 0 && frame_ % kWanderStep == 0) {
    // Ornstein-Uhlenbeck drift: RMS RpmWander, correlation time WanderTime.
    const double dt = kWanderStep / frameRate_;
    // A WanderTime of 0 makes each step independent; the sqrt(1 - k^2) factor keeps the drift's
    // RMS at RpmWander for any k.
    const double k = c_.WanderTime > 0 ? std::exp(-dt / c_.WanderTime) : 0.0;
    wander_ = wander_ * k + c_.RpmWander * std::sqrt(1.0 - k * k) * random_.Gauss();
  }
  // Without a speed change the speed is Rpm itself, as it always was.
  const double base = ramp_ ? SimSpeedAt(c_, static_cast<double>(frame_) / frameRate_) : c_.Rpm;
  // frame_ is read before this increment, so the first frame sits at ramp time 0.
  ++frame_;
  const double speed = std::max(0.0, base + wander_);
  theta_ += speed / 60.0 / frameRate_;
  const bool mark = theta_ >= 1.0;
  theta_ -= std::floor(theta_);
  const double a = kTwoPi * theta_;
  const std::complex<double> bend =
      bending_ ? Response(c_.Bending, speed) / bendingAtRef_ : std::complex<double>(1.0);
  for (int ch = 0; ch < 2; ++ch) {
    const Vib& v = vib_[ch];
    double x;
    if (bending_) {
      std::complex<double> w = rest_[ch] + mid_[ch] * bend;
      if (resonant_[ch]) w *= Response(c_.Resonance[ch], speed) / atRef_[ch];
      x = std::abs(w) * std::cos(a - std::arg(w));
    } else if (resonant_[ch]) {
      const std::complex<double> k = Response(c_.Resonance[ch], speed) / atRef_[ch];
      x = v.a1 * std::abs(k) * std::cos(a - v.p1 - std::arg(k));
    } else {
      x = v.a1 * std::cos(a - v.p1);
    }
    if (v.a2 != 0) x += v.a2 * std::cos(2 * a - v.p2);
    if (v.a3 != 0) x += v.a3 * std::cos(3 * a - v.p3);
    if (v.noise != 0) x += v.noise * random_.Gauss();
    mv[ch] = x;
  }
  // The pulse ends where the revolution begins: its falling edge is the mark.
  bool high = theta_ >= pulseStart_;
  if (c_.TachoFault == SimTachoFault::NoSignal) high = false;
  if (c_.TachoFault == SimTachoFault::Bounce) {
    if (mark) StartBounce();
    high = high || Bouncing();
  }
  mv[2] = (high ? c_.TachoHeightMv : 0.0) + c_.TachoNoiseMv * random_.Gauss();
  mv[3] = random_.Gauss();
}

// A contact that bounces after it opens: 2 to 4 short pulses, evenly spread over a bounce
// that lasts from a third of TachoBounceMs to all of it.
void SimRotor::StartBounce() {
  // TachoBounceMs 3 gives a bounce from 1 ms (Uniform 0) up to nearly 3 ms.
  const double seconds = c_.TachoBounceMs / 1000.0 * (1.0 + 2.0 * random_.Uniform()) / 3.0;
  // Uniform below 1 times 3 truncates to 0, 1 or 2, so 2 to 4 pulses.
  bounces_ = 2 + static_cast<int>(random_.Uniform() * 3.0);
  bounceFrames_ = seconds * frameRate_;
  bounceStart_ = frame_;
  // A zero or negative bounce time turns the bounce off, so Bouncing never divides by it.
  if (!(bounceFrames_ > 0)) bounces_ = 0;
}

// Pulse i of n is high over the last 60 % of its share of the bounce.
bool SimRotor::Bouncing() const {
  if (bounces_ == 0) return false;
  const double t = static_cast<double>(frame_ - bounceStart_) / bounceFrames_;
  if (t >= 1.0) return false;
  const double share = t * bounces_;
  // Example: 3 pulses at t = 0.5 give share 1.5, fraction 0.5, which is at least 0.4, so the input
  // is high.
  return share - std::floor(share) >= 0.4;
}

}  // namespace vintor
