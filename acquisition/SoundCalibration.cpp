#include "acquisition/SoundCalibration.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "platform/Services.h"
#include "platform/SoundCapture.h"

namespace vintor {
namespace {

// The start of a recording is left out: the input settles.
constexpr double kSettleSeconds = 0.1;
// A sine reference must hold this share of the signal's RMS.
constexpr double kMinPurity = 0.95;
// Steps whose decays differ more than this (relative RMS) are no first-order coupling.
constexpr double kMaxSpread = 0.10;
// Below this the roll-off changes no phase worth correcting (0.6 degrees at 5 Hz).
constexpr double kMinCornerHz = 0.05;
// Samples next to a step are left out of the decay fit (the card's filter smears the step).
constexpr int kEdgeGuard = 4;

QString Num(double v, int decimals) { return QLocale::c().toString(v, 'f', decimals); }

// y = d + a exp(-t / tau).
struct Decay {
  double d = 0.0, a = 0.0, tau = INFINITY;
  double At(double t) const { return d + a * std::exp(-t / tau); }
};

// The decay that fits x[begin, end) best, t counted from the sample `zero`: for each tau the
// best d and a are linear least squares; tau itself by a golden-section search on its log.
Decay FitDecay(const std::vector<float>& x, size_t begin, size_t end, size_t zero, double rate) {
  const size_t step = std::max<size_t>(1, (end - begin) / 2000);
  const auto solve = [&](double tau, Decay* out) {
    double sg = 0, sgg = 0, sy = 0, sgy = 0, syy = 0;
    int n = 0;
    for (size_t i = begin; i < end; i += step) {
      const double g = std::exp(-double(i - zero) / rate / tau);
      const double y = x[i];
      sg += g, sgg += g * g, sy += y, sgy += g * y, syy += y * y, ++n;
    }
    const double det = n * sgg - sg * sg;
    Decay fit;
    fit.tau = tau;
    if (std::abs(det) < 1e-300) {
      fit.d = sy / n;
    } else {
      fit.a = (n * sgy - sg * sy) / det;
      fit.d = (sy - fit.a * sg) / n;
    }
    if (out) *out = fit;
    // The residual sum of squares.
    return syy - fit.d * sy - fit.a * sgy;
  };
  const double span = double(end - zero) / rate;
  double lo = std::log(2.0 / rate), hi = std::log(1000.0 * span);
  const double golden = (std::sqrt(5.0) - 1) / 2;
  double u1 = hi - golden * (hi - lo), u2 = lo + golden * (hi - lo);
  double f1 = solve(std::exp(u1), nullptr), f2 = solve(std::exp(u2), nullptr);
  for (int i = 0; i < 80; ++i) {
    if (f1 < f2) {
      hi = u2, u2 = u1, f2 = f1;
      u1 = hi - golden * (hi - lo);
      f1 = solve(std::exp(u1), nullptr);
    } else {
      lo = u1, u1 = u2, f1 = f2;
      u2 = lo + golden * (hi - lo);
      f2 = solve(std::exp(u2), nullptr);
    }
  }
  Decay fit;
  solve(std::exp((lo + hi) / 2), &fit);
  // No decay within a thousand times the segment: as good as DC-coupled.
  if ((lo + hi) / 2 > std::log(999.0 * span)) fit.tau = INFINITY;
  return fit;
}

// Where the settled part of a reference recording begins; an error when too little is left.
size_t SettledStart(const std::vector<float>& x, double rate, SoundCalibration* c) {
  const size_t from = size_t(kSettleSeconds * rate);
  if (x.size() < from + size_t(0.4 * rate))
    c->error = QStringLiteral("the reference recording is too short");
  return from;
}

}  // namespace

SoundCalibration CalibrateFromSine(const std::vector<float>& x, double rate, double voltsRms,
                                   double cornerHz) {
  SoundCalibration c;
  const size_t from = SettledStart(x, rate, &c);
  if (!c.error.isEmpty()) return c;
  double mean = 0.0;
  for (size_t i = from; i < x.size(); ++i) mean += x[i];
  mean /= double(x.size() - from);
  double square = 0.0;
  for (size_t i = from; i < x.size(); ++i) square += (x[i] - mean) * (x[i] - mean);
  const double hysteresis = 0.5 * std::sqrt(square / double(x.size() - from));
  // The frequency from the rising zero crossings, each after the signal was well below zero
  // (noise crosses zero many times around each one).
  double first = -1, last = -1;
  int crossings = 0;
  bool armed = false;
  for (size_t i = from + 1; i < x.size(); ++i) {
    const double a = x[i - 1] - mean, b = x[i] - mean;
    if (b < -hysteresis) armed = true;
    if (armed && a < 0 && b >= 0) {
      const double t = double(i - 1) + a / (a - b);
      if (first < 0) first = t;
      last = t;
      ++crossings;
      armed = false;
    }
  }
  if (crossings < 10) {
    c.error = QStringLiteral("no sine found in the reference recording");
    return c;
  }
  c.hz = double(crossings - 1) * rate / (last - first);
  // Its component over the whole periods between the first and the last crossing.
  std::complex<double> sum;
  double total = 0.0;
  const size_t a = size_t(std::ceil(first)), b = size_t(std::floor(last));
  for (size_t i = a; i < b; ++i) {
    const double v = x[i] - mean;
    sum += v * std::polar(1.0, -2 * std::numbers::pi * c.hz * double(i) / rate);
    total += v * v;
  }
  const double rms = std::abs(sum) * 2.0 / double(b - a) / std::sqrt(2.0);
  const double allRms = std::sqrt(total / double(b - a));
  if (!(rms > 0) || rms < kMinPurity * allRms) {
    c.error = QStringLiteral("the reference is no clean sine: %1 % of it at %2 Hz")
                  .arg(Num(100 * rms / allRms, 0), Num(c.hz, 1));
    return c;
  }
  c.level = rms;
  c.voltsFullScale = voltsRms * HighPassAt(cornerHz, c.hz).gain / rms;
  return c;
}

SoundCalibration CalibrateFromSteps(const std::vector<float>& x, double rate,
                                    double voltsPeakToPeak) {
  SoundCalibration c;
  const size_t from = SettledStart(x, rate, &c);
  if (!c.error.isEmpty()) return c;
  // Steps: where the signal changes most over two samples.
  double biggest = 0.0;
  for (size_t i = from + 2; i < x.size(); ++i)
    biggest = std::max(biggest, std::abs(double(x[i]) - x[i - 2]));
  std::vector<size_t> edges;
  for (size_t i = from + 2; i < x.size(); ++i) {
    const double d = std::abs(double(x[i]) - x[i - 2]);
    if (d < 0.5 * biggest) continue;
    if (!edges.empty() && i - edges.back() <= size_t(2 * kEdgeGuard)) {
      if (d > std::abs(double(x[edges.back()]) - x[edges.back() - 2])) edges.back() = i;
      continue;
    }
    edges.push_back(i);
  }
  // A step stands out: just after it the signal changes far more slowly (a sine does not).
  const auto twoSample = [&x](size_t i) { return std::abs(double(x[i]) - x[i - 2]); };
  std::erase_if(edges, [&](size_t e) {
    double after = 0.0;
    for (size_t i = e + kEdgeGuard; i < std::min(x.size(), e + kEdgeGuard + 20); ++i)
      after = std::max(after, twoSample(i));
    return after > twoSample(e) / 4;
  });
  if (edges.size() < 2 || !(biggest > 0)) {
    c.error = QStringLiteral("no steps found in the reference recording");
    return c;
  }
  // Each decay between two steps: y = d + A exp(-t / tau), least squares; d takes the card's
  // offset and whatever the previous steps left.
  std::vector<double> taus, jumps;
  bool havePrevious = false;
  Decay previous;
  size_t previousEdge = 0;
  for (size_t k = 0; k < edges.size(); ++k) {
    const size_t begin = edges[k] + kEdgeGuard;
    const size_t end = k + 1 < edges.size() ? edges[k + 1] - 2 - kEdgeGuard : x.size();
    if (end <= begin + 20) {
      havePrevious = false;
      continue;
    }
    const Decay decay = FitDecay(x, begin, end, edges[k], rate);
    taus.push_back(decay.tau);
    // The step: the decay at the step's time against the previous decay there (or the level
    // just before the step).
    const double before = havePrevious ? previous.At(double(edges[k] - previousEdge) / rate)
                                       : double(x[edges[k] - 2 - size_t(kEdgeGuard)]);
    jumps.push_back(std::abs(decay.At(0.0) - before));
    previous = decay;
    previousEdge = edges[k];
    havePrevious = true;
  }
  if (taus.empty()) {
    c.error = QStringLiteral("the steps of the reference are too close together");
    return c;
  }
  std::vector<double> sorted = taus;
  std::sort(sorted.begin(), sorted.end());
  const double tau = sorted[sorted.size() / 2];
  c.steps = int(taus.size());
  c.hz = double(edges.size() - 1) * rate / double(edges.back() - edges.front()) / 2.0;
  double level = 0.0;
  for (double j : jumps) level += j;
  c.level = level / double(jumps.size());
  c.voltsFullScale = voltsPeakToPeak / c.level;
  if (std::isfinite(tau)) {
    double spread = 0.0;
    for (double t : taus) spread += std::isfinite(t) ? (t / tau - 1) * (t / tau - 1) : 1.0;
    c.spread = std::sqrt(spread / double(taus.size()));
    c.cornerHz = 1.0 / (2 * std::numbers::pi * tau);
  }
  if (c.cornerHz < kMinCornerHz) c.cornerHz = 0.0;
  if (c.cornerHz > 0 && c.spread > kMaxSpread) {
    c.error = QStringLiteral(
                  "the steps decay unevenly (%1 %): no first-order coupling, or a "
                  "noisy reference")
                  .arg(Num(100 * c.spread, 0));
  }
  return c;
}

bool RecordSoundInput(SoundCapture& capture, const QString& device, int input, double seconds,
                      std::vector<float>* x, double* rate, QString* error) {
  int channels = 0;
  for (const SoundInputInfo& info : capture.Inputs())
    if (device.isEmpty() ? info.isDefault : (info.id == device || info.description == device))
      channels = info.channels;
  if (channels == 0) {
    *error = device.isEmpty() ? QStringLiteral("there is no sound input")
                              : QStringLiteral("there is no sound input '%1'").arg(device);
    return false;
  }
  if (input < 1 || input > channels) {
    *error = QStringLiteral("the card has %1 inputs, not %2").arg(channels).arg(input);
    return false;
  }
  if (!capture.Open(device, channels, error) || !capture.Start(error)) return false;
  *rate = capture.Rate();
  const size_t wanted = size_t(seconds * *rate);
  // Nothing for two seconds after the start, or one once it ran, is a dead input.
  const qint64 startMs = Svc().clock->MonotonicMs();
  qint64 lastData = -1;
  std::vector<float> raw;
  x->clear();
  while (x->size() < wanted) {
    raw.clear();
    if (!capture.Read(&raw, 200, error)) {
      capture.Stop();
      return false;
    }
    const qint64 now = Svc().clock->MonotonicMs();
    if (raw.empty()) {
      if (now - (lastData < 0 ? startMs : lastData) > (lastData < 0 ? 2000 : 1000)) {
        *error = QStringLiteral("the input delivers nothing");
        capture.Stop();
        return false;
      }
      continue;
    }
    lastData = now;
    for (size_t i = size_t(input - 1); i < raw.size(); i += size_t(channels)) x->push_back(raw[i]);
  }
  capture.Stop();
  x->resize(wanted);
  return true;
}

}  // namespace vintor
