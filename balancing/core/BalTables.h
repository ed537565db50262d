#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

#include "platform/DecimalSeparator.h"
#include "platform/FileGuard.h"

class QSqlQuery;

namespace vintor {

class BalTableModel;

enum class Planes { One = 1, Two = 2 };

// The balancing tables, one SQLite file each in the working directory: the four of the one-speed
// modes and the multi-speed coefficients.
enum class TableKind { Kft1, Kft2, Arch1, Arch2, KftMs };
inline constexpr int kTableKindCount = 5;

TableKind CoeffTableOf(Planes planes);
TableKind ArchiveTableOf(Planes planes);

// How long a table waits for a writer elsewhere (another program, another connection) to
// finish before the call gives up with "locked by another program". Tables opened afterwards
// use it.
constexpr int kDefaultBusyTimeoutMs = 2000;
void SetBusyTimeoutMs(int ms);
int BusyTimeoutMs();

enum class FieldType { Key, Text, Real };

struct FieldDef {
  QString name;  // as the program spells it; files may spell it in another case
  FieldType type;
  QString title;  // grid column title; empty: the grid does not show the field
};

struct TableShape {
  TableKind kind;
  QString fileName;              // "KftTable1.db"
  QString tableName;             // "KftTable1"
  std::vector<FieldDef> fields;  // in grid order; fields[0] is the key Thr
  QString hint;                  // shown with the grid, may be empty

  // Index of a field by name, without regard to case; -1 when the table has none.
  int IndexOf(const QString& name) const;
};

const TableShape& ShapeOf(TableKind kind);

// The table files of a working directory, with SQLite's journals beside them: nothing the
// program writes may take their place.
std::vector<KeptFile> TableFilesOf(const QString& workDir);
// The table files and the balancing job journals: a job written over is lost.
std::vector<KeptFile> KeptFilesOf(const QString& workDir);

// The archives' Date field is stored as text: "yyyy-MM-dd HH:mm:ss".
QString ArchiveDateText(const QDateTime& when);
// Reads that form, also without seconds, without the time, or with "T" before the time; and
// the form the operator sees (ParseSystemDateTime).
std::optional<QDateTime> ParseArchiveDate(const QString& text);

// One record of a table: every field of its kind, each a value or empty. Empty numbers read 0,
// empty texts read "". `Number` is the record's position in the table, from 1 (0: not stored).
class TableRecord {
 public:
  explicit TableRecord(TableKind kind = TableKind::Kft1);

  TableKind Kind() const { return kind_; }
  const TableShape& Shape() const { return ShapeOf(kind_); }
  int Number() const { return number_; }
  void SetNumber(int number) { number_ = number; }

  bool HasField(const QString& field) const { return Shape().IndexOf(field) >= 0; }
  bool IsEmpty(const QString& field) const;
  QVariant Value(const QString& field) const;  // null when empty or not a field
  double Num(const QString& field) const;      // 0 when empty
  // The field as a text: "" when empty, numbers in the general format with `separator`.
  QString Text(const QString& field, QChar separator = DecimalSeparator()) const;

  // False when the table has no such field. A null value empties the field; numbers are
  // stored as double, texts as text.
  bool Set(const QString& field, const QVariant& value);
  void Clear(const QString& field) { Set(field, QVariant()); }

  // By index into Shape().fields.
  const QVariant& At(int index) const { return values_[static_cast<size_t>(index)]; }
  void SetAt(int index, const QVariant& value);

 private:
  TableKind kind_;
  int number_ = 0;
  std::vector<QVariant> values_;
};

// How a table file is opened.
enum class TableAccess {
  // Read-only (SQLite's own read-only mode): nothing is ever written. A missing or empty file
  // reads as an empty table and is not created.
  Read,
  // Read and write; a missing or empty file gets the table. A file that holds anything else
  // is never given one.
  Create,
};

// One table file, opened on its own connection. Every failure leaves the file as it was and
// gives a message naming the file and the problem (ErrorText). Every write is one transaction,
// on disk when the call returns. The program never writes Thr: it numbers records itself.
class BalTable {
 public:
  explicit BalTable(TableKind kind);
  ~BalTable();
  BalTable(const BalTable&) = delete;
  BalTable& operator=(const BalTable&) = delete;

  TableKind Kind() const { return kind_; }
  const TableShape& Shape() const { return ShapeOf(kind_); }

  // Opens WORKDIR/<file>. The file must pass SQLite's quick integrity check and hold the table
  // with every field and its key Thr; otherwise it is refused and left as it is. A file whose
  // write permission is off is opened read-only: browsing works, every write is refused.
  bool Open(const QString& workDir, TableAccess access = TableAccess::Create);
  // Drops the grid model, then the connection.
  void Close();
  bool IsOpen() const { return open_; }
  bool ReadOnly() const { return readOnly_; }
  QString FilePath() const { return path_; }
  QString WorkDir() const { return workDir_; }

  std::optional<int> Count();
  std::optional<TableRecord> Read(int number);
  std::optional<std::vector<TableRecord>> List();
  // Appends a record; returns its number. The record's Thr is ignored.
  std::optional<int> Insert(const TableRecord& record);
  // Replaces every field but Thr of record `number`.
  bool Update(int number, const TableRecord& record);
  bool Remove(int number);

  QString ErrorText() const { return error_; }

  // The model the grids show, created on first use and dropped by Close. Null when closed.
  BalTableModel* Model();

  QSqlDatabase Database() const;
  // The table's name as the file spells it, quoted for SQL.
  QString SqlTable() const;
  // A message for a failed database call: the file, what was being done, and the problem.
  QString Describe(const QSqlError& error, const QString& doing) const;

 private:
  bool Fail(const QString& message);
  bool FailSql(const QSqlError& error, const QString& doing);
  bool OpenFile(bool fresh);
  bool QuickCheck();
  bool CheckShape(const QString& table);
  bool CreateTable();
  std::optional<qint64> KeyOf(int number);
  bool CanWrite(const QString& doing);
  bool Exec(const QString& sql, const QString& doing);
  void Rollback();
  // A write transaction: begun when the file may be written, ended by Commit, given up by
  // Rollback. Every failure leaves its message and no transaction open.
  bool BeginWrite(const QString& doing);
  // Begins a write on record `number`: its key, or nothing when there is no such record.
  std::optional<qint64> BeginWriteOn(int number, const QString& doing);
  bool ExecOrRollback(QSqlQuery& q, const QString& doing);
  bool Commit(const QString& doing);

  TableKind kind_;
  QString connection_;
  QString path_;
  QString workDir_;
  QString table_;  // name in the file
  QString error_;
  bool open_ = false;
  bool readOnly_ = false;
  TableAccess access_ = TableAccess::Create;
  std::unique_ptr<BalTableModel> model_;
};

}  // namespace vintor
