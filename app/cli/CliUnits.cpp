/*
 * Reads the --units and --group/--support options and adds the matching fields to a command's JSON
 * result. Each reader leaves its output untouched when the option is absent. It returns false with
 * a message when a value is unknown. The Add functions then write fields for the chosen unit or
 * zone limits.
 */
#include "app/cli/CliUnits.h"

#include "app/cli/CliCommand.h"
#include "measurement/Severity.h"
#include "measurement/VibUnits.h"

namespace vintor::cli {

bool ReadUnitsOption(const ParsedArgs& p, std::optional<VibUnit>& units, QString& error) {
  if (!p.Has("units")) return true;
  units = VibUnitFromToken(p.Value("units"));
  if (!units) error = QStringLiteral("--units must be ") + VibUnitTokens();
  return units.has_value();
}

void AddUnitFields(QJsonObject& out, const MeasState& m, VibUnit units) {
  // A conversion that gives no value, such as one that needs a speed, becomes JSON null.
  auto value = [](std::optional<double> v) { return v ? QJsonValue(*v) : QJsonValue(); };
  out["units"] = VibUnitToken(units);
  out["V1oU"] = value(OneXInUnit(m.V1o, m.RPM, units));
  out["V2oU"] = value(OneXInUnit(m.V2o, m.RPM, units));
}

bool ReadZoneOptions(const ParsedArgs& p, DisplayChoice& choice, QString& error) {
  // Exactly one of the two options given is an error; neither given keeps `choice` as it is.
  if (p.Has("group") != p.Has("support")) {
    error = QStringLiteral("give --group 1|2 and --support rigid|flexible together");
    return false;
  }
  if (!p.Has("group")) return true;
  const auto group = MachineGroupFromToken(p.Value("group"));
  const auto support = SupportFromToken(p.Value("support"));
  if (!group) error = QStringLiteral("--group must be 1, 2 or none");
  // When both values are bad, this message replaces the group message.
  if (!support) error = QStringLiteral("--support must be rigid or flexible");
  if (!group || !support) return false;
  choice.group = *group;
  choice.support = *support;
  return true;
}

void AddZoneFields(QJsonObject& out, const MeasState& m, const DisplayChoice& choice) {
  const auto limits = ZoneLimits(choice.group, choice.support);
  // When ZoneLimits gives nothing, no zone fields are added at all.
  if (!limits) return;
  auto zone = [&](double v) {
    const auto z = ZoneOf(v, *limits);
    return z ? QJsonValue(QString(ZoneLetter(*z))) : QJsonValue();
  };
  out["zone1"] = zone(m.V1s);
  out["zone2"] = zone(m.V2s);
}

}  // namespace vintor::cli
