#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <optional>

#include "measurement/DisplayChoice.h"
#include "platform/DecimalSeparator.h"

namespace vintor {

// Names of the units on the command line and in the display settings file: "mm/s", "mm/s-pk",
// "in/s", "in/s-pk", "um-pp", "g-pk".
QString VibUnitToken(VibUnit unit);
std::optional<VibUnit> VibUnitFromToken(const QString& token);
// Every token, in the order of the enumeration ("mm/s|mm/s-pk|...").
QString VibUnitTokens();

// How a value in the unit is marked on screen: "mm/s RMS", "mm/s pk", "in/s RMS", "in/s pk",
// "µm p-p", "g pk".
QString VibUnitCaption(VibUnit unit);
// The settings tab's choices, in the order of the enumeration.
QStringList VibUnitChoices();

// The rotation-frequency component, given in mm/s RMS, in `unit`. Displacement and acceleration
// need the angular frequency of the rotation (2 pi rpm / 60): without a speed they have no value.
std::optional<double> OneXInUnit(double mmsRms, double rpm, VibUnit unit);

// Broadband RMS holds every frequency, so only the scale changes: mm/s or in/s, always RMS.
// Peak, displacement and acceleration would need the spectrum and have no value.
std::optional<double> BroadbandInUnit(double mmsRms, VibUnit unit);

// About three significant digits, never an exponent: 82.1, 0.177, 0.00394.
QString FormatSignificant3(double x, QChar separator = DecimalSeparator());

// Screen texts: "0.177 in/s RMS"; "n.d. µm p-p" without a speed.
QString OneXText(double mmsRms, double rpm, VibUnit unit, QChar separator = DecimalSeparator());
// "0.178 in/s RMS", or the note that broadband RMS is not converted to `unit`.
QString BroadbandText(double mmsRms, VibUnit unit, QChar separator = DecimalSeparator());
inline const QString kBroadbandNote = QStringLiteral("broadband RMS: mm/s, in/s only");

}  // namespace vintor
