// The multi-speed correction is recomputed at every measurement and on every change of its
// choices: least squares and minimax at the largest size, two planes over sixteen points.
#include <benchmark/benchmark.h>

#include <cmath>

#include "balancing/core/MultiSpeedMath.h"

namespace {

// Two planes, two channels at eight speeds: coefficients that change with the speed, and a
// reference no pair of corrections cancels everywhere.
vintor::LsInput Job(bool minimax) {
  vintor::LsInput in;
  in.planes = 2;
  in.minimax = minimax;
  in.TrialM1 = 3;
  in.TrialM2 = 3;
  for (int i = 0; i < vintor::kLsMaxPoints; ++i) {
    const double s = 0.5 + 0.1 * i;
    in.run0.push_back({4.0 + std::sin(i), 37.0 * i});
    in.known[0].push_back({s * std::cos(0.3 * i), s * std::sin(0.3 * i)});
    in.known[1].push_back({0.4 * std::cos(1.1 * i + 1), 0.8 * std::sin(0.7 * i)});
  }
  return in;
}

void BM_LeastSquares16x2(benchmark::State& state) {
  const vintor::LsInput in = Job(false);
  for (auto _ : state) benchmark::DoNotOptimize(vintor::SolveLeastSquares(in));
}
BENCHMARK(BM_LeastSquares16x2);

void BM_Minimax16x2(benchmark::State& state) {
  const vintor::LsInput in = Job(true);
  int solutions = 0;
  for (auto _ : state) {
    const vintor::LsResult r = vintor::SolveLeastSquares(in);
    solutions = r.solutions;
    benchmark::DoNotOptimize(r);
  }
  state.counters["solutions"] = solutions;
}
BENCHMARK(BM_Minimax16x2);

}  // namespace

BENCHMARK_MAIN();
