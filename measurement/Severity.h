#pragma once

#include <QChar>
#include <QString>
#include <array>
#include <optional>

#include "measurement/DisplayChoice.h"

namespace vintor {

// Zone boundaries of broadband RMS velocity, mm/s: A/B, B/C and C/D (ISO 20816-3).
using SeverityLimits = std::array<double, 3>;
enum class SeverityZone { A, B, C, D };

// The boundaries of a machine group on its support; none without a group.
std::optional<SeverityLimits> ZoneLimits(MachineGroup group, MachineSupport support);

// The zone of a velocity; a value on a boundary belongs to the upper zone. None for a value
// that is not a velocity (negative, not finite).
std::optional<SeverityZone> ZoneOf(double mmsRms, const SeverityLimits& limits);
QChar ZoneLetter(SeverityZone zone);

// Names on the command line and in the display settings file: groups "none", "1", "2";
// supports "rigid", "flexible".
QString MachineGroupToken(MachineGroup group);
std::optional<MachineGroup> MachineGroupFromToken(const QString& token);
QString SupportToken(MachineSupport support);
std::optional<MachineSupport> SupportFromToken(const QString& token);

// "group 1, rigid: A/B 2.3, B/C 4.5, C/D 7.1 mm/s RMS" (empty without a group).
QString ZoneLimitsText(MachineGroup group, MachineSupport support);

}  // namespace vintor
