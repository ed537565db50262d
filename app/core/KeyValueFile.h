#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vintor {

// The small settings files beside Kavero.cfg: "key=value" lines, Windows-1251, CR LF or LF.

// The whole file, or nothing when it is missing or unreadable.
std::optional<QByteArray> ReadSettingsFile(const QString& path);

// Hands each non-empty line's key and value (trimmed) to `take`, which says whether it
// understood them; the lines it did not (and lines without "=") are listed as
// "line N: TEXT".
QStringList ForEachSetting(
    const QByteArray& content,
    const std::function<bool(const QString& key, const QString& value)>& take);

}  // namespace vintor
