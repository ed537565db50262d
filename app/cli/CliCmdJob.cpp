// job: the balancing job journals of a working directory ("Job1.json", "Job2.json"), for
// scripts and support. show prints one mode's job; resume-check says whether a job waits to be
// resumed; report writes the job's PDF report.
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include "app/cli/CliCommand.h"
#include "app/cli/CliFiles.h"
#include "balancing/core/JobJournal.h"
#include "measurement/MeasState.h"
#include "platform/Services.h"
#include "platform/TextFile.h"
#include "report/JobReport.h"

namespace vintor::cli {
namespace {

// --dir, the current directory without it; empty after the usage message.
QString ReadDir(const ParsedArgs& a) {
  const QString dir = QDir(a.Value(QStringLiteral("dir"), QStringLiteral("."))).absolutePath();
  // The usage message is printed here; callers see the empty text and return kExitUsage without
  // printing again.
  if (!QFileInfo(dir).isDir()) {
    UsageError(QStringLiteral("no such directory: ") + dir);
    return QString();
  }
  return dir;
}

// The modes --mode names: one, or both without it; empty after the usage message.
std::vector<BalancingMode> ReadModes(const ParsedArgs& a, bool required) {
  const QString mode = a.Value(QStringLiteral("mode"));
  // Any --mode other than 1 or 2 is refused even when not required; only a missing --mode with
  // required false gives both modes, single plane first.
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
  // A readable journal whose stored mode differs from the file's mode is turned into an OutOfRange
  // problem with detail "mode", so every caller treats it as unreadable.
  if (r.Ok() && r.journal.mode != mode) {
    r.problem = JournalProblem::OutOfRange;
    r.detail = QStringLiteral("mode");
  }
  return r;
}

QString Why(BalancingMode mode, const JournalRead& r) {
  const QString name = JournalFileName(mode);
  // A missing journal gets a short text; every other problem names the problem and its detail.
  if (r.problem == JournalProblem::Missing) return name + QStringLiteral(": no job journal");
  return name + QStringLiteral(" cannot be read (") + ProblemText(r.problem) +
         QStringLiteral("): ") + r.detail;
}

int Show(const ParsedArgs& a) {
  // With required true, ReadModes gives either no mode or exactly one, so modes[0] is the only
  // mode.
  const std::vector<BalancingMode> modes = ReadModes(a, true);
  if (modes.empty()) return kExitUsage;
  const QString dir = ReadDir(a);
  if (dir.isEmpty()) return kExitUsage;
  const JournalRead r = Read(dir, modes[0]);
  if (!r.Ok()) return Failure(Why(modes[0], r));
  QJsonObject o = JournalSummary(r.journal);
  // The journal file name is added to the summary so the output says which file was read.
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
    // A job is listed when its journal reads and is not finished; a missing journal is skipped
    // silently, and any other problem goes to unreadable.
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
  // Unreadable journals alone still exit with kExitFailed; only a resumable job gives kExitOk.
  return resumable.isEmpty() ? kExitFailed : kExitOk;
}

// The PDF report of a mode's job, as the correction window's "PDF report" writes it. The
// spectra are scaled with the sensitivities of the directory's Kavero.cfg.
int Report(const ParsedArgs& a) {
  const std::vector<BalancingMode> modes = ReadModes(a, true);
  if (modes.empty()) return kExitUsage;
  const QString dir = ReadDir(a);
  if (dir.isEmpty()) return kExitUsage;
  if (!a.Has(QStringLiteral("output")))
    return UsageError(QStringLiteral("--output FILE.pdf expected"));
  // --output is made absolute against the current directory, not against --dir.
  const QString output = QDir(a.Value(QStringLiteral("output"))).absolutePath();
  const JournalRead r = Read(dir, modes[0]);
  if (!r.Ok()) return Failure(Why(modes[0], r));

  ReportSources src;
  src.workDir = dir;
  // The archive directory is always dir/Arc/Arc1.
  src.arcDir = JoinPath(JoinPath(dir, QStringLiteral("Arc")), QStringLiteral("Arc1"));
  src.now = Svc().clock->Now();
  const QString config = JoinPath(dir, QStringLiteral("Kavero.cfg"));
  // Kavero.cfg is optional: without it Kpr1 and Kpr2 stay as ReportSources starts them, but a file
  // that exists and fails to load stops the report.
  if (QFileInfo::exists(config)) {
    QString error;
    if (!LoadSettings(config, error)) return Failure(error);
    src.Kpr1 = Settings().Kpr1;
    src.Kpr2 = Settings().Kpr2;
  }
  const OutputRules rules = ReportOutputRules(r.journal, src);
  // The rules' input files are passed so that the output path may not be one of the files the
  // report reads.
  if (const QString bad = RefusedOutputs({output}, rules.inputs, dir); !bad.isEmpty())
    return UsageError(bad);
  const JobReport report = BuildJobReport(r.journal, src);
  QString error;
  if (!WriteJobReport(output, report, rules, &error)) return Failure(error);
  QJsonArray notes;
  for (const QString& n : report.notes) notes.append(n);
  PrintJson(QJsonObject{{QStringLiteral("file"), output},
                        {QStringLiteral("mode"), modes[0] == BalancingMode::TwoPlane ? 2 : 1},
                        {QStringLiteral("runs"), static_cast<int>(report.runs.size())},
                        {QStringLiteral("rotor"), report.rotorName},
                        {QStringLiteral("place"), report.place},
                        {QStringLiteral("notes"), notes}});
  return kExitOk;
}

int Run(const QStringList& args) {
  const ParsedArgs a = ParseArgs(
      args, {QStringLiteral("mode"), QStringLiteral("dir"), QStringLiteral("output")}, {});
  if (!a.error.isEmpty()) return UsageError(a.error);
  // Exactly one word names the action; extra words are refused before any action runs.
  if (a.positional.size() != 1)
    return UsageError(QStringLiteral("show, resume-check or report expected"));
  if (a.positional[0] == QLatin1String("show")) return Show(a);
  if (a.positional[0] == QLatin1String("resume-check")) return ResumeCheck(a);
  if (a.positional[0] == QLatin1String("report")) return Report(a);
  return UsageError(QStringLiteral("unknown action %1").arg(a.positional[0]));
}

const Registrar kJob{{QStringLiteral("job"),
                      QStringLiteral("job show --mode 1|2 [--dir WORKDIR] | job resume-check "
                                     "[--mode 1|2] [--dir WORKDIR] | job report --mode 1|2 "
                                     "[--dir WORKDIR] --output FILE.pdf"),
                      Run}};

}  // namespace
}  // namespace vintor::cli
