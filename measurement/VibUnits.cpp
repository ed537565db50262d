/*
 * Converts a vibration value given in mm/s RMS into the display unit and names each unit for the
 * command line, the screen and the settings tab. One table ties each enumerator to its three
 * texts, and every lookup and list walks it in order. OneXText and BroadbandText convert the
 * value, format it to about three significant digits and append the unit's caption.
 */
#include "measurement/VibUnits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "base/Formatting.h"

namespace vintor {
namespace {

struct UnitNames {
  VibUnit unit;
  const char* token;
  const char* caption;
  const char* choice;
};

// The row order here is the order of VibUnitTokens and VibUnitChoices.
constexpr std::array<UnitNames, 6> kUnits{{
    {VibUnit::MmSRms, "mm/s", "mm/s RMS", "mm/s RMS"},
    {VibUnit::MmSPeak, "mm/s-pk", "mm/s pk", "mm/s peak"},
    {VibUnit::InSRms, "in/s", "in/s RMS", "in/s RMS"},
    {VibUnit::InSPeak, "in/s-pk", "in/s pk", "in/s peak"},
    {VibUnit::UmPeakToPeak, "um-pp", "\u00b5m p-p", "\u00b5m peak-to-peak"},
    {VibUnit::GPeak, "g-pk", "g pk", "g peak"},
}};

const UnitNames& Names(VibUnit unit) {
  for (const UnitNames& n : kUnits)
    if (n.unit == unit) return n;
  // An enumerator without a row falls back to the mm/s RMS names.
  return kUnits[0];
}

constexpr double kMmPerInch = 25.4;
constexpr double kStandardGravity = 9.80665;  // m/s^2

}  // namespace

QString VibUnitToken(VibUnit unit) { return QString::fromLatin1(Names(unit).token); }

std::optional<VibUnit> VibUnitFromToken(const QString& token) {
  for (const UnitNames& n : kUnits)
    if (token == QLatin1String(n.token)) return n.unit;
  return std::nullopt;
}

QString VibUnitTokens() {
  QStringList tokens;
  for (const UnitNames& n : kUnits) tokens << QString::fromLatin1(n.token);
  return tokens.join(QLatin1Char('|'));
}

QString VibUnitCaption(VibUnit unit) { return QString::fromUtf8(Names(unit).caption); }

QStringList VibUnitChoices() {
  QStringList choices;
  for (const UnitNames& n : kUnits) choices << QString::fromUtf8(n.choice);
  return choices;
}

std::optional<double> OneXInUnit(double mmsRms, double rpm, VibUnit unit) {
  const double peak = std::numbers::sqrt2 * mmsRms;          // mm/s
  const double omega = 2.0 * std::numbers::pi * rpm / 60.0;  // rad/s
  switch (unit) {
    case VibUnit::MmSRms:
      return mmsRms;
    case VibUnit::MmSPeak:
      return peak;
    case VibUnit::InSRms:
      return mmsRms / kMmPerInch;
    case VibUnit::InSPeak:
      return peak / kMmPerInch;
    case VibUnit::UmPeakToPeak:
      // The negated test also refuses a NaN speed, not only zero or negative ones.
      if (!(omega > 0)) return std::nullopt;
      // The peak displacement is peak velocity / omega, doubled for peak-to-peak; 1 mm/s RMS at
      // 3000 rpm gives 2 x 1.41421 / 314.16 x 1000 = 9.00 µm.
      return 2.0 * peak / omega * 1000.0;  // mm to um
    case VibUnit::GPeak:
      if (!(omega > 0)) return std::nullopt;
      // The peak acceleration is peak velocity x omega, with mm/s turned into m/s and then divided
      // by g.
      return peak / 1000.0 * omega / kStandardGravity;  // mm/s to m/s
  }
  return std::nullopt;
}

std::optional<double> BroadbandInUnit(double mmsRms, VibUnit unit) {
  switch (unit) {
    case VibUnit::MmSRms:
      return mmsRms;
    case VibUnit::InSRms:
    // Both in/s choices give the RMS value, which BroadbandText captions as in/s RMS.
    case VibUnit::InSPeak:
      return mmsRms / kMmPerInch;
    default:
      return std::nullopt;
  }
}

QString FormatSignificant3(double x, QChar separator) {
  int decimals = 2;
  if (std::isfinite(x) && x != 0.0)
    decimals = std::clamp(2 - static_cast<int>(std::floor(std::log10(std::fabs(x)))), 0, 6);
  return FormatPicture(x, decimals, separator);
}

QString OneXText(double mmsRms, double rpm, VibUnit unit, QChar separator) {
  const std::optional<double> v = OneXInUnit(mmsRms, rpm, unit);
  const QString value = v ? FormatSignificant3(*v, separator) : QStringLiteral("n.d.");
  return value + QLatin1Char(' ') + VibUnitCaption(unit);
}

QString BroadbandText(double mmsRms, VibUnit unit, QChar separator) {
  const std::optional<double> v = BroadbandInUnit(mmsRms, unit);
  if (!v) return kBroadbandNote;
  const VibUnit shown = unit == VibUnit::MmSRms ? VibUnit::MmSRms : VibUnit::InSRms;
  return FormatSignificant3(*v, separator) + QLatin1Char(' ') + VibUnitCaption(shown);
}

}  // namespace vintor
