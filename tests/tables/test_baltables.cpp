// Table files: shape, round trips, durability, and refusal to touch files that are damaged,
// locked, read-only or of an older shape; the grid model and the record navigator.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>

#include "TableTestUtil.h"
#include "balancing/core/BalTableModel.h"
#include "balancing/core/BalTables.h"
#include "balancing/core/SystemDates.h"
#include "platform/DecimalSeparator.h"

using namespace vintor;
using namespace tabletest;

// Registers TableKind with Qt's meta-type system so that QTest::addColumn<TableKind> and QFETCH
// can carry it through the rows of a data-driven test.
Q_DECLARE_METATYPE(vintor::TableKind)

class TestBalTables : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();
  void busyTimeoutIsASetting();
  void createsEachTable_data();
  void createsEachTable();
  void roundTrip();
  void fieldNamesIgnoreCase();
  void valuesIntact_data();
  void valuesIntact();
  void postIsOnDisk();
  void refusesBadFile_data();
  void refusesBadFile();
  void readAccessNeverWrites();
  void readOnlyFile();
  void lockedByAnotherWriter();
  void survivesKillAfterPost();
  void modelHoldsEveryRow();
  void modelEditsAsText();
  void systemDateTime_data();
  void systemDateTime();
  void archiveDateShownAsTheSystemDoes();
  void navigator();

 private:
  // Path of the file for a table of this kind inside this test's temporary directory, named from
  // the kind's shape; it is valid only between init and cleanup, because dir_ is made anew for
  // every test function.
  QString Path(TableKind kind) const { return dir_->filePath(ShapeOf(kind).fileName); }
  // Made in init and destroyed in cleanup, so every test function starts in an empty directory,
  // and all files a test leaves behind are removed with the directory.
  std::unique_ptr<QTemporaryDir> dir_;
  // Busy timeout in force before the suite changed it; saved in initTestCase and put back in
  // cleanupTestCase.
  int programBusyMs_ = 0;
};

namespace {

// Builds a Kft2 record with the given name and R11, plus R42 = -0.5 and L1 = 6; roundTrip relies
// on these values. The lowercase "r42" also exercises case-insensitive field names on Set.
TableRecord Kft2Record(double r11, const QString& name) {
  TableRecord r(TableKind::Kft2);
  r.Set(QStringLiteral("Name"), name);
  r.Set(QStringLiteral("R11"), r11);
  r.Set(QStringLiteral("r42"), -0.5);
  r.Set(QStringLiteral("L1"), 6.0);
  return r;
}

QStringList Columns(const QString& path, const QString& table) {
  QStringList names;
  {
    // The inner scope destroys db and q before removeDatabase; Qt warns if a connection is removed
    // while objects still use it.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cols"));
    db.setDatabaseName(path);
    db.open();
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (q.next()) names << q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString();
    q.finish();
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("cols"));
  return names;
}

}  // namespace

// A lock held elsewhere is given up on soon here; the program waits longer.
constexpr int kTestBusyMs = 100;

// Saves the program's default busy timeout, then shortens it, so the lock tests fail after
// kTestBusyMs instead of waiting the program's full time.
void TestBalTables::initTestCase() {
  programBusyMs_ = BusyTimeoutMs();
  SetBusyTimeoutMs(kTestBusyMs);
}

void TestBalTables::cleanupTestCase() { SetBusyTimeoutMs(programBusyMs_); }

// Forces '.' as the decimal separator so that number texts in these tests do not depend on the
// host locale; modelEditsAsText switches it to ',' for its own run.
void TestBalTables::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  SetDecimalSeparatorOverride(QLatin1Char('.'));
}

// An empty QChar clears the separator override; resetting dir_ deletes the directory together with
// every table file the test created.
void TestBalTables::cleanup() {
  SetDecimalSeparatorOverride(QChar());
  dir_.reset();
}

// The program gives another writer two seconds; each table takes the setting in force when it
// is opened, as SQLite itself reports it.
void TestBalTables::busyTimeoutIsASetting() {
  // programBusyMs_ holds the default read in initTestCase, before any test changed it.
  QCOMPARE(programBusyMs_, 2000);
  for (const int ms : {2000, 35}) {
    SetBusyTimeoutMs(ms);
    // A new table on every pass, because the setting is taken when a table is opened; the same
    // file is reopened in the second pass.
    BalTable table(TableKind::Arch2);
    QVERIFY2(table.Open(dir_->path()), qPrintable(table.ErrorText()));
    QSqlQuery q(table.Database());
    QVERIFY(q.exec(QStringLiteral("PRAGMA busy_timeout")) && q.next());
    QCOMPARE(q.value(0).toInt(), ms);
  }
  // Puts back the short test timeout for the tests that follow.
  SetBusyTimeoutMs(kTestBusyMs);
}

// One row per table kind with its expected columns, in file order, as "name TYPE"; the Arch tables
// spell NAME in capitals where the Kft tables use Name.
void TestBalTables::createsEachTable_data() {
  QTest::addColumn<TableKind>("kind");
  QTest::addColumn<QStringList>("columns");
  // Every table starts with the same integer key column Thr.
  const QString key = QStringLiteral("Thr INTEGER");
  QTest::newRow("KftTable1") << TableKind::Kft1
                             << QStringList{key,       "Name TEXT", "L1 REAL", "M1 REAL",
                                            "D1 REAL", "R11 REAL",  "R12 REAL"};
  QTest::newRow("KftTable2") << TableKind::Kft2
                             << QStringList{key,        "Name TEXT", "L1 REAL",  "M1 REAL",
                                            "D1 REAL",  "M2 REAL",   "D2 REAL",  "R11 REAL",
                                            "R12 REAL", "R21 REAL",  "R22 REAL", "R31 REAL",
                                            "R32 REAL", "R41 REAL",  "R42 REAL"};
  QTest::newRow("ArchTable1") << TableKind::Arch1
                              << QStringList{key,        "NAME TEXT", "Date TEXT",  "Place TEXT",
                                             "VO1 REAL", "VO7 REAL",  "DOP_V REAL", "D1 REAL",
                                             "D7 REAL",  "DOP_D REAL"};
  QTest::newRow("ArchTable2") << TableKind::Arch2
                              << QStringList{key,          "NAME TEXT", "Date TEXT", "Place TEXT",
                                             "VO1 REAL",   "VO2 REAL",  "VO7 REAL",  "VO8 REAL",
                                             "DOP_V REAL", "D1 REAL",   "D2 REAL",   "D7 REAL",
                                             "D8 REAL",    "DOP_D REAL"};
  QTest::newRow("KftTableMS") << TableKind::KftMs
                              << QStringList{
                                     key,           "Name TEXT", "Planes REAL", "Channels REAL",
                                     "Speeds TEXT", "L1 REAL",   "M1 REAL",     "D1 REAL",
                                     "M2 REAL",     "D2 REAL",   "Coeffs TEXT"};
}

// Creates each kind in an empty directory, posts one record with no fields set, checks that every
// non-key field reads as empty, 0 and empty text, then checks the columns on disk.
void TestBalTables::createsEachTable() {
  QFETCH(TableKind, kind);
  QFETCH(QStringList, columns);
  {
    BalTable table(kind);
    QVERIFY2(table.Open(dir_->path()), qPrintable(table.ErrorText()));
    // A freshly created table counts an engaged 0.
    QCOMPARE(table.Count(), std::optional<int>(0));
    // An unwritten field is empty and reads 0.
    QCOMPARE(table.Insert(TableRecord(kind)), std::optional<int>(1));
    const auto back = table.Read(1);
    QVERIFY(back);
    for (const FieldDef& f : ShapeOf(kind).fields) {
      // The key is skipped: it holds the stored key value, not a user field, so it is not empty.
      if (f.type == FieldType::Key) continue;
      QVERIFY(back->IsEmpty(f.name));
      QCOMPARE(back->Num(f.name), 0.0);
      QCOMPARE(back->Text(f.name), QString());
    }
  }
  // An exact comparison, so column order and declared types both matter, and no extra column is
  // allowed.
  QCOMPARE(Columns(Path(kind), ShapeOf(kind).tableName), columns);
  // One file at rest: no journal left beside it.
  QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{ShapeOf(kind).fileName});
}

void TestBalTables::roundTrip() {
  BalTable table(TableKind::Kft2);
  QVERIFY(table.Open(dir_->path()));
  // Inserts return positions 1, 2 and 3 in the order the records were posted.
  QCOMPARE(table.Insert(Kft2Record(1.0, "first")), std::optional<int>(1));
  QCOMPARE(table.Insert(Kft2Record(2.0, "second")), std::optional<int>(2));
  QCOMPARE(table.Insert(Kft2Record(3.0, "third")), std::optional<int>(3));

  auto r2 = table.Read(2);
  QVERIFY(r2);
  QCOMPARE(r2->Number(), 2);
  // Lowercase "name" still finds the field Name.
  QCOMPARE(r2->Text("name"), QStringLiteral("second"));
  QCOMPARE(r2->Num("R42"), -0.5);
  // Numbers as text use the shortest form under the '.' override: -0.5 reads "-0.5" and 6.0 reads
  // "6".
  QCOMPARE(r2->Text("R42"), QStringLiteral("-0.5"));
  QCOMPARE(r2->Text("L1"), QStringLiteral("6"));
  // The key reads as a number; it is 2 here only because keys and positions still coincide.
  QCOMPARE(r2->Num("Thr"), 2.0);

  // Set and Clear change only the in-memory copy; Update writes it back over position 2.
  r2->Set("M1", 12.5);
  r2->Clear("R42");
  QVERIFY(table.Update(2, *r2));
  // Removing record 1 shifts every later record down one position.
  QVERIFY(table.Remove(1));
  // Numbers are positions: the old record 2 is now record 1, its key stays.
  QCOMPARE(table.Count(), std::optional<int>(2));
  const auto list = table.List();
  QVERIFY(list);
  QCOMPARE(list->size(), size_t{2});
  QCOMPARE((*list)[0].Text("Name"), QStringLiteral("second"));
  QCOMPARE((*list)[0].Num("M1"), 12.5);
  QVERIFY((*list)[0].IsEmpty("R42"));
  QCOMPARE((*list)[0].Num("Thr"), 2.0);
  // The second listed record is at position 2 although its key is 3.
  QCOMPARE((*list)[1].Number(), 2);
  // A deleted key is not given again.
  QCOMPARE(table.Insert(Kft2Record(4.0, "fourth")), std::optional<int>(3));
  QCOMPARE(table.Read(3)->Num("Thr"), 4.0);

  // Out-of-range numbers fail: 4 is past the count, 0 comes before the first position, 9 does not
  // exist; the count stays 3.
  QVERIFY(!table.Read(4));
  QVERIFY(table.ErrorText().contains("there is no record 4"));
  QVERIFY(!table.Update(0, *r2));
  QVERIFY(!table.Remove(9));
  QCOMPARE(table.Count(), std::optional<int>(3));
}

// The file spells its fields in its own case; the program's names still find them.
void TestBalTables::fieldNamesIgnoreCase() {
  // Writes an Arch1 file directly, with its own spellings and one row, so BalTable opens an
  // existing file instead of creating one; RunSql returns an empty string on success.
  QCOMPARE(RunSql(Path(TableKind::Arch1),
                  {"CREATE TABLE archtable1 (thr INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, "
                   "date TEXT, place TEXT, Vo1 REAL, vo7 REAL, dop_v REAL, d1 REAL, d7 REAL, "
                   "dop_d REAL)",
                   "INSERT INTO archtable1 (name, vo1) VALUES ('old', 1.25)"}),
           QString());
  BalTable table(TableKind::Arch1);
  QVERIFY2(table.Open(dir_->path()), qPrintable(table.ErrorText()));
  TableRecord r(TableKind::Arch1);
  // Set returns whether the field exists in the record's kind.
  QVERIFY(r.Set("Date", "2024-01-02 03:04:05"));
  QVERIFY(r.Set("VO1", 3.5));
  // VO2 exists only in the two-plane Arch2 shape, so Set refuses it here and returns false.
  QVERIFY(!r.Set("VO2", 1.0));  // not a single-plane field
  // The row already in the file is record 1, so the new one is 2.
  QCOMPARE(table.Insert(r), std::optional<int>(2));
  QCOMPARE(table.Read(1)->Text("NAME"), QStringLiteral("old"));
  QCOMPARE(table.Read(1)->Num("vo1"), 1.25);
  QCOMPARE(table.Read(2)->Text("DATE"), QStringLiteral("2024-01-02 03:04:05"));
  QCOMPARE(table.Read(2)->Num("Vo1"), 3.5);
  BalTableModel* model = table.Model();
  QVERIFY(model);
  // ColumnOf finds the model column by name regardless of case; VO1 comes after Thr, NAME, Date
  // and Place, at index 4.
  QCOMPARE(model->ColumnOf("VO1"), 4);
  // The header comes from the program's display title, not from the file's spelling.
  QCOMPARE(model->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Vo - initial"));
}

// Texts that would break naive SQL quoting or text encoding, each paired with numbers of different
// size and precision.
void TestBalTables::valuesIntact_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("value");
  QTest::newRow("quotes") << QStringLiteral("Fan \"3\" of \"\"B\"\"") << 1234.5;
  QTest::newRow("apostrophes") << QStringLiteral("O'Brien's rotor'; DROP TABLE x; --") << -0.412;
  QTest::newRow("cyrillic") << QStringLiteral("Вентилятор №3, цех «Б»") << 3.46;
  // 500 copies of one non-ASCII character with an ASCII tail, to show that a long text is neither
  // truncated nor mangled.
  QTest::newRow("500 characters") << QString(500, QChar(0x0416)) + QStringLiteral("end") << 1e-9;
  QTest::newRow("emoji and tabs") << QStringLiteral("a\tb \U0001F600 c") << 123456789.125;
}

// Writes the text into two text fields and the number into VO1, closes the table, reopens it with
// a new object and expects everything back exactly; the doubles are compared with ==, so storage
// must lose no precision.
void TestBalTables::valuesIntact() {
  QFETCH(QString, text);
  QFETCH(double, value);
  {
    BalTable table(TableKind::Arch2);
    QVERIFY(table.Open(dir_->path()));
    TableRecord r(TableKind::Arch2);
    r.Set("NAME", text);
    r.Set("Place", text);
    r.Set("VO1", value);
    QCOMPARE(table.Insert(r), std::optional<int>(1));
  }
  BalTable again(TableKind::Arch2);
  QVERIFY(again.Open(dir_->path()));
  const auto r = again.Read(1);
  QVERIFY(r);
  QCOMPARE(r->Text("NAME"), text);
  QCOMPARE(r->Text("Place"), text);
  QCOMPARE(r->Num("VO1"), value);
  // The grid shows the same.
  BalTableModel* model = again.Model();
  // data() defaults to the display role; a text field is shown exactly as stored.
  QCOMPARE(model->data(model->index(0, model->ColumnOf("NAME"))).toString(), text);
}

// Each post is its own committed transaction, synced through the journal and the folder.
void TestBalTables::postIsOnDisk() {
  // Checks the connection settings that make each post durable, then that a post is visible to
  // another connection and leaves no journal behind.
  BalTable table(TableKind::Kft1);
  QVERIFY(table.Open(dir_->path()));
  QSqlQuery q(table.Database());
  QVERIFY(q.exec("PRAGMA journal_mode") && q.next());
  // In delete mode the rollback journal is removed when each transaction commits.
  QCOMPARE(q.value(0).toString(), QStringLiteral("delete"));
  QVERIFY(q.exec("PRAGMA synchronous") && q.next());
  QCOMPARE(q.value(0).toInt(), 3);  // EXTRA
  q.finish();
  TableRecord r(TableKind::Kft1);
  r.Set("R11", 0.25);
  QCOMPARE(table.Insert(r), std::optional<int>(1));
  // Another connection sees it at once: nothing waits in a transaction.
  QCOMPARE(QueryOne(Path(TableKind::Kft1), "SELECT R11 FROM KftTable1").toDouble(), 0.25);
  QVERIFY(!QFile::exists(Path(TableKind::Kft1) + "-journal"));
}

// Each row gives bytes to be written as the Kft2 file and the pieces the error text must contain.
void TestBalTables::refusesBadFile_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QStringList>("expected");
  // 6000 bytes from RandomBytes, with no valid SQLite header.
  QTest::newRow("random bytes") << RandomBytes(6000, 7)
                                << QStringList{"damaged or is not a table file"};

  // A real table whose first page, past the header, is overwritten.
  QTemporaryDir tmp;
  const QString good = tmp.filePath("KftTable2.db");
  RunSql(good, {"CREATE TABLE KftTable2 (Thr INTEGER PRIMARY KEY, Name TEXT)",
                "INSERT INTO KftTable2 (Name) VALUES ('x')"});
  QByteArray broken = ReadBytes(good);
  // Overwrites 1000 bytes starting at offset 100, which leaves SQLite's 100-byte file header
  // intact, so the file still looks like a database until its pages are read.
  broken.replace(100, 1000, RandomBytes(1000, 11));
  QTest::newRow("damaged pages") << broken << QStringList{"damaged or is not a table file"};

  const QString old = tmp.filePath("old.db");
  // Kft2 without R41 and R42: the older shape, which must be reported with the missing columns
  // named and the file left unchanged.
  RunSql(old, {"CREATE TABLE KftTable2 (Thr INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, "
               "L1 REAL, M1 REAL, D1 REAL, M2 REAL, D2 REAL, R11 REAL, R12 REAL, R21 REAL, "
               "R22 REAL, R31 REAL, R32 REAL)",
               "INSERT INTO KftTable2 (Name, R11) VALUES ('kept', 1.5)"});
  QTest::newRow("older shape") << ReadBytes(old)
                               << QStringList{"older shape", "R41, R42", "left as it is"};

  const QString keyless = tmp.filePath("keyless.db");
  // Every column is present, but Thr is a plain REAL column rather than the key.
  RunSql(keyless, {"CREATE TABLE KftTable2 (Name TEXT, L1 REAL, M1 REAL, D1 REAL, M2 REAL, "
                   "D2 REAL, R11 REAL, R12 REAL, R21 REAL, R22 REAL, R31 REAL, R32 REAL, "
                   "R41 REAL, R42 REAL, Thr REAL)",
                   "INSERT INTO KftTable2 (Name, R11) VALUES ('kept', 1.5)"});
  QTest::newRow("no key") << ReadBytes(keyless) << QStringList{"has no key Thr", "left as it is"};
  const QString other = tmp.filePath("other.db");
  // A valid database that holds only some other table.
  RunSql(other, {"CREATE TABLE Rotors (Name TEXT)", "INSERT INTO Rotors VALUES ('kept')"});
  QTest::newRow("another table") << ReadBytes(other)
                                 << QStringList{"holds no table KftTable2", "left as it is"};
}

// Places the given bytes as the Kft2 file and expects Open to fail, the table to stay closed, and
// the error to name the file and contain every expected piece; writes are refused, and the file
// stays byte for byte the same, alone in the directory.
void TestBalTables::refusesBadFile() {
  QFETCH(QByteArray, bytes);
  QFETCH(QStringList, expected);
  const QString path = Path(TableKind::Kft2);
  QVERIFY(WriteBytes(path, bytes));
  BalTable table(TableKind::Kft2);
  QVERIFY(!table.Open(dir_->path()));
  QVERIFY(!table.IsOpen());
  // The error shows the path with the platform's separators, so the comparison converts it the
  // same way.
  QVERIFY2(table.ErrorText().contains(QDir::toNativeSeparators(path)),
           qPrintable(table.ErrorText()));
  for (const QString& e : expected)
    QVERIFY2(table.ErrorText().contains(e), qPrintable(table.ErrorText()));
  // An insert into a table that failed to open returns no number.
  QVERIFY(!table.Insert(TableRecord(TableKind::Kft2)));
  // Nothing overwritten, nothing added beside it.
  QCOMPARE(ReadBytes(path), bytes);
  QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"KftTable2.db"});
}

// Opened for reading, a table file is never written: a missing or empty one reads as an empty
// table and stays as it was, and SQLite itself refuses a write on the connection.
void TestBalTables::readAccessNeverWrites() {
  // Two passes: the first with no file at all, the second with a zero-byte file.
  const QString path = Path(TableKind::Kft1);
  for (bool empty : {false, true}) {
    // On the second pass only, a zero-byte file is put in place before opening.
    if (empty) QVERIFY(WriteBytes(path, QByteArray()));
    BalTable table(TableKind::Kft1);
    QVERIFY2(table.Open(dir_->path(), TableAccess::Read), qPrintable(table.ErrorText()));
    QCOMPARE(table.Count(), std::optional<int>(0));
    QCOMPARE(table.List()->size(), size_t(0));
    QVERIFY(!table.Insert(TableRecord(TableKind::Kft1)));
    QVERIFY2(table.ErrorText().contains("opened for reading only"), qPrintable(table.ErrorText()));
    table.Close();
    // After the first pass the file is still absent; after the second it still exists and is still
    // empty.
    QCOMPARE(QFile::exists(path), empty);
    if (empty) QCOMPARE(ReadBytes(path), QByteArray());
  }
  {
    BalTable writer(TableKind::Kft1);
    QVERIFY(writer.Open(dir_->path()));
    QCOMPARE(writer.Insert(TableRecord(TableKind::Kft1)), std::optional<int>(1));
  }
  const QByteArray bytes = ReadBytes(path);
  BalTable table(TableKind::Kft1);
  QVERIFY(table.Open(dir_->path(), TableAccess::Read));
  QCOMPARE(table.Count(), std::optional<int>(1));
  QSqlQuery q(table.Database());
  // Bypasses BalTable with raw SQL on its connection: SQLite itself refuses, because the
  // connection was opened read-only.
  QVERIFY(!q.exec("DELETE FROM KftTable1"));
  QVERIFY2(q.lastError().text().contains("readonly"), qPrintable(q.lastError().text()));
  q.finish();
  QVERIFY(!table.Remove(1));
  table.Close();
  // Neither the refused DELETE nor the refused Remove changed a byte.
  QCOMPARE(ReadBytes(path), bytes);
}

// Write permission off: browsing works, every write is refused with the reason.
void TestBalTables::readOnlyFile() {
  const QString path = Path(TableKind::Arch2);
  {
    BalTable table(TableKind::Arch2);
    QVERIFY(table.Open(dir_->path()));
    TableRecord r(TableKind::Arch2);
    r.Set("NAME", "kept");
    QVERIFY(table.Insert(r));
  }
  // Removes write permission, leaving only read for owner and group.
  QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
  const QByteArray before = ReadBytes(path);

  BalTable table(TableKind::Arch2);
  // Open in the default access still succeeds on such a file, and the table reports itself
  // read-only.
  QVERIFY2(table.Open(dir_->path()), qPrintable(table.ErrorText()));
  QVERIFY(table.ReadOnly());
  QCOMPARE(table.Count(), std::optional<int>(1));
  QCOMPARE(table.Read(1)->Text("NAME"), QStringLiteral("kept"));
  QVERIFY(!table.Insert(TableRecord(TableKind::Arch2)));
  QVERIFY2(table.ErrorText().contains(QDir::toNativeSeparators(path)) &&
               table.ErrorText().contains("read-only"),
           qPrintable(table.ErrorText()));
  QVERIFY(!table.Update(1, TableRecord(TableKind::Arch2)));
  QVERIFY(!table.Remove(1));

  BalTableModel* model = table.Model();
  // The model marks cells as not editable when the table is read-only.
  QVERIFY(!(model->flags(model->index(0, model->ColumnOf("NAME"))) & Qt::ItemIsEditable));
  // A navigator over a read-only model disables every action that would write.
  TableNavigator nav(*model);
  QVERIFY(!nav.Enabled(NavAction::Insert));
  QVERIFY(!nav.Enabled(NavAction::Delete));
  QVERIFY(!nav.Enabled(NavAction::Edit));
  table.Close();
  QCOMPARE(ReadBytes(path), before);
  // Gives the owner write permission back before cleanup removes the directory.
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestBalTables::lockedByAnotherWriter() {
  const QString path = Path(TableKind::Kft1);
  BalTable table(TableKind::Kft1);
  QVERIFY(table.Open(dir_->path()));
  TableRecord r(TableKind::Kft1);
  r.Set("Name", "before");
  QVERIFY(table.Insert(r));
  const QByteArray before = ReadBytes(path);
  {
    // Locker gets the helper program, the directory and the file name; the test expects the file
    // to stay locked by another program until this scope ends, and checks Locked() first.
    Locker locker(TABLE_WRITER, dir_->path(), "KftTable1.db");
    QVERIFY(locker.Locked());
    // The post fails once the short test busy timeout runs out.
    QVERIFY(!table.Insert(r));
    QVERIFY2(table.ErrorText().contains(QDir::toNativeSeparators(path)) &&
                 table.ErrorText().contains("locked by another program"),
             qPrintable(table.ErrorText()));
    BalTable second(TableKind::Kft1);
    // A second table cannot open the file for writing while it is locked.
    QVERIFY(!second.Open(dir_->path()));
    QVERIFY2(second.ErrorText().contains("locked by another program"),
             qPrintable(second.ErrorText()));
  }
  QCOMPARE(ReadBytes(path), before);
  // The program goes on: once the other writer is done, posts work again.
  QCOMPARE(table.Insert(r), std::optional<int>(2));
}

// A writer killed at any moment after saying a record was posted: that record is there, and
// the file is sound.
void TestBalTables::survivesKillAfterPost() {
  // A fixed seed, so every run uses the same sequence of post counts.
  QRandomGenerator gen(20240611);
  int before = 0;
  // Twenty rounds in the same directory; each adds to what earlier rounds left, and before holds
  // the count found so far.
  for (int round = 0; round < 20; ++round) {
    QProcess writer;
    // The helper is run in its insert mode on the test directory; one line of its output counts as
    // one post it has announced.
    writer.start(TABLE_WRITER, {"insert", dir_->path()});
    QVERIFY(writer.waitForStarted(10000));
    // Killed after a few posts, at once after a line, so mostly in the middle of the next post.
    const int wanted = 1 + static_cast<int>(gen.bounded(8));
    int said = 0;
    while (said < wanted) {
      // Waits for more output only when no whole line is buffered; the wait fails the test after
      // ten seconds.
      if (!writer.canReadLine()) QVERIFY(writer.waitForReadyRead(10000));
      // Stops reading at wanted; lines printed after that are counted after the kill.
      while (writer.canReadLine() && said < wanted) {
        writer.readLine();
        ++said;
      }
    }
    ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
    QVERIFY(writer.waitForFinished(10000));
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
    // Lines the helper printed before it died but that were not yet read are announced posts too.
    said += static_cast<int>(writer.readAllStandardOutput().count('\n'));

    BalTable table(TableKind::Kft1);
    QVERIFY2(table.Open(dir_->path()), qPrintable(table.ErrorText()));
    {
      QSqlQuery q(table.Database());
      QVERIFY(q.exec("PRAGMA integrity_check") && q.next());
      QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
    }
    const auto count = table.Count();
    QVERIFY(count);
    // Every record said to be posted is there; at most the one in flight besides.
    QVERIFY2(*count >= before + said && *count <= before + said + 1,
             qPrintable(QStringLiteral("round %1: %2 records, %3 before, %4 posted")
                            .arg(round)
                            .arg(*count)
                            .arg(before)
                            .arg(said)));
    // The check expects the helper's i-th record in a run to have R11 = i, at positions before + 1
    // onwards.
    for (int i = 1; i <= said; ++i) QCOMPARE(table.Read(before + i)->Num("R11"), double(i));
    // Carries the full count, including any unannounced record, into the next round.
    before = *count;
  }
}

// Past the 256 rows Qt reads at a time, the last record is a row at once.
void TestBalTables::modelHoldsEveryRow() {
  // One transaction around all 700 inserts, so the file is built with a single commit.
  QStringList sql{"BEGIN"};
  sql << "CREATE TABLE KftTable1 (Thr INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, L1 REAL, "
         "M1 REAL, D1 REAL, R11 REAL, R12 REAL)";
  for (int i = 1; i <= 700; ++i)
    sql << QStringLiteral("INSERT INTO KftTable1 (Name, R11) VALUES ('r%1', %1)").arg(i);
  sql << "COMMIT";
  QCOMPARE(RunSql(Path(TableKind::Kft1), sql), QString());

  BalTable table(TableKind::Kft1);
  QVERIFY(table.Open(dir_->path()));
  BalTableModel* model = table.Model();
  // All 700 rows are there at once, with nothing left to fetch, so the model loads every row
  // rather than Qt's first batch.
  QCOMPARE(model->rowCount(), 700);
  QVERIFY(!model->canFetchMore());
  // RowOfRecord maps a record number to a zero-based row; a number past the count gives -1.
  QCOMPARE(model->RowOfRecord(700), 699);
  QCOMPARE(model->RowOfRecord(701), -1);
  QCOMPARE(model->RecordAt(699).Text("Name"), QStringLiteral("r700"));
  // RowOfKey searches by Thr; in this file the keys run 1 to 700, so key 512 is row 511.
  QCOMPARE(model->RowOfKey(512), 511);
  // The grid's titles, and its columns in order.
  QStringList titles;
  // GridColumns lists the model columns shown in the grid, in order; Thr is titled NN.
  for (int c : model->GridColumns()) titles << model->headerData(c, Qt::Horizontal).toString();
  QCOMPARE(titles, (QStringList{"NN", "Rotor", "Nbld", "Mtw", "Rtw", "R11", "R12"}));
  // No read stays open: another program can write while the grid is shown.
  TableRecord r(TableKind::Kft1);
  BalTable other(TableKind::Kft1);
  QVERIFY(other.Open(dir_->path()));
  // Another table object posts while the model is loaded; this works only because the model keeps
  // no read open on the file.
  QCOMPARE(other.Insert(r), std::optional<int>(701));
  TableNavigator nav(*model);
  // Refresh reloads the model, so record 701 becomes row 700 and can be moved to.
  QVERIFY(nav.Apply(NavAction::Refresh));
  QVERIFY(nav.MoveToRecord(701));
  QCOMPARE(nav.CurrentRow(), 700);

  BalTable arch(TableKind::Arch2);
  QVERIFY(arch.Open(dir_->path()));
  titles.clear();
  for (int c : arch.Model()->GridColumns())
    titles << arch.Model()->headerData(c, Qt::Horizontal).toString();
  // The Arch2 grid titles, in grid order.
  QCOMPARE(titles,
           (QStringList{"Rotor name", "Date", "Place", "Vo1-ini", "Vo2-ini", "Vo1-fin", "Vo2-fin",
                        "Toler.V", "D1-ini", "D2-ini", "D1-fin", "D2-fin", "Toler.D"}));
}

// Numbers are edited as text with the system separator; "." and "," both read.
void TestBalTables::modelEditsAsText() {
  // With ',' as the separator, numbers are shown and edited with a comma.
  SetDecimalSeparatorOverride(QLatin1Char(','));
  BalTable table(TableKind::Arch1);
  QVERIFY(table.Open(dir_->path()));
  TableRecord r(TableKind::Arch1);
  r.Set("VO1", 2.5);
  QVERIFY(table.Insert(r));
  BalTableModel* m = table.Model();
  const QModelIndex vo1 = m->index(0, m->ColumnOf("VO1"));
  QCOMPARE(m->data(vo1).toString(), QStringLiteral("2,5"));
  QCOMPARE(m->data(vo1, Qt::EditRole).toString(), QStringLiteral("2,5"));
  // A field never set shows as empty text, not as 0.
  QCOMPARE(m->data(m->index(0, m->ColumnOf("VO7"))).toString(), QString());

  // A dot and a comma are both accepted as the decimal sign, and an empty text clears the field.
  QVERIFY(m->SetField(0, "DOP_V", "4.5"));
  QVERIFY(m->SetField(0, "DOP_D", "300,25"));
  QVERIFY(m->SetField(0, "VO1", ""));
  // A text that is no number is refused, and the error quotes it.
  QVERIFY(!m->SetField(0, "VO7", "abc"));
  QVERIFY(m->ErrorText().contains("'abc' is not a valid number"));
  // A time without seconds is accepted, and the stored text gains :00.
  QVERIFY(m->SetField(0, "Date", "2024-03-05 14:30"));
  QVERIFY(!m->SetField(0, "Date", "yesterday"));
  // The key cannot be set and is not editable in the grid.
  QVERIFY(!m->SetField(0, "Thr", "5"));
  QVERIFY(!(m->flags(m->index(0, m->ColumnOf("Thr"))) & Qt::ItemIsEditable));
  TableNavigator nav(*m);
  // Setting a field put the model into editing; Post writes row 0 as record 1.
  QVERIFY(nav.Editing());
  QVERIFY(nav.Apply(NavAction::Post));

  const auto back = table.Read(1);
  QCOMPARE(back->Num("DOP_V"), 4.5);
  QCOMPARE(back->Num("DOP_D"), 300.25);
  QVERIFY(back->IsEmpty("VO1"));
  // VO7 stays empty, because its refused edit changed nothing.
  QVERIFY(back->IsEmpty("VO7"));
  QCOMPARE(back->Text("Date"), QStringLiteral("2024-03-05 14:30:00"));
}

// The system's short date and long time (without its zone), read back also with the short
// time or without a time; two-digit years fall between 1950 and 2049.
void TestBalTables::systemDateTime_data() {
  QTest::addColumn<QLocale>("locale");
  QTest::addColumn<QDateTime>("when");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<QStringList>("alsoRead");  // other texts that read as `when`
  const QLocale de(QLocale::German, QLocale::Germany), us(QLocale::English, QLocale::UnitedStates);
  const QLocale ru(QLocale::Russian, QLocale::Russia);
  const QDateTime afternoon(QDate(2024, 3, 5), QTime(14, 30, 0));
  // In the C locale extra spaces are accepted, and a text with the date alone still reads.
  QTest::newRow("C") << QLocale::c() << afternoon << "5 Mar 2024 14:30:00"
                     << QStringList{" 5  Mar 2024   14:30:00 ", "5 Mar 2024"};
  // The German short date uses a two-digit year.
  QTest::newRow("German, two-digit year")
      << de << afternoon << "05.03.24 14:30:00" << QStringList{"05.03.24 14:30"};
  QTest::newRow("US, AM/PM") << us << afternoon << "3/5/24 2:30:00 PM"
                             << QStringList{"3/5/24 2:30 PM"};
  QTest::newRow("Russian") << ru << afternoon << "05.03.2024 14:30:00" << QStringList{};
  // Two-digit years 49 and 50 are the two ends of the 1950 to 2049 window.
  QTest::newRow("German, 2049") << de << QDateTime(QDate(2049, 12, 31), QTime(23, 59, 59))
                                << "31.12.49 23:59:59" << QStringList{};
  QTest::newRow("German, 1950") << de << QDateTime(QDate(1950, 1, 1), QTime(0, 0, 1))
                                << "01.01.50 00:00:01" << QStringList{};
}

void TestBalTables::systemDateTime() {
  QFETCH(QLocale, locale);
  QFETCH(QDateTime, when);
  QFETCH(QString, shown);
  QFETCH(QStringList, alsoRead);
  // Formatting and then parsing the shown text must give back exactly the same moment.
  QCOMPARE(SystemDateTimeText(when, locale), shown);
  QCOMPARE(ParseSystemDateTime(shown, locale), std::optional<QDateTime>(when));
  // Read to the precision they give.
  const QDateTime minute(when.date(), QTime(when.time().hour(), when.time().minute()));
  const QDateTime midnight(when.date(), QTime(0, 0));
  for (const QString& t : alsoRead) {
    const auto read = ParseSystemDateTime(t, locale);
    QVERIFY2(read && (*read == when || *read == minute || *read == midnight), qPrintable(t));
  }
  // A text that is no date gives nullopt.
  QCOMPARE(ParseSystemDateTime(QStringLiteral("yesterday"), locale), std::nullopt);
}

// The archive's date is shown and typed in the system's form (the tests run in the C locale)
// and stored as before: files written so far read as they were, and a record edited in another
// field keeps its stored date.
void TestBalTables::archiveDateShownAsTheSystemDoes() {
  BalTable table(TableKind::Arch2);
  QVERIFY(table.Open(dir_->path()));
  TableRecord r(TableKind::Arch2);
  r.Set("NAME", "Fan");
  r.Set("Date", "2024-03-05 14:30:00");
  QVERIFY(table.Insert(r));
  BalTableModel* m = table.Model();
  const QModelIndex date = m->index(0, m->ColumnOf("Date"));
  // The stored text is shown in the C locale's form, and the edit role gives the same text, so an
  // editor opens with what the grid shows.
  QCOMPARE(m->data(date).toString(), QStringLiteral("5 Mar 2024 14:30:00"));
  QCOMPARE(m->data(date, Qt::EditRole).toString(), QStringLiteral("5 Mar 2024 14:30:00"));

  // Another field edited: the row's date, which the edit took as shown, stays stored as it was.
  QVERIFY(m->SetField(0, "NAME", "Pump"));
  // The row's date is not written back from its displayed form; the record keeps the stored text.
  QCOMPARE(m->RecordAt(0).Text("Date"), QStringLiteral("2024-03-05 14:30:00"));
  {
    // A navigator made just for the post; each post below uses its own.
    TableNavigator nav(*m);
    QVERIFY(nav.Apply(NavAction::Post));
  }
  QCOMPARE(table.Read(1)->Text("Date"), QStringLiteral("2024-03-05 14:30:00"));

  // Typed as shown; a text that is no date is refused with the form expected.
  QVERIFY(m->SetField(0, "Date", "6 Mar 2024 09:05:07"));
  // Another locale's form is refused, and the error names the pattern it expects.
  QVERIFY(!m->SetField(0, "Date", "06.03.2024 09:05"));
  QVERIFY2(m->ErrorText().contains("d MMM yyyy HH:mm:ss"), qPrintable(m->ErrorText()));
  {
    TableNavigator nav(*m);
    QVERIFY(nav.Apply(NavAction::Post));
  }
  // The typed date is stored in the stored form, with seconds.
  QCOMPARE(table.Read(1)->Text("Date"), QStringLiteral("2024-03-06 09:05:07"));
  QCOMPARE(m->data(date).toString(), QStringLiteral("6 Mar 2024 09:05:07"));
}

void TestBalTables::navigator() {
  BalTable table(TableKind::Kft1);
  QVERIFY(table.Open(dir_->path()));
  TableNavigator nav(*table.Model());
  // On an empty table no record is current (0), and neither Delete nor Post is enabled.
  QCOMPARE(nav.CurrentRecord(), 0);
  QVERIFY(!nav.Enabled(NavAction::Delete));
  QVERIFY(!nav.Enabled(NavAction::Post));

  // Insert, type a name, post: the record is on disk and current.
  QVERIFY(nav.Apply(NavAction::Insert));
  QVERIFY(nav.Inserting());
  QVERIFY(nav.Enabled(NavAction::Post) && nav.Enabled(NavAction::Cancel));
  QVERIFY(!nav.Enabled(NavAction::Refresh));
  // After Insert, CurrentRow is the new row.
  QVERIFY(nav.Model().SetField(nav.CurrentRow(), "Name", "Fan 1"));
  QVERIFY(nav.Apply(NavAction::Post));
  QCOMPARE(table.Read(1)->Text("Name"), QStringLiteral("Fan 1"));
  QCOMPARE(nav.CurrentRecord(), 1);

  // An empty new record is a record too.
  QVERIFY(nav.Apply(NavAction::Insert));
  QVERIFY(nav.Apply(NavAction::Post));
  QCOMPARE(table.Count(), std::optional<int>(2));
  QCOMPARE(nav.CurrentRecord(), 2);

  // Moving while editing posts first.
  QVERIFY(nav.Model().SetField(nav.CurrentRow(), "R11", "0.75"));
  QVERIFY(nav.Apply(NavAction::First));
  QCOMPARE(nav.CurrentRecord(), 1);
  QCOMPARE(table.Read(2)->Num("R11"), 0.75);

  // Cancel drops the edit and an unposted insert.
  QVERIFY(nav.Apply(NavAction::Edit));
  QVERIFY(nav.Model().SetField(nav.CurrentRow(), "Name", "changed"));
  QVERIFY(nav.Apply(NavAction::Cancel));
  QCOMPARE(nav.Model().RecordAt(0).Text("Name"), QStringLiteral("Fan 1"));
  // Insert adds a third row only in the model; Cancel removes it, and the file still holds 2
  // records.
  QVERIFY(nav.Apply(NavAction::Insert));
  QCOMPARE(nav.Model().rowCount(), 3);
  QVERIFY(nav.Apply(NavAction::Cancel));
  QCOMPARE(nav.Model().rowCount(), 2);
  QCOMPARE(table.Count(), std::optional<int>(2));

  // Next/Last at the end are off; Delete removes the current record from the file.
  QVERIFY(nav.Apply(NavAction::Last));
  QCOMPARE(nav.CurrentRecord(), 2);
  QVERIFY(!nav.Enabled(NavAction::Next));
  // Delete removes the last record, and record 1 becomes current; record 2 no longer exists.
  QVERIFY(nav.Apply(NavAction::Delete));
  QCOMPARE(table.Count(), std::optional<int>(1));
  QCOMPARE(nav.CurrentRecord(), 1);
  QVERIFY(!nav.MoveToRecord(2));

  // A failed post keeps the edit and says why.
  QVERIFY(nav.Model().SetField(0, "Name", "while locked"));
  {
    Locker locker(TABLE_WRITER, dir_->path(), "KftTable1.db");
    QVERIFY(locker.Locked());
    // The failed post keeps the navigator editing and the error explains why.
    QVERIFY(!nav.Apply(NavAction::Post));
    QVERIFY2(nav.ErrorText().contains("locked by another program"), qPrintable(nav.ErrorText()));
    QVERIFY(nav.Editing());
  }
  // Once unlocked, the same pending edit posts.
  QVERIFY2(nav.Apply(NavAction::Post), qPrintable(nav.ErrorText()));
  QCOMPARE(table.Read(1)->Text("Name"), QStringLiteral("while locked"));
}

// Runs the suite with a QCoreApplication, without a GUI; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestBalTables)
#include "test_baltables.moc"
