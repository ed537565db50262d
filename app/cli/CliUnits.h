#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "measurement/DisplayChoice.h"
#include "measurement/MeasState.h"

namespace vintor::cli {

struct ParsedArgs;

// --units UNIT: nullopt when not given; false with the reason when the unit is unknown.
bool ReadUnitsOption(const ParsedArgs& p, std::optional<VibUnit>& units, QString& error);
// "units" and the 1x values "V1oU", "V2oU" in that unit (null without a speed where the unit
// needs one). The fields in mm/s stay as they are.
void AddUnitFields(QJsonObject& out, const MeasState& m, VibUnit units);

// --group 1|2|none with --support rigid|flexible, over `choice` (the working directory's
// display settings). False with the reason when they are wrong or one comes without the other.
bool ReadZoneOptions(const ParsedArgs& p, DisplayChoice& choice, QString& error);
// "zone1" and "zone2" of the broadband velocities, when a machine group is set.
void AddZoneFields(QJsonObject& out, const MeasState& m, const DisplayChoice& choice);

}  // namespace vintor::cli
