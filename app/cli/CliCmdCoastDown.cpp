// vintor-cli coastdown: a run-up or coast-down recording already on disk analysed as the
// "Run-up / coast-down" window does it: one JSON line per point, then the critical speeds.
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include "app/cli/CliCommand.h"
#include "app/cli/CliTerminal.h"
#include "measurement/CoastDown.h"
#include "measurement/MeasState.h"
#include "measurement/RawRecording.h"

namespace vintor::cli {
namespace {

// The Q key is always present and holds JSON null when hasQ is false. The margin keys are added
// only when service is above 0, and RunCoastDown leaves service at 0 when --service is absent, so
// without it a peak carries no margin, warn or apiMargin.
QJsonObject PeakJson(const SpeedPeak& c, double service) {
  QJsonObject o{{"channel", c.channel},
                {"rpm", c.rpm},
                {"amplitude", c.amplitude},
                {"phaseChange", c.phaseChange},
                {"Q", c.hasQ ? QJsonValue(c.Q) : QJsonValue()},
                {"n1", c.n1},
                {"n2", c.n2},
                {"points", c.points}};
  if (service > 0) {
    const SeparationMargin m = MarginTo(c, service);
    o["margin"] = m.percent;
    o["warn"] = m.warn;
    // apiMargin is null when the required margin is not known for this peak, while margin and warn
    // are written either way.
    o["apiMargin"] = m.requiredKnown ? QJsonValue(m.required) : QJsonValue();
  }
  return o;
}

int RunCoastDown(const QStringList& args) {
  const ParsedArgs p = ParseArgs(args, {"par", "config", "revs", "service"}, {"slow-roll"});
  QString dat;
  if (const QString bad = OneRecording(p, &dat); !bad.isEmpty()) return UsageError(bad);
  QString error;
  if (!CheckRecording(dat, error)) return UsageError(error);
  // --revs defaults to 1 and becomes revsPerPoint, the revolutions folded into each track point;
  // 0, 1001 or a fraction are refused.
  const auto revs = ToInt(p.Value("revs", "1"));
  if (!revs || *revs < 1 || *revs > 1000)
    return UsageError("--revs must be a whole number from 1 to 1000");
  double service = 0.0;
  if (p.Has("service")) {
    const auto s = ToDouble(p.Value("service"));
    if (!s || *s <= 0) return UsageError("--service must be a speed in rpm above 0");
    service = *s;
  }
  int16_t gain = 0;
  try {
    // Without --par the gain comes from the .par file found beside the recording by ParBeside; a
    // MeasError from either file becomes a usage error.
    gain = ReadParFile(p.Has("par") ? p.Value("par") : ParBeside(dat));
  } catch (const MeasError& e) {
    return UsageError(QString::fromStdString(e.what()));
  }
  // The settings are loaded before the reset, whose name says it keeps them, and the gain is
  // stored after it so that the reset cannot overwrite it; the channel scales below are read only
  // once both are in place.
  if (!LoadSettings(p.Value("config"), error)) return UsageError(error);
  ResetProgramStateKeepingSettings();
  Meas().GainCode = gain;

  CoastDownOptions o;
  o.track.revsPerPoint = static_cast<int>(*revs);
  o.track.scale1 = ChanScale(1);
  o.track.scale2 = ChanScale(2);
  o.slowRoll = p.Has("slow-roll");
  CoastDownAnalysis a;
  try {
    a = AnalyseCoastDownFile(dat, o);
  } catch (const MeasError& e) {
    return UsageError(QString::fromStdString(e.what()));
  }
  // A failed analysis prints its message as plain text and again as one JSON line with the file,
  // then exits with kExitFailed.
  if (!a.ok()) {
    PrintLine(a.message);
    PrintJson({{"file", dat}, {"error", a.message}});
    return kExitFailed;
  }
  // One JSON line per track point: amplitude and phase of both channels at that speed and time.
  for (const TrackPoint& pt : a.track.points)
    PrintJson({{"rpm", pt.rpm},
               {"V1o", pt.V1o},
               {"F1", pt.F1},
               {"V2o", pt.V2o},
               {"F2", pt.F2},
               {"time", pt.time}});
  // Critical speeds and the other peaks share the PeakJson layout; edge peaks only say which end
  // of the speed range (top or bottom) they sit at.
  QJsonArray critical, peaks, edge;
  for (const SpeedPeak& c : a.speeds.critical) critical.append(PeakJson(c, service));
  for (const SpeedPeak& c : a.speeds.peaksOnly) peaks.append(PeakJson(c, service));
  for (const EdgePeak& e : a.speeds.edge)
    edge.append(QJsonObject{{"channel", e.channel},
                            {"rpm", e.rpm},
                            {"amplitude", e.amplitude},
                            {"end", e.top ? "top" : "bottom"}});
  // The summary is the last line, after every point line, so a script can take the final line as
  // the result.
  PrintJson({{"file", dat},
             {"points", static_cast<int>(a.track.points.size())},
             {"rpmMin", a.track.rpmMin},
             {"rpmMax", a.track.rpmMax},
             {"leftOut", a.track.leftOut},
             {"notes", QJsonArray::fromStringList(a.track.notes)},
             {"critical", critical},
             {"peaks", peaks},
             {"edge", edge}});
  return kExitOk;
}

Registrar reg{{"coastdown",
               "coastdown FILE.dat [--par FILE.par] [--config Kavero.cfg] [--revs N] "
               "[--service RPM] [--slow-roll]",
               RunCoastDown}};

}  // namespace
}  // namespace vintor::cli
