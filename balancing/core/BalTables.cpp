/*
 * Defines the fixed shapes of the program's table files and the record and table classes that read
 * and write them through Qt's SQLite driver. Each BalTable opens its file on its own uniquely
 * named connection, checks the file before use and creates the table only in a new or empty file.
 * Records are numbered 1, 2, 3 in ascending Thr order, and an OFFSET query turns a number into a
 * key inside the write transaction of each update or delete. Insert, update and delete each run in
 * their own BEGIN IMMEDIATE transaction that is committed or rolled back before returning.
 * Failures leave a message naming the file. TableRecord holds one value per shape field,
 * normalized to the field's type whenever it is set.
 */
#include "balancing/core/BalTables.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>

#include "balancing/core/BalTableModel.h"
#include "balancing/core/JobJournal.h"
#include "balancing/core/SystemDates.h"
#include "base/Formatting.h"
#include "platform/TextFile.h"

namespace vintor {
namespace {

// SQLite primary result codes (the low byte of an extended code).
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteIoErr = 10;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteNotADb = 26;

// How long a writer elsewhere gets to finish before a post gives up.
std::atomic<int> g_busyTimeoutMs{kDefaultBusyTimeoutMs};

const QString kThr = QStringLiteral("Thr");

// The key is titled NN so the coefficient grids show it; the Text and Real helpers take Latin-1
// names and titles.
FieldDef Key() { return {kThr, FieldType::Key, QStringLiteral("NN")}; }
FieldDef Text(const char* name, const char* title) {
  return {QString::fromLatin1(name), FieldType::Text, QString::fromLatin1(title)};
}
FieldDef Real(const char* name, const char* title) {
  return {QString::fromLatin1(name), FieldType::Real, QString::fromLatin1(title)};
}

// ShapeOf indexes this vector by the TableKind value, so the push order has to match the enum.
// Each shape puts its key at field 0, which Insert and Update skip when binding values.
std::vector<TableShape> MakeShapes() {
  std::vector<TableShape> shapes;
  shapes.push_back({TableKind::Kft1,
                    QStringLiteral("KftTable1.db"),
                    QStringLiteral("KftTable1"),
                    {Key(), Text("Name", "Rotor"), Real("L1", "Nbld"), Real("M1", "Mtw"),
                     Real("D1", "Rtw"), Real("R11", "R11"), Real("R12", "R12")},
                    QString()});
  shapes.push_back(
      {TableKind::Kft2,
       QStringLiteral("KftTable2.db"),
       QStringLiteral("KftTable2"),
       {Key(), Text("Name", "Rotor"), Real("L1", "Nblades"), Real("M1", "Mtw.1"),
        Real("D1", "Rtw.1"), Real("M2", "Mtw.2"), Real("D2", "Rtw.2"), Real("R11", "R11"),
        Real("R12", "R12"), Real("R21", "R21"), Real("R22", "R22"), Real("R31", "R31"),
        Real("R32", "R32"), Real("R41", "R41"), Real("R42", "R42")},
       QStringLiteral("Rotor - rotor name; Nblades - number of blades; Mtw1(2) - trial mass weight "
                      "1st(2nd ) plane; Rtw1(2) -  radius of test weigt placed 1st(2nd) plane; "
                      "R11..R44 - interference ratio")});
  // The archives keep Thr as a hidden key so that equal records stay apart.
  FieldDef hiddenKey = Key();
  // An empty title leaves the column out of GridColumns, so the grid hides it while records still
  // keep it.
  hiddenKey.title.clear();
  shapes.push_back(
      {TableKind::Arch1,
       QStringLiteral("ArchTable1.db"),
       QStringLiteral("ArchTable1"),
       {hiddenKey, Text("NAME", "Rotor name"), Text("Date", "Date"), Text("Place", "Place"),
        Real("VO1", "Vo - initial"), Real("VO7", "Vo - finite"), Real("DOP_V", "Tolerance V"),
        Real("D1", "D- initial"), Real("D7", "D- finite"), Real("DOP_D", "Tolerance.D")},
       QString()});
  shapes.push_back(
      {TableKind::Arch2,
       QStringLiteral("ArchTable2.db"),
       QStringLiteral("ArchTable2"),
       {hiddenKey, Text("NAME", "Rotor name"), Text("Date", "Date"), Text("Place", "Place"),
        Real("VO1", "Vo1-ini"), Real("VO2", "Vo2-ini"), Real("VO7", "Vo1-fin"),
        Real("VO8", "Vo2-fin"), Real("DOP_V", "Toler.V"), Real("D1", "D1-ini"),
        Real("D2", "D2-ini"), Real("D7", "D1-fin"), Real("D8", "D2-fin"), Real("DOP_D", "Toler.D")},
       QString()});
  // Multi-speed coefficients: one record per rotor, its speeds and coefficients as lists.
  shapes.push_back(
      {TableKind::KftMs,
       QStringLiteral("KftTableMS.db"),
       QStringLiteral("KftTableMS"),
       {Key(), Text("Name", "Rotor"), Real("Planes", "Planes"), Real("Channels", "Channels"),
        Text("Speeds", "Speeds, rpm"), Real("L1", "Nblades"), Real("M1", "Mtw.1"),
        Real("D1", "Rtw.1"), Real("M2", "Mtw.2"), Real("D2", "Rtw.2"),
        Text("Coeffs", "Coefficients")},
       QStringLiteral("Rotor - rotor name; Channels - 1 or 2 per speed; Speeds - rpm, separated by "
                      "\";\"; Nblades - number of blades; Mtw1(2) - trial mass weight 1st(2nd) "
                      "plane; Rtw1(2) - radius of test weight placed 1st(2nd) plane; Coefficients "
                      "- per point (channel 1 then 2 at each speed) re,im of plane 1 [,re,im of "
                      "plane 2], points separated by \";\"")});
  return shapes;
}

// Inner quotes are doubled: a"b becomes "a""b", which SQLite reads back as the identifier a"b.
QString Quoted(const QString& identifier) {
  QString inner = identifier;
  inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Leaving the key out of an insert lets SQLite assign Thr.
QString FieldList(const TableShape& shape, bool withKey) {
  QStringList names;
  for (const FieldDef& f : shape.fields)
    if (withKey || f.type != FieldType::Key) names << Quoted(f.name);
  return names.join(QStringLiteral(", "));
}

// A value that does not convert becomes null: "abc" for a Real stores null, while "12" for a Key
// stores 12. Text converts anything to its string.
QVariant Normalized(FieldType type, const QVariant& value) {
  if (value.isNull() || !value.isValid()) return QVariant();
  switch (type) {
    case FieldType::Key: {
      bool ok = false;
      const qlonglong v = value.toLongLong(&ok);
      return ok ? QVariant(v) : QVariant();
    }
    case FieldType::Real: {
      bool ok = false;
      const double v = value.toDouble(&ok);
      return ok ? QVariant(v) : QVariant();
    }
    case FieldType::Text:
      return QVariant(value.toString());
  }
  return QVariant();
}

// Expects the query's columns in shape order, as FieldList(shape, true) lists them.
TableRecord RecordFromQuery(TableKind kind, const QSqlQuery& q, int number) {
  TableRecord r(kind);
  const auto& fields = r.Shape().fields;
  for (int i = 0; i < static_cast<int>(fields.size()); ++i) r.SetAt(i, q.value(i));
  r.SetNumber(number);
  return r;
}

// Each BalTable takes the next count, so two tables never share a connection name.
QAtomicInt g_connectionCounter;

}  // namespace

// A negative timeout is stored as 0. Open reads the value, so it applies to tables opened
// afterwards.
void SetBusyTimeoutMs(int ms) { g_busyTimeoutMs = std::max(ms, 0); }

int BusyTimeoutMs() { return g_busyTimeoutMs.load(); }

// One plane maps to the single-plane table; any other value maps to the two-plane one.
TableKind CoeffTableOf(Planes planes) {
  return planes == Planes::One ? TableKind::Kft1 : TableKind::Kft2;
}

TableKind ArchiveTableOf(Planes planes) {
  return planes == Planes::One ? TableKind::Arch1 : TableKind::Arch2;
}

// Compares names without regard to case and gives -1 when the shape has no such field.
int TableShape::IndexOf(const QString& name) const {
  for (int i = 0; i < static_cast<int>(fields.size()); ++i)
    if (fields[static_cast<size_t>(i)].name.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// The shapes are built once, on the first call, and live for the rest of the program.
const TableShape& ShapeOf(TableKind kind) {
  static const std::vector<TableShape> shapes = MakeShapes();
  return shapes[static_cast<size_t>(kind)];
}

// Covers only the four fixed tables, not KftMs, each with the -journal file that a
// rollback-journal write leaves beside it.
std::vector<KeptFile> TableFilesOf(const QString& workDir) {
  std::vector<KeptFile> files;
  for (TableKind kind : {TableKind::Kft1, TableKind::Kft2, TableKind::Arch1, TableKind::Arch2}) {
    const QString path = JoinPath(workDir, ShapeOf(kind).fileName);
    const QString what =
        QStringLiteral("the table file %1 of the working directory").arg(ShapeOf(kind).fileName);
    files.push_back({path, what});
    files.push_back({path + QStringLiteral("-journal"), what + QStringLiteral(" (its journal)")});
  }
  return files;
}

std::vector<KeptFile> KeptFilesOf(const QString& workDir) {
  std::vector<KeptFile> files = TableFilesOf(workDir);
  for (BalancingMode mode : {BalancingMode::SinglePlane, BalancingMode::TwoPlane})
    files.push_back({JournalPath(workDir, mode),
                     QStringLiteral("the balancing job journal %1 of the working directory")
                         .arg(JournalFileName(mode))});
  return files;
}

// The fixed, zero-padded form sorts as text in time order.
QString ArchiveDateText(const QDateTime& when) {
  return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Formats are tried from the most complete down, so text with only a date is read as midnight;
// text matching none goes to the system's own format.
std::optional<QDateTime> ParseArchiveDate(const QString& text) {
  const QString t = text.trimmed();
  for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd'T'HH:mm:ss", "yyyy-MM-dd HH:mm",
                             "yyyy-MM-dd'T'HH:mm", "yyyy-MM-dd"}) {
    const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(format));
    if (d.isValid()) return d;
  }
  // As the operator types it.
  return ParseSystemDateTime(t);
}

// ---------------------------------------------------------------------------------------------

TableRecord::TableRecord(TableKind kind) : kind_(kind), values_(ShapeOf(kind).fields.size()) {}

// A field the shape does not have also counts as empty.
bool TableRecord::IsEmpty(const QString& field) const { return Value(field).isNull(); }

QVariant TableRecord::Value(const QString& field) const {
  const int i = Shape().IndexOf(field);
  return i < 0 ? QVariant() : values_[static_cast<size_t>(i)];
}

// Null or an unknown field gives 0.0.
double TableRecord::Num(const QString& field) const {
  const QVariant v = Value(field);
  return v.isNull() ? 0.0 : v.toDouble();
}

// The separator is passed to FormatGeneral for real fields only; keys print as integers and text
// as stored.
QString TableRecord::Text(const QString& field, QChar separator) const {
  const int i = Shape().IndexOf(field);
  if (i < 0) return QString();
  const QVariant& v = values_[static_cast<size_t>(i)];
  if (v.isNull()) return QString();
  switch (Shape().fields[static_cast<size_t>(i)].type) {
    case FieldType::Real:
      return FormatGeneral(v.toDouble(), separator);
    case FieldType::Key:
      return QString::number(v.toLongLong());
    case FieldType::Text:
      break;
  }
  return v.toString();
}

// Returns false for a field the shape does not have, leaving the record unchanged.
bool TableRecord::Set(const QString& field, const QVariant& value) {
  const int i = Shape().IndexOf(field);
  if (i < 0) return false;
  SetAt(i, value);
  return true;
}

void TableRecord::SetAt(int index, const QVariant& value) {
  // The index is a shape position; the value is normalized to that field's type as it is stored.
  values_[static_cast<size_t>(index)] =
      Normalized(Shape().fields[static_cast<size_t>(index)].type, value);
}

// ---------------------------------------------------------------------------------------------

BalTable::BalTable(TableKind kind)
    : kind_(kind),
      connection_(
          QStringLiteral("vintor_table_%1").arg(g_connectionCounter.fetchAndAddRelaxed(1))) {}

// Close drops the model and removes the connection, so nothing keeps using the file after the
// table is gone.
BalTable::~BalTable() { Close(); }

// The false argument fetches the connection without opening it.
QSqlDatabase BalTable::Database() const { return QSqlDatabase::database(connection_, false); }

QString BalTable::SqlTable() const { return Quoted(table_); }

bool BalTable::Fail(const QString& message) {
  error_ = QStringLiteral("Table file %1: %2").arg(QDir::toNativeSeparators(path_), message);
  return false;
}

QString BalTable::Describe(const QSqlError& error, const QString& doing) const {
  bool ok = false;
  // Extended codes keep the primary code in their low byte: 261 & 0xff is 5, busy. A code that is
  // not a number falls to the default text.
  const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
  const QString detail = error.databaseText().isEmpty() ? error.text() : error.databaseText();
  QString problem;
  switch (ok ? code : -1) {
    case kSqliteBusy:
    case kSqliteLocked:
      problem = QStringLiteral("the file is locked by another program");
      break;
    case kSqliteReadOnly:
      problem = QStringLiteral("the file is read-only");
      break;
    case kSqliteCorrupt:
    case kSqliteNotADb:
      problem = QStringLiteral("the file is damaged or is not a table file");
      break;
    case kSqliteFull:
      problem = QStringLiteral("the disk is full");
      break;
    case kSqliteCantOpen:
      problem = QStringLiteral("the file cannot be opened");
      break;
    case kSqliteIoErr:
      problem = QStringLiteral("the file cannot be read or written");
      break;
    default:
      problem = QStringLiteral("the database reports an error");
      break;
  }
  return QStringLiteral("Table file %1: %2: %3 (%4)")
      .arg(QDir::toNativeSeparators(path_), doing, problem, detail.trimmed());
}

bool BalTable::FailSql(const QSqlError& error, const QString& doing) {
  error_ = Describe(error, doing);
  return false;
}

bool BalTable::CanWrite(const QString& doing) {
  // The message tells apart a table opened for reading and a file that cannot be written.
  if (!readOnly_) return true;
  if (access_ == TableAccess::Read)
    return Fail(doing + QStringLiteral(": the table was opened for reading only"));
  return Fail(doing + QStringLiteral(": the file is read-only"));
}

bool BalTable::Exec(const QString& sql, const QString& doing) {
  QSqlQuery q(Database());
  if (q.exec(sql)) return true;
  return FailSql(q.lastError(), doing);
}

// The result is ignored: it runs after failures, when a transaction may or may not be open.
void BalTable::Rollback() {
  QSqlQuery q(Database());
  q.exec(QStringLiteral("ROLLBACK"));
}

bool BalTable::BeginWrite(const QString& doing) {
  // IMMEDIATE takes the write lock at once, so a file held by another writer fails here, after the
  // busy timeout, before anything is changed.
  return CanWrite(doing) && Exec(QStringLiteral("BEGIN IMMEDIATE"), doing);
}

std::optional<qint64> BalTable::BeginWriteOn(int number, const QString& doing) {
  if (!BeginWrite(doing)) return std::nullopt;
  // The number is turned into a key inside the transaction, so no other writer can renumber
  // records between the lookup and the write.
  const auto key = KeyOf(number);
  if (!key) Rollback();
  return key;
}

bool BalTable::ExecOrRollback(QSqlQuery& q, const QString& doing) {
  if (q.exec()) return true;
  FailSql(q.lastError(), doing);
  // The failed statement is finished before ROLLBACK runs.
  q.finish();
  Rollback();
  return false;
}

bool BalTable::Commit(const QString& doing) {
  if (Exec(QStringLiteral("COMMIT"), doing)) return true;
  // A failed COMMIT leaves the transaction open, so it is rolled back.
  Rollback();
  return false;
}

bool BalTable::Open(const QString& workDir, TableAccess access) {
  Close();
  error_.clear();
  workDir_ = workDir;
  access_ = access;
  path_ = JoinPath(workDir, Shape().fileName);
  // The folder is checked before the file, so a missing folder gets its own message.
  if (!QFileInfo(workDir).isDir()) return Fail(QStringLiteral("the folder does not exist"));
  const QFileInfo info(path_);
  if (const QString kind = NotRegularKind(path_); !kind.isEmpty())
    return Fail(QStringLiteral("it is %1, not a regular file").arg(kind));
  // Nothing in it yet: a reader sees an empty table kept in memory, and the file stays as it is.
  const bool fresh = !info.exists() || info.size() == 0;
  const bool inMemory = fresh && access == TableAccess::Read;
  // The write permission counts even for an administrator, who could write anyway.
  readOnly_ =
      access == TableAccess::Read ||
      (info.exists() && (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner)));
  {
    // The handle lives in this block so it is gone before Close or a later Open removes the
    // connection; the failure paths release it before removeDatabase.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    if (!db.isValid()) {
      db = QSqlDatabase();
      QSqlDatabase::removeDatabase(connection_);
      return Fail(QStringLiteral("the SQLite driver of Qt is not installed"));
    }
    // A reader of a missing or empty file gets an in-memory database, so the file is neither
    // created nor changed.
    db.setDatabaseName(inMemory ? QStringLiteral(":memory:") : path_);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(g_busyTimeoutMs.load());
    // The read-only open makes SQLite itself refuse writes, matching readOnly_.
    if (readOnly_ && !inMemory) options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (!db.open()) {
      const QSqlError e = db.lastError();
      db = QSqlDatabase();
      QSqlDatabase::removeDatabase(connection_);
      return FailSql(e, QStringLiteral("cannot open"));
    }
  }
  // open_ is set before checking or creating, so Close below cleans up a half-opened table.
  open_ = true;
  bool ok = inMemory ? CreateTable() : OpenFile(fresh);
  if (!ok) {
    // The message is carried across Close and restored for the caller.
    const QString keep = error_;
    Close();
    error_ = keep;
  }
  return ok;
}

bool BalTable::OpenFile(bool fresh) {
  const QString opening = QStringLiteral("cannot open");
  // EXTRA also syncs the folder after the journal is removed, so a commit survives power loss.
  if (!readOnly_ && !Exec(QStringLiteral("PRAGMA synchronous=EXTRA"), opening)) return false;
  // The first read of the file: a damaged page, a bad free list or a file that is no table
  // file shows here, before anything is read from it or written to it.
  if (!fresh && !QuickCheck()) return false;
  QSqlQuery q(Database());
  q.prepare(QStringLiteral(
      "SELECT name FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"));
  q.addBindValue(Shape().tableName);
  if (!q.exec()) return FailSql(q.lastError(), opening);
  if (q.next()) {
    const QString found = q.value(0).toString();
    q.finish();
    return CheckShape(found);
  }
  q.finish();
  // A table is made only where nothing else can be lost: in a new or empty file.
  if (!fresh)
    return Fail(
        QStringLiteral("it holds no table %1; the file was left as it is").arg(Shape().tableName));
  // A new or empty file opened for reading only cannot get its table.
  if (readOnly_) {
    return Fail(
        access_ == TableAccess::Read
            ? QStringLiteral("it holds no table %1").arg(Shape().tableName)
            : QStringLiteral("it holds no table %1 and it is read-only").arg(Shape().tableName));
  }
  return CreateTable();
}

// quick_check(3) stops after three problems. A single "ok" row means the file passed; each other
// row may hold several lines, which are split apart.
bool BalTable::QuickCheck() {
  QSqlQuery q(Database());
  q.setForwardOnly(true);
  if (!q.exec(QStringLiteral("PRAGMA quick_check(3)")))
    return FailSql(q.lastError(), QStringLiteral("cannot open"));
  QStringList problems;
  while (q.next()) problems << q.value(0).toString().split(QLatin1Char('\n'));
  if (q.lastError().isValid()) return FailSql(q.lastError(), QStringLiteral("cannot open"));
  if (problems == QStringList{QStringLiteral("ok")}) return true;
  // The line naming the database is dropped, leaving only the problems in the message.
  problems.removeAll(QStringLiteral("*** in database main ***"));
  return Fail(QStringLiteral("the file is damaged or is not a table file (the integrity check "
                             "found: %1); it was left as it is")
                  .arg(problems.join(QStringLiteral("; "))));
}

// table_info rows give the name in column 1, the declared type in 2 and the key position in 5.
// Extra columns are allowed; missing ones are not.
bool BalTable::CheckShape(const QString& table) {
  QSqlQuery q(Database());
  if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(Quoted(table))))
    return FailSql(q.lastError(), QStringLiteral("cannot open"));
  QStringList present;
  QStringList keys;
  bool integerKey = false;
  while (q.next()) {
    const QString name = q.value(1).toString();
    present << name;
    if (q.value(5).toInt() > 0) {
      keys << name;
      integerKey =
          q.value(2).toString().compare(QStringLiteral("INTEGER"), Qt::CaseInsensitive) == 0;
    }
  }
  QStringList missing;
  for (const FieldDef& f : Shape().fields)
    if (!present.contains(f.name, Qt::CaseInsensitive)) missing << f.name;
  if (!missing.isEmpty())
    return Fail(QStringLiteral("the table is of an older shape, missing field(s) %1; the file was "
                               "left as it is")
                    .arg(missing.join(QStringLiteral(", "))));
  // Records are numbered in the order of their key, which SQLite gives each new record; without
  // it the numbers would move under the operator.
  if (keys.size() != 1 || keys[0].compare(kThr, Qt::CaseInsensitive) != 0 || !integerKey)
    return Fail(QStringLiteral("the table has no key %1 (INTEGER PRIMARY KEY), so its records "
                               "have no lasting numbers; the file was left as it is")
                    .arg(kThr));
  table_ = table;
  return true;
}

bool BalTable::CreateTable() {
  const QString doing = QStringLiteral("cannot create the table");
  // One file at rest: a rollback journal that is removed at every commit.
  if (!Exec(QStringLiteral("PRAGMA journal_mode=DELETE"), doing)) return false;
  QStringList columns;
  for (const FieldDef& f : Shape().fields) {
    switch (f.type) {
      case FieldType::Key:
        // AUTOINCREMENT never reuses a key, so a new record always gets the highest key and
        // becomes the last record.
        columns << Quoted(f.name) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
        break;
      case FieldType::Text:
        columns << Quoted(f.name) + QStringLiteral(" TEXT");
        break;
      case FieldType::Real:
        columns << Quoted(f.name) + QStringLiteral(" REAL");
        break;
    }
  }
  // Creating inside a write transaction makes the table appear whole or not at all.
  if (!Exec(QStringLiteral("BEGIN IMMEDIATE"), doing)) return false;
  if (!Exec(QStringLiteral("CREATE TABLE %1 (%2)")
                .arg(Quoted(Shape().tableName), columns.join(QStringLiteral(", "))),
            doing)) {
    Rollback();
    return false;
  }
  if (!Commit(doing)) return false;
  table_ = Shape().tableName;
  return true;
}

void BalTable::Close() {
  // The model goes first because it uses this connection.
  model_.reset();
  if (QSqlDatabase::contains(connection_)) {
    {
      QSqlDatabase db = QSqlDatabase::database(connection_, false);
      db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
  }
  open_ = false;
  table_.clear();
}

BalTableModel* BalTable::Model() {
  if (!open_) return nullptr;
  // The model is made on first use and dropped by Close, so a reopened table gets a fresh one.
  if (!model_) model_ = std::make_unique<BalTableModel>(*this);
  return model_.get();
}

std::optional<int> BalTable::Count() {
  if (!open_) {
    Fail(QStringLiteral("the table is not open"));
    return std::nullopt;
  }
  QSqlQuery q(Database());
  // A failed exec or a missing row both report the driver's last error.
  if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(SqlTable())) || !q.next()) {
    FailSql(q.lastError(), QStringLiteral("cannot count the records"));
    return std::nullopt;
  }
  return q.value(0).toInt();
}

std::optional<qint64> BalTable::KeyOf(int number) {
  QSqlQuery q(Database());
  // Record n is the row at OFFSET n - 1 in key order: record 3 reads OFFSET 2.
  q.prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1 LIMIT 1 OFFSET ?")
                .arg(Quoted(kThr), SqlTable()));
  q.addBindValue(number - 1);
  if (!q.exec()) {
    FailSql(q.lastError(), QStringLiteral("cannot find record %1").arg(number));
    return std::nullopt;
  }
  // A number below 1 is refused after the query, whatever the query returned.
  if (number < 1 || !q.next()) {
    Fail(QStringLiteral("there is no record %1").arg(number));
    return std::nullopt;
  }
  return q.value(0).toLongLong();
}

std::optional<TableRecord> BalTable::Read(int number) {
  if (!open_) {
    Fail(QStringLiteral("the table is not open"));
    return std::nullopt;
  }
  if (number < 1) {
    Fail(QStringLiteral("there is no record %1").arg(number));
    return std::nullopt;
  }
  QSqlQuery q(Database());
  q.prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 LIMIT 1 OFFSET ?")
                .arg(FieldList(Shape(), true), SqlTable(), Quoted(kThr)));
  q.addBindValue(number - 1);
  if (!q.exec()) {
    FailSql(q.lastError(), QStringLiteral("cannot read record %1").arg(number));
    return std::nullopt;
  }
  // No row without an error means the number is past the end; with an error, the read itself
  // failed.
  if (!q.next()) {
    if (q.lastError().isValid()) {
      FailSql(q.lastError(), QStringLiteral("cannot read record %1").arg(number));
    } else {
      Fail(QStringLiteral("there is no record %1").arg(number));
    }
    return std::nullopt;
  }
  return RecordFromQuery(kind_, q, number);
}

std::optional<std::vector<TableRecord>> BalTable::List() {
  if (!open_) {
    Fail(QStringLiteral("the table is not open"));
    return std::nullopt;
  }
  QSqlQuery q(Database());
  q.setForwardOnly(true);
  if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                  .arg(FieldList(Shape(), true), SqlTable(), Quoted(kThr)))) {
    FailSql(q.lastError(), QStringLiteral("cannot read the records"));
    return std::nullopt;
  }
  std::vector<TableRecord> out;
  while (q.next()) out.push_back(RecordFromQuery(kind_, q, static_cast<int>(out.size()) + 1));
  if (q.lastError().isValid()) {
    FailSql(q.lastError(), QStringLiteral("cannot read the records"));
    return std::nullopt;
  }
  return out;
}

std::optional<int> BalTable::Insert(const TableRecord& record) {
  const QString doing = QStringLiteral("the record was not saved");
  if (!open_) {
    Fail(QStringLiteral("the table is not open"));
    return std::nullopt;
  }
  if (record.Kind() != kind_) {
    Fail(QStringLiteral("a record of another table"));
    return std::nullopt;
  }
  if (!BeginWrite(doing)) return std::nullopt;
  const auto& fields = Shape().fields;
  QStringList marks;
  // One mark for each field after the key at index 0.
  for (size_t i = 1; i < fields.size(); ++i) marks << QStringLiteral("?");
  QSqlQuery q(Database());
  q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(SqlTable(), FieldList(Shape(), false), marks.join(QStringLiteral(", "))));
  for (int i = 1; i < static_cast<int>(fields.size()); ++i) q.addBindValue(record.At(i));
  if (!ExecOrRollback(q, doing)) return std::nullopt;
  const qint64 key = q.lastInsertId().toLongLong();
  q.finish();
  QSqlQuery pos(Database());
  // The new record's number is the count of keys up to its own: with keys 1, 4, 7 and new key 9 it
  // is 4. Counting inside the transaction keeps the number consistent with the insert.
  pos.prepare(
      QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 <= ?").arg(SqlTable(), Quoted(kThr)));
  pos.addBindValue(key);
  if (!pos.exec() || !pos.next()) {
    FailSql(pos.lastError(), doing);
    pos.finish();
    Rollback();
    return std::nullopt;
  }
  const int number = pos.value(0).toInt();
  pos.finish();
  if (!Commit(doing)) return std::nullopt;
  return number;
}

bool BalTable::Update(int number, const TableRecord& record) {
  const QString doing = QStringLiteral("record %1 was not saved").arg(number);
  if (!open_) return Fail(QStringLiteral("the table is not open"));
  if (record.Kind() != kind_) return Fail(QStringLiteral("a record of another table"));
  const auto key = BeginWriteOn(number, doing);
  if (!key) return false;
  const auto& fields = Shape().fields;
  QStringList sets;
  for (size_t i = 1; i < fields.size(); ++i) sets << Quoted(fields[i].name) + QStringLiteral("=?");
  QSqlQuery q(Database());
  q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                .arg(SqlTable(), sets.join(QStringLiteral(", ")), Quoted(kThr)));
  // Every field but the key is bound, so a null value empties that field in the file.
  for (int i = 1; i < static_cast<int>(fields.size()); ++i) q.addBindValue(record.At(i));
  q.addBindValue(*key);
  if (!ExecOrRollback(q, doing)) return false;
  q.finish();
  return Commit(doing);
}

bool BalTable::Remove(int number) {
  const QString doing = QStringLiteral("record %1 was not deleted").arg(number);
  if (!open_) return Fail(QStringLiteral("the table is not open"));
  const auto key = BeginWriteOn(number, doing);
  if (!key) return false;
  // Later records' numbers drop by one, since numbers follow position in key order.
  QSqlQuery q(Database());
  q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(SqlTable(), Quoted(kThr)));
  q.addBindValue(*key);
  if (!ExecOrRollback(q, doing)) return false;
  q.finish();
  return Commit(doing);
}

}  // namespace vintor
