/*
 * Writes date-times in the system locale's short date and zone-less long time, and reads them
 * back.
 */
#include "balancing/core/SystemDates.h"

namespace vintor {

QString LongTimeFormat(const QLocale& locale) {
  const QString format = locale.timeFormat(QLocale::LongFormat);
  QString bare;
  bool quoted = false;
  for (QChar c : format) {
    // Quotes toggle literal text, so only an unquoted "t" (the zone field) is dropped;
    // simplified() removes the blank left behind, so "HH:mm:ss t" gives "HH:mm:ss".
    if (c == QLatin1Char('\'')) quoted = !quoted;
    if (quoted || c != QLatin1Char('t')) bare += c;
  }
  return bare.simplified();
}

QString SystemDateTimeText(const QDateTime& when, const QLocale& locale) {
  return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(when.time(), LongTimeFormat(locale));
}

std::optional<QDateTime> ParseSystemDateTime(const QString& text, const QLocale& locale) {
  const QString t = text.simplified();
  if (t.isEmpty()) return std::nullopt;
  const QString date = locale.dateFormat(QLocale::ShortFormat);
  // The longest form is tried first, and the first valid parse wins.
  for (const QString& format :
       {date + QLatin1Char(' ') + LongTimeFormat(locale),
        date + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat), date}) {
    QDateTime d = locale.toDateTime(t, format);
    if (!d.isValid()) continue;
    // Two digits of a year are read as 19yy.
    if (!format.contains(QLatin1String("yyyy")) && d.date().year() < 1950) d = d.addYears(100);
    return d;
  }
  return std::nullopt;
}

}  // namespace vintor
