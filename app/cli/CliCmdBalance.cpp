// balance1 / balance2: the correction windows' arithmetic from run vectors given on the
// command line, printed as one JSON object with every text the window would show.
#include <QJsonArray>
#include <QJsonObject>
#include <array>

#include "app/cli/CliBalanceArgs.h"
#include "app/cli/CliCommand.h"
#include "balancing/core/BalancingAids.h"
#include "balancing/core/BalancingState.h"
#include "balancing/core/CorrectionView.h"
#include "platform/DecimalSeparator.h"

namespace vintor::cli {
namespace {

// Every option is parsed and written into the shared state from BalInput() and Runs() before the
// SinglePlaneCorrection is built. corr takes no arguments, so the order matters: reset, fill, then
// Compute. Any usage error returns before Compute runs, and the JSON is printed even when the
// correction fails.
int RunBalance1(const QStringList& args) {
  const ParsedArgs a =
      ParseArgs(args,
                {QStringLiteral("run0"), QStringLiteral("run1"), QStringLiteral("trial-mass"),
                 QStringLiteral("radius"), QStringLiteral("blades"), QStringLiteral("coeff")},
                {QStringLiteral("remove")});
  // Parse errors and stray positional arguments are rejected before ResetBalancingState, so a bad
  // command line leaves the shared state as it was.
  if (!a.error.isEmpty()) return UsageError(a.error);
  if (!a.positional.isEmpty()) return UsageError(QStringLiteral("unexpected ") + a.positional[0]);

  // The reset comes first so that values from an earlier job cannot remain in fields that no
  // option below sets.
  ResetBalancingState();
  BalancingInput& in = BalInput();
  RunRecords& runs = Runs();
  QString error;
  // The || chain stops at the first reader that fails, so error holds only that reader's message.
  if (!ReadPositive(a, QStringLiteral("trial-mass"), in.TrialM1, error) ||
      !ReadRadius(a, QStringLiteral("radius"), in.PlaceRadius1, error) ||
      !ReadBlades(a, in.BladeCount, error))
    return UsageError(error);
  // The radius is only read with a weighed trial mass; silently dropping it would mislead.
  if (a.Has(QStringLiteral("radius")) && !a.Has(QStringLiteral("trial-mass")))
    return UsageError(QStringLiteral("--radius needs --trial-mass"));
  if (a.Has(QStringLiteral("coeff"))) {
    // Exactly two numbers are demanded: R11 and R12, in that order.
    const auto c = ToNumbers(a.Value(QStringLiteral("coeff")), 2);
    if (!c) return UsageError(QStringLiteral("--coeff needs R11,R12"));
    in.R11 = (*c)[0];
    in.R12 = (*c)[1];
  }

  if (!a.Has(QStringLiteral("run0"))) return UsageError(QStringLiteral("--run0 is required"));
  // Run#0 is the reference reading, so it is required in every mode.
  const auto run0 = ToPolar(a.Value(QStringLiteral("run0")));
  if (!run0) return UsageError(QStringLiteral("--run0 needs AMP@DEG"));
  runs.Run0V1o = run0->amplitude;
  runs.Run0F1 = run0->phase;
  // Without a usable stored coefficient it comes from the trial run.
  if (a.Has(QStringLiteral("run1"))) {
    // A given --run1 is always read, even alongside --coeff.
    const auto run1 = ToPolar(a.Value(QStringLiteral("run1")));
    if (!run1) return UsageError(QStringLiteral("--run1 needs AMP@DEG"));
    runs.Run1V1o = run1->amplitude;
    runs.Run1F1 = run1->phase;
  } else if (in.R11 * in.R12 == 0.0) {
    // The product is zero when either coefficient is zero, so --coeff 1.5,0 without --run1 ends
    // here just as a missing pair would.
    return UsageError(QStringLiteral("--run1 is required without --coeff R11,R12 (both not 0)"));
  }

  // This is set before Compute and Texts so that the numbers in the produced texts use a point,
  // whatever the locale.
  SetDecimalSeparatorOverride(QLatin1Char('.'));
  SinglePlaneCorrection corr;
  corr.SetMethod(a.Has(QStringLiteral("remove")) ? CorrectionMethod::RemoveMass
                                                 : CorrectionMethod::AddMass);
  const CorrectionOutcome out = corr.Compute();
  // Result() is read after Compute, which filled it. Its failure field is used only when out.ok is
  // false.
  const SinglePlaneResult& r = corr.Result();

  QJsonObject o;
  PutOutcome(o, out);
  if (!out.ok) o[QStringLiteral("failure")] = FailureCode(r.failure);
  // Only a trial run can be judged; with a stored coefficient alone there is none.
  o[QStringLiteral("trialEffectSmall")] =
      a.Has(QStringLiteral("run1")) && CheckSinglePlaneTrial(Runs()).small;
  // These are read back from BalInput() after Compute, not from the parsed option, so the output
  // shows the coefficients held once the correction has run.
  o[QStringLiteral("R11")] = BalInput().R11;
  o[QStringLiteral("R12")] = BalInput().R12;
  // The result values are emitted only on success. On failure the object carries just the outcome,
  // failure code, trial check, coefficients and texts.
  if (out.ok) {
    o[QStringLiteral("coeffDerived")] = r.derived;
    o[QStringLiteral("K")] = r.K;
    o[QStringLiteral("P")] = r.P;
    o[QStringLiteral("M")] = r.M;
    o[QStringLiteral("unit")] = r.grams ? QStringLiteral("g") : QStringLiteral("%");
    o[QStringLiteral("CorrAngle")] = Corr().CorrAngle;
    o[QStringLiteral("CorrAngleShown")] = Corr().CorrAngleShown;
    o[QStringLiteral("method")] = MethodName(corr.Method());
    o[QStringLiteral("noCorrection")] = r.noCorrection;
    o[QStringLiteral("U")] = r.U;
  }
  // The last argument is false here and true in RunBalance2, matching one plane against two.
  PutTexts(o, corr.Texts(), false);
  PrintJson(o);
  // A failed correction still prints its JSON but exits with kExitFailed.
  return out.ok ? kExitOk : kExitFailed;
}

// This follows the same reset, fill, Compute and print order as RunBalance1, but with two planes,
// two trial masses and eight coefficients.
int RunBalance2(const QStringList& args) {
  const ParsedArgs a = ParseArgs(
      args,
      {QStringLiteral("run0"), QStringLiteral("run1"), QStringLiteral("run2"),
       QStringLiteral("trial-mass1"), QStringLiteral("trial-mass2"), QStringLiteral("radius1"),
       QStringLiteral("radius2"), QStringLiteral("blades"), QStringLiteral("coeffs")},
      {QStringLiteral("remove")});
  if (!a.error.isEmpty()) return UsageError(a.error);
  if (!a.positional.isEmpty()) return UsageError(QStringLiteral("unexpected ") + a.positional[0]);

  ResetBalancingState();
  BalancingInput& in = BalInput();
  RunRecords& runs = Runs();
  QString error;
  if (!ReadPositive(a, QStringLiteral("trial-mass1"), in.TrialM1, error) ||
      !ReadPositive(a, QStringLiteral("trial-mass2"), in.TrialM2, error) ||
      !ReadRadius(a, QStringLiteral("radius1"), in.PlaceRadius1, error) ||
      !ReadRadius(a, QStringLiteral("radius2"), in.PlaceRadius2, error) ||
      !ReadBlades(a, in.BladeCount, error))
    return UsageError(error);
  // Grams need both trial masses, and radii are only read then.
  const bool grams = a.Has(QStringLiteral("trial-mass1")) && a.Has(QStringLiteral("trial-mass2"));
  // Exactly one trial mass is refused. Only both or neither are accepted.
  if (a.Has(QStringLiteral("trial-mass1")) != a.Has(QStringLiteral("trial-mass2")))
    return UsageError(QStringLiteral("give both --trial-mass1 and --trial-mass2, or neither"));
  // Radii only count in grams mode, so giving one without both masses is an error rather than
  // being silently ignored.
  if (!grams && (a.Has(QStringLiteral("radius1")) || a.Has(QStringLiteral("radius2"))))
    return UsageError(QStringLiteral("--radius1/--radius2 need both trial masses"));

  bool stored = false;
  if (a.Has(QStringLiteral("coeffs"))) {
    const auto c = ToNumbers(a.Value(QStringLiteral("coeffs")), 8);
    if (!c) return UsageError(QStringLiteral("--coeffs needs R11,R12,R21,R22,R31,R32,R41,R42"));
    in.R11 = (*c)[0], in.R12 = (*c)[1], in.R21 = (*c)[2], in.R22 = (*c)[3];
    in.R31 = (*c)[4], in.R32 = (*c)[5], in.R41 = (*c)[6], in.R42 = (*c)[7];
    // The stored set counts as usable if any coefficient is not below 0.01, and NaN also passes
    // because !(NaN < 0.01) is true. For example, all eight at 0.005 leaves stored false, so both
    // trial runs are then required.
    for (double v : *c) stored = stored || !(v < 0.01);
  }

  // Each run gives two polar readings, one per plane. On a bad value the lambda sets error and
  // returns false, so the caller can return UsageError(error).
  const auto readRun = [&](const QString& name, double& v1, double& f1, double& v2,
                           double& f2) -> bool {
    const auto pair = ToPolarPair(a.Value(name));
    if (!pair) {
      error = QStringLiteral("--%1 needs V1@F1,V2@F2").arg(name);
      return false;
    }
    v1 = (*pair)[0].amplitude, f1 = (*pair)[0].phase;
    v2 = (*pair)[1].amplitude, f2 = (*pair)[1].phase;
    return true;
  };
  if (!a.Has(QStringLiteral("run0"))) return UsageError(QStringLiteral("--run0 is required"));
  if (!readRun(QStringLiteral("run0"), runs.Run0V1o, runs.Run0F1, runs.Run0V2o, runs.Run0F2))
    return UsageError(error);
  // The table binds each run name to pointers into Runs(), so one body serves both trial runs. A
  // missing trial run is accepted only when stored coefficients make it unnecessary.
  for (const auto& [name, v1, f1, v2, f2] :
       {std::tuple{QStringLiteral("run1"), &runs.Run1V1o, &runs.Run1F1, &runs.Run1V2o,
                   &runs.Run1F2},
        std::tuple{QStringLiteral("run2"), &runs.Run2V1o, &runs.Run2F1, &runs.Run2V2o,
                   &runs.Run2F2}}) {
    if (a.Has(name)) {
      if (!readRun(name, *v1, *f1, *v2, *f2)) return UsageError(error);
    } else if (!stored) {
      return UsageError(QStringLiteral("--%1 is required without --coeffs").arg(name));
    }
  }

  SetDecimalSeparatorOverride(QLatin1Char('.'));
  TwoPlaneCorrection corr;
  corr.SetMethod(a.Has(QStringLiteral("remove")) ? CorrectionMethod::RemoveMass
                                                 : CorrectionMethod::AddMass);
  const CorrectionOutcome out = corr.Compute();
  const TwoPlaneResult& r = corr.Result();

  QJsonObject o;
  PutOutcome(o, out);
  if (!out.ok) o[QStringLiteral("failure")] = FailureCode(r.failure);
  // Each trial run against Run#0; either one too weak spoils the coefficients.
  const bool small1 = a.Has(QStringLiteral("run1")) && CheckTwoPlaneTrial(Runs(), 1).small;
  // Each check runs only for a run that was given. Runs taken from stored coefficients cannot be
  // judged.
  const bool small2 = a.Has(QStringLiteral("run2")) && CheckTwoPlaneTrial(Runs(), 2).small;
  o[QStringLiteral("trialEffectSmall")] = small1 || small2;
  o[QStringLiteral("trialEffectSmall1")] = small1;
  o[QStringLiteral("trialEffectSmall2")] = small2;
  // The coefficients are read after Compute, like R11/R12 in RunBalance1.
  const BalancingInput& used = BalInput();
  o[QStringLiteral("R")] =
      QJsonArray{used.R11, used.R12, used.R21, used.R22, used.R31, used.R32, used.R41, used.R42};
  if (out.ok) {
    const CorrectionRecords& c = Corr();
    o[QStringLiteral("coeffDerived")] = r.derived;
    o[QStringLiteral("PercentP1")] = r.PercentP1;
    o[QStringLiteral("PercentP2")] = r.PercentP2;
    o[QStringLiteral("CorrMassP1")] = c.CorrMassP1;
    o[QStringLiteral("CorrMassP2")] = c.CorrMassP2;
    o[QStringLiteral("unit")] = r.grams ? QStringLiteral("g") : QStringLiteral("%");
    o[QStringLiteral("CorrAngleP1")] = c.CorrAngleP1;
    o[QStringLiteral("CorrAngleP2")] = c.CorrAngleP2;
    o[QStringLiteral("CorrAngleP1Shown")] = c.CorrAngleP1Shown;
    o[QStringLiteral("CorrAngleP2Shown")] = c.CorrAngleP2Shown;
    o[QStringLiteral("method")] = MethodName(corr.Method());
    // The overall flag is true only when neither plane needs a correction.
    o[QStringLiteral("noCorrection")] = r.noCorrectionP1 && r.noCorrectionP2;
    o[QStringLiteral("noCorrectionP1")] = r.noCorrectionP1;
    o[QStringLiteral("noCorrectionP2")] = r.noCorrectionP2;
    o[QStringLiteral("U1")] = r.U1;
    o[QStringLiteral("U2")] = r.U2;
  }
  PutTexts(o, corr.Texts(), true);
  PrintJson(o);
  return out.ok ? kExitOk : kExitFailed;
}

// Each Registrar ties a command name and its usage line to its handler. Being namespace-scope
// objects, they are constructed at static initialisation.
Registrar reg1{{QStringLiteral("balance1"),
                QStringLiteral("balance1 --run0 V@F --run1 V@F [--trial-mass G] [--radius MM] "
                               "[--blades N] [--coeff R11,R12] [--remove]"),
                RunBalance1}};
Registrar reg2{{QStringLiteral("balance2"),
                QStringLiteral("balance2 --run0 V1@F1,V2@F2 --run1 V1@F1,V2@F2 --run2 "
                               "V1@F1,V2@F2 [--trial-mass1 G] [--trial-mass2 G] [--radius1 MM] "
                               "[--radius2 MM] [--blades N] "
                               "[--coeffs R11,R12,R21,R22,R31,R32,R41,R42] [--remove]"),
                RunBalance2}};

}  // namespace
}  // namespace vintor::cli
