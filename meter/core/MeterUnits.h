#pragma once

#include <QString>
#include <optional>

#include "measurement/DisplayChoice.h"
#include "measurement/MeasState.h"
#include "measurement/Severity.h"

namespace vintor {

// What the meter shows beside its result labels: each plane's broadband and rotation-frequency
// values in the chosen unit, and the severity zone of its broadband velocity.
struct MeterExtras {
  bool unitsShown = false;  // a unit other than the labels' own mm/s RMS is chosen
  bool zonesShown = false;  // a machine group is set
  QString SU1, VU1, SU2, VU2;
  std::optional<SeverityZone> zone1, zone2;
  QString zoneHint;  // the group and its limits
};

MeterExtras MeterExtraTexts(const MeasState& m, const DisplayChoice& choice);
// Before the first measurement of a showing: nothing to convert, no zone.
MeterExtras MeterExtraEmpty(const DisplayChoice& choice);

// "Zone B", or "Zone n.d." without one.
QString ZoneCaption(const std::optional<SeverityZone>& zone);

}  // namespace vintor
