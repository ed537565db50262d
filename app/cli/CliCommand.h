#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vintor::cli {

// Exit codes shared by every subcommand.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct Command {
  QString name;
  QString usage;  // one line, shown by "vintor-cli help"
  std::function<int(const QStringList& args)> run;
};

std::vector<Command>& Registry();

// Runs the subcommand `args[0]` with the rest of `args`; its exit code. A failure it throws
// ends as the code of its kind: a result or a file write, 1; anything else, a bad argument.
int RunCommand(QStringList args);

// Registers a subcommand from a static object in its own source file.
struct Registrar {
  explicit Registrar(Command command) { Registry().push_back(std::move(command)); }
};

// "--name value" options and positional arguments. Flags listed in `flags` take no value.
struct ParsedArgs {
  std::map<QString, QString> options;
  QStringList positional;
  QString error;  // non-empty when the words were off
  bool Has(const QString& name) const { return options.count(name) != 0; }
  QString Value(const QString& name, const QString& fallback = {}) const;
};
ParsedArgs ParseArgs(const QStringList& args, const QStringList& valueOptions,
                     const QStringList& flags);

// Strict number readers for option values (C locale, whole text).
std::optional<double> ToDouble(const QString& text);
std::optional<long long> ToInt(const QString& text);

// What the commands that analyse recordings already on disk share (CliCmdAnalysis.cpp).
// The one recording a command names, in `dat`; the reason when the words are off (empty: none).
QString OneRecording(const ParsedArgs& p, QString* dat);
// Sensitivities and offsets: Kavero.cfg when given, else 20, 20, 0, 0.
bool LoadSettings(const QString& configPath, QString& error);
// The measurement state starts afresh; the settings just loaded stay.
void ResetProgramStateKeepingSettings();
// A recording named on the command line: an existing file holding at least one frame.
bool CheckRecording(const QString& path, QString& error);
// Gain code from --par (first character of the file) or --gain; nullopt when neither is given.
bool ReadGain(const ParsedArgs& p, std::optional<int16_t>& gain, QString& error);
// The raw parameter file filed beside a recording: the same stem with ".par" (".PAR" beside
// an upper-case ".DAT").
QString ParBeside(const QString& dat);

// One-line error on stderr; returns kExitUsage.
int UsageError(const QString& message);
// One-line error on stderr for a job that failed; returns kExitFailed.
int Failure(const QString& message);

// A result that cannot be given: a number that is not finite (JSON would show it as null).
// The command fails with the message (exit 1) and prints nothing of that result.
class ResultError : public std::runtime_error {
 public:
  explicit ResultError(const QString& message);
};
// The first member of `object` (nested members as "a.b", array items as "a[2]") holding a
// number that is not finite; empty when there is none.
QString NonFiniteMember(const QJsonObject& object);
// Prints one JSON object on one line to stdout; throws ResultError when a number in it is not
// finite.
void PrintJson(const QJsonObject& object);

}  // namespace vintor::cli
