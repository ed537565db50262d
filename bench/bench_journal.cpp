// The job journal is written after every change of a balancing job. What the user-interface
// thread spends on a write (the JSON, handed to the writer's thread) must stay under 5 ms; the
// durable replacement itself (temporary file, sync, rename) is timed too: the disk's sync takes
// most of it. The journal is that of a long two-plane job: eight runs, three check runs, forty
// log lines.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include "balancing/core/JobJournal.h"
#include "balancing/core/JournalWriter.h"
#include "tests/balancing/JournalFixture.h"

namespace {

vintor::JobJournal LongJob() {
  using namespace vintor;
  JobJournal j = test::SampleJournal(BalancingMode::TwoPlane);
  j.runs.clear();
  for (int k : {kRun0, kRun1, kRun1, kRun2, kRunC, kRunC, kRunC, kRunC})
    j.runs.push_back({k, "260108140305P2RunC", true, true, false, 1497.25, 4.5, 60.5, 2.8, 210.25});
  j.window.log.clear();
  for (int i = 0; i < 40; ++i)
    j.window.log << QStringLiteral(
        "RunC  RPM=1477 V01=0.205 F1=12 V02=0.068 F2=34 M1=2.58 f1=160 M2=2.04 f2=191");
  j.window.polarCheckRuns.assign(3, j.window.polarCheckRuns.front());
  return j;
}

// Files go into the current folder, as the program writes into its working directory.

// A change as the user interface pays for it, the writer's thread busy with the earlier ones.
void BM_JournalWrite(benchmark::State& state) {
  QTemporaryDir dir(QDir::current().filePath("bench-journal-XXXXXX"));
  const QString path = vintor::JournalPath(dir.path(), vintor::BalancingMode::TwoPlane);
  const vintor::JobJournal j = LongJob();
  vintor::JournalWriter writer;
  for (auto _ : state) writer.Post(path, vintor::JournalBytes(j));
  // Outside the timed loop: everything posted reaches the disk.
  if (!writer.Flush()) state.SkipWithError("journal not written");
}
BENCHMARK(BM_JournalWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the writer's thread does per state: the whole durable replacement.
void BM_JournalDiskWrite(benchmark::State& state) {
  QTemporaryDir dir(QDir::current().filePath("bench-journal-XXXXXX"));
  const QString path = vintor::JournalPath(dir.path(), vintor::BalancingMode::TwoPlane);
  const vintor::JobJournal j = LongJob();
  for (auto _ : state) {
    if (!vintor::WriteJournal(path, j)) state.SkipWithError("journal not written");
  }
  state.counters["bytes"] = static_cast<double>(vintor::JournalBytes(j).size());
}
BENCHMARK(BM_JournalDiskWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JournalBytes(benchmark::State& state) {
  const vintor::JobJournal j = LongJob();
  for (auto _ : state) benchmark::DoNotOptimize(vintor::JournalBytes(j));
}
BENCHMARK(BM_JournalBytes)->Unit(benchmark::kMicrosecond);

// What F7 reads, and vintor-cli job show.
void BM_JournalRead(benchmark::State& state) {
  const QByteArray bytes = vintor::JournalBytes(LongJob());
  for (auto _ : state) benchmark::DoNotOptimize(vintor::ParseJournal(bytes));
}
BENCHMARK(BM_JournalRead)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
