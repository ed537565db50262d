// The acquisition device of the commands that record (--module, --device, --channels), and the
// commands about devices: devices (the inputs there are) and calibrate (a sound-card input from a
// reference).
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <cmath>

#include "acquisition/SoundCalibration.h"
#include "app/cli/CliCommand.h"
#include "app/cli/CliFiles.h"
#include "app/cli/CliTerminal.h"
#include "app/core/DeviceChoice.h"
#include "app/core/ModuleConfig.h"
#include "platform/SoundCapture.h"
#include "platform/TextFile.h"

namespace vintor::cli {

// Starts from the module config file of dir, then lets --module, --device and --channels override
// it. Lines the file does not understand are printed but do not fail. The kind is settled before
// the --device check, so that check uses the final kind: with sound in the file and no --module,
// --device X is accepted; with sim in the file, it needs --module sound. Any error returns before
// devices.Apply, which leaves devices unchanged.
bool ChooseModule(const ParsedArgs& p, const QString& dir, DeviceChoice& devices, QString& error) {
  ModuleChoice choice;
  const QString path = JoinPath(dir, kModuleConfigName);
  for (const QString& problem : LoadModuleConfig(path, choice).problems)
    PrintLine(path + QStringLiteral(" ") + problem + QStringLiteral(": not understood"));
  if (p.Has(QStringLiteral("module"))) {
    const auto kind = ModuleFromToken(p.Value(QStringLiteral("module")));
    if (!kind) {
      error = QStringLiteral("--module must be sim or sound");
      return false;
    }
    choice.kind = *kind;
  }
  if ((p.Has(QStringLiteral("device")) || p.Has(QStringLiteral("channels"))) &&
      choice.kind != ModuleKind::SoundCard) {
    error = QStringLiteral("--device and --channels go with --module sound");
    return false;
  }
  if (p.Has(QStringLiteral("device"))) choice.device = p.Value(QStringLiteral("device"));
  if (p.Has(QStringLiteral("channels"))) {
    AcqChannelMap map;
    if (!ParseChannelMap(p.Value(QStringLiteral("channels")), 0, &map, &error)) {
      // The parser's message is prefixed so the user sees which option it came from.
      error = QStringLiteral("--channels: ") + error;
      return false;
    }
    choice.map = map;
  }
  devices.Apply(choice);
  return true;
}

namespace {

// The simulated module is always printed first with fixed values, then one line per sound input
// found; each line's channelMap is the default map for that input's channel count, written as
// text.
int RunDevices(const QStringList& args) {
  const ParsedArgs p = ParseArgs(args, {}, {});
  if (!p.error.isEmpty()) return UsageError(p.error);
  if (!p.positional.isEmpty()) return UsageError("unexpected argument " + p.positional.first());
  QJsonObject module;
  module["module"] = QStringLiteral("sim");
  module["name"] = QStringLiteral("E-154");
  module["description"] = QStringLiteral("L-Card E-154 module (simulated)");
  module["channels"] = 4;
  PrintJson(module);
  for (const AcqInput& i : SoundInputs()) {
    QJsonObject o;
    o["module"] = QStringLiteral("sound");
    o["name"] = i.name;
    o["description"] = i.description;
    o["channels"] = i.channels;
    o["rate"] = i.rate;
    o["default"] = i.isDefault;
    o["channelMap"] = ChannelMapText(DefaultChannelMap(i.channels));
    PrintJson(o);
  }
  return kExitOk;
}

int RunCalibrate(const QStringList& args) {
  const ParsedArgs p = ParseArgs(args, {"input", "sine", "square", "device", "seconds", "dir"}, {});
  if (!p.error.isEmpty()) return UsageError(p.error);
  if (!p.positional.isEmpty()) return UsageError("unexpected argument " + p.positional.first());
  const auto input = ToInt(p.Value("input", "1"));
  // --input defaults to 1 and must lie from 1 to 64.
  if (!input || *input < 1 || *input > 64) return UsageError("--input must be a card input from 1");
  // Exactly one of --sine and --square: both or neither is refused, and the one given picks the
  // reference voltage read next.
  if (p.Has("sine") == p.Has("square")) return UsageError("calibrate needs --sine V or --square V");
  const auto volts = ToDouble(p.Value(p.Has("sine") ? "sine" : "square"));
  // Written as !(x > 0) so that a NaN, for which x <= 0 is false, is refused too.
  if (!volts || !(*volts > 0)) return UsageError("the reference must be a voltage above 0");
  const auto seconds = ToDouble(p.Value("seconds", "3"));
  // --seconds defaults to 3 and must lie from 1 to 60.
  if (!seconds || *seconds < 1 || *seconds > 60) return UsageError("--seconds must be 1 to 60");
  const QString dir = QDir(p.Value("dir", ".")).absolutePath();
  if (!QFileInfo(dir).isDir()) return UsageError("no such directory: " + dir);

  const QString path = JoinPath(dir, kModuleConfigName);
  // The config file is the only output and is checked before anything is recorded, so a refused
  // path costs no recording.
  if (const QString bad = RefusedOutputs({path}, {}, dir); !bad.isEmpty()) return UsageError(bad);
  ModuleChoice choice;
  // The existing config is loaded first so that the other inputs and the device stay as they were
  // when the file is saved again; problems in it are ignored here.
  LoadModuleConfig(path, choice);
  if (p.Has("device")) choice.device = p.Value("device");
  std::vector<float> x;
  double rate = 0.0;
  QString error;
  std::unique_ptr<SoundCapture> capture = MakeQtSoundCapture();
  SoundCalibration cal;
  // A failed recording is put into cal.error, so it leaves through the same JSON error line as a
  // failed calibration.
  if (!RecordSoundInput(*capture, choice.device, int(*input), *seconds, &x, &rate, &error)) {
    cal.error = error;
  } else if (p.Has("sine")) {
    cal = CalibrateFromSine(x, rate, *volts, choice.Input(int(*input)).cornerHz);
    cal.cornerHz = choice.Input(int(*input)).cornerHz;  // a sine measures no roll-off
  } else {
    cal = CalibrateFromSteps(x, rate, *volts);
  }
  QJsonObject out;
  out["input"] = int(*input);
  if (!cal.error.isEmpty()) {
    out["error"] = cal.error;
    PrintJson(out);
    return kExitFailed;
  }
  // Only this input's calibration is replaced, and only after a calibration without error.
  choice.SetInput(int(*input), SoundInputCal{cal.voltsFullScale, cal.cornerHz});
  if (!SaveModuleConfig(path, choice, &error)) {
    out["error"] = path + QStringLiteral(": ") + error;
    PrintJson(out);
    return kExitFailed;
  }
  out["voltsFullScale"] = cal.voltsFullScale;
  out["cornerHz"] = cal.cornerHz;
  out["hz"] = cal.hz;
  // The lowest corrected frequency converted to rpm and rounded: 2 Hz gives 60 × 2 = 120 rpm.
  out["lowestRpm"] = std::round(60.0 * LowestCorrectedHz(cal.cornerHz));
  // The step count is reported only for the square-wave reference, which is the only one that
  // measures steps.
  if (p.Has("square")) out["steps"] = cal.steps;
  out["file"] = path;
  PrintJson(out);
  return kExitOk;
}

Registrar regDevices{{"devices", "devices", RunDevices}};
Registrar regCalibrate{
    {"calibrate",
     "calibrate --sine V_RMS | --square V_PP [--input N] [--device NAME] [--seconds S] "
     "[--dir WORKDIR]",
     RunCalibrate}};

}  // namespace
}  // namespace vintor::cli
