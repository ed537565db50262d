/*
 * Draws a 1x speed trace against rotor speed in two forms that share one base. The base stores the
 * trace, the speed marks and the service speed, repaints on each change, and draws through the
 * virtual Draw either onto the widget or into a white image. SortedBySpeed orders the points by
 * speed and unwraps their phase. BodeChart plots amplitude and phase in two panels over one
 * rounded speed axis, and SpeedPolarChart plots the same points as a polar curve with placed speed
 * labels.
 */
#include "charts/SpeedCharts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "base/Formatting.h"
#include "report/PaintKit.h"

namespace vintor {
namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
const QColor kCurve(31, 78, 156);
const QColor kGrid(215, 215, 215);
const QColor kFrameColour(120, 120, 120);
const QColor kMark(211, 84, 0);
const QColor kWarn(200, 0, 0);
const QColor kService(30, 132, 73);

// A step of 1, 2, 2.5 or 5 times a power of ten that cuts `range` into at most `parts` parts.
double NiceStep(double range, int parts) {
  // A non-positive, NaN or infinite range gives 1. For 2400 in 8 parts, 2400/8 = 300, so p = 100;
  // steps of 100, 200 and 250 give 24, 12 and 9.6 parts, and 500 gives 4.8, so the step is 500.
  if (!(range > 0.0) || !std::isfinite(range)) return 1.0;
  const double p = std::pow(10.0, std::floor(std::log10(range / parts)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (range / (m * p) <= parts) return m * p;
  return 10.0 * p;
}

QString Number(double v) { return FormatUpToDecimals(v, 3); }

// Maps into (-180, 180]: 350 gives -10 and -190 gives 170.
double Wrap180(double d) {
  d = std::fmod(d, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d <= -180.0) d += 360.0;
  return d;
}

// Maps into [0, 360): -90 gives 270.
double Mod360(double d) {
  d = std::fmod(d, 360.0);
  return d < 0 ? d + 360.0 : d;
}

// A linear axis from `from` to `to` on pixels [p0, p1].
struct Axis {
  double from = 0.0, to = 1.0;
  double p0 = 0.0, p1 = 1.0;
  // The y axes pass the bottom edge as p0 and the top as p1, so larger values are drawn higher.
  double At(double v) const { return p0 + (v - from) / (to - from) * (p1 - p0); }
};

// The speed axis: the trace, the marks and the service speed, rounded out to whole steps.
std::pair<double, double> SpeedRange(const std::vector<double>& rpm,
                                     const std::vector<SpeedMark>& marks, double service) {
  // An empty trace starts from 0 .. 3000 rpm; the marks, and a positive service speed, widen it.
  double lo = rpm.empty() ? 0.0 : *std::min_element(rpm.begin(), rpm.end());
  double hi = rpm.empty() ? 3000.0 : *std::max_element(rpm.begin(), rpm.end());
  for (const SpeedMark& m : marks) {
    lo = std::min(lo, m.rpm);
    hi = std::max(hi, m.rpm);
  }
  if (service > 0) {
    lo = std::min(lo, service);
    hi = std::max(hi, service);
  }
  // A span under 10 rpm is widened by 5 on each side so the step does not become tiny.
  if (hi - lo < 10.0) {
    lo -= 5.0;
    hi += 5.0;
  }
  const double step = NiceStep(hi - lo, 8);
  // The range is rounded out to the step for at most eight parts: 600 .. 3000 gives a step of 500
  // and the axis 500 .. 3000.
  return {std::floor(lo / step) * step, std::ceil(hi / step) * step};
}

}  // namespace

SpeedChartBase::SpeedChartBase(const QString& title, QWidget* parent)
    : QWidget(parent), title_(title) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void SpeedChartBase::SetTrace(SpeedTrace trace, std::vector<SpeedMark> marks, double serviceRpm) {
  trace_ = std::move(trace);
  marks_ = std::move(marks);
  serviceRpm_ = serviceRpm;
  update();
}

void SpeedChartBase::Clear() { SetTrace({}, {}, 0.0); }

QImage SpeedChartBase::Render(QSize size) const {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  Draw(p, QSizeF(size));
  return image;
}

void SpeedChartBase::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setRenderHint(QPainter::Antialiasing);
  Draw(p, QSizeF(size()));
}

SpeedChartBase::Sorted SpeedChartBase::SortedBySpeed() const {
  // The shortest of the three vectors sets the count, so extra values in the others are ignored.
  const size_t n = std::min({trace_.rpm.size(), trace_.amplitude.size(), trace_.phase.size()});
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  // A stable sort keeps equal speeds in recording order.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return trace_.rpm[a] < trace_.rpm[b]; });
  Sorted s;
  for (size_t i : order) {
    s.rpm.push_back(trace_.rpm[i]);
    s.amplitude.push_back(trace_.amplitude[i]);
    const double f = trace_.phase[i];
    // Each phase is moved to within 180 degrees of the previous one, so 350 then 10 gives 350,
    // 370.
    s.phase.push_back(s.phase.empty() ? f : s.phase.back() + Wrap180(f - s.phase.back()));
  }
  // The unwrapped phase starts within 0 .. 360 where most of it lies.
  if (!s.phase.empty()) {
    const double mid = (*std::min_element(s.phase.begin(), s.phase.end()) +
                        *std::max_element(s.phase.begin(), s.phase.end())) /
                       2.0;
    // The whole curve moves by whole turns: phases 370 .. 410 (middle 390) are shifted by 360 to
    // 10 .. 50.
    const double shift = std::floor(mid / 360.0) * 360.0;
    for (double& f : s.phase) f -= shift;
  }
  return s;
}

// ---- Bode ----

BodeChart::BodeChart(const QString& title, QWidget* parent) : SpeedChartBase(title, parent) {}

// These recompute the range that Draw uses for its speed axis.
double BodeChart::AxisFrom() const { return SpeedRange(trace_.rpm, marks_, serviceRpm_).first; }
double BodeChart::AxisTo() const { return SpeedRange(trace_.rpm, marks_, serviceRpm_).second; }

void BodeChart::Draw(QPainter& p, QSizeF size) const {
  // The font size is 1/24 of the height, held between 9 and 12 px.
  const double px = std::clamp(size.height() / 24.0, 9.0, 12.0);
  const QFont font = FontOf(px), small = FontOf(px * 0.85), bold = FontOf(px, true);
  const QFontMetricsF fm(font), sm(small);
  const Sorted s = SortedBySpeed();

  // The left margin holds the amplitude labels, and the right margin holds half of the last speed
  // label.
  const double left = sm.horizontalAdvance(QStringLiteral("0000.0")) + 10.0;
  const double right = sm.horizontalAdvance(QStringLiteral("00000")) / 2.0 + 4.0;
  const double top = fm.height() + sm.height() + 6.0;  // title, then the marks' labels
  const double bottom = sm.height() * 2.0 + 6.0;       // speed labels and the axis title
  const double gap = sm.height();  // the two panels' end labels clear of each other
  // The plot height is at least 20 px and goes 60 % to amplitude and 40 % to phase.
  const double plotH = std::max(size.height() - top - bottom - gap, 20.0);
  const QRectF amp(left, top, std::max(size.width() - left - right, 20.0), plotH * 0.6);
  const QRectF phase(left, amp.bottom() + gap, amp.width(), plotH * 0.4);

  p.setFont(bold);
  p.setPen(Qt::black);
  p.drawText(QPointF(left, fm.ascent() + 1.0), title_);

  const auto [from, to] = SpeedRange(trace_.rpm, marks_, serviceRpm_);
  const Axis x{from, to, amp.left(), amp.right()};
  // Without points the highest amplitude is taken as 1. Otherwise it gets 5 % of room, with a
  // floor of 0.001, and is rounded up to the step: 38 gives 39.9, a step of 10 and a top of 40.
  const double highest =
      s.amplitude.empty() ? 1.0 : *std::max_element(s.amplitude.begin(), s.amplitude.end());
  const double ampStep = NiceStep(std::max(highest, 1e-3) * 1.05, 4);
  const Axis ya{0.0, std::ceil(std::max(highest, 1e-3) * 1.05 / ampStep) * ampStep, amp.bottom(),
                amp.top()};
  double phLo = 0.0, phHi = 360.0;
  if (!s.phase.empty()) {
    // The phase limits round out to multiples of 90 and span at least 180, so 10 .. 50 becomes 0
    // .. 180; with no points the axis is 0 .. 360.
    phLo = std::floor(*std::min_element(s.phase.begin(), s.phase.end()) / 90.0) * 90.0;
    phHi = std::ceil(*std::max_element(s.phase.begin(), s.phase.end()) / 90.0) * 90.0;
    if (phHi - phLo < 180.0) phHi = phLo + 180.0;
  }
  // Spans over 540 degrees get a grid line every 180 degrees instead of every 90.
  const double phStep = phHi - phLo > 540.0 ? 180.0 : 90.0;
  const Axis yp{phLo, phHi, phase.bottom(), phase.top()};

  // Grid, frames and labels.
  p.setFont(small);
  // There is about one speed label per 70 px of width, and never fewer than two parts.
  const double xStep = NiceStep(to - from, std::max(2, static_cast<int>(amp.width() / 70.0)));
  // The 1e-9 lets the last line at `to` through despite the drift of repeated addition.
  for (double v = from; v <= to + 1e-9; v += xStep) {
    const double xp = x.At(v);
    p.setPen(QPen(kGrid, 1.0));
    p.drawLine(QPointF(xp, amp.top()), QPointF(xp, amp.bottom()));
    p.drawLine(QPointF(xp, phase.top()), QPointF(xp, phase.bottom()));
    p.setPen(Qt::black);
    const QString t = Number(v);
    p.drawText(QPointF(xp - sm.horizontalAdvance(t) / 2.0, phase.bottom() + sm.ascent() + 2.0), t);
  }
  // Phases are labelled as the program reads them, 0 to 360; a full turn's lower end would
  // repeat its upper end's label and is left unlabelled.
  auto yLabels = [&](const Axis& y, double step, const QRectF& r, bool modulo) {
    const bool fullTurn = modulo && std::fabs(y.to - y.from - 360.0) < 1e-9;
    for (double v = y.from; v <= y.to + 1e-9; v += step) {
      const double at = y.At(v);
      p.setPen(QPen(kGrid, 1.0));
      p.drawLine(QPointF(r.left(), at), QPointF(r.right(), at));
      if (fullTurn && v == y.from) continue;
      p.setPen(Qt::black);
      // Unwrapped values are read modulo 360, so 450 is labelled 90.
      const QString t = Number(modulo ? Mod360(v) : v);
      p.drawText(QPointF(r.left() - sm.horizontalAdvance(t) - 4.0, at + sm.ascent() / 2.5), t);
    }
  };
  yLabels(ya, ampStep, amp, false);
  yLabels(yp, phStep, phase, true);
  p.setPen(QPen(kFrameColour, 1.0));
  p.setBrush(Qt::NoBrush);
  p.drawRect(amp);
  p.drawRect(phase);
  p.setPen(Qt::black);
  p.drawText(QPointF(amp.left() + 4.0, amp.top() + sm.ascent() + 2.0), QStringLiteral("mm/s"));
  p.drawText(QPointF(phase.left() + 4.0, phase.top() + sm.ascent() + 2.0), QStringLiteral("deg"));
  const QString speed = QStringLiteral("rpm");
  p.drawText(
      QPointF(phase.right() - sm.horizontalAdvance(speed), size.height() - sm.descent() - 1.0),
      speed);

  // Marks: dashed through both panels, labelled above the amplitude.
  auto vertical = [&](double rpm, const QPen& pen, const QString& label, const QColor& colour) {
    const double xp = x.At(rpm);
    p.setPen(pen);
    p.drawLine(QPointF(xp, amp.top()), QPointF(xp, amp.bottom()));
    p.drawLine(QPointF(xp, phase.top()), QPointF(xp, phase.bottom()));
    if (label.isEmpty()) return;
    p.setPen(colour);
    const double w = sm.horizontalAdvance(label);
    // The label is kept inside the chart's width.
    const double lx = std::clamp(xp - w / 2.0, 0.0, size.width() - w);
    p.drawText(QPointF(lx, amp.top() - sm.descent() - 2.0), label);
  };
  // The service speed is a solid green line, and each mark is dashed, in the warning colour when
  // it is flagged.
  if (serviceRpm_ > 0)
    vertical(serviceRpm_, QPen(kService, 1.5), QStringLiteral("service"), kService);
  for (const SpeedMark& m : marks_) {
    const QColor c = m.warn ? kWarn : kMark;
    vertical(m.rpm, QPen(c, 1.3, Qt::DashLine), m.label, c);
  }

  // The curves, clipped to their panels.
  if (s.rpm.empty()) {
    p.setPen(kFrameColour);
    p.setFont(font);
    p.drawText(amp, Qt::AlignCenter, QStringLiteral("n.d."));
    return;
  }
  auto curve = [&](const std::vector<double>& values, const Axis& y, const QRectF& clip) {
    QPainterPath path;
    for (size_t i = 0; i < s.rpm.size(); ++i) {
      const QPointF at(x.At(s.rpm[i]), y.At(values[i]));
      if (i == 0)
        path.moveTo(at);
      else
        path.lineTo(at);
    }
    p.save();
    // One pixel of slack keeps points that lie on the frame from being cut.
    p.setClipRect(clip.adjusted(-1, -1, 1, 1));
    p.setPen(QPen(kCurve, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    if (s.rpm.size() < 60) {  // few points: show each
      p.setBrush(kCurve);
      for (size_t i = 0; i < s.rpm.size(); ++i)
        p.drawEllipse(QPointF(x.At(s.rpm[i]), y.At(values[i])), 2.0, 2.0);
    }
    p.restore();
  };
  curve(s.amplitude, ya, amp);
  curve(s.phase, yp, phase);
}

// ---- polar ----

SpeedPolarChart::SpeedPolarChart(const QString& title, QWidget* parent)
    : SpeedChartBase(title, parent) {}

void SpeedPolarChart::Draw(QPainter& p, QSizeF size) const {
  // The font follows the smaller side here, because the circle has to fit both sides.
  const double px = std::clamp(std::min(size.width(), size.height()) / 24.0, 9.0, 12.0);
  const QFont small = FontOf(px * 0.85), bold = FontOf(px, true);
  const QFontMetricsF fm(bold), sm(small);
  p.setFont(bold);
  p.setPen(Qt::black);
  p.drawText(QPointF(4.0, fm.ascent() + 1.0), title_);

  const double top = fm.height() + 2.0;
  // The angle labels outside the rim.
  const double margin = std::max(sm.height(), sm.horizontalAdvance(QStringLiteral("270°"))) + 4.0;
  // The circle fits the width and the height below the title, less the label margin, with a radius
  // of at least 10 px.
  const double radius = std::max(std::min(size.width(), size.height() - top) / 2.0 - margin, 10.0);
  const QPointF centre(size.width() / 2.0, top + margin + radius);
  const Sorted s = SortedBySpeed();
  const double reach =
      s.amplitude.empty() ? 1.0 : *std::max_element(s.amplitude.begin(), s.amplitude.end());
  // There are up to four rings of a nice step, and the 1e-9 keeps an exact multiple from adding a
  // ring. A reach of 38 gives a step of 10, four rings, and 40 mm/s at the rim.
  const double step = NiceStep(std::max(reach, 1e-3), 4);
  const int rings = std::max(1, static_cast<int>(std::ceil(std::max(reach, 1e-3) / step - 1e-9)));
  const double scale = radius / (rings * step);
  // Clockwise from the top.
  auto at = [&](double amplitude, double degrees) {
    // Screen y grows downwards, so 0 degrees points up and 90 degrees points right.
    return centre +
           QPointF(std::sin(degrees * kDeg), -std::cos(degrees * kDeg)) * (amplitude * scale);
  };

  p.setFont(small);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kGrid, 1.0));
  for (int k = 1; k <= rings; ++k) p.drawEllipse(centre, k * step * scale, k * step * scale);
  // Spokes every 30 degrees reach the outer ring, which is the rim.
  for (int a = 0; a < 360; a += 30) p.drawLine(centre, at(rings * step, a));
  p.setPen(QPen(kFrameColour, 1.2));
  p.drawEllipse(centre, radius, radius);
  p.setPen(Qt::black);
  // Only the four quarter angles are labelled, just outside the rim.
  for (int a = 0; a < 360; a += 90) {
    const QString t = QStringLiteral("%1°").arg(a);
    const QPointF d(std::sin(a * kDeg), -std::cos(a * kDeg));
    const QPointF c = centre + d * (radius + sm.height() / 2.0 + 2.0);
    p.drawText(QPointF(c.x() - sm.horizontalAdvance(t) / 2.0, c.y() + sm.ascent() / 2.5), t);
  }
  for (int k = 1; k <= rings; ++k) {
    const QString t = Number(k * step) + (k == rings ? QStringLiteral(" mm/s") : QString());
    // The ring values sit along the 135-degree spoke, lower right, and the outermost one carries
    // the unit.
    const QPointF c = at(k * step, 135.0);
    p.drawText(QPointF(c.x() + 2.0, c.y() + sm.ascent()), t);
  }
  if (s.rpm.empty()) return;

  QPainterPath path;
  for (size_t i = 0; i < s.rpm.size(); ++i) {
    const QPointF q = at(s.amplitude[i], s.phase[i]);
    if (i == 0)
      path.moveTo(q);
    else
      path.lineTo(q);
  }
  p.setPen(QPen(kCurve, 1.4));
  p.drawPath(path);

  // The vector at a speed: the nearest point.
  auto nearest = [&](double rpm) {
    // The points are sorted by speed, so a binary search finds the first one at or above rpm. Past
    // the end it takes the last, and the one before wins when it is closer: with speeds 1000 and
    // 1100, a query of 1040 gives 1000.
    const auto it = std::lower_bound(s.rpm.begin(), s.rpm.end(), rpm);
    size_t i = static_cast<size_t>(it - s.rpm.begin());
    if (i >= s.rpm.size()) i = s.rpm.size() - 1;
    if (i > 0 && std::fabs(s.rpm[i - 1] - rpm) < std::fabs(s.rpm[i] - rpm)) --i;
    return i;
  };
  // Labels beside their point, outwards, clear of the ring values and of each other; a speed
  // label with no room is left out, a critical speed's label never.
  std::vector<QRectF> placed;
  // The ring values drawn above are entered first, with the same boxes, so no label covers them.
  for (int k = 1; k <= rings; ++k) {
    const QString t = Number(k * step) + (k == rings ? QStringLiteral(" mm/s") : QString());
    const QPointF c = at(k * step, 135.0);
    placed.emplace_back(c.x() + 2.0, c.y(), sm.horizontalAdvance(t), sm.height());
  }
  auto label = [&](size_t i, const QString& text, const QColor& colour, double dot, bool always) {
    const QPointF q = at(s.amplitude[i], s.phase[i]);
    QPointF d = q - centre;
    const double len = std::hypot(d.x(), d.y());
    // A point at the centre has no direction and is labelled upwards.
    d = len > 1e-6 ? d / len : QPointF(0.0, -1.0);
    const QSizeF box(sm.horizontalAdvance(text) + 2.0, sm.height());
    QRectF chosen;
    bool free = false;
    // Three distances and five turns (0, ±0.6, ±1.2 radians) are tried in order. The first box
    // that meets no placed box wins; otherwise the first box tried is kept.
    for (double away : {6.0, 14.0, 24.0}) {
      for (double turn : {0.0, 0.6, -0.6, 1.2, -1.2}) {
        const QPointF u(d.x() * std::cos(turn) - d.y() * std::sin(turn),
                        d.x() * std::sin(turn) + d.y() * std::cos(turn));
        // This is half the box's extent along the direction, so the box stays about `away` px
        // clear of the point.
        const double half = std::abs(u.x()) * box.width() / 2 + std::abs(u.y()) * box.height() / 2;
        QPointF c = q + u * (away + half);
        // Boxes are moved inside the chart's width.
        c.setX(std::clamp(c.x(), box.width() / 2, size.width() - box.width() / 2));
        const QRectF r(c.x() - box.width() / 2, c.y() - box.height() / 2, box.width(),
                       box.height());
        if (chosen.isNull()) chosen = r;
        if (std::none_of(placed.begin(), placed.end(),
                         [&](const QRectF& o) { return o.intersects(r); })) {
          chosen = r;
          free = true;
          break;
        }
      }
      if (free) break;
    }
    p.setPen(colour);
    p.setBrush(colour);
    // The dot is drawn even when its label is dropped.
    p.drawEllipse(q, dot, dot);
    if (!free && !always) return;
    placed.push_back(chosen);
    p.drawText(chosen, Qt::AlignCenter, text);
  };
  // Marks come first and are always labelled with their rounded speed, so they take their room
  // before the plain speeds.
  for (const SpeedMark& m : marks_)
    label(nearest(m.rpm), Number(std::round(m.rpm)), m.warn ? kWarn : kMark, 3.5, true);
  // A few speeds along the curve, the ends included, where the vector is not lost in the centre.
  const double lo = s.rpm.front(), hi = s.rpm.back();
  const double speedStep = NiceStep(std::max(hi - lo, 1.0), 4);
  std::vector<size_t> shown{0, s.rpm.size() - 1};
  for (double v = std::ceil(lo / speedStep) * speedStep; v < hi; v += speedStep) {
    if (v - lo < speedStep / 3 || hi - v < speedStep / 3) continue;
    shown.push_back(nearest(v));
  }
  // A point within 8 px of the centre is not labelled.
  for (size_t i : shown)
    if (s.amplitude[i] * scale > 8.0)
      label(i, Number(std::round(s.rpm[i])), kFrameColour, 2.0, false);
}

}  // namespace vintor
