/*
 * Turns solver results into the texts a correction window shows and the lines for the balancing
 * log, and writes the figures back into the shared records. Compute reads the shared input and run
 * records, solves, and writes the coefficients it used back into BalInput. On success it also
 * fills masses, angles, moments and notes. ApplyMethod then turns the angles for Add or Remove
 * mass and splits masses over blades. SetMethod reruns only ApplyMethod on the kept result, and
 * Restore reloads a saved result, texts, method and validity without touching shared state.
 */
#include "balancing/core/CorrectionView.h"

#include <algorithm>

#include "balancing/core/SystemDates.h"
#include "base/Formatting.h"
#include "platform/Services.h"

namespace vintor {
namespace {

QString BladeLabel(int32_t blade) { return QStringLiteral("Z%1=").arg(blade); }

// Unbalance moment text: only a figure in g*mm when the mass is in grams and a radius given.
QString MomentText(bool grams, double radius, double moment) {
  return grams && radius > 0.0 ? FormatPicture(moment, 1) : kNotDefined;
}

// The first moment of a balancing fills start and each later one overwrites end. A zero moment
// leaves start at 0, so the next one still lands in start.
void StoreMoment(double u, double& start, double& end) {
  if (start == 0.0)
    start = u;
  else
    end = u;
}

// A failed Run#0 leaves zero slots, which would read as a balanced rotor: nothing is computed
// (a stored coefficient stays) and the window says why.
bool ReferenceMissing(CorrectionTexts& t) {
  if (!BalancingJob().ReferenceFailed) return false;
  t.ClearResults();
  t.Note = kReferenceFailedNote;
  t.BladesShown = BalInput().BladeCount != 0;
  return true;
}

}  // namespace

// Every figure starts undefined and every unit starts as grams until a computation sets them.
CorrectionTexts::CorrectionTexts()
    : EditM1(kNotDefined),
      EditF1(kNotDefined),
      EditM2(kNotDefined),
      EditF2(kNotDefined),
      EditD1(kNotDefined),
      EditD2(kNotDefined),
      LabelM1(QStringLiteral(" g")),
      LabelM2(QStringLiteral(" g")),
      LabelM11(QStringLiteral(" g")),
      LabelM12(QStringLiteral(" g")),
      LabelM21(QStringLiteral(" g")),
      LabelM22(QStringLiteral(" g")),
      LabelZ11(QStringLiteral("Z11")),
      EditM11(kNotDefined),
      LabelZ12(QStringLiteral("Z12")),
      EditM12(kNotDefined),
      LabelZ21(QStringLiteral("Z21")),
      EditM21(kNotDefined),
      LabelZ22(QStringLiteral("Z22")),
      EditM22(kNotDefined) {}

void CorrectionTexts::ClearResults() {
  // Labels, note and log line are left as they were; only the figures go back to undefined.
  EditM1 = EditF1 = EditM2 = EditF2 = kNotDefined;
  EditD1 = EditD2 = kNotDefined;
  EditM11 = EditM12 = EditM21 = EditM22 = kNotDefined;
}

QString BalancingLogStamp(const QDateTime& when) { return SystemDateTimeText(when); }

QString UnitLabel(bool grams) { return grams ? QStringLiteral(" g.") : QStringLiteral(" %"); }

void PutSinglePlaneTexts(CorrectionTexts& t, bool grams, const PlaneFigures& p) {
  // One unit serves the mass and both blade masses.
  t.LabelM1 = t.LabelM11 = t.LabelM12 = UnitLabel(grams);
  t.EditM1 = FormatMassValue(p.mass);
  t.EditF1 = QString::number(p.angle);
  t.EditD1 = MomentText(grams, p.radius, p.U);
}

void PutTwoPlaneTexts(CorrectionTexts& t, bool grams, const PlaneFigures& p1,
                      const PlaneFigures& p2) {
  const QString unit = UnitLabel(grams);
  t.LabelM1 = t.LabelM2 = unit;
  t.LabelM11 = t.LabelM21 = t.LabelM12 = t.LabelM22 = unit;
  t.EditM1 = FormatMassValue(p1.mass);
  t.EditM2 = FormatMassValue(p2.mass);
  t.EditF1 = QString::number(p1.angle);
  t.EditF2 = QString::number(p2.angle);
  // The log line is built from the formatted texts, so it matches the window. Its U1/U2 carry the
  // angles, not moments.
  t.CorrLine2 = QStringLiteral("M1=") + t.EditM1 + QStringLiteral(" U1=") + t.EditF1 +
                QStringLiteral(" M2=") + t.EditM2 + QStringLiteral(" U2=") + t.EditF2;
  t.EditD1 = MomentText(grams, p1.radius, p1.U);
  t.EditD2 = MomentText(grams, p2.radius, p2.U);
}

void PutSinglePlaneShown(CorrectionTexts& t, double mass, int32_t shown, int32_t blades) {
  t.EditF1 = QString::number(shown);
  // Without a blade count, the shown angle changes but the blade texts keep their last values.
  if (blades <= 0) return;
  // The split uses the mass as displayed and the shown angle, so the blade figures follow from
  // what the operator reads.
  const BladeSplit s = SplitToBlades(MassAsShown(mass), shown, blades);
  if (!s.valid) return;
  t.LabelZ11 = BladeLabel(s.i);
  t.EditM11 = FormatMassValue(s.massI);
  t.LabelZ12 = BladeLabel(s.j);
  t.EditM12 = FormatMassValue(s.massJ);
}

void PutTwoPlaneShown(CorrectionTexts& t, double mass1, int32_t shown1, double mass2,
                      int32_t shown2, int32_t blades) {
  t.EditF1 = QString::number(shown1);
  t.EditF2 = QString::number(shown2);
  if (blades <= 0) return;
  const BladeSplit s1 = SplitToBlades(MassAsShown(mass1), shown1, blades);
  const BladeSplit s2 = SplitToBlades(MassAsShown(mass2), shown2, blades);
  // Both planes must split, or neither plane's blade texts change.
  if (!s1.valid || !s2.valid) return;
  // The second blade of each plane has always been shown with one decimal here.
  t.LabelZ11 = BladeLabel(s1.i);
  t.EditM11 = FormatMassValue(s1.massI);
  t.LabelZ12 = BladeLabel(s1.j);
  t.EditM12 = FormatPicture(s1.massJ, 1);
  t.LabelZ21 = BladeLabel(s2.i);
  t.EditM21 = FormatMassValue(s2.massI);
  t.LabelZ22 = BladeLabel(s2.j);
  t.EditM22 = FormatPicture(s2.massJ, 1);
}

QString TwoPlaneNote(bool noCorrectionP1, bool noCorrectionP2) {
  if (noCorrectionP1 && noCorrectionP2) return kNoCorrectionNote;
  if (noCorrectionP1) return kNoCorrectionNote + QStringLiteral(" in plane 1");
  if (noCorrectionP2) return kNoCorrectionNote + QStringLiteral(" in plane 2");
  return QString();
}

// ---- Single plane ----

CorrectionOutcome SinglePlaneCorrection::Compute() {
  CorrectionOutcome out;
  // Mass and angle are cleared first, so a failed computation shows no earlier mass or angle.
  texts_.EditM1 = kNotDefined;
  texts_.EditF1 = kNotDefined;
  texts_.Note.clear();

  BalancingInput& input = BalInput();
  // A failed reference returns before solving, so the stored coefficients stay as they were.
  if (ReferenceMissing(texts_)) {
    valid_ = false;
    return out;
  }
  result_ = SolveSinglePlane(SinglePlaneInputFromRecords());
  // The coefficient stays for the check run when derived, and is forgotten after a failure.
  input.R11 = result_.R11;
  input.R12 = result_.R12;
  valid_ = result_.ok;

  if (!result_.ok) {
    out.warning = kTrialMassWrong;
    out.logLines << kTrialMassWrongLog;
  } else {
    CorrectionRecords& corr = Corr();
    corr.CorrAngle = result_.CorrAngle;
    PutSinglePlaneTexts(texts_, result_.grams,
                        {result_.M, result_.CorrAngle, result_.U, input.PlaceRadius1});
    // A moment is stored only on success.
    StoreMoment(result_.U, corr.StartD1, corr.EndD1);
    if (result_.noCorrection) texts_.Note = kNoCorrectionNote;
    // Applies the current Add/Remove choice to the new angle and fills the blade split.
    ApplyMethod();
    out.ok = true;
  }
  // Set on both paths, failure included.
  texts_.BladesShown = input.BladeCount != 0;
  return out;
}

void SinglePlaneCorrection::SetMethod(CorrectionMethod method) {
  method_ = method;
  ApplyMethod();
}

void SinglePlaneCorrection::ApplyMethod() {
  // Without a valid result there is nothing to turn; the texts stay as Compute left them.
  if (!valid_) return;
  CorrectionRecords& corr = Corr();
  corr.CorrAngleShown = ShownAngle(result_.CorrAngle, method_);
  PutSinglePlaneShown(texts_, result_.M, corr.CorrAngleShown, BalInput().BladeCount);
}

void SinglePlaneCorrection::Restore(const SinglePlaneResult& result, const CorrectionTexts& texts,
                                    CorrectionMethod method, bool valid) {
  result_ = result;
  texts_ = texts;
  method_ = method;
  valid_ = valid;
}

// ---- Two planes ----

CorrectionOutcome TwoPlaneCorrection::Compute() { return Compute(Svc().clock->Now()); }

// The log time comes from the caller; the parameterless overload passes the service clock's
// current time.
CorrectionOutcome TwoPlaneCorrection::Compute(const QDateTime& now) {
  CorrectionOutcome out;
  texts_.EditM1 = texts_.EditM2 = kNotDefined;
  texts_.EditF1 = texts_.EditF2 = kNotDefined;
  texts_.Note.clear();

  BalancingInput& input = BalInput();
  if (ReferenceMissing(texts_)) {
    valid_ = false;
    return out;
  }
  TwoPlaneInput in = TwoPlaneInputFromRecords();
  JobRecords& job = BalancingJob();
  // Derived from the trial runs, the coefficients hold for the whole job; after a check run the
  // runs would give (trial run - check run) instead.
  const bool cleared = std::all_of(in.R.begin(), in.R.end(), [](double c) { return c == 0.0; });
  // Here only a set of exact zeros counts as cleared, while SolveTwoPlane treats any set below
  // 0.01 as unknown.
  if (job.CheckRunStored && job.TrialCoefficientsKept && cleared) in.R = job.TrialCoefficients;
  result_ = SolveTwoPlane(in);
  // Only coefficients derived before any check run are kept, so they come from a real Run#0.
  if (result_.ok && result_.derived && !job.CheckRunStored) {
    job.TrialCoefficients = result_.R;
    job.TrialCoefficientsKept = true;
  }
  const auto& r = result_.R;
  // Written back on failure too, where all eight are zero, so the next computation derives them
  // again.
  input.R11 = r[0], input.R12 = r[1], input.R21 = r[2], input.R22 = r[3];
  input.R31 = r[4], input.R32 = r[5], input.R41 = r[6], input.R42 = r[7];
  valid_ = result_.ok;

  if (!result_.ok) {
    out.warning = kTrialMassWrong;
    out.logLines << kTrialMassWrongLog;
  } else {
    CorrectionRecords& corr = Corr();
    corr.CorrMassP1 = result_.CorrMassP1;
    corr.CorrMassP2 = result_.CorrMassP2;
    corr.CorrAngleP1 = result_.CorrAngleP1;
    corr.CorrAngleP2 = result_.CorrAngleP2;

    PutTwoPlaneTexts(texts_, result_.grams,
                     {result_.CorrMassP1, result_.CorrAngleP1, result_.U1, input.PlaceRadius1},
                     {result_.CorrMassP2, result_.CorrAngleP2, result_.U2, input.PlaceRadius2});
    // Copies the window's result line into the shared correction records.
    corr.CorrLine2 = texts_.CorrLine2;
    out.logLines << QStringLiteral("---")
                 << QStringLiteral("Corr.Mass and angles ") + BalancingLogStamp(now)
                 << corr.CorrLine2 << QStringLiteral("---");

    // Each plane keeps its own start and end moments.
    StoreMoment(result_.U1, corr.StartD1, corr.EndD1);
    StoreMoment(result_.U2, corr.StartD2, corr.EndD2);

    // Replaces any earlier note, with an empty one when both planes need correction.
    texts_.Note = TwoPlaneNote(result_.noCorrectionP1, result_.noCorrectionP2);
    ApplyMethod();
    out.ok = true;
  }
  texts_.BladesShown = input.BladeCount != 0;
  return out;
}

void TwoPlaneCorrection::SetMethod(CorrectionMethod method) {
  method_ = method;
  ApplyMethod();
}

void TwoPlaneCorrection::ApplyMethod() {
  if (!valid_) return;
  CorrectionRecords& corr = Corr();
  // Both planes turn by the same method before their masses are split over blades.
  corr.CorrAngleP1Shown = ShownAngle(result_.CorrAngleP1, method_);
  corr.CorrAngleP2Shown = ShownAngle(result_.CorrAngleP2, method_);
  PutTwoPlaneShown(texts_, result_.CorrMassP1, corr.CorrAngleP1Shown, result_.CorrMassP2,
                   corr.CorrAngleP2Shown, BalInput().BladeCount);
}

void TwoPlaneCorrection::Restore(const TwoPlaneResult& result, const CorrectionTexts& texts,
                                 CorrectionMethod method, bool valid) {
  // Only this object's state is replaced; the shared records and BalInput are not written.
  result_ = result;
  texts_ = texts;
  method_ = method;
  valid_ = valid;
}

}  // namespace vintor
