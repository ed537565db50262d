/*
 * Checks the acquisition module settings reader and writer. ParseModuleConfig fills a default
 * ModuleChoice from key=value lines: the module kind, the device name, an optional channel map and
 * per-input calibration given as 1-based inputN_volts and inputN_corner keys. Each result is
 * flattened to one comparable string, "kind device map | volts@corner ...", with "-" when no map
 * is set. The save test pins the exact file bytes and loads them back.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "app/core/ModuleConfig.h"
#include "tests/support/TestFiles.h"

using namespace vintor;

class TestModuleConfig : public QObject {
  Q_OBJECT
 private slots:
  void parse_data();
  void parse();
  void saveAndLoadAgain();
};

void TestModuleConfig::parse_data() {
  QTest::addColumn<QByteArray>("content");
  // An empty device leaves two spaces between the kind and the map.
  QTest::addColumn<QString>("expected");  // module device channels | inputs
  QTest::addColumn<int>("problems");
  // Input 1 takes both values; input 2 gives only its volts, so its corner stays at the default 0.
  QTest::newRow("sound card, calibrated")
      << QByteArray(
             "module=sound\r\ndevice=M\r\nchannels=1,0,2\r\ninput1_volts=2.5\r\n"
             "input1_corner=4.75\r\ninput2_volts=5\r\n")
      << "sound M 1,0,2 | 2.5@4.75 5@0" << 0;
  // Inputs may come in any order; one left out is uncalibrated.
  QTest::newRow("third input only")
      << QByteArray("module = sound\ninput3_corner = 1.5\n") << "sound  - | 1@0 1@0 1@1.5" << 0;
  // An empty channels value leaves the map unset and is not a problem; the kind stays at the
  // default "sim" with no inputs.
  QTest::newRow("channels left to the card") << QByteArray("channels=\r\n") << "sim  - | " << 0;
  // Bad lines leave their setting as it was.
  QTest::newRow("bad lines")
      << QByteArray(
             "module=usb\r\nchannels=1,1,2\r\ninput0_volts=2\r\ninput1_volts=-1\r\n"
             "input1_corner=x\r\ncolour=red\r\nmodule\r\n")
      << "sim  - | " << 7;
}

void TestModuleConfig::parse() {
  QFETCH(QByteArray, content);
  QFETCH(QString, expected);
  QFETCH(int, problems);
  ModuleChoice choice;
  const ModuleLoad r = ParseModuleConfig(content, choice);
  QVERIFY(r.read);
  QStringList inputs;
  // The list is as long as the highest input index that was set, with unset inputs at 1 V full
  // scale and a 0 Hz corner.
  for (const SoundInputCal& c : choice.inputs)
    inputs << QString("%1@%2").arg(c.voltsFullScale).arg(c.cornerHz);
  const QString got =
      QString("%1 %2 %3 | %4")
          .arg(ModuleToken(choice.kind), choice.device,
               choice.map ? ChannelMapText(*choice.map) : QString("-"), inputs.join(' '));
  QCOMPARE(got, expected);
  QCOMPARE(r.problems.size(), problems);
}

void TestModuleConfig::saveAndLoadAgain() {
  QTemporaryDir dir;
  const QString path = dir.filePath("Module.cfg");
  ModuleChoice choice;
  choice.kind = ModuleKind::SoundCard;
  choice.device = "alsa_input.usb-Card";
  choice.map = AcqChannelMap{2, 0, 1};
  // Setting input 2 also creates input 1 with the defaults, which is why the file carries
  // input1_volts=1 and input1_corner=0.
  choice.SetInput(2, {1.25, 4.875});
  QVERIFY(SaveModuleConfig(path, choice));
  QCOMPARE(test::ReadBytes(path),
           QByteArray("module=sound\r\ndevice=alsa_input.usb-Card\r\nchannels=2,0,1\r\n"
                      "input1_volts=1\r\ninput1_corner=0\r\ninput2_volts=1.25\r\n"
                      "input2_corner=4.875\r\n"));
  ModuleChoice back;
  QVERIFY(LoadModuleConfig(path, back).read);
  QCOMPARE(back.kind, ModuleKind::SoundCard);
  QCOMPARE(back.device, choice.device);
  QVERIFY(back.map && *back.map == *choice.map);
  QCOMPARE(back.Input(2).cornerHz, 4.875);
  // An input past the stored ones reads as the default 1 V full scale.
  QCOMPARE(back.Input(7).voltsFullScale, 1.0);
  ModuleChoice untouched;
  // A missing file reports read as false.
  QVERIFY(!LoadModuleConfig(dir.filePath("missing.cfg"), untouched).read);
}

QTEST_GUILESS_MAIN(TestModuleConfig)
#include "test_moduleconfig.moc"
