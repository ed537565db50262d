#include "measurement/CriticalSpeeds.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vintor {
namespace {

// Median of |X - Y| for two independent normal values of spread s is about 0.954 s.
constexpr double kMedianStepToSigma = 1.0 / 0.954;
// A peak stands out of the scatter by this many times its spread, and reaches this share of
// the channel's largest amplitude.
constexpr double kNoiseMargin = 5.0;
constexpr double kLeastShare = 0.05;
constexpr int kLeastBandPoints = 2;
// Points within this share of the lowest speed give the slow-roll vector.
constexpr double kSlowRollBand = 0.02;

double Wrap180(double d) {
  d = std::fmod(d, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d <= -180.0) d += 360.0;
  return d;
}

double MedianOf(std::vector<double> v) {
  if (v.empty()) return 0.0;
  const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  return *mid;
}

// One channel's points in order of speed.
struct Curve {
  std::vector<double> rpm, amp, phase;  // phase unwrapped along the speed
  std::vector<double> comp;             // amp / n^2: the response to an unbalance force
  std::vector<double> slow;             // amp / n^3: the same without the velocity's own rise
};

Curve CurveOf(const std::vector<TrackPoint>& points, const std::vector<size_t>& order,
              int channel) {
  Curve c;
  for (size_t i : order) {
    const TrackPoint& p = points[i];
    const double a = channel == 1 ? p.V1o : p.V2o;
    const double f = channel == 1 ? p.F1 : p.F2;
    const double k = p.rpm / 1000.0;
    c.rpm.push_back(p.rpm);
    c.amp.push_back(a);
    c.comp.push_back(k > 0 ? a / (k * k) : 0.0);
    c.slow.push_back(k > 0 ? a / (k * k * k) : 0.0);
    c.phase.push_back(c.phase.empty() ? f : c.phase.back() + Wrap180(f - c.phase.back()));
  }
  return c;
}

enum class Side { Crossed, Dominated, Open };

// From peak k towards `step` (-1 or +1): where the curve first falls below h (the crossing lies
// between `at` and `at` - step), whether something above the peak comes first, or the end.
Side Walk(const Curve& c, int k, int step, double h, int* at) {
  const double p = c.comp[static_cast<size_t>(k)];
  const int n = static_cast<int>(c.comp.size());
  for (int i = k + step; i >= 0 && i < n; i += step) {
    const double v = c.comp[static_cast<size_t>(i)];
    if (v > p) return Side::Dominated;
    if (v < h) {
      *at = i;
      return Side::Crossed;
    }
  }
  *at = step < 0 ? 0 : n - 1;
  return Side::Open;
}

// Speed and phase where the curve crosses h between points i and j.
void Crossing(const Curve& c, int i, int j, double h, double* rpm, double* phase) {
  const auto a = static_cast<size_t>(i), b = static_cast<size_t>(j);
  const double span = c.comp[b] - c.comp[a];
  const double f = span != 0.0 ? (h - c.comp[a]) / span : 0.0;
  *rpm = c.rpm[a] + f * (c.rpm[b] - c.rpm[a]);
  *phase = c.phase[a] + f * (c.phase[b] - c.phase[a]);
}

// A peak that runs into an end of the range: walking in from the end, `v` rises to a highest
// value and then falls 3 dB below it (at `*fall`), without falling that far between the highest
// value and the end (that would be a whole peak). Returns the point of the highest value, or -1.
int EdgeOf(const std::vector<double>& v, bool top, int* fall) {
  const int n = static_cast<int>(v.size());
  const int step = top ? -1 : 1;
  int best = top ? n - 1 : 0;
  for (int i = best + step; i >= 0 && i < n; i += step) {
    const double x = v[static_cast<size_t>(i)];
    if (x > v[static_cast<size_t>(best)]) best = i;
    if (x < v[static_cast<size_t>(best)] / std::sqrt(2.0)) {
      const int from = std::min(best, top ? n - 1 : 0), to = std::max(best, top ? n - 1 : 0);
      double lowest = v[static_cast<size_t>(best)];
      for (int k = from; k <= to; ++k) lowest = std::min(lowest, v[static_cast<size_t>(k)]);
      *fall = i;
      return lowest < v[static_cast<size_t>(best)] / std::sqrt(2.0) ? -1 : best;
    }
  }
  return -1;
}

void FindInChannel(const Curve& c, int channel, CriticalSpeedResult& r) {
  const int n = static_cast<int>(c.comp.size());
  std::vector<double> steps;
  for (int k = 1; k < n; ++k)
    steps.push_back(std::fabs(c.amp[static_cast<size_t>(k)] - c.amp[static_cast<size_t>(k) - 1]));
  const double sigma = MedianOf(steps) * kMedianStepToSigma;
  const double floor = kLeastShare * *std::max_element(c.amp.begin(), c.amp.end());

  std::vector<int> candidates;
  for (int k = 0; k < n; ++k) {
    const double v = c.comp[static_cast<size_t>(k)];
    if ((k == 0 || v >= c.comp[static_cast<size_t>(k) - 1]) &&
        (k == n - 1 || v >= c.comp[static_cast<size_t>(k) + 1]))
      candidates.push_back(k);
  }
  std::stable_sort(candidates.begin(), candidates.end(), [&](int a, int b) {
    return c.comp[static_cast<size_t>(a)] > c.comp[static_cast<size_t>(b)];
  });
  std::vector<std::pair<int, int>> claimed;
  for (int k : candidates) {
    const bool taken = std::any_of(claimed.begin(), claimed.end(), [k](auto range) {
      return k >= range.first && k <= range.second;
    });
    if (taken || c.amp[static_cast<size_t>(k)] < floor) continue;
    const double h = c.comp[static_cast<size_t>(k)] / std::sqrt(2.0);
    int left = 0, right = 0;
    // A shoulder of a higher peak, or a band that runs out of the range: no peak here.
    if (Walk(c, k, -1, h, &left) != Side::Crossed || Walk(c, k, +1, h, &right) != Side::Crossed)
      continue;
    SpeedPeak p;
    p.channel = channel;
    p.points = right - left - 1;
    if (p.points < kLeastBandPoints) continue;  // one point above the rest is scatter
    double phase1 = 0, phase2 = 0;
    Crossing(c, left, left + 1, h, &p.n1, &phase1);
    Crossing(c, right - 1, right, h, &p.n2, &phase2);
    if (!(p.n2 > p.n1) || p.n1 <= 0) continue;
    p.amplitude = *std::max_element(c.amp.begin() + left + 1, c.amp.begin() + right);
    // It must stand out of the scatter by more than the scatter makes of a flat stretch.
    const double rim =
        std::max(c.amp[static_cast<size_t>(left)], c.amp[static_cast<size_t>(right)]);
    if (p.amplitude - rim < kNoiseMargin * sigma) continue;
    claimed.emplace_back(left, right);
    // For a single resonance the geometric middle of the half-power band is the peak itself,
    // and the crossings, on the steep flanks, scatter less than the highest point.
    p.rpm = std::sqrt(p.n1 * p.n2);
    p.phaseChange = phase2 - phase1;
    p.hasQ = p.points >= kMinPointsForQ;
    if (p.hasQ) p.Q = p.rpm / (p.n2 - p.n1);
    (std::fabs(p.phaseChange) >= kMinPhaseChange ? r.critical : r.peaksOnly).push_back(p);
  }

  // At the ends the speed squared is no fair measure: below any resonance the response to an
  // unbalance force still rises with the speed, and runout, which does not grow, would rise
  // towards the low end. A resonance above the range shows as a rise of amp / n^3 towards the
  // top; one below it as a rise of the amplitude itself towards the bottom.
  for (const bool top : {true, false}) {
    int fall = 0;
    const int k = EdgeOf(top ? c.slow : c.amp, top, &fall);
    // Standing out of the scatter as a peak must.
    if (k < 0 || c.amp[static_cast<size_t>(k)] < floor ||
        c.amp[static_cast<size_t>(k)] - c.amp[static_cast<size_t>(fall)] < kNoiseMargin * sigma)
      continue;
    r.edge.push_back({channel, c.rpm[static_cast<size_t>(k)], c.amp[static_cast<size_t>(k)], top});
  }
}

}  // namespace

CriticalSpeedResult FindCriticalSpeeds(const std::vector<TrackPoint>& points) {
  CriticalSpeedResult r;
  if (points.size() < 3) return r;
  std::vector<size_t> order(points.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return points[a].rpm < points[b].rpm; });
  for (int channel = 1; channel <= 2; ++channel)
    FindInChannel(CurveOf(points, order, channel), channel, r);
  auto bySpeed = [](const SpeedPeak& a, const SpeedPeak& b) {
    return a.channel != b.channel ? a.channel < b.channel : a.rpm < b.rpm;
  };
  std::sort(r.critical.begin(), r.critical.end(), bySpeed);
  std::sort(r.peaksOnly.begin(), r.peaksOnly.end(), bySpeed);
  std::sort(r.edge.begin(), r.edge.end(), [](const EdgePeak& a, const EdgePeak& b) {
    return a.channel != b.channel ? a.channel < b.channel : a.rpm < b.rpm;
  });
  return r;
}

SeparationMargin MarginTo(const SpeedPeak& critical, double serviceRpm) {
  SeparationMargin m;
  if (!(serviceRpm > 0)) return m;
  m.percent = std::fabs(critical.rpm - serviceRpm) / serviceRpm * 100.0;
  m.below = critical.rpm < serviceRpm;
  m.warn = m.percent < kRuleOfThumbMargin && (!critical.hasQ || critical.Q >= kRuleOfThumbQ);
  if (critical.hasQ) {
    m.requiredKnown = true;
    if (critical.Q >= kRuleOfThumbQ) {
      const double k = 17.0 * (1.0 - 1.0 / (critical.Q - 1.5));
      m.required = m.below ? std::min(16.0, k) : std::min(26.0, 10.0 + k);
    }
  }
  return m;
}

void SubtractSlowRoll(std::vector<TrackPoint>& points) {
  if (points.empty()) return;
  double lowest = points.front().rpm;
  for (const TrackPoint& p : points) lowest = std::min(lowest, p.rpm);
  for (int channel = 1; channel <= 2; ++channel) {
    std::complex<double> sum;
    int count = 0;
    for (const TrackPoint& p : points) {
      if (p.rpm > lowest * (1.0 + kSlowRollBand)) continue;
      sum += PointVector(p, channel);
      ++count;
    }
    const std::complex<double> slowRoll = sum / static_cast<double>(count);
    for (TrackPoint& p : points) SetPointVector(p, channel, PointVector(p, channel) - slowRoll);
  }
}

}  // namespace vintor
