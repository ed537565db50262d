/*
 * Checks the shared measurement state and the start-up path setup. ResetProgramState runs before
 * each test, so the values in startValues() are the ones a reset gives. GainFromPeak picks a gain
 * code from a peak sample value, and ChanScale turns the current gain code and the per-channel
 * sensitivity into mm/s per code. InitProgramPaths derives the working and archive paths from a
 * work folder, creates the archive folders when it can and sets the ADC rate.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "app/core/ProgramStart.h"
#include "measurement/MeasState.h"

using namespace vintor;

class TestState : public QObject {
  Q_OBJECT
 private slots:
  void init() { ResetProgramState(); }
  void gainFromPeak_data();
  void gainFromPeak();
  void chanScale_data();
  void chanScale();
  void startValues();
  void pathsAndArchiveDirs();
  void existingArchiveDirsUntouched();
  void unwritableWorkDirStillStarts();
};

void TestState::gainFromPeak_data() {
  QTest::addColumn<int>("peak");
  QTest::addColumn<int>("code");
  // Each threshold is tested on both sides: 500 and more give code 0, 126 to 499 code 1, 32 to 125
  // code 2, and 31 down to 0 code 3.
  for (auto [p, c] :
       {std::pair{2047, 0}, {500, 0}, {499, 1}, {126, 1}, {125, 2}, {32, 2}, {31, 3}, {0, 3}})
    QTest::addRow("%d", p) << p << c;
}

void TestState::gainFromPeak() {
  QFETCH(int, peak);
  QFETCH(int, code);
  QCOMPARE(int(GainFromPeak(peak)), code);
}

// mm/s per code: 5000 mV over 3.16227^gain, 2047 codes and the sensitivity in mV per mm/s,
// worked in Python.
void TestState::chanScale_data() {
  QTest::addColumn<int>("gain");
  QTest::addColumn<double>("kpr1");
  QTest::addColumn<double>("kpr2");
  QTest::addColumn<double>("scale1");
  QTest::addColumn<double>("scale2");
  // Gain 0 worked through: 5000 / 1 / 2047 / 20 ≈ 0.12213 mm/s per code, and a sensitivity of 10
  // doubles it.
  QTest::newRow("gain 0") << 0 << 20.0 << 10.0 << 0.12212994626282364 << 0.24425989252564728;
  QTest::newRow("gain 1") << 1 << 20.0 << 10.0 << 0.03862097362427106 << 0.07724194724854212;
  // Gain 2 divides by 3.16227² ≈ 10.0000: 5000 / 10.0000 / 2047 / 20 ≈ 0.012213.
  QTest::newRow("gain 2: about 0.0122")
      << 2 << 20.0 << 10.0 << 0.012213053794986217 << 0.024426107589972434;
  QTest::newRow("gain 3") << 3 << 20.0 << 10.0 << 0.0038621160732594676 << 0.007724232146518935;
  // A channel without a sensitivity reads as silent, not as infinite.
  QTest::newRow("no sensitivity") << 2 << 0.0 << 20.0 << 0.0 << 0.012213053794986217;
}

void TestState::chanScale() {
  QFETCH(int, gain);
  QFETCH(double, kpr1);
  QFETCH(double, kpr2);
  QFETCH(double, scale1);
  QFETCH(double, scale2);
  Settings().Kpr1 = kpr1;
  Settings().Kpr2 = kpr2;
  // ChanScale reads the gain code from the shared measurement state and the sensitivities from the
  // shared settings, so both are set before either channel is checked.
  Meas().GainCode = int16_t(gain);
  // The relative tolerance of 1e-12 becomes zero when the expected scale is 0, so the silent
  // channel must give exactly 0.0.
  QVERIFY2(qAbs(ChanScale(1) - scale1) <= 1e-12 * scale1,
           qPrintable(QString::number(ChanScale(1), 'g', 17)));
  QVERIFY2(qAbs(ChanScale(2) - scale2) <= 1e-12 * scale2,
           qPrintable(QString::number(ChanScale(2), 'g', 17)));
}

void TestState::startValues() {
  QVERIFY(Meas().NeedSighting);
  QVERIFY(!Meas().StopRequested);
  QCOMPARE(Meas().AdcRate, 0.0);
  QCOMPARE(Meas().RPM, 0.0);
}

void TestState::pathsAndArchiveDirs() {
  QTemporaryDir dir;
  InitProgramPaths(dir.path() + "/");
  // Setting up the paths also sets the ADC rate to 100, while a reset leaves it at 0.
  QCOMPARE(Meas().AdcRate, 100.0);
  // The trailing slash passed in is dropped from WorkDir.
  QCOMPARE(Paths().WorkDir, dir.path());
  QCOMPARE(Paths().ArcRootDir, dir.path() + "/Arc");
  QCOMPARE(Paths().ArcDir, dir.path() + "/Arc/Arc1");
  QCOMPARE(Paths().TestDatPath, dir.path() + "/Test.dat");
  QCOMPARE(Paths().TestParPath, dir.path() + "/Test.par");
  // The archive folder Arc/Arc1 is created under the work folder.
  QVERIFY(QFileInfo(Paths().ArcDir).isDir());
}

void TestState::existingArchiveDirsUntouched() {
  QTemporaryDir dir;
  QVERIFY(QDir().mkpath(dir.filePath("Arc/Arc1")));
  QFile keep(dir.filePath("Arc/Arc1/keep.dat"));
  QVERIFY(keep.open(QIODevice::WriteOnly));
  keep.write("x");
  keep.close();
  // This time the folder is given without a trailing slash, and the archive folders already exist.
  InitProgramPaths(dir.path());
  // Existing archive folders and the files in them are left as they are.
  QCOMPARE(QDir(dir.filePath("Arc/Arc1")).entryList(QDir::Files), QStringList{"keep.dat"});
}

void TestState::unwritableWorkDirStillStarts() {
  // No folder can be created under /proc, so this exercises the path where creating the archive
  // folders fails.
  InitProgramPaths("/proc/no-such-dir");
  // The paths are still set even though nothing could be created.
  QCOMPARE(Paths().ArcDir, QString("/proc/no-such-dir/Arc/Arc1"));
  QVERIFY(!QFileInfo::exists(Paths().ArcDir));
}

QTEST_APPLESS_MAIN(TestState)
#include "test_state.moc"
