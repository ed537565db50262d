/*
 * Builds what the meter shows beside its result labels from the display choice. MeterExtraEmpty
 * sets which extras are visible and the zone hint. MeterExtraTexts adds the converted broadband
 * and 1x texts and each plane's zone.
 */
#include "meter/core/MeterUnits.h"

#include "measurement/VibUnits.h"

namespace vintor {

MeterExtras MeterExtraEmpty(const DisplayChoice& choice) {
  MeterExtras e;
  e.unitsShown = choice.units != VibUnit::MmSRms;
  e.zonesShown = choice.group != MachineGroup::None;
  e.zoneHint = ZoneLimitsText(choice.group, choice.support);
  return e;
}

MeterExtras MeterExtraTexts(const MeasState& m, const DisplayChoice& choice) {
  // Starting from the empty extras keeps the visibility flags and hint consistent. The unit texts
  // stay empty when mm/s RMS is chosen.
  MeterExtras e = MeterExtraEmpty(choice);
  if (e.unitsShown) {
    e.SU1 = BroadbandText(m.V1s, choice.units);
    e.VU1 = OneXText(m.V1o, m.RPM, choice.units);
    e.SU2 = BroadbandText(m.V2s, choice.units);
    e.VU2 = OneXText(m.V2o, m.RPM, choice.units);
  }
  // Without limits for the group and support, both zones stay empty and their captions read "Zone
  // n.d.".
  if (const auto limits = ZoneLimits(choice.group, choice.support)) {
    e.zone1 = ZoneOf(m.V1s, *limits);
    e.zone2 = ZoneOf(m.V2s, *limits);
  }
  return e;
}

QString ZoneCaption(const std::optional<SeverityZone>& zone) {
  return QStringLiteral("Zone ") + (zone ? QString(ZoneLetter(*zone)) : QStringLiteral("n.d."));
}

}  // namespace vintor
