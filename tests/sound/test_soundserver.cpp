// Measuring through a real sound server: signals played into its null sink ("S") are recorded by
// the program from the source made of the sink's monitor ("M"), as from a two-input card whose
// inputs are coupled through a first-order high-pass. Calibration, known 1x vectors and speeds,
// a single-plane job on the simulated rig, and the failures of the server itself (through
// vintor-cli, each on a private server of its own).
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>

#include "acquisition/AcqDevice.h"
#include "acquisition/AdcAcquire.h"
#include "acquisition/SoundCalibration.h"
#include "acquisition/SoundDevice.h"
#include "balancing/core/CorrectionMath.h"
#include "measurement/MeasCycle.h"
#include "measurement/MeasObserver.h"
#include "measurement/MeasState.h"
#include "platform/Services.h"
#include "platform/SimAdc.h"
#include "platform/SimRotor.h"
#include "platform/SoundCapture.h"
#include "tests/support/SoundSignals.h"
#include "tests/support/TestFakes.h"

using namespace vintor;
using test::SoundChannelSignal;
using test::SoundSignalSpec;

namespace {

constexpr double kRate = 48000.0;
constexpr double kFullScale = 5.0;  // volts of the WAV's full scale
constexpr double kCoupling = 5.0;   // Hz, the "card's" first-order high-pass
constexpr double kKpr = 20.0;       // mV per mm/s

// Plays a WAV into the null sink for as long as it lasts (or until the player is gone).
class Player {
 public:
  Player(const QString& wav,
         const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    p_.setProcessEnvironment(env);
    p_.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("S"), wav});
    p_.waitForStarted(5000);
  }
  ~Player() {
    p_.kill();
    p_.waitForFinished(5000);
  }

 private:
  QProcess p_;
};

// The velocity of a 1x vector the program reads back as `v1o` mm/s at `phase` degrees, as volts
// of a 20 mV per mm/s sensor: peak v1o x 11.28 / 8, at its peak `phase` degrees after the mark.
SoundChannelSignal Vibration(double v1o, double phase, double rpm, double firstMark) {
  SoundChannelSignal v;
  v.sineVolts = v1o * 11.28 / 8 * kKpr / 1000;
  v.sineHz = rpm / 60;
  v.sinePhaseDeg = -360.0 * v.sineHz * firstMark - phase;
  // 0.1 mm/s RMS broadband: with 8 revolutions averaged it moves the 1x by about 0.3 %.
  v.noiseVolts = 0.1 * kKpr / 1000;
  v.highPassHz = kCoupling;
  return v;
}

SoundChannelSignal Tacho(double rpm, double firstMark) {
  SoundChannelSignal t;
  t.pulseVolts = 3.0;
  t.rpm = rpm;
  t.firstMark = firstMark;
  t.noiseVolts = 0.003;
  t.highPassHz = kCoupling;
  return t;
}

// What the simulated rig gives at vibration 1 and the tachometer, through the card's coupling.
std::vector<float> RigSound(const SimConfig& config, double seconds) {
  SimRotor rotor(config);
  rotor.SetFrameRate(kRate);
  const size_t frames = size_t(seconds * kRate);
  std::vector<float> out(frames * 2);
  const double a = 1.0 / (1.0 + 2 * std::numbers::pi * kCoupling / kRate);
  double xPrev[2] = {0, 0}, yPrev[2] = {0, 0};
  for (size_t i = 0; i < frames; ++i) {
    double mv[4];
    rotor.Next(mv);
    const double x[2] = {mv[0] / 1000, mv[2] / 1000};
    for (int c = 0; c < 2; ++c) {
      const double y = i == 0 ? x[c] : a * (yPrev[c] + x[c] - xPrev[c]);
      xPrev[c] = x[c];
      yPrev[c] = y;
      out[i * 2 + size_t(c)] = float(y / kFullScale);
    }
  }
  return out;
}

double AngleGap(double a, double b) { return std::abs(std::remainder(a - b, 360.0)); }

struct Run {
  double v = 0, f = 0, rpm = 0;
  int status = 0;
};

}  // namespace

class TestSoundServer : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void calibration();
  void knownVectors_data();
  void knownVectors();
  void singlePlaneJobConverges();
  void failuresOfTheServer_data();
  void failuresOfTheServer();
  void devicesAndMissingInput();

 private:
  QString Wav(const QString& name, const std::vector<float>& samples) {
    const QString path = dir_.filePath(name);
    test::WriteWav(path, samples, int(kRate), 2);
    return path;
  }
  // One vibration meter cycle (sighting and working pass) on the chosen device.
  Run Measure() {
    Meas().NeedSighting = true;
    Meas().StopRequested = false;
    Meas().AcqStatus = 0;
    MeasCycle();
    return {Meas().V1o, Meas().F1, Meas().RPM, Meas().AcqStatus};
  }
  void UseSoundCard(double corner, double volts) {
    device_ =
        std::make_unique<SoundDevice>([] { return MakeQtSoundCapture(); },
                                      std::vector<SoundInputCal>{{volts, corner}, {volts, corner}});
    ChooseAcqDevice(AcqChoice{device_.get(), QStringLiteral("M"), AcqChannelMap{1, 0, 2}});
  }
  QStringList Cli(const QStringList& args, const QProcessEnvironment& env, int* exitCode) {
    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.start(VINTOR_CLI_PATH, args);
    cli.waitForFinished(60000);
    *exitCode = cli.exitCode();
    return QString::fromLocal8Bit(cli.readAllStandardError()).split('\n', Qt::SkipEmptyParts) +
           QString::fromLocal8Bit(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  }

  QTemporaryDir dir_;
  std::unique_ptr<SoundDevice> device_;
  test::RecordingObserver observer_;
  test::RecordingDialogs dialogs_;
  // What calibration found for input 1.
  double corner_ = kCoupling;
  double volts_ = kFullScale;
};

void TestSoundServer::initTestCase() {
  QVERIFY2(!qEnvironmentVariableIsEmpty("PULSE_SERVER"),
           "no sound server: run through CTest, which starts one (tests/sound/pulse-fixture.sh)");
  bool found = false;
  for (const SoundInputInfo& i : MakeQtSoundCapture()->Inputs())
    if (i.id == QLatin1String("M")) found = i.channels == 2 && i.rate == 48000;
  QVERIFY2(found, "the sound server has no two-channel 48 kHz source M");
}

void TestSoundServer::init() {
  ResetProgramState();
  Paths().WorkDir = dir_.path();
  Paths().TestDatPath = dir_.filePath("Test.dat");
  Paths().TestParPath = dir_.filePath("Test.par");
  Settings().Kpr1 = Settings().Kpr2 = kKpr;
  Settings().MaxV = 100;
  Meas().AdcRate = 100.0;
  Meas().AverNumText = QStringLiteral("8");
  observer_ = test::RecordingObserver();
  SetObserver(&observer_);
  Svc().dialogs = &dialogs_;
  BindCycleAcquisition([] { AdcAcquire(); });
}

void TestSoundServer::cleanup() {
  ChooseAcqDevice(AcqChoice{});
  device_.reset();
  BindCycleAcquisition(nullptr);
  SetObserver(nullptr);
  ResetServices();
}

void TestSoundServer::calibration() {
  // A 1 V peak-to-peak square wave at 1 Hz through the coupling: the roll-off and the scale.
  SoundSignalSpec spec;
  spec.seconds = 6.0;
  spec.voltsFullScale = kFullScale;
  SoundChannelSignal square;
  square.squareVolts = 1.0;
  square.squareHz = 1.0;
  square.highPassHz = kCoupling;
  spec.channels = {square, SoundChannelSignal{}};
  std::vector<float> x;
  double rate = 0;
  QString error;
  {
    Player play(Wav("square.wav", test::MakeSound(spec)));
    std::unique_ptr<SoundCapture> capture = MakeQtSoundCapture();
    QVERIFY2(RecordSoundInput(*capture, "M", 1, 3.0, &x, &rate, &error), qPrintable(error));
  }
  QCOMPARE(rate, kRate);
  const SoundCalibration steps = CalibrateFromSteps(x, rate, 1.0);
  QVERIFY2(steps.error.isEmpty(), qPrintable(steps.error));
  QVERIFY2(std::abs(steps.cornerHz / kCoupling - 1) < 0.01,
           qPrintable(QString::number(steps.cornerHz)));
  QVERIFY2(std::abs(steps.voltsFullScale / kFullScale - 1) < 0.005,
           qPrintable(QString::number(steps.voltsFullScale)));
  corner_ = steps.cornerHz;
  volts_ = steps.voltsFullScale;

  // A calibrator's 10 mm/s RMS at 159.2 Hz through the 20 mV per mm/s sensor: 0.2 V RMS.
  SoundChannelSignal sine;
  sine.sineVolts = 0.2 * std::sqrt(2.0);
  sine.sineHz = 159.2;
  sine.highPassHz = kCoupling;
  spec.channels = {sine, SoundChannelSignal{}};
  {
    Player play(Wav("sine.wav", test::MakeSound(spec)));
    std::unique_ptr<SoundCapture> capture = MakeQtSoundCapture();
    QVERIFY2(RecordSoundInput(*capture, "M", 1, 2.0, &x, &rate, &error), qPrintable(error));
  }
  const SoundCalibration fromSine = CalibrateFromSine(x, rate, 0.2, corner_);
  QVERIFY2(fromSine.error.isEmpty(), qPrintable(fromSine.error));
  QVERIFY2(std::abs(fromSine.voltsFullScale / kFullScale - 1) < 0.005,
           qPrintable(QString::number(fromSine.voltsFullScale)));
}

void TestSoundServer::knownVectors_data() {
  QTest::addColumn<double>("rpm");
  QTest::addColumn<double>("v1o");
  QTest::addColumn<double>("phase");
  // The coupling leads 11.5 degrees at 1480 rev/min, 26.6 at 600: both corrected away.
  QTest::newRow("1480 rev/min") << 1480.0 << 4.0 << 75.0;
  QTest::newRow("600 rev/min") << 600.0 << 2.5 << 300.0;
}

void TestSoundServer::knownVectors() {
  QFETCH(double, rpm);
  QFETCH(double, v1o);
  QFETCH(double, phase);
  SoundSignalSpec spec;
  spec.seconds = 14.0;
  spec.voltsFullScale = kFullScale;
  spec.channels = {Vibration(v1o, phase, rpm, 0.013), Tacho(rpm, 0.013)};
  UseSoundCard(corner_, volts_);
  Run r;
  {
    Player play(Wav("vectors.wav", test::MakeSound(spec)));
    r = Measure();
  }
  QCOMPARE(r.status, 1);
  QVERIFY(!Meas().WrongTacho);
  qInfo("%.0f rev/min: amplitude %+.2f %%, phase %+.2f degrees, speed %+.3f %%", rpm,
        100 * (r.v / v1o - 1), std::remainder(r.f - phase, 360.0),
        100 * (r.rpm / (rpm * 0.9977) - 1));
  // The working pass's speed carries the program's factor 0.9977.
  QVERIFY2(std::abs(r.rpm / (rpm * 0.9977) - 1) < 0.001, qPrintable(QString::number(r.rpm)));
  QVERIFY2(std::abs(r.v / v1o - 1) < 0.01, qPrintable(QString::number(r.v)));
  QVERIFY2(AngleGap(r.f, phase) < 1.0, qPrintable(QString::number(r.f)));
}

void TestSoundServer::singlePlaneJobConverges() {
  // The rig of the manual's walk-through: 400 g mm at 130 degrees in plane 1; a 3 g trial mass
  // at 0 degrees; the correction on the simulated module and through the sound server.
  SimConfig rig;
  rig.RpmWander = 0;
  rig.Ch1.Noise = 0.02;
  rig.Plane[0].Unbalance = SimPolar{400, 130};
  struct Outcome {
    Run runs[3];
    SinglePlaneResult correction;
  };
  const auto balance = [&](const std::function<Run(const SimConfig&)>& measure) {
    Outcome o;
    SimConfig c = rig;
    o.runs[0] = measure(c);
    c.Plane[0].Masses = {SimMass{3.0, 0.0, 0.0}};
    o.runs[1] = measure(c);
    SinglePlaneInput in;
    in.TrialM1 = 3.0;
    in.PlaceRadius1 = 100.0;
    in.Run0V1o = o.runs[0].v, in.Run0F1 = o.runs[0].f;
    in.Run1V1o = o.runs[1].v, in.Run1F1 = o.runs[1].f;
    o.correction = SolveSinglePlane(in);
    c.Plane[0].Masses = {SimMass{o.correction.M, double(o.correction.CorrAngle), 0.0}};
    o.runs[2] = measure(c);
    return o;
  };

  SimAdcLibrary sim;
  SetAdcLibrary(&sim);
  const Outcome module = balance([&](const SimConfig& c) {
    SimConfig paced = c;
    paced.Pace = 0;
    sim.SetConfig(paced);
    return Measure();
  });
  SetAdcLibrary(nullptr);

  UseSoundCard(corner_, volts_);
  int step = 0;
  const Outcome sound = balance([&](const SimConfig& c) {
    Player play(Wav(QStringLiteral("rig%1.wav").arg(step++), RigSound(c, 12.0)));
    return Measure();
  });

  for (const Outcome* o : {&module, &sound}) {
    for (const Run& r : o->runs) QCOMPARE(r.status, 1);
    QVERIFY(o->correction.ok);
    // About 1 % of Run#0 is left on the module; a tenth at most.
    QVERIFY2(o->runs[2].v <= 0.1 * o->runs[0].v,
             qPrintable(QString("%1 of %2").arg(o->runs[2].v).arg(o->runs[0].v)));
  }
  // The same runs, and so the same correction, through the sound card.
  for (int i = 0; i < 2; ++i) {
    QVERIFY2(
        std::abs(sound.runs[i].v / module.runs[i].v - 1) < 0.02,
        qPrintable(QString("Run#%1: %2 / %3").arg(i).arg(sound.runs[i].v).arg(module.runs[i].v)));
    QVERIFY2(
        AngleGap(sound.runs[i].f, module.runs[i].f) < 1.5,
        qPrintable(QString("Run#%1: %2 / %3").arg(i).arg(sound.runs[i].f).arg(module.runs[i].f)));
  }
  QVERIFY(std::abs(sound.correction.M / module.correction.M - 1) < 0.05);
  QVERIFY(AngleGap(sound.correction.CorrAngle, module.correction.CorrAngle) <= 3);
}

void TestSoundServer::failuresOfTheServer_data() {
  QTest::addColumn<QString>("action");
  QTest::addColumn<QString>("line");
  QTest::newRow("sink removed") << "pactl unload-module module-null-sink"
                                << " Sound card: the input 'M' is gone";
  QTest::newRow("server stopped") << "stop"
                                  << " Sound card: ";
}

void TestSoundServer::failuresOfTheServer() {
  QFETCH(QString, action);
  QFETCH(QString, line);
  // A server of this test's own: the shared one keeps its sink.
  QTemporaryDir serverDir(QDir::tempPath() + "/vintor-pulse-XXXXXX");
  QProcess start;
  start.start(VINTOR_PULSE_SERVER_SCRIPT, {"start", serverDir.path()});
  QVERIFY(start.waitForFinished(20000));
  QCOMPARE(start.exitCode(), 0);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& kv :
       QString::fromLocal8Bit(start.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
    env.insert(kv.section('=', 0, 0), kv.section('=', 1));
  const auto stopServer = [&] {
    QProcess stop;
    stop.start(VINTOR_PULSE_SERVER_SCRIPT, {"stop", serverDir.path()});
    stop.waitForFinished(20000);
  };

  SoundSignalSpec spec;
  spec.seconds = 12.0;
  spec.voltsFullScale = kFullScale;
  spec.channels = {Vibration(3.0, 40.0, 1480.0, 0.01), Tacho(1480.0, 0.01)};
  const QString wav = Wav("failure.wav", test::MakeSound(spec));
  QTemporaryDir work;
  Player play(wav, env);
  QProcess cli;
  cli.setProcessEnvironment(env);
  cli.start(VINTOR_CLI_PATH, {"record", "--blocks", "10", "--module", "sound", "--device", "M",
                              "--dir", work.path()});
  QVERIFY(cli.waitForStarted(5000));
  QTest::qWait(3000);  // the recording has run for a block or two
  if (action == "stop") {
    stopServer();
  } else {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start("sh", {"-c", action});
    QVERIFY(p.waitForFinished(10000));
  }
  QVERIFY(cli.waitForFinished(30000));
  stopServer();
  const QStringList err =
      QString::fromLocal8Bit(cli.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
  QCOMPARE(cli.exitCode(), 1);
  QVERIFY2(err.size() >= 2 && err.last() == " F10 pressed!!!", qPrintable(err.join(" | ")));
  QVERIFY2(err.at(err.size() - 2).startsWith(line), qPrintable(err.join(" | ")));
  // Whole blocks only, fewer than asked for.
  const qint64 size = QFileInfo(work.filePath("Test.dat")).size();
  QVERIFY2(size % BlockBytes == 0 && size < 10 * BlockBytes, qPrintable(QString::number(size)));
}

void TestSoundServer::devicesAndMissingInput() {
  int code = 0;
  const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const QStringList devices = Cli({"devices"}, env, &code);
  QCOMPARE(code, 0);
  const QStringList m = devices.filter(R"("name":"M")");
  QCOMPARE(m.size(), 1);
  for (const char* field :
       {R"("channelMap":"1,0,2")", R"("channels":2)", R"("module":"sound")", R"("rate":48000)"})
    QVERIFY2(m[0].contains(field), qPrintable(m[0]));
  QVERIFY(devices.first().contains(R"("module":"sim")"));
  QTemporaryDir work;
  const QStringList out =
      Cli({"record", "--blocks", "1", "--module", "sound", "--device", "USB", "--dir", work.path()},
          env, &code);
  QCOMPARE(code, 1);
  QVERIFY2(out.contains(" Sound input 'USB' --> not found"), qPrintable(out.join('\n')));
  QVERIFY2(out.contains("Error !!! : No sound input 'USB'! Inputs: M"), qPrintable(out.join('\n')));
}

QTEST_GUILESS_MAIN(TestSoundServer)
#include "test_soundserver.moc"
