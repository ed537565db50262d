#pragma once

// Signals as a sound card would record them: sines, tachometer pulse trains and noise in volts,
// each channel optionally through a first-order high-pass like a card's coupling, scaled to the
// card's full scale. Written as 16-bit WAV for paplay, or kept as float frames.

#include <QFile>
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

namespace vintor::test {

struct SoundChannelSignal {
  // A sine: volts peak, Hz, phase in degrees at time zero (cos).
  double sineVolts = 0.0;
  double sineHz = 0.0;
  double sinePhaseDeg = 0.0;
  // Pulses once per revolution: High (pulseVolts) for pulseDeg of rotation before each mark;
  // the first mark at firstMark s, then every 60 / rpm s.
  double pulseVolts = 0.0;
  double rpm = 0.0;
  double pulseDeg = 15.0;
  double firstMark = 0.01;
  double noiseVolts = 0.0;   // RMS of white noise
  double highPassHz = 0.0;   // the card's coupling; 0: none
  double squareVolts = 0.0;  // a square wave of this peak-to-peak (+-half) at squareHz
  double squareHz = 0.0;
};

struct SoundSignalSpec {
  double rate = 48000.0;
  double seconds = 1.0;
  double voltsFullScale = 5.0;
  std::vector<SoundChannelSignal> channels;
  uint32_t seed = 11;
};

// The share of [a, b) (in s) that lies in the pulse of a train: area sampling, so that a step
// between two samples shows where it lies.
inline double PulseShare(const SoundChannelSignal& c, double a, double b) {
  const double period = 60.0 / c.rpm;
  const double width = c.pulseDeg / 360.0 * period;
  double share = 0.0;
  // Pulses end at firstMark + m * period (m from 0) and begin width earlier.
  const double m0 = std::max(0.0, std::floor((a - c.firstMark) / period));
  for (double m = m0; m <= m0 + 2; ++m) {
    const double end = c.firstMark + m * period;
    const double begin = end - width;
    share += std::max(0.0, std::min(b, end) - std::max(a, begin));
  }
  return share / (b - a);
}

// A square wave's value over [a, b), area sampled: +half in the first half of each period.
inline double SquareShare(const SoundChannelSignal& c, double a, double b) {
  const int steps = 16;
  double sum = 0.0;
  for (int i = 0; i < steps; ++i) {
    const double t = a + (b - a) * (i + 0.5) / steps;
    const double phase = t * c.squareHz - std::floor(t * c.squareHz);
    sum += phase < 0.5 ? 0.5 : -0.5;
  }
  return c.squareVolts * sum / steps;
}

// Interleaved frames, full scale +-1 (volts / voltsFullScale).
inline std::vector<float> MakeSound(const SoundSignalSpec& s) {
  const size_t frames = size_t(std::llround(s.seconds * s.rate));
  const size_t n = s.channels.size();
  std::vector<float> out(frames * n, 0.0f);
  std::mt19937 rng(s.seed);
  std::normal_distribution<double> gauss(0.0, 1.0);
  for (size_t ch = 0; ch < n; ++ch) {
    const SoundChannelSignal& c = s.channels[ch];
    // y[i] = a (y[i-1] + x[i] - x[i-1]): an RC high-pass sampled at the rate.
    const double a =
        c.highPassHz > 0 ? 1.0 / (1.0 + 2 * std::numbers::pi * c.highPassHz / s.rate) : 1.0;
    double xPrev = 0.0, yPrev = 0.0;
    for (size_t i = 0; i < frames; ++i) {
      const double t = double(i) / s.rate;
      double x = 0.0;
      if (c.sineVolts != 0.0)
        x += c.sineVolts * std::cos(2 * std::numbers::pi * c.sineHz * t +
                                    c.sinePhaseDeg * std::numbers::pi / 180);
      if (c.pulseVolts != 0.0 && c.rpm > 0)
        x += c.pulseVolts * PulseShare(c, t - 0.5 / s.rate, t + 0.5 / s.rate);
      if (c.squareVolts != 0.0) x += SquareShare(c, t - 0.5 / s.rate, t + 0.5 / s.rate);
      if (c.noiseVolts > 0) x += c.noiseVolts * gauss(rng);
      double y = x;
      if (c.highPassHz > 0) y = i == 0 ? x : a * (yPrev + x - xPrev);
      xPrev = x;
      yPrev = y;
      out[i * n + ch] = float(y / s.voltsFullScale);
    }
  }
  return out;
}

// 16-bit PCM WAV of interleaved frames (full scale +-1, clipped).
inline bool WriteWav(const QString& path, const std::vector<float>& samples, int rate,
                     int channels) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const uint32_t dataBytes = uint32_t(samples.size() * 2);
  QByteArray h;
  auto u32 = [&h](uint32_t v) { h.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&h](uint16_t v) { h.append(reinterpret_cast<const char*>(&v), 2); };
  h.append("RIFF");
  u32(36 + dataBytes);
  h.append("WAVEfmt ");
  u32(16);
  u16(1);
  u16(uint16_t(channels));
  u32(uint32_t(rate));
  u32(uint32_t(rate * channels * 2));
  u16(uint16_t(channels * 2));
  u16(16);
  h.append("data");
  u32(dataBytes);
  std::vector<int16_t> pcm(samples.size());
  for (size_t i = 0; i < samples.size(); ++i)
    pcm[i] = int16_t(std::clamp(std::lround(double(samples[i]) * 32767.0), -32767L, 32767L));
  return f.write(h) == h.size() &&
         f.write(reinterpret_cast<const char*>(pcm.data()), qint64(dataBytes)) == qint64(dataBytes);
}

}  // namespace vintor::test
