// Calibration of a sound-card input from a sine or a square-wave reference.
#include <QtTest>
#include <cmath>

#include "acquisition/SoundCalibration.h"
#include "tests/support/SoundSignals.h"

using namespace vintor;
using test::MakeSound;
using test::SoundChannelSignal;
using test::SoundSignalSpec;

namespace {

// Builds a mono reference recording from one channel description at 48 kHz unless a rate is given;
// every test hands the calibration functions exactly one input made this way.
std::vector<float> OneChannel(const SoundChannelSignal& c, double seconds, double voltsFullScale,
                              double rate = 48000.0) {
  SoundSignalSpec spec;
  spec.rate = rate;
  spec.seconds = seconds;
  spec.voltsFullScale = voltsFullScale;
  spec.channels = {c};
  return MakeSound(spec);
}

}  // namespace

class TestSoundCal : public QObject {
  Q_OBJECT

 private slots:
  void fromSine_data();
  void fromSine();
  void fromSteps_data();
  void fromSteps();
  void badReferences_data();
  void badReferences();
};

// Three sine cases: full scale 2.0 V or 1.5 V, with or without noise, and a 40 Hz high-pass
// applied to the signal and also passed to the calibration as known.
void TestSoundCal::fromSine_data() {
  QTest::addColumn<double>("voltsFullScale");
  QTest::addColumn<double>("corner");
  QTest::addColumn<double>("noise");
  // 10 mm/s RMS through 20 mV per mm/s: 0.2 V RMS at 159.2 Hz.
  QTest::newRow("calibrator") << 2.0 << 0.0 << 0.0;
  QTest::newRow("calibrator, noise") << 1.5 << 0.0 << 0.01;
  // A 40 Hz coupling keeps 97.0 % at 159.2 Hz; known from the steps, it is taken out.
  QTest::newRow("known coupling") << 2.0 << 40.0 << 0.0;
}

// The sine of 0.2 × √2 V peak is 0.2 V RMS, the reference level passed as 0.2; from two seconds of
// it the calibration must recover full scale within 0.3 % and the frequency within 0.05 Hz.
void TestSoundCal::fromSine() {
  QFETCH(double, voltsFullScale);
  QFETCH(double, corner);
  QFETCH(double, noise);
  SoundChannelSignal c;
  c.sineVolts = 0.2 * std::sqrt(2.0);
  c.sineHz = 159.2;
  c.noiseVolts = noise;
  c.highPassHz = corner;
  // The last argument is the coupling corner the signal was filtered with; passing it lets the
  // 97.0 % gain be divided out, else full scale would read about 3 % off and fail the 0.3 % bound.
  const SoundCalibration cal =
      CalibrateFromSine(OneChannel(c, 2.0, voltsFullScale), 48000.0, 0.2, corner);
  QVERIFY2(cal.error.isEmpty(), qPrintable(cal.error));
  QVERIFY2(std::abs(cal.voltsFullScale / voltsFullScale - 1) < 0.003,
           qPrintable(QString::number(cal.voltsFullScale)));
  QVERIFY(std::abs(cal.hz - 159.2) < 0.05);
  // The sine calibration reports no corner of its own, even when 40 Hz is passed in.
  QCOMPARE(cal.cornerHz, 0.0);
}

// Each row pairs a high-pass corner with a square-wave frequency, a noise level and a card rate of
// 44.1, 48 or 96 kHz; a zero corner is the DC-coupled case.
void TestSoundCal::fromSteps_data() {
  QTest::addColumn<double>("corner");
  QTest::addColumn<double>("squareHz");
  QTest::addColumn<double>("noise");
  QTest::addColumn<double>("rate");
  QTest::newRow("5 Hz, 1 Hz square") << 5.0 << 1.0 << 0.0 << 48000.0;
  QTest::newRow("5 Hz, noise") << 5.0 << 1.0 << 0.002 << 48000.0;
  QTest::newRow("1 Hz, 0.5 Hz square") << 1.0 << 0.5 << 0.001 << 44100.0;
  QTest::newRow("20 Hz, 2 Hz square") << 20.0 << 2.0 << 0.002 << 96000.0;
  // A switch on a DC voltage, as good as DC-coupled: nothing to correct.
  QTest::newRow("DC-coupled") << 0.0 << 0.5 << 0.0 << 48000.0;
}

// Square of 1 V peak-to-peak over 4.2 s at full scale 2.0 V: the measured corner must match the
// applied one within 0.5 % (exactly 0 for the DC-coupled row, whose bound is then 0), full scale
// within 0.3 %, frequency within 1 %.
void TestSoundCal::fromSteps() {
  QFETCH(double, corner);
  QFETCH(double, squareHz);
  QFETCH(double, noise);
  QFETCH(double, rate);
  SoundChannelSignal c;
  c.squareVolts = 1.0;  // 1 V peak-to-peak
  c.squareHz = squareHz;
  c.noiseVolts = noise;
  c.highPassHz = corner;
  const SoundCalibration cal = CalibrateFromSteps(OneChannel(c, 4.2, 2.0, rate), rate, 1.0);
  QVERIFY2(cal.error.isEmpty(), qPrintable(cal.error));
  QVERIFY2(std::abs(cal.cornerHz - corner) <= 0.005 * corner,
           qPrintable(QString::number(cal.cornerHz)));
  QVERIFY2(std::abs(cal.voltsFullScale / 2.0 - 1) < 0.003,
           qPrintable(QString::number(cal.voltsFullScale)));
  // A step every half period from 0.1 s on, each measured up to the next.
  QVERIFY(cal.steps >= int(2 * squareHz * 4.1) - 1);
  QVERIFY(std::abs(cal.hz - squareHz) < 0.01 * squareHz);
}

// Each row names the calibration given an unsuitable signal, by its kind prefix, and the exact
// error text it must return.
void TestSoundCal::badReferences_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("error");
  QTest::newRow("square for a sine") << "sine-square"
                                     << "the reference is no clean sine: 90 % of it at 10.0 Hz";
  QTest::newRow("silence for a sine") << "sine-silence"
                                      << "no sine found in the reference recording";
  QTest::newRow("sine for steps") << "steps-sine"
                                  << "no steps found in the reference recording";
  QTest::newRow("too short") << "steps-short"
                             << "the reference recording is too short";
}

// The "sine" prefix selects CalibrateFromSine, any other kind CalibrateFromSteps; "sine-silence"
// sets nothing on c, so the channel keeps its default values, and "steps-short" cuts the recording
// to 0.3 s.
void TestSoundCal::badReferences() {
  QFETCH(QString, kind);
  QFETCH(QString, error);
  SoundChannelSignal c;
  double seconds = 2.0;
  if (kind == "sine-square") {
    c.squareVolts = 1.0;
    c.squareHz = 10.0;
  } else if (kind == "steps-sine") {
    c.sineVolts = 0.3;
    c.sineHz = 159.2;
  } else if (kind == "steps-short") {
    c.squareVolts = 1.0;
    c.squareHz = 1.0;
    seconds = 0.3;
  }
  const std::vector<float> x = OneChannel(c, seconds, 2.0);
  const SoundCalibration cal = kind.startsWith("sine") ? CalibrateFromSine(x, 48000.0, 0.2, 0.0)
                                                       : CalibrateFromSteps(x, 48000.0, 1.0);
  QCOMPARE(cal.error, error);
}

QTEST_GUILESS_MAIN(TestSoundCal)
#include "test_soundcal.moc"
