// The command line as vintor-cli reads it: the input is the argument words, split at NUL bytes.
// The option parser and the strict number readers see every input; the commands that only
// compute (balance1, balance2, tolerance, trial-mass, vector) run them. Every run ends with an
// exit code of 0, 1 or 2, never a crash (tools/fuzz.sh closes their stdout and stderr).
#include <cmath>

#include "app/cli/CliCommand.h"
#include "fuzz/FuzzKit.h"

using namespace vintor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QStringList args;
  for (const QByteArray& word : fuzz::Bytes(data, size).split('\0'))
    args << QString::fromLocal8Bit(word);

  const cli::ParsedArgs parsed = cli::ParseArgs(
      args, {QStringLiteral("run0"), QStringLiteral("mode")}, {QStringLiteral("remove")});
  for (const QString& word : args) {
    if (const auto v = cli::ToDouble(word)) FUZZ_CHECK(std::isfinite(*v));
    cli::ToInt(word);
  }
  (void)parsed;

  static const QStringList kComputing = {"balance1", "balance2", "tolerance", "trial-mass",
                                         "vector"};
  if (args.isEmpty() || !kComputing.contains(args[0])) return 0;
  const int code = cli::RunCommand(args);
  FUZZ_CHECK(code == cli::kExitOk || code == cli::kExitFailed || code == cli::kExitUsage);
  return 0;
}
