// The broadband job of the charts window on a recording already on disk: Output.txt with the
// running-peak marks, and the 16-line groups between two limits.
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include "app/cli/CliCommand.h"
#include "app/cli/CliFiles.h"
#include "measurement/Broadband.h"
#include "measurement/MeasMath.h"
#include "measurement/RawRecording.h"

namespace vintor::cli {
namespace {

// The recording is read and its channel means are taken. Every line is written to the output file,
// and then the 16-line groups between --begin and --end are averaged and summarised as JSON.
int RunBroadband(const QStringList& args) {
  const ParsedArgs p = ParseArgs(args, {"output", "begin", "end"}, {});
  if (!p.error.isEmpty()) return UsageError(p.error);
  // Exactly one recording is accepted. The message names the first extra argument when there are
  // several.
  if (p.positional.size() != 1)
    return UsageError(p.positional.isEmpty()
                          ? QStringLiteral("name one recording FILE.dat")
                          : QStringLiteral("unexpected argument ") + p.positional[1]);
  const QString dat = p.positional[0];
  if (const QString bad = BadInputFile(dat); !bad.isEmpty()) return UsageError(bad);
  // Limits count lines from 1, and --begin defaults to the first.
  const std::optional<long long> begin = ToInt(p.Value("begin", QStringLiteral("1")));
  if (!begin || *begin < 1) return UsageError("--begin must be a whole number from 1");
  std::optional<long long> end;
  if (p.Has("end")) {
    end = ToInt(p.Value("end"));
    if (!end || *end < 1) return UsageError("--end must be a whole number from 1");
  }
  const QString output = p.Value("output", QStringLiteral("Output.txt"));
  // The output name is checked against the recording before anything is written.
  if (const QString bad = RefusedOutputs({output}, {dat}, QDir::currentPath()); !bad.isEmpty())
    return UsageError(bad);
  // A file shorter than one frame gives nothing to average, so it fails before being read.
  if (QFileInfo(dat).size() < kRawFrameBytes)
    return Failure(QStringLiteral("%1 holds no whole frame: nothing to measure").arg(dat));
  try {
    const RawRecording rec = RawRecording::Read(dat);
    const ChannelMeans means = ChannelMeansOf(rec.data(), rec.frames());
    const std::vector<OutputLine> lines = BroadbandLines(rec.data(), rec.frames(), means);
    WriteOutputFile(output, lines);
    int marks = 0;
    int32_t peak = 0;
    for (const OutputLine& l : lines) {
      // A mark is any line whose c3 is not zero, and peak is the largest c3, which stays 0 if
      // there are no marks.
      if (l.c3 != 0) ++marks;
      peak = std::max(peak, l.c3);
    }
    // The window's first view: up to a tenth of the recording.
    const auto n = static_cast<int64_t>(lines.size());
    const int64_t last = end ? *end : Nearest(static_cast<double>(n) / 10.0);
    const std::vector<GroupAverage> groups = GroupAverages(lines, *begin, last);
    // Output.txt is written; the chart between the limits would be empty.
    if (groups.empty())
      return Failure(QStringLiteral("no point of 16 lines lies from --begin %1 to --end %2 of "
                                    "the %3 lines of %4")
                         .arg(*begin)
                         .arg(last)
                         .arg(n)
                         .arg(dat));
    QJsonObject out;
    out["file"] = dat;
    out["output"] = output;
    out["lines"] = static_cast<qint64>(n);
    out["AdcMean1"] = means.mean1;
    out["AdcMean2"] = means.mean2;
    out["marks"] = marks;
    out["peak"] = peak;
    out["begin"] = *begin;
    out["end"] = static_cast<qint64>(last);
    out["points"] = static_cast<qint64>(groups.size());
    if (!groups.empty()) {
      out["firstPoint"] = static_cast<qint64>(groups.front().frame);
      out["lastPoint"] = static_cast<qint64>(groups.back().frame);
    }
    PrintJson(out);
  } catch (const WriteError&) {
    throw;
  } catch (const MeasError& e) {
    return UsageError(QString::fromStdString(e.what()));
  }
  return kExitOk;
}

Registrar regBroadband{
    {"broadband", "broadband FILE.dat [--output Output.txt] [--begin B] [--end E]", RunBroadband}};

}  // namespace
}  // namespace vintor::cli
