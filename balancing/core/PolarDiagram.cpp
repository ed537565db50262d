/*
 * Builds the plain data of the polar diagram for a balancing job. The two job builders gather runs
 * from the program-wide Runs() record and a PolarHistory, plus the correction held by a correction
 * window; BuildPolarDiagram then turns a PolarJob into per-channel items. Measured phases are
 * turned into shown angles with 360 − p, and trial effects are complex differences of phasors
 * turned the same way. PolarHistory exists because each check run overwrites the Run#0 reference
 * slots, so Run#0 and every check run must be noted when measured.
 */
#include "balancing/core/PolarDiagram.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/Formatting.h"

namespace vintor {
namespace {

// Degrees per radian: dividing an angle in degrees by it gives radians, and multiplying radians by
// it gives degrees.
constexpr double kDeg = 180.0 / std::numbers::pi;

// Position in the diagram plane: x along 0 degrees, y along 90 (any fixed frame will do).
Cx Point(double amplitude, double angle) {
  // Example: amplitude 2 at 90 degrees gives about (0, 2).
  return {amplitude * std::cos(angle / kDeg), amplitude * std::sin(angle / kDeg)};
}

// A measured vector in the phase sense; differences are taken there and turned once.
Cx Phasor(const VibVector& v) { return Point(v.amplitude, v.phase); }

// `channel` 0 or 1: the phase reads as the field F1 or F2 does.
PolarItem RunItem(const QString& label, const VibVector& v, int channel) {
  PolarItem it;
  it.kind = PolarKind::Run;
  it.label = label;
  it.amplitude = v.amplitude;
  it.angle = ShownAngleOfPhase(v.phase);
  it.text = FormatVibValue(v.amplitude) + QStringLiteral(" F%1=").arg(channel + 1) +
            FormatPicture(v.phase, 0);
  return it;
}

PolarItem EffectItem(const QString& label, const VibVector& run0, const VibVector& trial) {
  // The difference is taken from raw phases and its direction is turned once afterwards; 360 − p
  // is a reflection, so this equals the difference of the turned vectors.
  const Cx d = Phasor(trial) - Phasor(run0);
  PolarItem it;
  it.kind = PolarKind::TrialEffect;
  it.label = label;
  it.amplitude = std::sqrt(Norm2(d));
  // Equal vectors give a zero difference with no direction, so the angle is fixed at 0 instead of
  // relying on atan2(0, 0).
  it.angle = it.amplitude > 0.0 ? ShownAngleOfPhase(std::atan2(d.im, d.re) * kDeg) : 0.0;
  // The arrow starts at Run#0's tip, so tail plus vector lands on the trial run's own tip.
  it.tailAmplitude = run0.amplitude;
  it.tailAngle = ShownAngleOfPhase(run0.phase);
  return it;
}

PolarItem CorrectionItem(const QString& label, const PolarCorrection& c) {
  PolarItem it;
  it.kind = PolarKind::Correction;
  it.label = label;
  it.angle = NormalizeAngle(c.angle);
  // The unit follows the result: " g" for grams, otherwise " %".
  it.text = FormatMassValue(c.mass) + (c.grams ? QStringLiteral(" g") : QStringLiteral(" %"));
  return it;
}

// Only a vector whose amplitude and phase are both exactly 0 counts as unmeasured.
bool Measured(const VibVector& v) { return v.amplitude != 0.0 || v.phase != 0.0; }

// These are the Run#0 slots, which every check run also overwrites.
RunVectors Reference(const RunRecords& r) { return {{r.Run0V1o, r.Run0F1}, {r.Run0V2o, r.Run0F2}}; }

// Run#0 and the check runs: from the history once it holds anything, else the reference slots.
void TakeReferenceRuns(PolarJob& job, const PolarHistory& history, bool twoPlanes) {
  const RunVectors held = Reference(Runs());
  // Once the history holds Run#0 or any check run, it wins outright, even when its Run#0 is empty.
  // The reference slots are used only for an empty history and a measured slot, and channel 2
  // counts only in two-plane jobs.
  if (history.Run0() || !history.CheckRuns().empty()) {
    job.run0 = history.Run0();
    job.checkRuns = history.CheckRuns();
  } else if (Measured(held.ch1) || (twoPlanes && Measured(held.ch2))) {
    job.run0 = held;
  }
}

}  // namespace

// Examples: phase 300 gives 60, phase 0 gives 360 and normalizes to 0, and phase −30 normalizes to
// 330 and gives 30.
double ShownAngleOfPhase(double phase) { return NormalizeAngle(360.0 - NormalizeAngle(phase)); }

// Only Run and TrialEffect items count. A run's tail is the centre, so its tip is its amplitude;
// an effect's tip is Run#0's tip plus the difference. Tails count too, and corrections and blades
// are ignored.
double PolarChannel::Reach() const {
  double reach = 0.0;
  for (const PolarItem& it : items) {
    if (it.kind != PolarKind::Run && it.kind != PolarKind::TrialEffect) continue;
    const Cx tip = Point(it.tailAmplitude, it.tailAngle) + Point(it.amplitude, it.angle);
    reach = std::max({reach, std::sqrt(Norm2(tip)), it.tailAmplitude});
  }
  return reach;
}

// A linear search; the pointer goes into items and is valid only while that vector is left
// unchanged.
const PolarItem* PolarChannel::Find(const QString& label) const {
  for (const PolarItem& it : items)
    if (it.label == label) return &it;
  return nullptr;
}

PolarDiagram BuildPolarDiagram(const PolarJob& job) {
  PolarDiagram d;
  const int channels = job.twoPlanes ? 2 : 1;
  const auto pick = [](const RunVectors& r, int ch) { return ch == 0 ? r.ch1 : r.ch2; };
  for (int ch = 0; ch < channels; ++ch) {
    PolarChannel c;
    c.title = QStringLiteral("Channel %1").arg(ch + 1);
    if (job.run0) c.items.push_back(RunItem(QStringLiteral("Run#0"), pick(*job.run0, ch), ch));
    if (job.run1) c.items.push_back(RunItem(QStringLiteral("Run#1"), pick(*job.run1, ch), ch));
    // Run#2 and its effect are drawn only in two-plane jobs, even if run2 is set.
    if (job.twoPlanes && job.run2)
      c.items.push_back(RunItem(QStringLiteral("Run#2"), pick(*job.run2, ch), ch));
    const size_t checks = job.checkRuns.size();
    for (size_t k = 0; k < checks; ++k) {
      // A single check run is labelled "RunC"; several are numbered from 1, oldest first.
      const QString label =
          checks == 1 ? QStringLiteral("RunC") : QStringLiteral("RunC%1").arg(k + 1);
      c.items.push_back(RunItem(label, pick(job.checkRuns[k], ch), ch));
    }
    // An effect needs both Run#0 and its trial run; with either missing, no arrow is drawn.
    if (job.run0 && job.run1)
      c.items.push_back(
          EffectItem(QStringLiteral("Run#1-Run#0"), pick(*job.run0, ch), pick(*job.run1, ch)));
    if (job.twoPlanes && job.run0 && job.run2)
      c.items.push_back(
          EffectItem(QStringLiteral("Run#2-Run#0"), pick(*job.run0, ch), pick(*job.run2, ch)));
    // Correction marks are the same in every channel, since a plane's mass and angle do not depend
    // on the channel.
    if (job.plane1) c.items.push_back(CorrectionItem(QStringLiteral("M1"), *job.plane1));
    if (job.twoPlanes && job.plane2)
      c.items.push_back(CorrectionItem(QStringLiteral("M2"), *job.plane2));
    // Blades are spaced evenly from the trial-mass point; for example, 4 blades sit at 0, 90, 180
    // and 270.
    if (job.bladeCount >= 3) {
      for (int32_t k = 1; k <= job.bladeCount; ++k) {
        PolarItem it;
        it.kind = PolarKind::Blade;
        it.label = QString::number(k);
        it.angle = (k - 1) * 360.0 / job.bladeCount;
        c.items.push_back(it);
      }
    }
    d.channels.push_back(std::move(c));
  }
  return d;
}

void PolarHistory::Clear() {
  run0_.reset();
  checkRuns_.clear();
}

// A new Run#0 starts a fresh series, so earlier check runs are dropped.
void PolarHistory::NoteRun0(const RunRecords& runs) {
  run0_ = Reference(runs);
  checkRuns_.clear();
}

void PolarHistory::Restore(const std::optional<RunVectors>& run0,
                           const std::vector<RunVectors>& checkRuns) {
  run0_ = run0;
  checkRuns_ = checkRuns;
}

// Called after the check run has written the reference slots, so it captures that run's vectors.
void PolarHistory::NoteCheckRun(const RunRecords& runs) { checkRuns_.push_back(Reference(runs)); }

PolarJob SinglePlanePolarJob(const SinglePlaneCorrection& corr, const PolarHistory& history) {
  PolarJob job;
  const RunRecords& r = Runs();
  TakeReferenceRuns(job, history, false);
  const VibVector run1{r.Run1V1o, r.Run1F1};
  // Single-plane: ch2 stays zero.
  if (Measured(run1)) job.run1 = RunVectors{run1, {}};
  // A result that needs no correction draws no mark.
  if (corr.HasResult() && !corr.Result().noCorrection) {
    const SinglePlaneResult& res = corr.Result();
    job.plane1 = PolarCorrection{res.M, res.grams, ShownAngle(res.CorrAngle, corr.Method())};
  }
  job.bladeCount = BalInput().BladeCount;
  return job;
}

PolarJob TwoPlanePolarJob(const TwoPlaneCorrection& corr, const PolarHistory& history) {
  PolarJob job;
  job.twoPlanes = true;
  const RunRecords& r = Runs();
  TakeReferenceRuns(job, history, true);
  const RunVectors run1{{r.Run1V1o, r.Run1F1}, {r.Run1V2o, r.Run1F2}};
  const RunVectors run2{{r.Run2V1o, r.Run2F1}, {r.Run2V2o, r.Run2F2}};
  // A two-plane run counts as measured when either channel is.
  if (Measured(run1.ch1) || Measured(run1.ch2)) job.run1 = run1;
  if (Measured(run2.ch1) || Measured(run2.ch2)) job.run2 = run2;
  if (corr.HasResult()) {
    const TwoPlaneResult& res = corr.Result();
    // Each plane's mark is left out on its own when that plane needs no correction.
    if (!res.noCorrectionP1)
      job.plane1 =
          PolarCorrection{res.CorrMassP1, res.grams, ShownAngle(res.CorrAngleP1, corr.Method())};
    if (!res.noCorrectionP2)
      job.plane2 =
          PolarCorrection{res.CorrMassP2, res.grams, ShownAngle(res.CorrAngleP2, corr.Method())};
  }
  job.bladeCount = BalInput().BladeCount;
  return job;
}

}  // namespace vintor
