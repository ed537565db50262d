/*
 * Maps a machine group and support to broadband velocity zone limits, places an RMS velocity in
 * zone A to D, and converts groups and supports to and from their text tokens.
 */
#include "measurement/Severity.h"

#include <cmath>

#include "base/Formatting.h"

namespace vintor {

std::optional<SeverityLimits> ZoneLimits(MachineGroup group, MachineSupport support) {
  const bool rigid = support == MachineSupport::Rigid;
  switch (group) {
    case MachineGroup::Group1:
      // With the same group, a flexible support gets higher limits than a rigid one.
      return rigid ? SeverityLimits{2.3, 4.5, 7.1} : SeverityLimits{3.5, 7.1, 11.0};
    case MachineGroup::Group2:
      return rigid ? SeverityLimits{1.4, 2.8, 4.5} : SeverityLimits{2.3, 4.5, 7.1};
    case MachineGroup::None:
      break;
  }
  return std::nullopt;
}

std::optional<SeverityZone> ZoneOf(double mmsRms, const SeverityLimits& limits) {
  // Limits are checked from the top down, so with group 1 rigid limits 4.5 is zone C and 2.29 is
  // zone A.
  if (!std::isfinite(mmsRms) || mmsRms < 0) return std::nullopt;
  if (mmsRms >= limits[2]) return SeverityZone::D;
  if (mmsRms >= limits[1]) return SeverityZone::C;
  if (mmsRms >= limits[0]) return SeverityZone::B;
  return SeverityZone::A;
}

QChar ZoneLetter(SeverityZone zone) {
  // Relies on the enum order A, B, C, D to offset from 'A'.
  return QChar(static_cast<char16_t>(u'A' + static_cast<int>(zone)));
}

QString MachineGroupToken(MachineGroup group) {
  switch (group) {
    case MachineGroup::Group1:
      return QStringLiteral("1");
    case MachineGroup::Group2:
      return QStringLiteral("2");
    case MachineGroup::None:
      break;
  }
  return QStringLiteral("none");
}

// Tokens must match exactly, here and in SupportFromToken: "Rigid" or " 1" is not recognised.
std::optional<MachineGroup> MachineGroupFromToken(const QString& token) {
  for (MachineGroup g : {MachineGroup::None, MachineGroup::Group1, MachineGroup::Group2})
    if (token == MachineGroupToken(g)) return g;
  return std::nullopt;
}

QString SupportToken(MachineSupport support) {
  return support == MachineSupport::Flexible ? QStringLiteral("flexible") : QStringLiteral("rigid");
}

std::optional<MachineSupport> SupportFromToken(const QString& token) {
  for (MachineSupport s : {MachineSupport::Rigid, MachineSupport::Flexible})
    if (token == SupportToken(s)) return s;
  return std::nullopt;
}

QString ZoneLimitsText(MachineGroup group, MachineSupport support) {
  const std::optional<SeverityLimits> l = ZoneLimits(group, support);
  // No group yields an empty string rather than a label with empty limits.
  if (!l) return QString();
  return QStringLiteral("group %1, %2: A/B %3, B/C %4, C/D %5 mm/s RMS")
      .arg(MachineGroupToken(group), SupportToken(support), FormatPicture((*l)[0], 1),
           FormatPicture((*l)[1], 1), FormatPicture((*l)[2], 1));
}

}  // namespace vintor
