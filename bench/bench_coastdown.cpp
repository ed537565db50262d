// A run-up / coast-down recording analysed: the 1x track of both channels revolution by
// revolution and the critical speeds. Target: a 60 s two-channel recording in 100 ms or less.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cmath>
#include <complex>
#include <numbers>

#include "measurement/CoastDown.h"
#include "tests/measurement/SweepRecording.h"
#include "tests/measurement/SynthRecording.h"

using namespace vintor;

namespace {

// A rotor coasting down from 3000 to 600 rpm in 60 s through a resonance at 1500 rpm
// (damping 0.05) on channel 1 and 2200 rpm (0.1) on channel 2, with noise and a 2nd harmonic.
struct Fixture {
  QTemporaryDir dir;
  QString dat;
  std::vector<int16_t> rec;
  Fixture() {
    auto resonance = [](double nc, double zeta, double amp, double phase) {
      return [=](double rpm) {
        const double r = rpm / nc;
        const std::complex<double> h = r * r * r / std::complex<double>(1 - r * r, -2 * zeta * r);
        return amp * h * std::polar(1.0, phase);
      };
    };
    test::SweepSpec s;
    s.seconds = 60.0;
    s.rpm0 = 3000.0;
    s.rpm1 = 600.0;
    s.exponential = true;
    s.v1 = resonance(1500.0, 0.05, 40.0, 1.0);
    s.v2 = resonance(2200.0, 0.1, 60.0, 4.0);
    s.h2 = 30.0;
    s.noise = 6.0;
    rec = test::MakeSweep(s);
    dat = dir.filePath("Test.dat");
    test::WriteRaw(dat, rec);
  }
};

Fixture& Data() {
  static Fixture f;
  return f;
}

CoastDownOptions Options(int revs) {
  CoastDownOptions o;
  o.track.revsPerPoint = revs;
  o.track.scale1 = o.track.scale2 = 0.0386;
  return o;
}

void Check(benchmark::State& state, const CoastDownAnalysis& a) {
  if (!a.ok() || a.speeds.critical.size() != 2) state.SkipWithError("unexpected result");
}

// The analysis of the recording in memory, one revolution a point (about 1500 points).
void BM_CoastDown60s(benchmark::State& state) {
  Fixture& f = Data();
  const CoastDownOptions o = Options(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const CoastDownAnalysis a = AnalyseCoastDown(f.rec.data(), int64_t(f.rec.size() / 4), o);
    Check(state, a);
    benchmark::DoNotOptimize(a.track.points.data());
  }
}
BENCHMARK(BM_CoastDown60s)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// The same from the raw data file (12 MB), as the window and the command line read it.
void BM_CoastDown60sFromFile(benchmark::State& state) {
  Fixture& f = Data();
  const CoastDownOptions o = Options(1);
  for (auto _ : state) {
    const CoastDownAnalysis a = AnalyseCoastDownFile(f.dat, o);
    Check(state, a);
    benchmark::DoNotOptimize(a.track.points.data());
  }
}
BENCHMARK(BM_CoastDown60sFromFile)->Unit(benchmark::kMillisecond);

// Critical speeds alone, from the points.
void BM_CriticalSpeeds(benchmark::State& state) {
  Fixture& f = Data();
  const CoastDownAnalysis a = AnalyseCoastDown(f.rec.data(), int64_t(f.rec.size() / 4), Options(1));
  for (auto _ : state) benchmark::DoNotOptimize(FindCriticalSpeeds(a.track.points));
}
BENCHMARK(BM_CriticalSpeeds)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
