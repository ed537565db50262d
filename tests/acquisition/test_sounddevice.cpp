// Recordings from a sound card through the acquisition: frames and blocks as the module gives
// them, and every failure ending the recording with AcqStatus -1, a device-log line, a message
// for set-up failures, and only whole blocks in the data file.
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "acquisition/AcqDevice.h"
#include "acquisition/AdcAcquire.h"
#include "acquisition/AdcContext.h"
#include "acquisition/SoundDevice.h"
#include "measurement/MeasObserver.h"
#include "measurement/MeasState.h"
#include "platform/Services.h"
#include "tests/support/FakeSoundCapture.h"
#include "tests/support/SoundSignals.h"
#include "tests/support/TestFakes.h"

using namespace vintor;

// Each test runs AdcAcquire against a SoundDevice whose captures are FakeSoundCapture objects
// driven by script_ and a manual clock, so faults can be scheduled at set times of the recording.
class TestSoundDevice : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void completeRecording();
  void failures_data();
  void failures();
  void setupFailures_data();
  void setupFailures();

 private:
  // Tests compare this with whole multiples of BlockBytes, or with the 3 bytes written before a
  // failed set-up.
  qint64 DatSize() const { return QFileInfo(Paths().TestDatPath).size(); }
  // Replaces the device with one whose factory hands each new capture the shared script_, then
  // selects it as input "M"; cal has one pair per card input, the second value being the
  // low-frequency correction, 0 in the default.
  void Choose(const AcqChannelMap& map, std::vector<SoundInputCal> cal = {{5.0, 0.0}, {5.0, 0.0}}) {
    device_ = std::make_unique<SoundDevice>(
        [this] { return std::make_unique<test::FakeSoundCapture>(&script_); }, std::move(cal));
    ChooseAcqDevice(AcqChoice{device_.get(), QStringLiteral("M"), map});
  }

  QTemporaryDir dir_;
  // Read by every capture through a pointer and rebuilt in init, so faults must be set on it
  // before AdcAcquire.
  test::FakeSoundScript script_;
  std::unique_ptr<SoundDevice> device_;
  // Owned here but installed in Svc() and in script_; cleanup resets the services before
  // destroying it.
  std::unique_ptr<test::ManualClock> clock_;
  test::RecordingObserver observer_;
  test::RecordingDialogs dialogs_;
};

// Gives every test the same start: program state reset, Test.dat in the temporary directory and
// removed, AdcRate 100 with Dlit 2, fakes installed, one second of two-channel sound, and map
// 1,0,2.
void TestSoundDevice::init() {
  ResetProgramState();
  Paths().WorkDir = dir_.path();
  Paths().TestDatPath = dir_.filePath("Test.dat");
  QFile::remove(Paths().TestDatPath);
  Meas().AdcRate = 100.0;
  Meas().Dlit = 2;
  Meas().GainCode = 2;
  observer_ = test::RecordingObserver();
  dialogs_ = test::RecordingDialogs();
  SetObserver(&observer_);
  Svc().dialogs = &dialogs_;
  clock_ = std::make_unique<test::ManualClock>();
  Svc().clock = clock_.get();
  script_ = test::FakeSoundScript();
  script_.clock = clock_.get();
  // Vibration 1: 0.1 V peak at 24 Hz; tachometer: 3 V pulses at 1440 rev/min.
  test::SoundSignalSpec spec;
  spec.seconds = 1.0;
  test::SoundChannelSignal v, t;
  v.sineVolts = 0.1;
  v.sineHz = 24.0;
  t.pulseVolts = 3.0;
  t.rpm = 1440.0;
  spec.channels = {v, t};
  script_.samples = test::MakeSound(spec);
  // Vibration 1 from card input 1, no second vibration, tachometer from input 2, as the log line "
  // Channels V1,V2,T = 1,0,2" shows.
  Choose(AcqChannelMap{1, 0, 2});
}

// Checks that each test left no live capture, no running thread and the data file closed, then
// clears the choice before freeing the device and clock it points to.
void TestSoundDevice::cleanup() {
  QCOMPARE(script_.live, 0);
  QVERIFY(!Acq().thread.joinable());
  QCOMPARE(Acq().dataFile, -1);
  ChooseAcqDevice(AcqChoice{});
  device_.reset();
  SetObserver(nullptr);
  ResetServices();
  clock_.reset();
}

void TestSoundDevice::completeRecording() {
  // With Dlit 3 the recording ends after three blocks, so the file holds exactly 3 × BlockBytes.
  Meas().Dlit = 3;
  AdcAcquire();
  QCOMPARE(Meas().AcqStatus, 1);
  QCOMPARE(DatSize(), 3 * BlockBytes);
  const QStringList expected = {
      " Sound input 'M' --> OK",
      " Channels V1,V2,T = 1,0,2 --> OK",
      "",
      " Create file Test.dat ... OK",
      " Create ReadThread ... OK",
      "",
      "   Sound card Info:",
      "     Input 'M' (Monitor of the test sink)",
      "     test sound system",
      "   ADC parameters:",
      "     Card rate = 48000 Hz, 2 inputs",
      "     AdcRate = 100.000 kHz (resampled)",
      "     KadrRate =  25.000 kHz",
      "     No low-frequency correction",
      " You can press ESC key to terminate the program...",
      "--------------------------------------------------",
      " ",
  };
  // Only the head and the last three lines are fixed; the per-block lines between them are not
  // checked.
  QCOMPARE(observer_.lines.mid(0, expected.size()), expected);
  QCOMPARE(
      observer_.lines.mid(observer_.lines.size() - 3),
      QStringList({"", " Sound input 'M' released", " The program was completed successfully!!!"}));
  QVERIFY(dialogs_.messages.empty());

  // Frames as the module gives them: the sine in codes of range 2 (0.1 V: 409 codes), a
  // tachometer pulse every 60 / 1440 s = 1041.7 frames, a silent fourth channel.
  QFile f(Paths().TestDatPath);
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // Each frame is four 16-bit codes, 8 bytes: channel 0 the vibration, 2 the tachometer, 1 and 3
  // silent.
  const auto* codes = reinterpret_cast<const int16_t*>(bytes.constData());
  const size_t frames = size_t(bytes.size()) / 8;
  int peak = 0, marks = 0;
  // Starts at frame 1 so frame k − 1 exists; a mark is the tachometer code falling below 100 from
  // at least 100.
  for (size_t k = 1; k < frames; ++k) {
    peak = std::max<int>(peak, std::abs(codes[k * 4]));
    if (codes[k * 4 + 2] < 100 && codes[(k - 1) * 4 + 2] >= 100) ++marks;
    QCOMPARE(codes[k * 4 + 1], int16_t(0));
    QCOMPARE(codes[k * 4 + 3], int16_t(0));
  }
  QVERIFY2(std::abs(peak - 409) <= 1, qPrintable(QString::number(peak)));
  // At KadrRate 25 kHz one revolution is 60 / 1440 × 25000 = 1041.7 frames, so marks ≈ frames /
  // 1041.67, give or take one partial pulse.
  QVERIFY(std::abs(marks - int(double(frames) / 1041.67)) <= 1);
}

// Rows: the scripted fault, the start of the device-log line it must produce, and how many whole
// blocks the file keeps.
void TestSoundDevice::failures_data() {
  QTest::addColumn<QString>("fault");
  QTest::addColumn<QString>("line");
  QTest::addColumn<int>("blocks");
  // A block lasts 0.655 s; the first 0.25 s are the warm-up.
  QTest::newRow("unplugged") << "gone"
                             << " Sound card: the input 'M' is gone" << 1;
  QTest::newRow("silent") << "silent"
                          << " Sound card: the input delivers nothing" << 1;
  // 0.6 s of frames skipped: more than the 0.3 s the delivery may lag.
  QTest::newRow("overrun") << "gap"
                           << " Sound card: frames lost (buffer overrun) or the sample rate changed"
                           << 1;
  // 80 % of the frames: 0.3 s behind after about 1.5 s.
  QTest::newRow("rate changed")
      << "slow"
      << " Sound card: frames lost (buffer overrun) or the sample rate changed" << 1;
  QTest::newRow("speed below the correction")
      << "slow-speed"
      << " Sound card: 1440 rev/min is below 1732 rev/min, the lowest speed the card's "
         "low-frequency correction is allowed for"
      << 0;
}

void TestSoundDevice::failures() {
  QFETCH(QString, fault);
  QFETCH(QString, line);
  QFETCH(int, blocks);
  Meas().Dlit = 4;
  if (fault == "gone") script_.goneAfter = 1.2;
  if (fault == "silent") script_.silentAfter = 1.2;
  if (fault == "gap") script_.gapAt = 1.2;
  if (fault == "slow") script_.rateFactor = 0.8;
  // Corrected down to 30 degrees: sqrt(3) x 16.667 Hz = 28.87 Hz, 1732 rev/min.
  if (fault == "slow-speed") Choose(AcqChannelMap{1, 0, 2}, {{5.0, 16.667}, {5.0, 0}});
  // Preset to 1 so that reading −1 afterwards proves the failure set it.
  Meas().AcqStatus = 1;
  AdcAcquire();
  QCOMPARE(Meas().AcqStatus, -1);
  // The log must end with a blank line, the release line, the fault line and " F10 pressed!!!", in
  // that order.
  QCOMPARE(observer_.lines.mid(observer_.lines.size() - 4, 2),
           QStringList({"", " Sound input 'M' released"}));
  QVERIFY2(observer_.lines.at(observer_.lines.size() - 2).startsWith(line),
           qPrintable(observer_.lines.at(observer_.lines.size() - 2)));
  QCOMPARE(observer_.lines.last(), QString(" F10 pressed!!!"));
  // A fault during the recording only logs; the dialog is reserved for set-up failures.
  QVERIFY(dialogs_.messages.empty());
  // Whole blocks only: nothing half-recorded.
  QCOMPARE(DatSize(), qint64(blocks) * BlockBytes);
}

void TestSoundDevice::setupFailures_data() {
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("map");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("lastLine");
  QTest::newRow("no such input") << "USB"
                                 << "1,0,2"
                                 << "No sound input 'USB'! Inputs: M"
                                 << " Sound input 'USB' --> not found";
  QTest::newRow("map beyond the card") << "M"
                                       << "1,2,3"
                                       << "The channel map 1,2,3 does not fit the 2 inputs of 'M'!"
                                       << " Sound input 'M' --> 2 inputs";
  QTest::newRow("cannot open") << "M"
                               << "1,0,2"
                               << "Cant open sound input 'M': busy"
                               << " Sound input 'M' --> Bad: busy";
}

// Each set-up failure must leave a 3-byte Test.dat written beforehand untouched, show exactly one
// "Error !!! " dialog, and end the log with the line naming the cause.
void TestSoundDevice::setupFailures() {
  QFETCH(QString, input);
  QFETCH(QString, map);
  QFETCH(QString, message);
  QFETCH(QString, lastLine);
  // Only the "cannot open" row makes the fake capture refuse to open.
  if (message.contains("busy")) script_.openError = "busy";
  AcqChannelMap m;
  QString error;
  QVERIFY(ParseChannelMap(map, 0, &m, &error));
  ChooseAcqDevice(AcqChoice{device_.get(), input, m});
  QFile old(Paths().TestDatPath);
  QVERIFY(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  Meas().AcqStatus = 1;
  AdcAcquire();
  QCOMPARE(Meas().AcqStatus, -1);
  QCOMPARE(dialogs_.messages.size(), size_t(1));
  QCOMPARE(dialogs_.messages[0].caption, QString("Error !!! "));
  QCOMPARE(dialogs_.messages[0].text, message);
  QCOMPARE(observer_.lines.last(), lastLine);
  QCOMPARE(DatSize(), 3);  // the recording before stays, never half replaced
}

QTEST_GUILESS_MAIN(TestSoundDevice)
#include "test_sounddevice.moc"
