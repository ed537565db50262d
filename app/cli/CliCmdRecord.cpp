// vintor-cli record: one acquisition from the ADC module into Test.dat / Test.par.
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <csignal>
#include <cstdio>

#include "acquisition/AdcAcquire.h"
#include "app/cli/CliCommand.h"
#include "app/cli/CliFiles.h"
#include "app/cli/CliTerminal.h"
#include "measurement/MeasObserver.h"
#include "measurement/MeasState.h"
#include "platform/Services.h"
#include "platform/SimAdc.h"
#include "platform/TextFile.h"

namespace vintor::cli {
namespace {

int RunRecord(const QStringList& args) {
  const ParsedArgs p = ParseArgs(args, {"blocks", "gain", "rate", "dir", "sim-file"}, /*flags=*/{});
  if (!p.error.isEmpty()) return UsageError(p.error);
  if (!p.positional.isEmpty()) return UsageError("unexpected argument " + p.positional.first());
  if (!p.Has("blocks")) return UsageError("record needs --blocks N");
  const auto blocks = ToInt(p.Value("blocks"));
  // The count is stored in the 16-bit Dlit field, hence the upper bound of 32767.
  if (!blocks || *blocks < 1 || *blocks > 32767)
    return UsageError("--blocks must be a whole number from 1 to 32767");
  const auto gain = ToInt(p.Value("gain", "0"));
  // --gain defaults to 0 and becomes the 16-bit GainCode.
  if (!gain || *gain < 0 || *gain > 3) return UsageError("--gain must be 0, 1, 2 or 3");
  const auto rate = ToDouble(p.Value("rate", "100"));
  // --rate is in kHz, defaults to 100 and must be above 0 and at most 1000.
  if (!rate || *rate <= 0 || *rate > 1000) return UsageError("--rate must be above 0 kHz");
  QString dir, simFile;
  if (const QString bad = ResolveWorkDir(p, &dir, &simFile); !bad.isEmpty()) return UsageError(bad);
  const QStringList outputs = {JoinPath(dir, QStringLiteral("Test.dat")),
                               JoinPath(dir, QStringLiteral("Test.par"))};
  // Test.dat and Test.par are refused if either is the simulator file, which is passed as an
  // input.
  if (const QString bad = RefusedOutputs(outputs, {simFile}, dir); !bad.isEmpty())
    return UsageError(bad);

  // The reset comes first; the paths and measurement fields set after it are what AdcAcquire then
  // reads.
  ResetProgramState();
  ProgramPaths& paths = Paths();
  paths.WorkDir = QDir::cleanPath(dir);
  paths.TestDatPath = JoinPath(paths.WorkDir, QStringLiteral("Test.dat"));
  paths.TestParPath = JoinPath(paths.WorkDir, QStringLiteral("Test.par"));
  MeasState& m = Meas();
  m.Dlit = static_cast<int16_t>(*blocks);
  m.GainCode = static_cast<int16_t>(*gain);
  m.AdcRate = *rate;
  DefaultSimAdc().SetConfigFile(simFile);

  {
    // The terminal session lives only as long as the acquisition, so it has ended before the JSON
    // line is printed.
    TerminalSession terminal;
    AdcAcquire();
  }

  QJsonObject out;
  out["AcqStatus"] = m.AcqStatus;
  out["GainText"] = m.GainText;
  out["file"] = paths.TestDatPath;
  // A missing Test.dat reports 0 bytes; the size goes into JSON as a double.
  out["bytes"] =
      QFileInfo(paths.TestDatPath).exists() ? double(QFileInfo(paths.TestDatPath).size()) : 0.0;
  PrintJson(out);
  // AcqStatus 1 is the only value that exits with kExitOk.
  return m.AcqStatus == 1 ? kExitOk : kExitFailed;
}

Registrar reg{{"record",
               "record --blocks N [--gain G] [--rate KHZ] [--dir WORKDIR] [--sim-file FILE]",
               RunRecord}};

}  // namespace
}  // namespace vintor::cli
