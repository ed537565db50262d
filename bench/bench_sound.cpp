// Sound-card processing against real time: 10 s of a card's samples (a vibration input and an
// AC-coupled tachometer) scaled, corrected for the roll-off, resampled to 25 000 frames per second
// and turned into frames. The target: well below real time on one core (1 % or less of it), so
// that the capture never waits for it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "acquisition/SoundStream.h"

using namespace vintor;

namespace {

std::vector<float> CardSamples(double rate, int channels, double seconds) {
  const size_t frames = size_t(rate * seconds);
  std::vector<float> out(frames * size_t(channels), 0.0f);
  const double period = rate * 60.0 / 1480.0;
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    out[i * size_t(channels)] = float(0.05 * std::cos(2 * std::numbers::pi * 24.667 * t));
    if (channels > 1) {
      // A pulse of 15 degrees before each mark, through a 5 Hz coupling (roughly).
      const double inRev = std::fmod(double(i), period);
      out[i * size_t(channels) + 1] = inRev > period * (1 - 15.0 / 360) ? 0.6f : -0.02f;
    }
    for (int c = 2; c < channels; ++c) out[i * size_t(channels) + size_t(c)] = 0.01f;
  }
  return out;
}

void BM_SoundStream(benchmark::State& state) {
  const double rate = double(state.range(0));
  const int channels = int(state.range(1));
  const std::vector<float> samples = CardSamples(rate, channels, 10.0);
  SoundStreamSetup setup;
  setup.cardRate = rate;
  setup.cardChannels = channels;
  setup.map = DefaultChannelMap(channels);
  setup.inputs.assign(size_t(channels), SoundInputCal{5.0, 5.0});
  std::vector<int16_t> frames(4 * 16384);
  for (auto _ : state) {
    SoundStream stream(setup);
    const size_t piece = size_t(rate / 100);  // 10 ms, as the sound system delivers
    for (size_t at = 0; at < samples.size() / size_t(channels); at += piece) {
      const size_t n = std::min(piece, samples.size() / size_t(channels) - at);
      stream.Push(samples.data() + at * size_t(channels), n);
      while (stream.Ready() > 0) stream.Pop(frames.data(), 16384);
    }
  }
  // Seconds of sound per second of processing.
  state.counters["x_real_time"] =
      benchmark::Counter(10.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_SoundStream)
    ->Args({48000, 2})
    ->Args({44100, 2})
    ->Args({96000, 4})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
