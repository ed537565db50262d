/*
 * Checks the display settings reader and writer. ParseDisplayConfig applies key=value lines onto a
 * DisplayChoice it is handed and reports whether the content was read and which lines were
 * rejected. SaveDisplayConfig writes the three settings in a fixed order with CRLF endings, and
 * LoadDisplayConfig reads such a file back into an existing choice. A missing file must leave that
 * choice exactly as it was.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "app/core/DisplayConfig.h"
#include "tests/support/TestFiles.h"

using namespace vintor;

Q_DECLARE_METATYPE(DisplayChoice)

class TestDisplayConfig : public QObject {
  Q_OBJECT
 private slots:
  void parse_data();
  void parse();
  void saveAndLoadAgain();
  void missingFileChangesNothing();
};

void TestDisplayConfig::parse_data() {
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<DisplayChoice>("expected");
  QTest::addColumn<int>("problems");
  // Only the empty-file row uses these values, and they must stay equal to the starting choice in
  // parse(), since a row expects its starting value for every key it does not set.
  const DisplayChoice start{VibUnit::InSRms, MachineGroup::Group1, MachineSupport::Rigid};
  // Spaces on either side of the key and the value are trimmed, LF endings are accepted as well as
  // CRLF, and a blank line is not counted as a problem.
  QTest::newRow("all three, LF only, blanks around")
      << QByteArray("units = g-pk\ngroup=2\n\nsupport= flexible\n")
      << DisplayChoice{VibUnit::GPeak, MachineGroup::Group2, MachineSupport::Flexible} << 0;
  QTest::newRow("group off") << QByteArray("group=none\r\n")
                             << DisplayChoice{VibUnit::InSRms, MachineGroup::None,
                                              MachineSupport::Rigid}
                             << 0;
  // A bad line keeps its setting as it was; the good ones are still taken.
  QTest::newRow("bad values and keys")
      << QByteArray("units=furlongs\r\ngroup=3\r\nsupport=flexible\r\ncolour=red\r\nunits\r\n")
      << DisplayChoice{VibUnit::InSRms, MachineGroup::Group1, MachineSupport::Flexible} << 4;
  // Empty content still counts as read, changes nothing and reports no problems.
  QTest::newRow("empty file") << QByteArray() << start << 0;
}

void TestDisplayConfig::parse() {
  QFETCH(QByteArray, content);
  QFETCH(DisplayChoice, expected);
  QFETCH(int, problems);
  // Every row is applied to this same start, so each expected choice equals this one except for
  // the keys that row sets successfully.
  DisplayChoice choice{VibUnit::InSRms, MachineGroup::Group1, MachineSupport::Rigid};
  const DisplayLoad r = ParseDisplayConfig(content, choice);
  QVERIFY(r.read);
  QVERIFY(choice == expected);
  // The count is one problem per rejected line; in the bad row these are the unknown unit, group
  // 3, the unknown key and the bare "units" line without "=".
  QCOMPARE(r.problems.size(), problems);
}

void TestDisplayConfig::saveAndLoadAgain() {
  QTemporaryDir dir;
  const QString path = dir.filePath("Display.cfg");
  const DisplayChoice choice{VibUnit::UmPeakToPeak, MachineGroup::Group2, MachineSupport::Rigid};
  QVERIFY(SaveDisplayConfig(path, choice));
  // The file holds units, group and support in that order, each line ending in CRLF.
  QCOMPARE(test::ReadBytes(path), QByteArray("units=um-pp\r\ngroup=2\r\nsupport=rigid\r\n"));
  // The round trip passes only if the load sets all three fields.
  DisplayChoice back;
  QVERIFY(LoadDisplayConfig(path, back).read);
  QVERIFY(back == choice);
  QString error;
  // Saving into a folder that does not exist fails and fills in the error text that was asked for.
  QVERIFY(!SaveDisplayConfig(dir.filePath("no/such/Display.cfg"), choice, &error));
  QVERIFY(!error.isEmpty());
}

void TestDisplayConfig::missingFileChangesNothing() {
  QTemporaryDir dir;
  DisplayChoice choice{VibUnit::GPeak, MachineGroup::Group1, MachineSupport::Flexible};
  const DisplayChoice before = choice;
  // A missing file reports read as false.
  QVERIFY(!LoadDisplayConfig(dir.filePath("Display.cfg"), choice).read);
  QVERIFY(choice == before);
}

QTEST_GUILESS_MAIN(TestDisplayConfig)
#include "test_displayconfig.moc"
