#include "measurement/SpeedTracking.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "measurement/MeasMath.h"

namespace vintor {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kFramesPerSecond = kSpeedConstant / 60.0;
// Marks on each side of a mark in the fit that smooths its time.
constexpr int kFitHalfWidth = 3;
// Fewest revolutions in a stretch of regular ones: the fit needs five marks.
constexpr int kMinStretch = 4;
// Above this share of irregular intervals the whole recording is refused.
constexpr double kMaxIrregularShare = 0.1;

// A mark's time and the revolution's length there, from a quadratic fitted through the marks
// around it: one mark is known only to a frame, a run of them much better. The revolutions
// turned are fitted against the time, which is exact for an even acceleration.
struct MarkFit {
  double time = 0.0;    // frames
  double period = 0.0;  // frames per revolution
};

// Least squares u(x) = a + b x + c x^2 through marks[lo..hi], u the revolutions counted from
// mark i and x the time from mark i in revolutions of the mean length (which keeps the normal
// equations well scaled).
MarkFit FitMark(const std::vector<int32_t>& marks, int lo, int hi, int i) {
  const double origin = marks[static_cast<size_t>(i)];
  const double mean =
      double(marks[static_cast<size_t>(hi)] - marks[static_cast<size_t>(lo)]) / (hi - lo);
  double s[5] = {0, 0, 0, 0, 0};
  double t[3] = {0, 0, 0};
  for (int j = lo; j <= hi; ++j) {
    const double x = (marks[static_cast<size_t>(j)] - origin) / mean;
    const double u = j - i;
    double p = 1.0;
    for (double& sk : s) {
      sk += p;
      p *= x;
    }
    t[0] += u;
    t[1] += u * x;
    t[2] += u * x * x;
  }
  // Cramer's rule on the normal equations.
  auto det = [](double a, double b, double c, double d, double e, double f, double g, double h,
                double k) {
    return a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
  };
  const double d = det(s[0], s[1], s[2], s[1], s[2], s[3], s[2], s[3], s[4]);
  const double a = det(t[0], s[1], s[2], t[1], s[2], s[3], t[2], s[3], s[4]) / d;
  const double b = det(s[0], t[0], s[2], s[1], t[1], s[3], s[2], t[2], s[4]) / d;
  const double c = det(s[0], s[1], t[0], s[1], s[2], t[1], s[2], s[3], t[2]) / d;
  // Where the fit turns through the mark: the root of a + b x + c x^2 near 0.
  const double root = b * b - 4.0 * a * c;
  const double x = root > 0 ? -2.0 * a / (b + std::sqrt(root)) : -a / b;
  // A mark is the first frame below the level: the edge itself lies half a frame before it on
  // average.
  return {origin + x * mean - 0.5, mean / (b + 2.0 * c * x)};
}

struct Sums {
  std::complex<double> x1, x2;
};

// The 1x sums of one revolution from t0 to t1 (frames, the sample of frame n taken at n), whose
// speed changes evenly from w0 to w1 revolutions per frame: each frame weighs the angle it
// covers, so the sum is an integral over the angle, and the component's peak is twice it.
Sums Revolution(const int16_t* samples, int64_t frames, double t0, double t1, double w0, double w1,
                ChannelMeans means) {
  const double span = t1 - t0;
  const double alpha = (w1 - w0) / span;
  // theta(d) = w d + alpha d^2 / 2 revolutions, d frames after t0; exactly 1 at t1.
  const double w = (1.0 - 0.5 * alpha * span * span) / span;
  auto theta = [&](double d) { return d * (w + 0.5 * alpha * d); };
  const auto m1 = static_cast<double>(means.mean1);
  const auto m2 = static_cast<double>(means.mean2);
  auto sample = [&](int64_t n, int ch) {
    return static_cast<double>(samples[(n - 1) * kFrameSamples + ch]) - (ch == 0 ? m1 : m2);
  };
  Sums s;
  // A frame covers the half frame on each side of its sample; the first and last frames only
  // the part of it inside the revolution.
  const auto first = static_cast<int64_t>(std::floor(t0 + 0.5));
  const auto last = static_cast<int64_t>(std::floor(t1 + 0.5));
  auto edge = [&](int64_t n) {
    if (n < 1 || n > frames) return;
    const double lo = std::max(n - 0.5, t0) - t0, hi = std::min(n + 0.5, t1) - t0;
    if (hi <= lo) return;
    const std::complex<double> p = std::polar(theta(hi) - theta(lo), kTwoPi * theta((lo + hi) / 2));
    s.x1 += sample(n, 0) * p;
    s.x2 += sample(n, 1) * p;
  };
  edge(first);
  edge(last);
  const int64_t from = std::max<int64_t>(first + 1, 1), to = std::min<int64_t>(last - 1, frames);
  if (from > to) return s;
  // The phase of frame n and its step to the next, carried by multiplication.
  double d = static_cast<double>(from) - t0;
  double pr = std::cos(kTwoPi * theta(d)), pi = std::sin(kTwoPi * theta(d));
  double sr = std::cos(kTwoPi * (w + alpha * (d + 0.5))),
         si = std::sin(kTwoPi * (w + alpha * (d + 0.5)));
  const double cr = std::cos(kTwoPi * alpha), ci = std::sin(kTwoPi * alpha);
  double weight = w + alpha * d;  // theta(d + 1/2) - theta(d - 1/2)
  double a1r = 0, a1i = 0, a2r = 0, a2i = 0;
  const int16_t* f = samples + (from - 1) * kFrameSamples;
  for (int64_t n = from; n <= to; ++n, f += kFrameSamples) {
    const double x1 = (f[0] - m1) * weight, x2 = (f[1] - m2) * weight;
    a1r += x1 * pr;
    a1i += x1 * pi;
    a2r += x2 * pr;
    a2i += x2 * pi;
    const double nr = pr * sr - pi * si;
    pi = pr * si + pi * sr;
    pr = nr;
    const double tr = sr * cr - si * ci;
    si = sr * ci + si * cr;
    sr = tr;
    weight += alpha;
  }
  s.x1 += std::complex<double>(a1r, a1i);
  s.x2 += std::complex<double>(a2r, a2i);
  return s;
}

// What the irregular intervals look like, for the operator. A contact that bounces gives
// intervals far shorter than the others, or, bouncing within 30 frames, regular intervals that
// the check still rejects (the bounce edge shortened the interval it compares with); a mark that
// does not show gives an interval about twice the others; a regular interval beside a short or
// long one is rejected for its neighbour's sake. What is left changed by more than the check
// allows from one revolution to the next.
QString IrregularKind(const std::vector<int32_t>& marks, const std::vector<bool>& flagged) {
  const int count = static_cast<int>(flagged.size());
  auto interval = [&](int j) {
    return double(marks[static_cast<size_t>(j) + 1] - marks[static_cast<size_t>(j)]);
  };
  auto kind = [&](int j) {  // -1 short, 1 long, 0 neither
    const int lo = std::max(0, j - 5), hi = std::min(count - 1, j + 5);
    double longest = 0;
    for (int k = lo; k <= hi; ++k) longest = std::max(longest, interval(k));
    double shortest = longest;
    for (int k = lo; k <= hi; ++k)
      if (interval(k) >= 0.3 * longest) shortest = std::min(shortest, interval(k));
    return interval(j) < 0.3 * longest ? -1 : interval(j) > 1.6 * shortest ? 1 : 0;
  };
  bool bounce = false, missing = false, apart = false;
  for (int j = 0; j < count; ++j) {
    if (!flagged[static_cast<size_t>(j)]) continue;
    const int k = kind(j);
    if (k != 0) {
      (k < 0 ? bounce : missing) = true;
    } else if (j > 0 && kind(j - 1) == 0) {
      (std::fabs(interval(j) - interval(j - 1)) <= kIntervalTolerance ? bounce : apart) = true;
    }
  }
  QStringList kinds;
  if (bounce) kinds << QStringLiteral("bouncing edges");
  if (missing) kinds << QStringLiteral("missing marks");
  if (apart || kinds.isEmpty()) kinds << QStringLiteral("marks too far apart");
  return kinds.join(QStringLiteral(", "));
}

double Degrees(std::complex<double> v) {
  if (std::abs(v) == 0.0) return 0.0;
  double f = std::arg(v) * 180.0 / std::numbers::pi;
  if (f < 0) f += 360.0;
  return f >= 360.0 ? f - 360.0 : f;
}

}  // namespace

std::complex<double> PointVector(const TrackPoint& point, int channel) {
  const double v = channel == 1 ? point.V1o : point.V2o;
  const double f = channel == 1 ? point.F1 : point.F2;
  return std::polar(v, f * std::numbers::pi / 180.0);
}

void SetPointVector(TrackPoint& point, int channel, std::complex<double> v) {
  (channel == 1 ? point.V1o : point.V2o) = std::abs(v);
  (channel == 1 ? point.F1 : point.F2) = Degrees(v);
}

SpeedTrack TrackSpeedChange(const int16_t* samples, int64_t frames, const TrackOptions& options) {
  SpeedTrack track;
  FrameSurvey survey;
  survey.Survey(samples, frames, true);
  // Every mark of the recording: marks lie more than 30 frames apart.
  constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
  const int64_t room = std::min(survey.frames(), kInt32Max) / (kMinMarkInterval + 1) + 2;
  const int maxMarks = static_cast<int>(std::min(room, kInt32Max - 8));
  ScanState state;
  int32_t peak = 0;
  std::vector<int32_t> irregularAt;
  const ScanResult scan = survey.ScanMarks(maxMarks, state, peak,
                                           [&](int32_t m, int64_t) { irregularAt.push_back(m); });
  const std::vector<int32_t>& marks = scan.marks;
  track.marks = static_cast<int>(marks.size());
  if (marks.size() < 2) {
    track.fault = TrackFault::NoTachometer;
    track.message =
        QStringLiteral("No tachometer signal: the recording holds %1 revolution mark%2.")
            .arg(marks.size())
            .arg(marks.size() == 1 ? "" : "s");
    return track;
  }

  // Revolution j runs from mark j to mark j + 1. The interval check of the edge that follows
  // mark m - 1 speaks against the revolution that edge ends or falls in.
  const int revs = static_cast<int>(marks.size()) - 1;
  std::vector<bool> flagged(static_cast<size_t>(revs), false), tooLong(flagged);
  for (int32_t m : irregularAt)
    if (m >= 1 && m <= revs) flagged[static_cast<size_t>(m) - 1] = true;
  int flaggedCount = 0, longCount = 0;
  for (int j = 0; j < revs; ++j) {
    flaggedCount += flagged[static_cast<size_t>(j)] ? 1 : 0;
    const bool tooSlow =
        marks[static_cast<size_t>(j) + 1] - marks[static_cast<size_t>(j)] > kRevCapacity;
    tooLong[static_cast<size_t>(j)] = tooSlow && !flagged[static_cast<size_t>(j)];
    longCount += tooLong[static_cast<size_t>(j)] ? 1 : 0;
  }
  if (flaggedCount > kMaxIrregularShare * revs) {
    track.fault = TrackFault::Irregular;
    track.message =
        QStringLiteral(
            "Wrong tachometer signal (%1): %2 of %3 revolution intervals differ by more than %4 "
            "frames from the one before.")
            .arg(IrregularKind(marks, flagged))
            .arg(flaggedCount)
            .arg(revs)
            .arg(kIntervalTolerance);
    return track;
  }

  // Stretches of regular revolutions; each point takes N revolutions of one stretch.
  const int n = std::max(options.revsPerPoint, 1);
  const ChannelMeans means = survey.means();
  int shortStretches = 0, remainders = 0;
  std::vector<MarkFit> fits(marks.size());
  for (int s = 0; s < revs;) {
    if (flagged[static_cast<size_t>(s)] || tooLong[static_cast<size_t>(s)]) {
      ++s;
      continue;
    }
    int e = s;  // the stretch is revolutions s .. e - 1, marks s .. e
    while (e < revs && !flagged[static_cast<size_t>(e)] && !tooLong[static_cast<size_t>(e)]) ++e;
    const int length = e - s;
    if (length < kMinStretch) {
      shortStretches += length;
      s = e;
      continue;
    }
    for (int i = s; i <= e; ++i) {
      const int lo = std::max(s, std::min(i - kFitHalfWidth, e - 2 * kFitHalfWidth));
      const int hi = std::min(e, lo + 2 * kFitHalfWidth);
      fits[static_cast<size_t>(i)] = FitMark(marks, lo, hi, i);
    }
    int j = s;
    for (; j + n <= e; j += n) {
      std::complex<double> x1, x2;
      for (int k = j; k < j + n; ++k) {
        const MarkFit& a = fits[static_cast<size_t>(k)];
        const MarkFit& b = fits[static_cast<size_t>(k) + 1];
        const Sums r = Revolution(samples, survey.frames(), a.time, b.time, 1.0 / a.period,
                                  1.0 / b.period, means);
        x1 += r.x1;
        x2 += r.x2;
      }
      // Twice the sum is the peak; the program reads a peak a as 8 a / 11.28.
      const double k = 2.0 / n * 8.0 / kAmplitudeDivisor;
      const double t0 = fits[static_cast<size_t>(j)].time;
      const double t1 = fits[static_cast<size_t>(j) + static_cast<size_t>(n)].time;
      TrackPoint p;
      p.rpm = kSpeedConstant * kWorkingSpeedFactor * n / (t1 - t0);
      p.time = (t0 + t1) / 2.0 / kFramesPerSecond;
      SetPointVector(p, 1, x1 * (k * options.scale1));
      SetPointVector(p, 2, x2 * (k * options.scale2));
      track.points.push_back(p);
      track.revolutions += n;
    }
    remainders += e - j;
    s = e;
  }
  track.leftOut = flaggedCount + longCount + shortStretches + remainders;
  if (flaggedCount > 0)
    track.notes << QStringLiteral(
                       "%1 revolutions left out: their intervals differ by more than "
                       "%2 frames from the one before")
                       .arg(flaggedCount)
                       .arg(kIntervalTolerance);
  if (longCount > 0)
    track.notes << QStringLiteral("%1 revolutions left out: longer than %2 frames (below %3 rpm)")
                       .arg(longCount)
                       .arg(kRevCapacity)
                       .arg(static_cast<int>(kSpeedConstant / kRevCapacity));
  if (shortStretches > 0)
    track.notes << QStringLiteral(
                       "%1 revolutions left out: fewer than %2 regular revolutions in a row")
                       .arg(shortStretches)
                       .arg(kMinStretch);

  if (track.revolutions < kMinTrackRevolutions || track.points.empty()) {
    track.points.clear();
    track.revolutions = 0;
    track.fault = TrackFault::TooFew;
    track.message = QStringLiteral(
                        "Too few revolutions: %1 whole revolutions with a regular tachometer "
                        "signal, at least %2 needed (and %3 for each point).")
                        .arg(revs - flaggedCount - longCount)
                        .arg(kMinTrackRevolutions)
                        .arg(n);
    return track;
  }
  if (remainders > 0)
    track.notes
        << QStringLiteral("%1 revolutions left out: short of a whole point").arg(remainders);
  track.rpmMin = track.rpmMax = track.points.front().rpm;
  for (const TrackPoint& p : track.points) {
    track.rpmMin = std::min(track.rpmMin, p.rpm);
    track.rpmMax = std::max(track.rpmMax, p.rpm);
  }
  return track;
}

}  // namespace vintor
