// balance-ls: the least-squares correction over several points (a channel at a speed each) from
// run vectors given on the command line, printed as one JSON object with the correction
// window's texts, the predicted residual at every point and the condition of the system.
#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

#include "app/cli/CliBalanceArgs.h"
#include "app/cli/CliCommand.h"
#include "balancing/core/MultiSpeedView.h"
#include "platform/DecimalSeparator.h"

namespace vintor::cli {
namespace {

std::vector<PointReading> Readings(const std::vector<Polar>& list) {
  std::vector<PointReading> out;
  for (const Polar& p : list) out.push_back({p.amplitude, p.phase});
  return out;
}

QJsonValue FiniteOrNull(double v) { return std::isfinite(v) ? QJsonValue(v) : QJsonValue(); }

int RunBalanceLs(const QStringList& args) {
  const ParsedArgs a =
      ParseArgs(args,
                {QStringLiteral("planes"), QStringLiteral("run0"), QStringLiteral("run1"),
                 QStringLiteral("run2"), QStringLiteral("trial-mass1"),
                 QStringLiteral("trial-mass2"), QStringLiteral("radius1"),
                 QStringLiteral("radius2"), QStringLiteral("weights"), QStringLiteral("blades")},
                {QStringLiteral("minimax"), QStringLiteral("remove")});
  if (!a.error.isEmpty()) return UsageError(a.error);
  if (!a.positional.isEmpty()) return UsageError(QStringLiteral("unexpected ") + a.positional[0]);

  LsInput in;
  const auto planes = ToInt(a.Value(QStringLiteral("planes")));
  if (!planes || (*planes != 1 && *planes != 2))
    return UsageError(QStringLiteral("--planes needs 1 or 2"));
  in.planes = static_cast<int>(*planes);
  const bool two = in.planes == 2;

  QString error;
  int32_t blades = 0;
  if (!ReadRadius(a, QStringLiteral("radius1"), in.PlaceRadius1, error) ||
      !ReadRadius(a, QStringLiteral("radius2"), in.PlaceRadius2, error) ||
      !ReadBlades(a, blades, error))
    return UsageError(error);
  const std::pair<QString, double*> masses[2] = {{QStringLiteral("trial-mass1"), &in.TrialM1},
                                                 {QStringLiteral("trial-mass2"), &in.TrialM2}};
  for (int j = 0; j < 2; ++j) {
    const auto& [name, target] = masses[j];
    if (j >= in.planes) {
      if (a.Has(name)) return UsageError(QStringLiteral("--%1 is for two planes").arg(name));
      continue;
    }
    if (!a.Has(name)) return UsageError(QStringLiteral("--%1 is required").arg(name));
    const auto v = ToDouble(a.Value(name));
    if (!v || !(*v > 0.0))
      return UsageError(QStringLiteral("--%1 needs a trial mass greater than 0 g").arg(name));
    *target = *v;
  }
  if (!two && a.Has(QStringLiteral("radius2")))
    return UsageError(QStringLiteral("--radius2 is for two planes"));

  const QString runs[3] = {QStringLiteral("run0"), QStringLiteral("run1"), QStringLiteral("run2")};
  for (int k = 0; k < 3; ++k) {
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
  const QString problem = LsInputProblem(in);
  if (!problem.isEmpty()) return UsageError(QStringLiteral("cannot balance: ") + problem);

  SetDecimalSeparatorOverride(QLatin1Char('.'));
  const CorrectionMethod method =
      a.Has(QStringLiteral("remove")) ? CorrectionMethod::RemoveMass : CorrectionMethod::AddMass;
  const LsResult r = SolveLeastSquares(in);

  QJsonObject o;
  o[QStringLiteral("ok")] = r.ok;
  if (!r.ok) {
    o[QStringLiteral("message")] = kTrialMassWrong;
    o[QStringLiteral("failure")] = FailureCode(r.failure);
  }
  o[QStringLiteral("planes")] = in.planes;
  o[QStringLiteral("points")] = in.Points();
  o[QStringLiteral("method")] = MethodName(method);
  o[QStringLiteral("minimax")] = in.minimax;
  o[QStringLiteral("condition")] = FiniteOrNull(r.condition);
  if (r.illConditioned) o[QStringLiteral("warning")] = kLsIllConditioned;
  if (r.ok) {
    QJsonArray residual, phase, percent;
    for (const Cx& v : r.residual) {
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
  PutTexts(o, LsCorrectionTexts(r, in, method, blades), two);
  PrintJson(o);
  return r.ok ? kExitOk : kExitFailed;
}

Registrar reg{{QStringLiteral("balance-ls"),
               QStringLiteral("balance-ls --planes 1|2 --run0 V@F,V@F,... --run1 ... [--run2 ...] "
                              "--trial-mass1 G [--trial-mass2 G] [--radius1 MM] [--radius2 MM] "
                              "[--weights w,...] [--minimax] [--remove] [--blades N]"),
               RunBalanceLs}};

}  // namespace
}  // namespace vintor::cli
