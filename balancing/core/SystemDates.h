#pragma once

// Dates and times as the operator reads and types them: the system's short-date format, a
// blank, and its long-time format without a time-zone part (the program keeps local time).

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

namespace vintor {

// The long-time format of `locale` without its time-zone field.
QString LongTimeFormat(const QLocale& locale);

QString SystemDateTimeText(const QDateTime& when, const QLocale& locale = QLocale::system());

// Reads that form back, also with the short-time format or without the time. A two-digit year
// is taken between 1950 and 2049.
std::optional<QDateTime> ParseSystemDateTime(const QString& text,
                                             const QLocale& locale = QLocale::system());

}  // namespace vintor
