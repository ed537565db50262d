// The vibration severity zone of a broadband RMS velocity for a machine group and its support.
#include <QJsonArray>
#include <QJsonObject>

#include "app/cli/CliCommand.h"
#include "app/cli/CliUnits.h"
#include "measurement/Severity.h"

namespace vintor::cli {
namespace {

// --group and --v must be given; reading --support is left to ReadZoneOptions. ZoneLimits gives
// nothing for a group other than 1 or 2, which is refused. The three limits are the zone
// boundaries, and ZoneOf places v among them; v may be 0 but not negative.
int RunSeverity(const QStringList& args) {
  const ParsedArgs p = ParseArgs(args, {"group", "support", "v"}, {});
  if (!p.error.isEmpty()) return UsageError(p.error);
  if (!p.positional.isEmpty()) return UsageError("unexpected argument " + p.positional.first());
  if (!p.Has("group") || !p.Has("v"))
    return UsageError("severity needs --group 1|2, --support rigid|flexible and --v MM_S");
  DisplayChoice choice;
  QString error;
  if (!ReadZoneOptions(p, choice, error)) return UsageError(error);
  const auto limits = ZoneLimits(choice.group, choice.support);
  if (!limits) return UsageError("--group must be 1 or 2");
  const auto v = ToDouble(p.Value("v"));
  if (!v || *v < 0) return UsageError("--v must be a velocity in mm/s, 0 or more");
  QJsonObject out;
  out["zone"] = QString(ZoneLetter(*ZoneOf(*v, *limits)));
  out["limits"] = QJsonArray{(*limits)[0], (*limits)[1], (*limits)[2]};
  PrintJson(out);
  return kExitOk;
}

Registrar reg{{"severity", "severity --group 1|2 --support rigid|flexible --v MM_S", RunSeverity}};

}  // namespace
}  // namespace vintor::cli
