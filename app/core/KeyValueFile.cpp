/*
 * Shared reading of the small key=value settings files. ReadSettingsFile fetches the bytes with a
 * size cap, and ForEachSetting splits them into lines and hands each trimmed key and value to the
 * caller's callback, returning the lines it did not accept.
 */
#include "app/core/KeyValueFile.h"

#include "platform/Cp1251.h"
#include "platform/FileGuard.h"

namespace vintor {
namespace {

// 1 MiB, passed to ReadRegularFile as the largest file taken.
constexpr qint64 kMaxSettingsBytes = 1 << 20;

}  // namespace

std::optional<QByteArray> ReadSettingsFile(const QString& path) {
  // A FIFO or a device in its place is refused without waiting; a settings file is small.
  QByteArray content;
  QString error;
  if (!ReadRegularFile(path, &content, &error, kMaxSettingsBytes)) return std::nullopt;
  return content;
}

QStringList ForEachSetting(
    const QByteArray& content,
    const std::function<bool(const QString& key, const QString& value)>& take) {
  QStringList problems;
  int number = 0;
  for (QByteArray raw : content.split('\n')) {
    ++number;
    if (raw.endsWith('\r')) raw.chop(1);
    const QString line = DecodeCp1251(raw).trimmed();
    if (line.isEmpty()) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // eq > 0 also rejects a line starting with "=" (an empty key), and take is never called for it
    // or for a line without "=".
    const bool understood = eq > 0 && take(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    if (!understood) problems << QStringLiteral("line %1: %2").arg(number).arg(line);
  }
  return problems;
}

}  // namespace vintor
