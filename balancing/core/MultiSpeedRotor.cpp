/*
 * Describes and checks the rotor of a multi-speed job and turns its speed list into text and back.
 * The points run speed by speed, channels inner, which matches MsRotor::Points() = channels times
 * speeds. MsRotorProblem checks the fields in order and reports the first fault, using
 * SpeedsProblem for the speeds. ParseSpeeds and SpeedsText read and write the speed field of the
 * operator's entry and of stored records.
 */
#include "balancing/core/MultiSpeedRotor.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "base/Formatting.h"

namespace vintor {

std::vector<MsPoint> MsPoints(int channels, const std::vector<double>& speeds) {
  std::vector<MsPoint> out;
  for (double rpm : speeds)
    for (int ch = 1; ch <= channels; ++ch) out.push_back({ch, rpm});
  return out;
}

QString MsPointName(const MsPoint& p) {
  return QStringLiteral("Ch%1 %2").arg(p.channel).arg(FormatPicture(p.rpm, 0));
}

QString SpeedsProblem(const std::vector<double>& speeds) {
  if (speeds.empty() || static_cast<int>(speeds.size()) > kMsMaxSpeeds)
    return QStringLiteral("one to %1 speeds are needed").arg(kMsMaxSpeeds);
  for (size_t i = 0; i < speeds.size(); ++i) {
    // The negated test also rejects NaN, and isfinite rejects infinity.
    if (!(speeds[i] > 0.0) || !std::isfinite(speeds[i]))
      return QStringLiteral("a speed that is not above 0");
    // Pairwise check against the earlier speeds; exact equality only.
    for (size_t k = 0; k < i; ++k)
      if (speeds[k] == speeds[i]) return QStringLiteral("a speed given twice");
  }
  return QString();
}

QString MsRotorProblem(const MsRotor& r) {
  if (r.planes != 1 && r.planes != 2) return QStringLiteral("planes must be 1 or 2");
  if (r.channels != 1 && r.channels != 2) return QStringLiteral("channels must be 1 or 2");
  if (const QString bad = SpeedsProblem(r.speeds); !bad.isEmpty()) return bad;
  if (r.Points() < r.planes) return QStringLiteral("fewer points than planes");
  for (double v : {r.TrialM1, r.TrialM2, r.PlaceRadius1, r.PlaceRadius2})
    if (!(v >= 0.0) || !std::isfinite(v)) return QStringLiteral("a negative mass or radius");
  // Accepted counts are 0 or at least 3.
  if (r.BladeCount < 0 || r.BladeCount == 1 || r.BladeCount == 2)
    return QStringLiteral("a blade count of 1 or 2");
  if (r.Known()) {
    for (int j = 0; j < kLsMaxPlanes; ++j) {
      const auto& c = r.coeffs[static_cast<size_t>(j)];
      // Planes beyond r.planes must hold no coefficients at all.
      const size_t want = j < r.planes ? static_cast<size_t>(r.Points()) : 0;
      if (c.size() != want)
        return QStringLiteral("%1 coefficients for plane %2, %3 wanted")
            .arg(c.size())
            .arg(j + 1)
            .arg(want);
      for (const Cx& v : c)
        if (!std::isfinite(v.re) || !std::isfinite(v.im))
          return QStringLiteral("a coefficient that is not a number");
    }
  }
  return QString();
}

std::optional<std::vector<double>> ParseSpeeds(const QString& text) {
  static const QRegularExpression kSeparators(QStringLiteral("[;\\s]+"));
  std::vector<double> out;
  // Runs of ";" and blanks split the text, and empty parts are dropped, so an empty text gives an
  // empty list that SpeedsProblem rejects.
  for (const QString& part : text.split(kSeparators, Qt::SkipEmptyParts)) {
    bool ok = false;
    const double v = MendSeparators(part, QLatin1Char('.')).toDouble(&ok);
    // One unreadable part rejects the whole text.
    if (!ok) return std::nullopt;
    out.push_back(v);
  }
  return out;
}

QString SpeedsText(const std::vector<double>& speeds, const QString& separator) {
  QStringList parts;
  // 15 significant digits, with no trailing zeros.
  for (double v : speeds) parts << QString::number(v, 'g', 15);
  return parts.join(separator);
}

}  // namespace vintor
