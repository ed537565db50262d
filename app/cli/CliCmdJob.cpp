// job: the balancing job journals of a working directory ("Job1.json", "Job2.json"), for
// scripts and support. show prints one mode's job; resume-check says whether a job waits to be
// resumed.
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <cstdio>

#include "app/cli/CliCommand.h"
#include "balancing/core/JobJournal.h"

namespace vintor::cli {
namespace {

int Failure(const QString& message) {
  std::fprintf(stderr, "vintor-cli: %s\n", message.toLocal8Bit().constData());
  std::fflush(stderr);
  return kExitFailed;
}

// --dir, the current directory without it; empty after the usage message.
QString ReadDir(const ParsedArgs& a) {
  const QString dir = QDir(a.Value(QStringLiteral("dir"), QStringLiteral("."))).absolutePath();
  if (!QFileInfo(dir).isDir()) {
    UsageError(QStringLiteral("no such directory: ") + dir);
    return QString();
  }
  return dir;
}

// The modes --mode names: one, or both without it; empty after the usage message.
std::vector<BalancingMode> ReadModes(const ParsedArgs& a, bool required) {
  const QString mode = a.Value(QStringLiteral("mode"));
  if (mode == QLatin1String("1")) return {BalancingMode::SinglePlane};
  if (mode == QLatin1String("2")) return {BalancingMode::TwoPlane};
  if (!a.Has(QStringLiteral("mode")) && !required)
    return {BalancingMode::SinglePlane, BalancingMode::TwoPlane};
  UsageError(QStringLiteral("--mode 1 or --mode 2 is required"));
  return {};
}

// The journal of `mode` in `dir`, or why there is none to read.
JournalRead Read(const QString& dir, BalancingMode mode) {
  JournalRead r = ReadJournal(JournalPath(dir, mode));
  if (r.Ok() && r.journal.mode != mode) {
    r.problem = JournalProblem::OutOfRange;
    r.detail = QStringLiteral("mode");
  }
  return r;
}

QString Why(BalancingMode mode, const JournalRead& r) {
  const QString name = JournalFileName(mode);
  if (r.problem == JournalProblem::Missing) return name + QStringLiteral(": no job journal");
  return name + QStringLiteral(" cannot be read (") + ProblemText(r.problem) +
         QStringLiteral("): ") + r.detail;
}

int Show(const ParsedArgs& a) {
  const std::vector<BalancingMode> modes = ReadModes(a, true);
  if (modes.empty()) return kExitUsage;
  const QString dir = ReadDir(a);
  if (dir.isEmpty()) return kExitUsage;
  const JournalRead r = Read(dir, modes[0]);
  if (!r.Ok()) return Failure(Why(modes[0], r));
  QJsonObject o = JournalSummary(r.journal);
  o[QStringLiteral("file")] = JournalFileName(modes[0]);
  PrintJson(o);
  return kExitOk;
}

// Exit 0 when a mode has a job that F7 would offer to resume.
int ResumeCheck(const ParsedArgs& a) {
  const std::vector<BalancingMode> modes = ReadModes(a, false);
  if (modes.empty()) return kExitUsage;
  const QString dir = ReadDir(a);
  if (dir.isEmpty()) return kExitUsage;
  QJsonArray resumable, unreadable;
  for (BalancingMode mode : modes) {
    const JournalRead r = Read(dir, mode);
    const int number = mode == BalancingMode::TwoPlane ? 2 : 1;
    if (r.Ok() && !r.journal.finished) {
      resumable.append(
          QJsonObject{{QStringLiteral("mode"), number},
                      {QStringLiteral("changed"),
                       r.journal.changed.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                      {QStringLiteral("nextStep"), RunStepName(r.journal.NextStep())}});
    } else if (!r.Ok() && r.problem != JournalProblem::Missing) {
      unreadable.append(QJsonObject{{QStringLiteral("mode"), number},
                                    {QStringLiteral("problem"), ProblemText(r.problem)}});
    }
  }
  PrintJson(QJsonObject{{QStringLiteral("resumable"), resumable},
                        {QStringLiteral("unreadable"), unreadable}});
  return resumable.isEmpty() ? kExitFailed : kExitOk;
}

int Run(const QStringList& args) {
  const ParsedArgs a = ParseArgs(args, {QStringLiteral("mode"), QStringLiteral("dir")}, {});
  if (!a.error.isEmpty()) return UsageError(a.error);
  if (a.positional.size() != 1) return UsageError(QStringLiteral("show or resume-check expected"));
  if (a.positional[0] == QLatin1String("show")) return Show(a);
  if (a.positional[0] == QLatin1String("resume-check")) return ResumeCheck(a);
  return UsageError(QStringLiteral("unknown action %1").arg(a.positional[0]));
}

const Registrar kJob{{QStringLiteral("job"),
                      QStringLiteral("job show --mode 1|2 [--dir WORKDIR] | job resume-check "
                                     "[--mode 1|2] [--dir WORKDIR]"),
                      Run}};

}  // namespace
}  // namespace vintor::cli
