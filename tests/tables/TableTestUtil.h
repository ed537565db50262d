#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include "tests/support/TestFiles.h"

namespace tabletest {

using vintor::test::ReadBytes;
using vintor::test::WriteBytes;

// A file of `size` random bytes: what a damaged table looks like.
inline QByteArray RandomBytes(int size, quint32 seed) {
  QRandomGenerator gen(seed);
  QByteArray out(size, '\0');
  for (char& c : out) c = static_cast<char>(gen.bounded(256));
  return out;
}

// Runs SQL statements on a file directly, outside the program's table code.
inline QString RunSql(const QString& path, const QStringList& statements) {
  QString error;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
    db.setDatabaseName(path);
    if (!db.open()) {
      error = db.lastError().text();
    } else {
      QSqlQuery q(db);
      for (const QString& s : statements) {
        if (!q.exec(s)) {
          error = s + QStringLiteral(": ") + q.lastError().text();
          break;
        }
      }
      q.finish();
      db.close();
    }
  }
  QSqlDatabase::removeDatabase(QStringLiteral("raw"));
  return error;
}

// One value from a file, read directly.
inline QVariant QueryOne(const QString& path, const QString& sql) {
  QVariant out;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
    db.setDatabaseName(path);
    if (db.open()) {
      QSqlQuery q(db);
      if (q.exec(sql) && q.next()) out = q.value(0);
      q.finish();
      db.close();
    }
  }
  QSqlDatabase::removeDatabase(QStringLiteral("raw"));
  return out;
}

// ArchTable1.db as the program writes it, with records "Fan 1" (VO1 = 2.35) and "Fan 2"
// (VO1 = 4.1), then spoilt one way: "bad free list", "changed reserved bytes", "flipped bits"
// (the integrity check finds each), "zero length", "table renamed", "table dropped", "other
// order, no key" (the fields all there, Thr a plain column, records in another order than
// their Thr); "good" leaves it as it is. `scratch` is a folder for the work.
inline QByteArray SpoiltArchive(const QString& kind, const QString& scratch) {
  const QString path = scratch + QStringLiteral("/spoilt.db");
  QFile::remove(path);
  if (kind == QLatin1String("zero length")) return QByteArray();
  const QString columns = QStringLiteral(
      "NAME TEXT, Date TEXT, Place TEXT, VO1 REAL, VO7 REAL, DOP_V REAL, D1 REAL, D7 REAL, "
      "DOP_D REAL");
  if (kind == QLatin1String("other order, no key")) {
    RunSql(path,
           {QStringLiteral("CREATE TABLE ArchTable1 (DOP_D REAL, VO1 REAL, NAME TEXT, "
                           "Thr INTEGER, Date TEXT, Place TEXT, VO7 REAL, DOP_V REAL, "
                           "D1 REAL, D7 REAL)"),
            QStringLiteral("INSERT INTO ArchTable1 (Thr, NAME, VO1) VALUES (2, 'Fan 2', 4.1)"),
            QStringLiteral("INSERT INTO ArchTable1 (Thr, NAME, VO1) VALUES (1, 'Fan 1', 2.35)")});
    return ReadBytes(path);
  }
  RunSql(path, {QStringLiteral("PRAGMA journal_mode=DELETE"),
                QStringLiteral("CREATE TABLE ArchTable1 (Thr INTEGER PRIMARY KEY AUTOINCREMENT, ") +
                    columns + QStringLiteral(")"),
                QStringLiteral("INSERT INTO ArchTable1 (NAME, VO1) VALUES ('Fan 1', 2.35)"),
                QStringLiteral("INSERT INTO ArchTable1 (NAME, VO1) VALUES ('Fan 2', 4.1)")});
  if (kind == QLatin1String("table renamed"))
    RunSql(path, {QStringLiteral("ALTER TABLE ArchTable1 RENAME TO Archive")});
  if (kind == QLatin1String("table dropped"))
    RunSql(path, {QStringLiteral("DROP TABLE ArchTable1")});
  QByteArray bytes = ReadBytes(path);
  const int pageSize = (uchar(bytes[16]) << 8) | uchar(bytes[17]);
  if (kind == QLatin1String("bad free list")) bytes[39] = 5;  // five free pages, none listed
  if (kind == QLatin1String("changed reserved bytes")) bytes[20] = 32;
  if (kind == QLatin1String("flipped bits")) bytes[pageSize + 8] ^= 0x04;  // a cell pointer
  return bytes;
}

// Another program holding a table file in the middle of a write (an exclusive lock), until
// the object goes.
class Locker {
 public:
  Locker(const QString& writer, const QString& dir, const QString& file) {
    process_.start(writer, {QStringLiteral("lock"), dir, file});
    locked_ = process_.waitForStarted(10000) && process_.waitForReadyRead(10000) &&
              process_.readLine().startsWith("locked");
  }
  ~Locker() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(10000)) process_.kill();
    process_.waitForFinished(10000);
  }
  bool Locked() const { return locked_; }

 private:
  QProcess process_;
  bool locked_ = false;
};

}  // namespace tabletest
