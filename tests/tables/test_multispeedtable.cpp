// The multi-speed coefficient table: a rotor saved and found again, records that cannot describe
// a rotor, and a file of another shape left alone.
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "TableTestUtil.h"
#include "balancing/core/MultiSpeedTable.h"
#include "platform/DecimalSeparator.h"

using namespace vintor;
using namespace tabletest;

namespace {

// Two planes, both channels at two speeds: four points, eight coefficients.
MsRotor Fan(const QString& name, double scale) {
  // Fan's own rotor has two planes and two channels at two speeds, so each plane's list needs
  // channels × speeds = 2 × 2 = 4 complex points.
  MsRotor r;
  r.name = name;
  r.planes = 2;
  r.channels = 2;
  // 1475.5 has a fractional part, so the stored Speeds list shows which decimal mark was used
  // while init has the separator set to a comma.
  r.speeds = {980, 1475.5};
  r.BladeCount = 8;
  r.TrialM1 = 12.5;
  r.TrialM2 = 7;
  r.PlaceRadius1 = 150;
  // Only the first point's real part depends on scale, so rotors saved under one name can be told
  // apart: a scale of 3 gives 0.1 × 3 here. Values such as 1/3, -4e-7 and 1e-12 need many digits
  // to be written and read back unchanged.
  r.coeffs[0] = {{0.1 * scale, -2.25}, {1.0 / 3, 0}, {-4e-7, 5.5}, {2, 2}};
  r.coeffs[1] = {{3, -0.125}, {0, 1}, {-1.75, 0.3}, {1e-12, -9}};
  return r;
}

}  // namespace

class TestMultiSpeedTable : public QObject {
  Q_OBJECT
 private slots:
  // Each test starts from an empty temporary directory, so every table file it opens is created
  // fresh there.
  void init() {
    // With a comma as the decimal separator, a list written in the local form would come out as
    // "980;1475,5" and fail the Speeds check below.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // A comma separator must not reach the lists in the file.
    SetDecimalSeparatorOverride(QLatin1Char(','));
  }
  void cleanup() {
    // An empty QChar removes the override, so the separator set here does not leak into the next
    // test.
    SetDecimalSeparatorOverride(QChar());
    dir_.reset();
  }

  void savedRotorComesBackWhole();
  void lastRecordOfANameWins();
  void unusableRecords_data();
  void unusableRecords();
  void nothingToSave();
  void olderShapeLeftAlone();

 private:
  // Made in init and reset in cleanup; resetting it removes the directory and every table file a
  // test wrote.
  std::unique_ptr<QTemporaryDir> dir_;
};

void TestMultiSpeedTable::savedRotorComesBackWhole() {
  const MsRotor fan = Fan(QStringLiteral("Fan \"3\"; hall B"), 1);
  {
    // The block ends this BalTable's life before the file is read directly with QueryOne, and a
    // second BalTable opens the file again for the find.
    BalTable table(TableKind::KftMs);
    QVERIFY2(table.Open(dir_->path()), qPrintable(table.ErrorText()));
    QString error;
    // SaveMsRotor gives the new record's number, here 1 in an empty table. The name holds a quote
    // and a semicolon, and the semicolon is also the separator in the Speeds list.
    QCOMPARE(SaveMsRotor(table, fan, &error), std::optional<int>(1));
  }
  const QString path = dir_->filePath(QStringLiteral("KftTableMS.db"));
  // The speeds are joined with ';' and written with '.', whatever separator is set: {980, 1475.5}
  // becomes "980;1475.5".
  QCOMPARE(QueryOne(path, "SELECT Speeds FROM KftTableMS").toString(),
           QStringLiteral("980;1475.5"));
  // What is 0 stays empty, as in the one-speed tables.
  QVERIFY(QueryOne(path, "SELECT D2 FROM KftTableMS").isNull());

  BalTable table(TableKind::KftMs);
  QVERIFY(table.Open(dir_->path()));
  QString error;
  // FindMsRotor yields nothing on failure and puts the reason in error, which QVERIFY2 prints.
  const auto back = FindMsRotor(table, fan.name, &error);
  QVERIFY2(back, qPrintable(error));
  QCOMPARE(back->planes, 2);
  QCOMPARE(back->channels, 2);
  QCOMPARE(back->speeds, fan.speeds);
  QCOMPARE(back->BladeCount, 8);
  QCOMPARE(back->TrialM1, 12.5);
  QCOMPARE(back->TrialM2, 7.0);
  QCOMPARE(back->PlaceRadius1, 150.0);
  // Fan never sets PlaceRadius2, so the empty field comes back as 0.0.
  QCOMPARE(back->PlaceRadius2, 0.0);
  // Two planes of four points each, as Fan builds them.
  for (size_t j = 0; j < 2; ++j) {
    QCOMPARE(back->coeffs[j].size(), size_t{4});
    for (size_t i = 0; i < 4; ++i) {
      // Every bit of every coefficient.
      QCOMPARE(back->coeffs[j][i].re, fan.coeffs[j][i].re);
      QCOMPARE(back->coeffs[j][i].im, fan.coeffs[j][i].im);
    }
  }
}

void TestMultiSpeedTable::lastRecordOfANameWins() {
  BalTable table(TableKind::KftMs);
  QVERIFY(table.Open(dir_->path()));
  QString error;
  // The third save reuses "Fan 1" with scale 3. The find must return that record, with 0.1 × 3,
  // and not the first one with 0.1.
  QVERIFY(SaveMsRotor(table, Fan("Fan 1", 1), &error));
  QVERIFY(SaveMsRotor(table, Fan("Fan 2", 2), &error));
  QVERIFY(SaveMsRotor(table, Fan("Fan 1", 3), &error));
  const auto found = FindMsRotor(table, "Fan 1", &error);
  QVERIFY(found);
  QCOMPARE(found->coeffs[0][0].re, 0.1 * 3);
  // Names are matched with their case, and the error names both the table file and the name it
  // looked for.
  QVERIFY(!FindMsRotor(table, "fan 1", &error));  // names are exact
  QVERIFY2(error.contains("KftTableMS.db holds no rotor named \"fan 1\""), qPrintable(error));
}

// Records typed or edited in the grid out of shape: found by name, refused with the reason.
void TestMultiSpeedTable::unusableRecords_data() {
  // Each row changes one field of an otherwise usable record to a value, and expects a fragment of
  // the reason in the error.
  QTest::addColumn<QString>("field");
  QTest::addColumn<QVariant>("value");
  QTest::addColumn<QString>("problem");
  // Coeffs holds points separated by ';' and numbers within a point by ','. Each point needs four
  // numbers, a real and imaginary part for each of the two planes, and the rotor needs four
  // points.
  QTest::newRow("a point short") << "Coeffs" << QVariant("1,2,3,4;1,2,3,4;1,2,3,4")
                                 << "Coeffs holds 3 points, 4 wanted";
  QTest::newRow("one plane's numbers")
      << "Coeffs" << QVariant("1,2;1,2;1,2;1,2") << "Coeffs needs 4 numbers per point";
  QTest::newRow("a word") << "Coeffs" << QVariant("1,2,3,4;1,x,3,4;1,2,3,4;1,2,3,4")
                          << "not a number";
  // A field with no value counts as a single point, so the message reads "holds 1 points".
  QTest::newRow("no coefficients") << "Coeffs" << QVariant() << "Coeffs holds 1 points, 4 wanted";
  QTest::newRow("three planes") << "Planes" << QVariant(3.0) << "planes must be 1 or 2";
  // A channel count must be a whole 1 or 2; 1.5 is refused.
  QTest::newRow("half a channel") << "Channels" << QVariant(1.5) << "Channels need 1 or 2";
  QTest::newRow("no speeds") << "Speeds" << QVariant() << "one to 8 speeds";
  // Speeds must be distinct and above zero; "980;980" and "0;980" each fail one of these rules.
  QTest::newRow("a speed twice") << "Speeds" << QVariant("980;980") << "a speed given twice";
  QTest::newRow("a zero speed") << "Speeds" << QVariant("0;980") << "not above 0";
  QTest::newRow("two blades") << "L1" << QVariant(2.0) << "blade count of 1 or 2";
  QTest::newRow("negative mass") << "M2" << QVariant(-1.0) << "negative mass or radius";
}

void TestMultiSpeedTable::unusableRecords() {
  QFETCH(QString, field);
  QFETCH(QVariant, value);
  QFETCH(QString, problem);
  BalTable table(TableKind::KftMs);
  QVERIFY(table.Open(dir_->path()));
  // Insert writes the raw record without SaveMsRotor's checks, so the bad value reaches the file
  // as record 1. FindMsRotor then finds it by name and refuses it, naming the record.
  TableRecord r = MsRotorRecord(Fan("Fan", 1));
  r.Set(field, value);
  QCOMPARE(table.Insert(r), std::optional<int>(1));
  QString error;
  QVERIFY(!FindMsRotor(table, "Fan", &error));
  QVERIFY2(error.contains("record 1 cannot be used") && error.contains(problem), qPrintable(error));
}

// A rotor without coefficients or out of shape never reaches the file.
void TestMultiSpeedTable::nothingToSave() {
  BalTable table(TableKind::KftMs);
  QVERIFY(table.Open(dir_->path()));
  MsRotor none = Fan("Fan", 1);
  // With no coefficient lists at all, the save is refused before any shape check.
  none.coeffs = {};
  QString error;
  QVERIFY(!SaveMsRotor(table, none, &error));
  QVERIFY2(error.contains("no coefficients"), qPrintable(error));
  MsRotor shortList = Fan("Fan", 1);
  // Plane index 1 loses one point and is reported as plane 2: 3 coefficients where 2 × 2 = 4 are
  // wanted.
  shortList.coeffs[1].pop_back();
  QVERIFY(!SaveMsRotor(table, shortList, &error));
  QVERIFY2(error.contains("3 coefficients for plane 2, 4 wanted"), qPrintable(error));
  // Neither refused save left a record behind.
  QCOMPARE(table.Count(), std::optional<int>(0));
}

void TestMultiSpeedTable::olderShapeLeftAlone() {
  const QString path = dir_->filePath(QStringLiteral("KftTableMS.db"));
  // The file holds a KftTableMS table without a Channels field and with one record, made before
  // any BalTable opens the directory.
  QCOMPARE(RunSql(path, {"CREATE TABLE KftTableMS (Thr INTEGER PRIMARY KEY, Name TEXT, "
                         "Planes REAL, Speeds TEXT, Coeffs TEXT)",
                         "INSERT INTO KftTableMS (Name) VALUES ('kept')"}),
           QString());
  // The bytes are taken before Open, so comparing them afterwards shows that the refused Open
  // wrote nothing to the file.
  const QByteArray before = ReadBytes(path);
  BalTable table(TableKind::KftMs);
  QVERIFY(!table.Open(dir_->path()));
  QVERIFY2(table.ErrorText().contains("older shape") && table.ErrorText().contains("Channels"),
           qPrintable(table.ErrorText()));
  QCOMPARE(ReadBytes(path), before);
}

// The test uses no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(TestMultiSpeedTable)
#include "test_multispeedtable.moc"
