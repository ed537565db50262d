// The processing between a sound card's samples and the raw data file: scale, low-frequency
// correction, resampling, tachometer marks, channel map and the speed refusal.
#include <QtTest>
#include <cmath>
#include <complex>
#include <numbers>

#include "acquisition/SoundStream.h"
#include "tests/support/SoundSignals.h"

using namespace vintor;
using test::MakeSound;
using test::SoundChannelSignal;
using test::SoundSignalSpec;

namespace {

constexpr double kFrameRate = 25000.0;

// Everything the stream gives for `sound`, pushed in card-sized pieces (10 ms).
std::vector<int16_t> Run(const SoundStreamSetup& setup, const std::vector<float>& sound) {
  SoundStream stream(setup);
  const size_t piece = size_t(setup.cardRate / 100) * size_t(setup.cardChannels);
  std::vector<int16_t> out;
  for (size_t at = 0; at < sound.size(); at += piece) {
    const size_t n = std::min(piece, sound.size() - at);
    stream.Push(sound.data() + at, n / size_t(setup.cardChannels));
    const size_t ready = stream.Ready();
    const size_t old = out.size();
    out.resize(old + ready * 4);
    stream.Pop(out.data() + old, ready);
  }
  return out;
}

// Amplitude and phase (degrees, of cos) of the component at `hz` in channel `ch` of the frames
// [from, to), least squares over whole periods.
std::complex<double> Component(const std::vector<int16_t>& frames, int ch, double hz, size_t from,
                               size_t to) {
  std::complex<double> sum;
  const double period = kFrameRate / hz;
  to = from + size_t(std::floor(double(to - from) / period) * period);
  for (size_t k = from; k < to; ++k)
    sum += double(frames[k * 4 + size_t(ch)]) *
           std::polar(1.0, -2 * std::numbers::pi * hz * double(k) / kFrameRate);
  return sum * 2.0 / double(to - from);
}

double PhaseDeg(std::complex<double> c) { return std::arg(c) * 180 / std::numbers::pi; }

double AngleDiff(double a, double b) { return std::remainder(a - b, 360.0); }

// First Low frames of the tachometer channel after a High one.
std::vector<int64_t> TachoEdges(const std::vector<int16_t>& frames) {
  std::vector<int64_t> edges;
  for (size_t k = 1; k < frames.size() / 4; ++k)
    if (frames[k * 4 + 2] < 100 && frames[(k - 1) * 4 + 2] >= 100) edges.push_back(int64_t(k));
  return edges;
}

SoundStreamSetup TwoInputs(double cardRate, double voltsFullScale, double corner, int gain) {
  SoundStreamSetup s;
  s.cardRate = cardRate;
  s.cardChannels = 2;
  s.map = DefaultChannelMap(2);
  s.inputs = {{voltsFullScale, corner}, {voltsFullScale, corner}};
  s.frameRate = kFrameRate;
  s.gainCode = gain;
  return s;
}

}  // namespace

class TestSoundStream : public QObject {
  Q_OBJECT

 private slots:
  void vibrationScaledAndTimed_data();
  void vibrationScaledAndTimed();
  void marksFromCoupledPulses_data();
  void marksFromCoupledPulses();
  void slowSpeedRefused_data();
  void slowSpeedRefused();
  void unmappedChannelsAndClipping();
  void channelMaps_data();
  void channelMaps();
};

void TestSoundStream::vibrationScaledAndTimed_data() {
  QTest::addColumn<double>("cardRate");
  QTest::addColumn<double>("corner");  // the card's coupling, measured at calibration
  QTest::addColumn<int>("gain");
  QTest::addColumn<double>("hz");
  // 0.3 V peak: 0.3 x 2047 / 500 mV x 1000 = 1228.2 codes on range 2, 122.8 on range 0.
  QTest::newRow("48 kHz, DC-coupled, range 2") << 48000.0 << 0.0 << 2 << 24.6667;
  QTest::newRow("44.1 kHz, range 0") << 44100.0 << 0.0 << 0 << 159.2;
  // A 5 Hz coupling leads 11.5 degrees at 24.67 Hz and keeps 98.0 %; corrected back.
  QTest::newRow("48 kHz, 5 Hz coupling") << 48000.0 << 5.0 << 2 << 24.6667;
  QTest::newRow("96 kHz, 3 Hz coupling, near the limit") << 96000.0 << 3.0 << 1 << 5.3;
}

void TestSoundStream::vibrationScaledAndTimed() {
  QFETCH(double, cardRate);
  QFETCH(double, corner);
  QFETCH(int, gain);
  QFETCH(double, hz);
  SoundSignalSpec spec;
  spec.rate = cardRate;
  spec.seconds = 3.0;
  spec.voltsFullScale = 2.0;
  SoundChannelSignal v;
  v.sineVolts = 0.3;
  v.sineHz = hz;
  v.sinePhaseDeg = 40.0;
  v.highPassHz = corner;
  spec.channels = {v, SoundChannelSignal{}};
  const std::vector<int16_t> out = Run(TwoInputs(cardRate, 2.0, corner, gain), MakeSound(spec));
  QVERIFY(out.size() / 4 > size_t(2.9 * kFrameRate));

  const double expected = 0.3 * 2047.0 / (5000.0 / std::pow(3.16227, gain)) * 1000.0;
  const std::complex<double> c = Component(out, 0, hz, size_t(kFrameRate), out.size() / 4);
  QVERIFY2(std::abs(std::abs(c) / expected - 1) < 0.002,
           qPrintable(QString("%1 codes, not %2").arg(std::abs(c)).arg(expected)));
  QVERIFY2(std::abs(AngleDiff(PhaseDeg(c), 40.0)) < 0.2, qPrintable(QString::number(PhaseDeg(c))));
  if (corner == 0.0) {
    // Sample by sample as the signal was at each frame's time.
    for (size_t k = 2000; k < out.size() / 4; k += 97) {
      const double at = double(k) / kFrameRate;
      const double want =
          expected * std::cos(2 * std::numbers::pi * hz * at + 40.0 / 180 * std::numbers::pi);
      QVERIFY2(std::abs(out[k * 4] - want) <= 1.0, qPrintable(QString("frame %1").arg(k)));
    }
  }
}

void TestSoundStream::marksFromCoupledPulses_data() {
  QTest::addColumn<double>("rpm");
  QTest::addColumn<double>("corner");
  QTest::addColumn<double>("noise");
  QTest::addColumn<double>("cardRate");
  QTest::newRow("DC-coupled") << 1480.0 << 0.0 << 0.0 << 48000.0;
  // 20 Hz: the top of a 1.7 ms pulse sags 20 %; 300 Hz: a spike up, then a spike down.
  QTest::newRow("20 Hz coupling, noise") << 1480.0 << 20.0 << 0.02 << 48000.0;
  QTest::newRow("differentiated, noise") << 1480.0 << 300.0 << 0.02 << 44100.0;
  QTest::newRow("slow, 5 Hz coupling") << 320.0 << 5.0 << 0.02 << 48000.0;
  QTest::newRow("fast") << 12000.0 << 20.0 << 0.02 << 96000.0;
}

void TestSoundStream::marksFromCoupledPulses() {
  QFETCH(double, rpm);
  QFETCH(double, corner);
  QFETCH(double, noise);
  QFETCH(double, cardRate);
  SoundSignalSpec spec;
  spec.rate = cardRate;
  spec.seconds = 2.5;
  SoundChannelSignal t;
  t.pulseVolts = 3.0;
  t.rpm = rpm;
  t.firstMark = 0.0123;
  t.noiseVolts = noise;
  t.highPassHz = corner;
  SoundChannelSignal v;
  v.noiseVolts = 0.05;  // vibration does not make marks
  spec.channels = {v, t};
  const std::vector<int16_t> out = Run(TwoInputs(cardRate, 5.0, 0.0, 0), MakeSound(spec));
  const size_t frames = out.size() / 4;

  const std::vector<int64_t> edges = TachoEdges(out);
  const double period = 60.0 / rpm;
  std::vector<double> marks;  // in output frames
  for (double at = t.firstMark; at * kFrameRate < double(frames) - 1; at += period)
    marks.push_back(at * kFrameRate);
  QCOMPARE(edges.size(), marks.size());
  for (size_t i = 0; i < marks.size(); ++i) {
    // The first Low frame is the first at or after the mark, found within a tenth of a frame
    // (0.04 degree at 1480 rev/min).
    QVERIFY2(double(edges[i]) >= marks[i] - 0.1 && double(edges[i]) < marks[i] + 1.1,
             qPrintable(QString("mark %1 at %2, edge at %3").arg(i).arg(marks[i]).arg(edges[i])));
  }
  // High 3000 mV on the widest range, Low zero.
  for (size_t k = 0; k < frames; ++k) QVERIFY(out[k * 4 + 2] == 0 || out[k * 4 + 2] == 1228);
}

void TestSoundStream::slowSpeedRefused_data() {
  QTest::addColumn<double>("corner");
  QTest::addColumn<double>("rpm");
  QTest::addColumn<bool>("refused");
  // 10 Hz corner: 30 degrees at 17.32 Hz, 1039 rev/min.
  QTest::newRow("above") << 10.0 << 1100.0 << false;
  QTest::newRow("below") << 10.0 << 980.0 << true;
  QTest::newRow("no correction") << 0.0 << 100.0 << false;
}

void TestSoundStream::slowSpeedRefused() {
  QFETCH(double, corner);
  QFETCH(double, rpm);
  QFETCH(bool, refused);
  QCOMPARE(std::round(60 * LowestCorrectedHz(10.0)), 1039.0);
  SoundSignalSpec spec;
  spec.seconds = 60.0 / rpm * 5;
  SoundChannelSignal t;
  t.pulseVolts = 3.0;
  t.rpm = rpm;
  spec.channels = {SoundChannelSignal{}, t};
  SoundStream stream(TwoInputs(48000.0, 5.0, corner, 0));
  const std::vector<float> sound = MakeSound(spec);
  stream.Push(sound.data(), sound.size() / 2);
  QVERIFY(std::abs(stream.Rpm() - rpm) < 0.01 * rpm);
  QCOMPARE(!stream.Refusal().isEmpty(), refused);
  if (refused)
    QCOMPARE(stream.Refusal(),
             QString("980 rev/min is below 1039 rev/min, the lowest speed the card's "
                     "low-frequency correction is allowed for"));
}

void TestSoundStream::unmappedChannelsAndClipping() {
  // Four inputs, vibration 2 on input 4, no tachometer; input 1 far over the range.
  SoundStreamSetup setup;
  setup.cardChannels = 4;
  setup.map = AcqChannelMap{3, 4, 0};
  setup.inputs = {{1, 0}, {1, 0}, {1, 0}, {1, 0}};
  setup.gainCode = 3;  // 158 mV: 0.5 V is three times the range
  SoundSignalSpec spec;
  spec.voltsFullScale = 1.0;
  spec.seconds = 0.5;
  SoundChannelSignal big;
  big.sineVolts = 0.5;
  big.sineHz = 50;
  SoundChannelSignal loud;
  loud.noiseVolts = 0.3;  // on inputs 1 and 2, which are not mapped
  spec.channels = {loud, loud, big, SoundChannelSignal{}};
  const std::vector<int16_t> out = Run(setup, MakeSound(spec));
  QVERIFY(out.size() / 4 > 10000);
  int lo = 0, hi = 0;
  for (size_t k = 1000; k < out.size() / 4; ++k) {
    lo = std::min<int>(lo, out[k * 4]);
    hi = std::max<int>(hi, out[k * 4]);
    QCOMPARE(out[k * 4 + 1], int16_t(0));
    QCOMPARE(out[k * 4 + 2], int16_t(0));
    QCOMPARE(out[k * 4 + 3], int16_t(0));
  }
  QCOMPARE(lo, -2047);
  QCOMPARE(hi, 2047);
}

void TestSoundStream::channelMaps_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("inputs");
  QTest::addColumn<QString>("parsed");  // or the reason
  QTest::newRow("two inputs") << "1,0,2" << 2 << "1,0,2";
  QTest::newRow("spaces") << " 2, 1 ,3" << 4 << "2,1,3";
  QTest::newRow("no tachometer") << "1,2,0" << 2 << "1,2,0";
  QTest::newRow("twice") << "1,1,2" << 2 << "input 1 is mapped twice";
  QTest::newRow("beyond") << "1,2,3" << 2 << "the card has 2 inputs, not 3";
  QTest::newRow("no V1") << "0,1,2" << 2 << "vibration 1 needs an input";
  QTest::newRow("words") << "1,x,2" << 2 << "'x' is no input number";
  QTest::newRow("two numbers") << "1,2" << 2
                               << "the channel map is three input numbers V1,V2,T (0 for none)";
}

void TestSoundStream::channelMaps() {
  QFETCH(QString, text);
  QFETCH(int, inputs);
  QFETCH(QString, parsed);
  AcqChannelMap map;
  QString error;
  if (ParseChannelMap(text, inputs, &map, &error))
    QCOMPARE(ChannelMapText(map), parsed);
  else
    QCOMPARE(error, parsed);
  QCOMPARE(ChannelMapText(DefaultChannelMap(2)), QString("1,0,2"));
  QCOMPARE(ChannelMapText(DefaultChannelMap(4)), QString("1,2,3"));
}

QTEST_GUILESS_MAIN(TestSoundStream)
#include "test_soundstream.moc"
