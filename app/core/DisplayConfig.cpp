/*
 * Reads and writes the display choice as "key=value" lines decoded from Windows-1251.
 * ParseDisplayConfig walks the lines and changes a field of the caller's DisplayChoice only when
 * its token is understood, collecting the other lines as problems. LoadDisplayConfig reads the
 * whole file first and changes nothing when it cannot. DisplayConfigLines writes the three keys
 * back in the form the parser reads, and SaveDisplayConfig hands them to WriteTextLines.
 */
#include "app/core/DisplayConfig.h"

#include <QFile>

#include "measurement/MeasState.h"
#include "measurement/Severity.h"
#include "measurement/VibUnits.h"
#include "platform/Cp1251.h"
#include "platform/TextFile.h"

namespace vintor {

DisplayLoad ParseDisplayConfig(const QByteArray& content, DisplayChoice& choice) {
  DisplayLoad result;
  result.read = true;
  int number = 0;
  for (QByteArray raw : content.split('\n')) {
    ++number;
    if (raw.endsWith('\r')) raw.chop(1);
    const QString line = DecodeCp1251(raw).trimmed();
    if (line.isEmpty()) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const QString key = line.left(eq).trimmed();
    // With no "=", eq is -1, so left() returns the whole line as key and the value is empty; a
    // bare "units" then fails its token lookup and is listed as a problem.
    const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
    // Values are taken one by one; a bad line leaves its setting as it was.
    bool understood = false;
    // At most one key comparison below can match, so understood ends as that key's result; an
    // unknown key never calls take and stays false.
    auto take = [&understood](auto parsed, auto& slot) {
      if (parsed) slot = *parsed;
      understood = parsed.has_value();
    };
    if (key == QLatin1String("units")) take(VibUnitFromToken(value), choice.units);
    if (key == QLatin1String("group")) take(MachineGroupFromToken(value), choice.group);
    if (key == QLatin1String("support")) take(SupportFromToken(value), choice.support);
    if (!understood) result.problems << QStringLiteral("line %1: %2").arg(number).arg(line);
  }
  return result;
}

DisplayLoad LoadDisplayConfig(const QString& path, DisplayChoice& choice) {
  QFile file(path);
  // A default DisplayLoad has read false and no problems, and choice is left untouched; a read
  // error below ends the same way.
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray content = file.readAll();
  if (file.error() != QFileDevice::NoError) return {};
  return ParseDisplayConfig(content, choice);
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
