// The report drawn on two A4 pages: the job's figures on the first, with the polar diagrams;
// the spectra on the second. Every text is drawn as text.
#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

#include "base/Formatting.h"
#include "platform/TextFile.h"
#include "report/JobReport.h"
#include "report/PolarPaint.h"

namespace vintor {
namespace {

// The PDF writer is set to this resolution, and Sheet converts millimetres with it. The page
// constants are A4 portrait in mm, with 16 mm side margins.
constexpr int kDpi = 300;
constexpr double kPageW = 210.0, kPageH = 297.0;
constexpr double kLeft = 16.0, kRight = kPageW - 16.0, kTop = 14.0;
// Top of the footer text. The footer rule sits 1.5 mm above it, and the polar diagrams stop 9 mm
// above it.
constexpr double kFooter = kPageH - 10.0;

const QColor kInk(25, 25, 25);
const QColor kGrey(110, 110, 110);
const QColor kRule(170, 170, 170);
const QColor kShade(235, 239, 245);
const QColor kAccent(31, 78, 156);
const QColor kChannel2(192, 57, 43);
const QColor kWithin(0, 128, 0);
const QColor kExceeds(210, 0, 0);

// Sizes are in points, which the device's resolution turns into units, so they do not depend on
// kDpi.
QFont Font(double pt, bool bold = false) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPointSizeF(pt);
  f.setBold(bold);
  return f;
}

// Draws in millimetres on a device of kDpi.
class Sheet {
 public:
  explicit Sheet(QPainter& p) : p_(p) {}
  // U and Mm are inverses. For example, 10 mm is 10 × 300 / 25.4 ≈ 118.1 units.
  static double U(double mm) { return mm * kDpi / 25.4; }
  static double Mm(double units) { return units * 25.4 / kDpi; }
  QPainter& painter() { return p_; }

  // Text in a box `w` mm wide from (x, y) at its top; returns its height in mm.
  double Text(double x, double y, double w, const QString& text, const QFont& font,
              const QColor& colour = kInk, int flags = Qt::AlignLeft) {
    p_.setFont(font);
    p_.setPen(colour);
    // The box is 200 mm tall so wrapped text is not cut off. boundingRect with the same flags
    // gives the height actually used, returned in mm so callers can stack texts.
    const QRectF box(U(x), U(y), U(w), U(200.0));
    const QRectF used = p_.boundingRect(box, flags | Qt::TextWordWrap, text);
    p_.drawText(box, flags | Qt::TextWordWrap, text);
    return Mm(used.height());
  }
  void Line(double x1, double y1, double x2, double y2, const QColor& colour, double widthMm,
            Qt::PenStyle style = Qt::SolidLine) {
    // Pen widths are given in mm and converted like positions.
    p_.setPen(QPen(colour, U(widthMm), style));
    p_.drawLine(QPointF(U(x1), U(y1)), QPointF(U(x2), U(y2)));
  }
  void Fill(double x, double y, double w, double h, const QColor& colour) {
    p_.fillRect(QRectF(U(x), U(y), U(w), U(h)), colour);
  }
  void Box(double x, double y, double w, double h, const QColor& colour, double widthMm) {
    p_.setPen(QPen(colour, U(widthMm)));
    p_.setBrush(Qt::NoBrush);
    p_.drawRect(QRectF(U(x), U(y), U(w), U(h)));
  }

 private:
  QPainter& p_;
};

// The accent rule sits 5.4 mm below the title's top, and the content starts 7 mm below it.
double Section(Sheet& s, double x, double y, double w, const QString& title) {
  s.Text(x, y, w, title, Font(10.5, true), kAccent);
  s.Line(x, y + 5.4, x + w, y + 5.4, kAccent, 0.3);
  return y + 7.0;
}

// Label and value lines; the value wraps within its column. Returns the y below them.
double Lines(Sheet& s, double x, double y, double w, const std::vector<ReportLine>& lines,
             double labelW) {
  // The label wraps in grey within labelW − 1.5 mm. A value equal to kWithinTolerance or
  // kExceedsTolerance is bold in green or red. Each row advances by its taller part, at least 4
  // mm, plus 0.8 mm. For example, a label of 7.2 mm and a value of 3.5 mm move y down 8.0 mm.
  for (const ReportLine& l : lines) {
    const double hl = s.Text(x, y, labelW - 1.5, l.first, Font(8.5), kGrey);
    QColor colour = kInk;
    if (l.second == kWithinTolerance) colour = kWithin;
    if (l.second == kExceedsTolerance) colour = kExceeds;
    const bool verdict = colour != kInk;
    const double h = s.Text(x + labelW, y, w - labelW, l.second, Font(8.5, verdict), colour);
    y += std::max({hl, h, 4.0}) + 0.8;
  }
  return y;
}

double Header(Sheet& s, const JobReport& r) {
  const bool two = r.mode == BalancingMode::TwoPlane;
  s.Text(kLeft, kTop, 120.0, QStringLiteral("Balancing report"), Font(18, true), kInk);
  s.Text(kRight - 70.0, kTop + 1.0, 70.0, QStringLiteral("Vintor-1\nfield balancing"), Font(8.5),
         kGrey, Qt::AlignRight);
  s.Text(kLeft, kTop + 9.0, 120.0,
         two ? QStringLiteral("Two-plane balancing") : QStringLiteral("Single-plane balancing"),
         Font(11), kGrey);
  double y = kTop + 16.5;
  s.Line(kLeft, y, kRight, y, kInk, 0.5);
  y += 2.5;
  // Each half is 89 mm wide: a 28 mm label, then a value wrapping within 59 mm. Empty values read
  // "not entered". Each row advances by its taller field, at least 4.5 mm.
  const double half = (kRight - kLeft) / 2.0;
  auto field = [&](double x, double yy, const QString& label, const QString& value) {
    s.Text(x, yy, 28.0, label, Font(8.5), kGrey);
    return s.Text(x + 28.0, yy, half - 30.0,
                  value.isEmpty() ? QStringLiteral("not entered") : value, Font(9.5, true));
  };
  const double h1 = std::max(field(kLeft, y, QStringLiteral("Rotor"), r.rotorName),
                             field(kLeft + half, y, QStringLiteral("Report made"), r.created));
  y += std::max(h1, 4.5) + 1.0;
  const double h2 =
      std::max(field(kLeft, y, QStringLiteral("Place"), r.place),
               field(kLeft + half, y, QStringLiteral("Job last changed"), r.jobChanged));
  y += std::max(h2, 4.5) + 1.5;
  s.Line(kLeft, y, kRight, y, kRule, 0.2);
  return y + 3.0;
}

double RunTable(Sheet& s, double y, const JobReport& r) {
  const bool two = r.mode == BalancingMode::TwoPlane;
  y = Section(s, kLeft, y, kRight - kLeft, QStringLiteral("Runs (amplitude: 1x RMS, mm/s)"));
  QStringList heads{QStringLiteral("Run"), QStringLiteral("Speed, rpm"), QStringLiteral("V1, mm/s"),
                    QStringLiteral("F1, °")};
  if (two) heads << QStringLiteral("V2, mm/s") << QStringLiteral("F2, °");
  heads << QStringLiteral("Note");
  // Both width sets add up to the 178 mm between the margins, and the index k of each cell selects
  // its width. Rows are a fixed 5 mm tall, and a rule follows each run.
  std::vector<double> widths = two ? std::vector<double>{20, 24, 24, 18, 24, 18, 50}
                                   : std::vector<double>{24, 30, 30, 22, 72};
  const double rowH = 5.0;
  s.Fill(kLeft, y, kRight - kLeft, rowH, kShade);
  auto row = [&](double yy, const QStringList& cells, bool bold) {
    double x = kLeft;
    for (int k = 0; k < cells.size(); ++k) {
      const bool last = k == cells.size() - 1;
      const double w = widths[static_cast<size_t>(k)];
      // Figures right-aligned under their heading, the run and the note left.
      const int align = (k == 0 || last) ? Qt::AlignLeft : Qt::AlignRight;
      s.Text(x + 1.5, yy + 0.8, w - 4.0, cells[k], Font(8.5, bold), kInk, align);
      x += w;
    }
  };
  row(y, heads, true);
  y += rowH;
  // With no runs, one grey row says so, so the table never ends at its heading.
  if (r.runs.empty()) {
    s.Text(kLeft + 1.5, y + 0.8, 150.0, QStringLiteral("No run was recorded."), Font(8.5), kGrey);
    y += rowH;
  }
  for (const ReportRun& run : r.runs) {
    QStringList cells{run.step, run.N, run.V1, run.F1};
    if (two) cells << run.V2 << run.F2;
    cells << run.note;
    row(y, cells, false);
    y += rowH;
    s.Line(kLeft, y, kRight, y, kRule, 0.1);
  }
  return y + 4.0;
}

void PolarDiagrams(Sheet& s, double y, const JobReport& r) {
  y = Section(s, kLeft, y, kRight - kLeft, QStringLiteral("Polar diagram"));
  // count is at least 1 so the division below stays defined when there are no channels. side is
  // the smaller of the width share and the room left, but that room counts as at least 30 mm. With
  // two channels at y = 150, the shares are (178 − 6)/2 = 86 and room 128, so side = 86 and x0 =
  // 16. With one channel, side = 128 and x0 = 41.
  const int count = std::max<int>(1, static_cast<int>(r.polar.channels.size()));
  const double gap = 6.0;
  const double bottom = kFooter - 9.0;
  const double side =
      std::min((kRight - kLeft - gap * (count - 1)) / count, std::max(30.0, bottom - y));
  const double x0 = kLeft + (kRight - kLeft - count * side - (count - 1) * gap) / 2.0;
  QPainter& p = s.painter();
  constexpr int kLogical = 320;  // the drawing's own units, as on screen
  for (int k = 0; k < static_cast<int>(r.polar.channels.size()); ++k) {
    // Each channel is painted in its own 320 × 320 coordinates: translate to its square, scale 320
    // units onto side mm, clip to the square, and undo all of it with restore.
    p.save();
    p.translate(Sheet::U(x0 + k * (side + gap)), Sheet::U(y));
    const double scale = Sheet::U(side) / kLogical;
    p.scale(scale, scale);
    p.setClipRect(QRectF(0, 0, kLogical, kLogical));
    PaintPolarChannel(p, r.polar.channels[static_cast<size_t>(k)], QSize(kLogical, kLogical));
    p.restore();
  }
  // The note goes just below the squares, even when there are no channels.
  s.Text(kLeft, y + side + 0.5, kRight - kLeft,
         kPolarAnglesNote +
             QStringLiteral("; angles from the trial-mass point in the direction of rotation."),
         Font(7.5), kGrey, Qt::AlignHCenter);
}

// A tick step of 1, 2 or 5 times a power of ten giving about four steps up to `top`.
double NiceStep(double top) {
  // Non-positive, NaN or infinite tops give 1. p is the power of ten at or below top/4, and the
  // first multiple that leaves at most 5 steps wins. For top 37, p is 1 and 37/10 = 3.7 gives 10.
  // For top 3.2, p is 0.1 and 3.2/1 = 3.2 gives 1.
  if (!(top > 0.0) || !std::isfinite(top)) return 1.0;
  const double p = std::pow(10.0, std::floor(std::log10(top / 4.0)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (top / (m * p) <= 5.0) return m * p;
  return 10.0 * p;
}

void SpectrumChart(Sheet& s, double x, double y, double w, double h, const QString& title,
                   const QString& file, const std::vector<double>* lines, double rotationHz,
                   const QColor& colour, const QString& missing) {
  s.Text(x, y, w, title, Font(8.5, true), kInk);
  s.Text(x + w / 2.0, y + 0.6, w / 2.0, file, Font(6.5), kGrey, Qt::AlignRight);
  const double top = y + 9.0;
  const double left = x + 11.0, right = x + w - 2.0, bottom = top + h - 14.0;
  // With no data, an empty framed box holds the reason instead.
  if (!lines) {
    s.Box(left, top, right - left, bottom - top, kRule, 0.2);
    s.Text(left + 4.0, top + (bottom - top) / 2.0 - 4.0, right - left - 8.0, missing, Font(8.5),
           kGrey, Qt::AlignHCenter);
    return;
  }
  const int n = static_cast<int>(lines->size());
  // peakLine stays 0 when no line after the first is above zero.
  double peak = 0.0;
  int peakLine = 0;
  for (int k = 1; k < n; ++k) {  // line 0 is what is left of the mean
    if ((*lines)[static_cast<size_t>(k)] > peak) {
      peak = (*lines)[static_cast<size_t>(k)];
      peakLine = k;
    }
  }
  // yMax is the peak rounded up to a whole step and is at least one step. For a peak of 37, the
  // step is 10 and yMax is 40. The 1e-9 keeps an exact 40 from going to 50. max(1, n) in X avoids
  // dividing by zero.
  const double step = NiceStep(peak > 0.0 ? peak : 1.0);
  const double yMax = std::max(step, std::ceil(peak / step - 1e-9) * step);
  auto X = [&](double hz) { return left + (right - left) * hz / std::max(1, n); };
  auto Y = [&](double v) { return bottom - (bottom - top) * v / yMax; };
  // Grid and scale.
  for (double v = 0.0; v <= yMax + step * 1e-6; v += step) {
    s.Line(left, Y(v), right, Y(v), QColor(225, 225, 225), 0.15);
    s.Text(x, Y(v) - 1.6, 10.0, FormatGeneral(v), Font(6.5), kGrey, Qt::AlignRight);
  }
  for (int hz = 0; hz <= n; hz += 20) {
    s.Line(X(hz), bottom, X(hz), bottom + 1.0, kGrey, 0.2);
    s.Text(X(hz) - 5.0, bottom + 1.2, 10.0, QString::number(hz), Font(6.5), kGrey,
           Qt::AlignHCenter);
  }
  s.Text(right - 30.0, bottom + 4.3, 30.0, QStringLiteral("Hz"), Font(6.5), kGrey, Qt::AlignRight);
  s.Text(x, top - 5.0, 10.0, QStringLiteral("mm/s"), Font(6.5), kGrey, Qt::AlignRight);
  // The rotation frequency, where the 1x line should stand.
  if (rotationHz > 0.0 && rotationHz < n) {
    s.Line(X(rotationHz), top, X(rotationHz), bottom, kGrey, 0.2, Qt::DashLine);
    s.Text(X(rotationHz) + 0.8, top + 0.3, 30.0,
           QStringLiteral("1x %1 Hz").arg(FormatPicture(rotationHz, 1)), Font(6.5), kGrey);
  }
  const double barW = std::max(0.25, (right - left) / std::max(1, n) * 0.6);
  for (int k = 0; k < n; ++k) {
    const double v = (*lines)[static_cast<size_t>(k)];
    if (!(v > 0.0)) continue;
    s.Line(X(k), bottom, X(k), Y(std::min(v, yMax)), colour, barW, Qt::SolidLine);
  }
  s.Line(left, bottom, right, bottom, kInk, 0.25);
  s.Line(left, top, left, bottom, kInk, 0.25);
  s.Text(left, bottom + 4.3, right - left - 10.0,
         QStringLiteral("Largest line: %1 Hz, %2 mm/s").arg(peakLine).arg(ReportAmplitude(peak)),
         Font(7), kInk);
}

void Spectra(Sheet& s, double y, const JobReport& r) {
  const int channels = r.mode == BalancingMode::TwoPlane ? 2 : 1;
  y = Section(s, kLeft, y, kRight - kLeft,
              QStringLiteral("Spectra of Run#0 and the check run (RMS, mm/s, 1 Hz lines)"));
  const double gap = 6.0;
  // Each ReportSpectrum fills one row 95 mm tall plus 4 mm. A spectrum with fewer channels than
  // the mode gets the missing-spectrum box, worded from its note.
  const double w = (kRight - kLeft - gap * (channels - 1)) / channels;
  const double h = 95.0;
  for (const ReportSpectrum& sp : r.spectra) {
    for (int ch = 0; ch < channels; ++ch) {
      const QString title = QStringLiteral("%1 · channel %2").arg(sp.step).arg(ch + 1);
      const bool shown = static_cast<int>(sp.channels.size()) > ch;
      SpectrumChart(s, kLeft + ch * (w + gap), y, w, h, title, sp.file,
                    shown ? &sp.channels[static_cast<size_t>(ch)] : nullptr, sp.rotationHz,
                    ch == 0 ? kAccent : kChannel2,
                    QStringLiteral("Spectrum left out: ") + sp.note + QLatin1Char('.'));
    }
    y += h + 4.0;
  }
  if (!r.notes.isEmpty()) {
    y = Section(s, kLeft, y, kRight - kLeft, QStringLiteral("Notes"));
    for (const QString& note : r.notes)
      y += s.Text(kLeft, y, kRight - kLeft, note, Font(8.5), kInk) + 1.0;
  }
}

void Footer(Sheet& s, int page, int pages) {
  // The rule sits 1.5 mm above the footer text.
  s.Line(kLeft, kFooter - 1.5, kRight, kFooter - 1.5, kRule, 0.2);
  s.Text(kLeft, kFooter, 120.0,
         QStringLiteral("Vintor-1 balancing report, printed by:  ____________________"), Font(7),
         kGrey);
  s.Text(kRight - 40.0, kFooter, 40.0, QStringLiteral("Page %1 of %2").arg(page).arg(pages),
         Font(7), kGrey, Qt::AlignRight);
}

}  // namespace

QByteArray ReportPdf(const JobReport& r) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return {};
  {
    // The writer and painter live in this scope so the PDF is finished in the buffer before the
    // bytes are returned. Every failure returns an empty array.
    QPdfWriter pdf(&buffer);
    pdf.setResolution(kDpi);
    pdf.setTitle(QStringLiteral("Balancing report"));
    pdf.setCreator(QStringLiteral("Vintor-1"));
    // Zero margins put the painter's origin at the page corner, so the mm constants are page
    // positions.
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p;
    if (!p.begin(&pdf)) return {};
    p.setRenderHint(QPainter::Antialiasing);
    Sheet s(p);

    double y = Header(s, r);
    const double colW = (kRight - kLeft - 8.0) / 2.0;
    const double rightX = kLeft + colW + 8.0;
    // Two 85 mm columns with an 8 mm gap: the right one starts at 16 + 85 + 8 = 109 mm. Residual
    // lines follow the correction 1 mm lower, and the page continues 3 mm below the taller column.
    double left = Section(s, kLeft, y, colW, QStringLiteral("Initial data"));
    left = Lines(s, kLeft, left, colW, r.initial, 36.0);
    double right = Section(s, rightX, y, colW, QStringLiteral("Correction"));
    right = Lines(s, rightX, right, colW, r.correction, 36.0);
    if (!r.residual.empty()) right = Lines(s, rightX, right + 1.0, colW, r.residual, 36.0);
    y = std::max(left, right) + 3.0;
    y = RunTable(s, y, r);
    PolarDiagrams(s, y, r);
    Footer(s, 1, 2);

    if (!pdf.newPage()) return {};
    Spectra(s, kTop, r);
    Footer(s, 2, 2);
    if (!p.end()) return {};
  }
  return bytes;
}

// The output path is checked before anything is drawn, and a non-empty reason from RefuseOutput
// means nothing is written. An empty PDF means drawing failed. error is optional and set only on
// failure.
bool WriteJobReport(const QString& path, const JobReport& report, const OutputRules& rules,
                    QString* error) {
  if (const QString why = RefuseOutput(path, rules); !why.isEmpty()) {
    if (error) *error = why + QStringLiteral("; nothing was written");
    return false;
  }
  const QByteArray pdf = ReportPdf(report);
  if (pdf.isEmpty()) {
    if (error) *error = QStringLiteral("Cannot write %1: the report could not be drawn").arg(path);
    return false;
  }
  QString why;
  if (!ReplaceFile(path, pdf, &why)) {
    if (error) *error = QStringLiteral("Cannot write %1: %2").arg(path, why);
    return false;
  }
  return true;
}

}  // namespace vintor
