// balance-ls: the least-squares correction over several points (a channel at a speed each) from
// run vectors given on the command line, printed as one JSON object with the correction
// window's texts, the predicted residual at every point and the condition of the system.
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <cmath>
#include <cstdio>

#include "app/cli/CliBalanceArgs.h"
#include "app/cli/CliCommand.h"
#include "balancing/core/MultiSpeedTable.h"
#include "balancing/core/MultiSpeedView.h"
#include "platform/DecimalSeparator.h"

namespace vintor::cli {
namespace {

// This copies amplitude and phase pairwise, keeping point order, so index i still means point i.
std::vector<PointReading> Readings(const std::vector<Polar>& list) {
  std::vector<PointReading> out;
  for (const Polar& p : list) out.push_back({p.amplitude, p.phase});
  return out;
}

// JSON has no NaN or infinity, so a non-finite condition number is emitted as null.
QJsonValue FiniteOrNull(double v) { return std::isfinite(v) ? QJsonValue(v) : QJsonValue(); }

// This is for failures of the job itself, as opposed to bad arguments. The message goes to stderr
// with the tool prefix, and the exit code is kExitFailed.
int Failure(const QString& message) {
  std::fprintf(stderr, "vintor-cli: %s\n", message.toLocal8Bit().constData());
  std::fflush(stderr);
  return kExitFailed;
}

// --dir (the current folder without it) and the multi-speed table in it.
bool OpenTable(const ParsedArgs& a, BalTable& table, QString& error, bool& usage) {
  // When --dir is absent, "." resolves to the current folder.
  const QString dir = QDir(a.Value(QStringLiteral("dir"), QStringLiteral("."))).absolutePath();
  // The usage flag lets callers tell the two cases apart: a missing directory is a usage error,
  // while a table that will not open is a run failure.
  usage = !QFileInfo(dir).isDir();
  if (usage) {
    error = QStringLiteral("no such directory: ") + dir;
    return false;
  }
  if (table.Open(dir)) return true;
  error = table.ErrorText();
  return false;
}

// --rotor NAME: the stored coefficients, trial masses, radii and blade count instead of trial
// runs; the runs must then cover the rotor's points.
int UseRotor(const ParsedArgs& a, LsInput& in, int32_t& blades, QString& name) {
  // Every option the rotor record supplies is refused, so a stored value and a command-line value
  // can never conflict.
  for (const char* own : {"run1", "run2", "trial-mass1", "trial-mass2", "radius1", "radius2",
                          "blades", "save", "speeds", "channels"})
    if (a.Has(QString::fromLatin1(own)))
      return UsageError(QStringLiteral("--%1 cannot go with --rotor: the rotor's record gives it")
                            .arg(QString::fromLatin1(own)));
  BalTable table(TableKind::KftMs);
  QString error;
  bool usage = false;
  if (!OpenTable(a, table, error, usage)) return usage ? UsageError(error) : Failure(error);
  name = a.Value(QStringLiteral("rotor"));
  const auto rotor = FindMsRotor(table, name, &error);
  if (!rotor) return Failure(error);
  // The record must have been saved for the same plane count as --planes.
  if (rotor->planes != in.planes)
    return UsageError(QStringLiteral("rotor \"%1\" has %2 plane(s)").arg(name).arg(rotor->planes));
  // The masses, radii and blades given by the record overwrite anything set earlier in
  // RunBalanceLs.
  in.known = rotor->coeffs;
  in.TrialM1 = rotor->TrialM1;
  in.TrialM2 = rotor->TrialM2;
  in.PlaceRadius1 = rotor->PlaceRadius1;
  in.PlaceRadius2 = rotor->PlaceRadius2;
  blades = rotor->BladeCount;
  return kExitOk;
}

// Arguments are validated and LsInput is filled, from run0 plus either trial runs or a stored
// rotor. After SolveLeastSquares, the result is printed, and it is saved as a rotor record only if
// the solve succeeded. Usage problems return before the solve; table errors after it return a
// failure.
int RunBalanceLs(const QStringList& args) {
  const ParsedArgs a = ParseArgs(
      args,
      {QStringLiteral("planes"), QStringLiteral("run0"), QStringLiteral("run1"),
       QStringLiteral("run2"), QStringLiteral("trial-mass1"), QStringLiteral("trial-mass2"),
       QStringLiteral("radius1"), QStringLiteral("radius2"), QStringLiteral("weights"),
       QStringLiteral("blades"), QStringLiteral("rotor"), QStringLiteral("save"),
       QStringLiteral("speeds"), QStringLiteral("channels"), QStringLiteral("dir")},
      {QStringLiteral("minimax"), QStringLiteral("remove")});
  if (!a.error.isEmpty()) return UsageError(a.error);
  if (!a.positional.isEmpty()) return UsageError(QStringLiteral("unexpected ") + a.positional[0]);

  LsInput in;
  const auto planes = ToInt(a.Value(QStringLiteral("planes")));
  // Any value other than 1 or 2, including a missing or non-numeric one, is rejected.
  if (!planes || (*planes != 1 && *planes != 2))
    return UsageError(QStringLiteral("--planes needs 1 or 2"));
  in.planes = static_cast<int>(*planes);
  const bool two = in.planes == 2;
  const bool stored = a.Has(QStringLiteral("rotor"));

  QString error;
  int32_t blades = 0;
  // These run in every mode. With --rotor, UseRotor later refuses --radius1, --radius2 and
  // --blades anyway.
  if (!ReadRadius(a, QStringLiteral("radius1"), in.PlaceRadius1, error) ||
      !ReadRadius(a, QStringLiteral("radius2"), in.PlaceRadius2, error) ||
      !ReadBlades(a, blades, error))
    return UsageError(error);
  const std::pair<QString, double*> masses[2] = {{QStringLiteral("trial-mass1"), &in.TrialM1},
                                                 {QStringLiteral("trial-mass2"), &in.TrialM2}};
  // The loop is skipped entirely with --rotor. With --planes 1, j=1 lies beyond the planes, so
  // --trial-mass2 is refused rather than required.
  for (int j = 0; j < 2 && !stored; ++j) {
    const auto& [name, target] = masses[j];
    if (j >= in.planes) {
      if (a.Has(name)) return UsageError(QStringLiteral("--%1 is for two planes").arg(name));
      continue;
    }
    if (!a.Has(name)) return UsageError(QStringLiteral("--%1 is required").arg(name));
    const auto v = ToDouble(a.Value(name));
    // !(*v > 0.0) rejects zero, negative values and NaN alike.
    if (!v || !(*v > 0.0))
      return UsageError(QStringLiteral("--%1 needs a trial mass greater than 0 g").arg(name));
    *target = *v;
  }
  if (!two && a.Has(QStringLiteral("radius2")))
    return UsageError(QStringLiteral("--radius2 is for two planes"));

  const QString runs[3] = {QStringLiteral("run0"), QStringLiteral("run1"), QStringLiteral("run2")};
  // With --rotor only run0 is read. Otherwise, with --planes 1, k=2 (run2) is beyond the planes
  // and refused. Run k goes to trial[k-1].
  for (int k = 0; k < (stored ? 1 : 3); ++k) {
    const QString& name = runs[k];
    if (k > in.planes) {
      if (a.Has(name)) return UsageError(QStringLiteral("--%1 is for two planes").arg(name));
      continue;
    }
    if (!a.Has(name)) return UsageError(QStringLiteral("--%1 is required").arg(name));
    const auto list = ToPolarList(a.Value(name));
    if (!list)
      return UsageError(QStringLiteral("--%1 needs V@F,V@F,... (one per point)").arg(name));
    (k == 0 ? in.run0 : in.trial[static_cast<size_t>(k - 1)]) = Readings(*list);
  }
  if (a.Has(QStringLiteral("weights"))) {
    const auto w = ToNumbers(a.Value(QStringLiteral("weights")), -1);
    if (!w) return UsageError(QStringLiteral("--weights needs w,w,... (one number per point)"));
    in.weights = *w;
  }
  in.minimax = a.Has(QStringLiteral("minimax"));
  QString rotorName;
  // This comes after the runs are read, since UseRotor checks the plane count and loads the
  // record's masses, radii and blades into in and blades.
  if (stored) {
    if (const int rc = UseRotor(a, in, blades, rotorName); rc != kExitOk) return rc;
  }
  // The shape checks happen here, such as run lengths against each other and the weights, and a
  // problem counts as a usage error.
  const QString problem = LsInputProblem(in);
  if (!problem.isEmpty()) return UsageError(QStringLiteral("cannot balance: ") + problem);

  // --save NAME: the coefficients of these trial runs, for later jobs on the rotor.
  MsRotor save;
  if (a.Has(QStringLiteral("save"))) {
    save.name = a.Value(QStringLiteral("save"));
    save.planes = in.planes;
    // --channels defaults to 2 when only --save is given.
    const auto channels = ToInt(a.Value(QStringLiteral("channels"), QStringLiteral("2")));
    if (!channels || (*channels != 1 && *channels != 2))
      return UsageError(QStringLiteral("--channels needs 1 or 2"));
    save.channels = static_cast<int>(*channels);
    const auto speeds = ToNumbers(a.Value(QStringLiteral("speeds")), -1);
    // --speeds is mandatory for --save; a given but malformed list fails too.
    if (!a.Has(QStringLiteral("speeds")) || !speeds)
      return UsageError(QStringLiteral("--save needs --speeds R,R,... (rev/min)"));
    save.speeds = *speeds;
    save.TrialM1 = in.TrialM1, save.TrialM2 = in.TrialM2;
    save.PlaceRadius1 = in.PlaceRadius1, save.PlaceRadius2 = in.PlaceRadius2;
    save.BladeCount = blades;
    if (const QString bad = MsRotorProblem(save); !bad.isEmpty())
      return UsageError(QStringLiteral("cannot save: ") + bad);
    // The record must describe exactly as many points as the runs hold, or the saved coefficients
    // would not line up with its speeds.
    if (save.Points() != in.Points())
      return UsageError(QStringLiteral("--speeds and --channels make %1 points, the runs have %2")
                            .arg(save.Points())
                            .arg(in.Points()));
  } else if (a.Has(QStringLiteral("speeds")) || a.Has(QStringLiteral("channels"))) {
    // Without --save these options would have no effect, so they are refused.
    return UsageError(QStringLiteral("--speeds and --channels belong to --save"));
  }

  SetDecimalSeparatorOverride(QLatin1Char('.'));
  const CorrectionMethod method =
      a.Has(QStringLiteral("remove")) ? CorrectionMethod::RemoveMass : CorrectionMethod::AddMass;
  // SolveLeastSquares works on the local LsInput only, without the shared state the
  // balance1/balance2 commands use.
  const LsResult r = SolveLeastSquares(in);

  QJsonObject o;
  o[QStringLiteral("ok")] = r.ok;
  if (!r.ok) {
    // Every failed solve reports the same kTrialMassWrong message, with the specific cause carried
    // in failure.
    o[QStringLiteral("message")] = kTrialMassWrong;
    o[QStringLiteral("failure")] = FailureCode(r.failure);
  }
  o[QStringLiteral("planes")] = in.planes;
  o[QStringLiteral("points")] = in.Points();
  o[QStringLiteral("method")] = MethodName(method);
  o[QStringLiteral("minimax")] = in.minimax;
  o[QStringLiteral("condition")] = FiniteOrNull(r.condition);
  // Ill-conditioning is a warning only and does not change ok.
  if (r.illConditioned) o[QStringLiteral("warning")] = kLsIllConditioned;
  if (r.ok) {
    QJsonArray residual, phase, percent;
    for (const Cx& v : r.residual) {
      // Each complex residual is turned into amplitude and phase according to the plane count.
      const PointReading p = LsPointReading(in.planes, v);
      residual.append(p.amplitude);
      phase.append(p.phase);
    }
    o[QStringLiteral("residual")] = residual;
    o[QStringLiteral("residualPhase")] = phase;
    o[QStringLiteral("worstResidual")] = r.worstResidual;
    for (int j = 0; j < in.planes; ++j) percent.append(r.plane[static_cast<size_t>(j)].percent);
    o[QStringLiteral("percent")] = percent;
    o[QStringLiteral("unit")] = r.grams ? QStringLiteral("g") : QStringLiteral("%");
    o[QStringLiteral("solutions")] = r.solutions;
  }
  // The texts are produced on failure too, so the JSON always carries what the window would show.
  PutTexts(o, LsCorrectionTexts(r, in, method, blades), two);
  if (stored) o[QStringLiteral("rotor")] = rotorName;
  // The table is opened only now, after a successful solve, so a failed solve writes nothing.
  // isNull is true only when --save was not given.
  if (r.ok && !save.name.isNull()) {
    save.coeffs = r.coeffs;
    BalTable table(TableKind::KftMs);
    bool usage = false;
    if (!OpenTable(a, table, error, usage)) return usage ? UsageError(error) : Failure(error);
    const auto number = SaveMsRotor(table, save, &error);
    if (!number) return Failure(error);
    // This is the number SaveMsRotor gave the new record in the table.
    o[QStringLiteral("record")] = *number;
  }
  PrintJson(o);
  return r.ok ? kExitOk : kExitFailed;
}

Registrar reg{{QStringLiteral("balance-ls"),
               QStringLiteral("balance-ls --planes 1|2 --run0 V@F,V@F,... --run1 ... [--run2 ...] "
                              "--trial-mass1 G [--trial-mass2 G] [--radius1 MM] [--radius2 MM] "
                              "[--weights w,...] [--minimax] [--remove] [--blades N] "
                              "[--save NAME --speeds R,R,... [--channels 1|2] | --rotor NAME] "
                              "[--dir WORKDIR]"),
               RunBalanceLs}};

}  // namespace
}  // namespace vintor::cli
