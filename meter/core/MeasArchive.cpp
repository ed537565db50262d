/*
 * Files a finished measurement into the archive folder under a name built from its time and a tag.
 * It writes the gain code as a one-line .par file and a copy of the raw recording as a .dat file.
 * FileMeasurement tries both and reports the first error. FileParameterFile also repoints
 * Paths().TestParPath into the archive.
 */
#include "meter/core/MeasArchive.h"

#include "measurement/MeasState.h"
#include "platform/FileGuard.h"
#include "platform/TextFile.h"

namespace vintor {

// The stamp is 12 digits: the year without its first two digits, then month, day, hour, minute and
// second, each zero-padded to two digits, e.g. month 4 becomes "04".
QString ArchiveStamp(const QDateTime& when) {
  const QDate d = when.date();
  const QTime t = when.time();
  auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  return QString::number(d.year()).mid(2) + two(d.month()) + two(d.day()) + two(t.hour()) +
         two(t.minute()) + two(t.second());
}

bool FileParameterFile(const QString& stem, QString* error) {
  Paths().TestParPath = JoinPath(Paths().ArcDir, stem + QStringLiteral(".par"));
  // GainText is left holding the text that was written, for later readers.
  Meas().GainText = QString::number(Meas().GainCode);
  return WriteTextLines(Paths().TestParPath, {Meas().GainText}, error);
}

bool FileRawData(const QString& stem, QString* error) {
  const QString target = JoinPath(Paths().ArcDir, stem + QStringLiteral(".dat"));
  QByteArray data;
  // ReadRegularFile refuses a FIFO or device in place of Test.dat instead of blocking on it. The
  // whole file is read into memory before the target is replaced.
  if (!ReadRegularFile(Paths().TestDatPath, &data, error)) return false;
  return ReplaceFile(target, data, error);
}

FilingResult FileMeasurement(const QString& tag, const QDateTime& when) {
  FilingResult result;
  const QString stem = ArchiveStamp(when) + tag;
  QString error;
  if (!FileParameterFile(stem, &error)) {
    result.ok = false;
    result.error = error;
  }
  // The raw data is still filed after the parameter file fails, but result.error keeps that first
  // error.
  if (!FileRawData(stem, &error) && result.ok) {
    result.ok = false;
    result.error = error;
  }
  return result;
}

}  // namespace vintor
