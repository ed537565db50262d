#include "app/core/DisplayConfig.h"

#include "app/core/KeyValueFile.h"
#include "measurement/MeasState.h"
#include "measurement/Severity.h"
#include "measurement/VibUnits.h"
#include "platform/TextFile.h"

namespace vintor {

DisplayLoad ParseDisplayConfig(const QByteArray& content, DisplayChoice& choice) {
  DisplayLoad result;
  result.read = true;
  // Values are taken one by one; a bad line leaves its setting as it was.
  result.problems = ForEachSetting(content, [&choice](const QString& key, const QString& value) {
    bool understood = false;
    auto take = [&understood](auto parsed, auto& slot) {
      if (parsed) slot = *parsed;
      understood = parsed.has_value();
    };
    if (key == QLatin1String("units")) take(VibUnitFromToken(value), choice.units);
    if (key == QLatin1String("group")) take(MachineGroupFromToken(value), choice.group);
    if (key == QLatin1String("support")) take(SupportFromToken(value), choice.support);
    return understood;
  });
  return result;
}

DisplayLoad LoadDisplayConfig(const QString& path, DisplayChoice& choice) {
  const std::optional<QByteArray> content = ReadSettingsFile(path);
  if (!content) return {};
  return ParseDisplayConfig(*content, choice);
}

QStringList DisplayConfigLines(const DisplayChoice& choice) {
  return {QStringLiteral("units=") + VibUnitToken(choice.units),
          QStringLiteral("group=") + MachineGroupToken(choice.group),
          QStringLiteral("support=") + SupportToken(choice.support)};
}

bool SaveDisplayConfig(const QString& path, const DisplayChoice& choice, QString* error) {
  return WriteTextLines(path, DisplayConfigLines(choice), error);
}

QString DisplayConfigPath() { return JoinPath(Paths().WorkDir, kDisplayConfigName); }

}  // namespace vintor
