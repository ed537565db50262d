/*
 * Holds the multi-speed balancing job apart from its window. CheckMsInitialData validates the
 * entries and builds the setup. MsJob::Start sizes a table of four rows by points, Store fills
 * cells from one measurement, and Compute solves a least-squares correction from Run#0 and the
 * trial rows or known coefficients, then re-solves from RunC once that row is complete.
 * RecordMsRun measures, files the archive pair, stores the readings, appends and saves the log,
 * and warns about an off speed. The one-speed BalInput is borrowed only inside CheckLikeOneSpeed
 * and restored before it returns.
 */
#include "balancing/core/MultiSpeedJob.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "balancing/core/BalancingState.h"
#include "balancing/core/RunRecording.h"
#include "base/Formatting.h"
#include "measurement/MeasState.h"
#include "meter/core/MeasArchive.h"
#include "platform/Services.h"
#include "platform/TextFile.h"

namespace vintor {
namespace {

// Any plane count other than 2 is taken as one plane.
BalancingMode ModeOf(int planes) {
  return planes == 2 ? BalancingMode::TwoPlane : BalancingMode::SinglePlane;
}

// A rotor picked with "Select" that this job can balance: known coefficients, as many planes.
bool Usable(const MsEntries& e) {
  // selected may be null; Known is asked only when it is not.
  return e.selected && e.selected->Known() && e.selected->planes == e.planes;
}

// The trial masses, blades and radii through the one-speed checks, on a balancing input of
// their own: the one-speed windows' values stay as they were.
bool CheckLikeOneSpeed(const MsEntries& e, const std::function<void(const QString&)>& warn,
                       MsRotor& rotor) {
  const BalancingMode mode = ModeOf(e.planes);
  // The one-speed input is saved and blanked so CheckInitialData writes into a fresh one; it is
  // put back at the end whatever the checks found.
  const BalancingInput kept = BalInput();
  BalInput() = BalancingInput{};
  InitialDataEntries entries = e.base;
  bool ok = true;
  // A Select with no usable rotor warns with the one-speed message, and CheckInitialData then
  // always runs with selectRotor off.
  if (entries.selectRotor && !Usable(e)) {
    warn(InitialDataTableOf(mode).selectMessage);
    ok = false;
  }
  entries.selectRotor = false;
  if (!CheckInitialData(mode, entries, warn)) ok = false;
  const BalancingInput& in = BalInput();
  rotor.TrialM1 = in.TrialM1;
  // With one plane the second-plane values are zeroed, whatever was entered.
  rotor.TrialM2 = e.planes == 2 ? in.TrialM2 : 0.0;
  rotor.PlaceRadius1 = in.PlaceRadius1;
  rotor.PlaceRadius2 = e.planes == 2 ? in.PlaceRadius2 : 0.0;
  rotor.BladeCount = in.BladeCount;
  BalInput() = kept;
  return ok;
}

std::optional<std::vector<double>> ParseWeights(const QString& text) {
  // A blank list is valid and gives no weights, which CheckMsInitialData accepts for any point
  // count.
  if (text.trimmed().isEmpty()) return std::vector<double>{};
  // The same list form as the speeds.
  return ParseSpeeds(text);
}

QString StepName(int row) {
  // Pads every step name to six characters: "RunC" gets two spaces, "Run#0" one.
  return row == kMsRunC ? QStringLiteral("RunC  ") : MsRowName(row) + QLatin1Char(' ');
}

// A stem no earlier pair of this folder has: two measurements within a second keep both.
QString FreeStem(const QString& stem) {
  const QString dir = Paths().ArcDir;
  const auto taken = [&](const QString& s) {
    return QFileInfo::exists(JoinPath(dir, s + QStringLiteral(".dat"))) ||
           QFileInfo::exists(JoinPath(dir, s + QStringLiteral(".par")));
  };
  QString out = stem;
  // Tries stem, stem_2, stem_3 and so on until neither the .dat nor the .par file of that name
  // exists in ArcDir.
  for (int n = 2; taken(out); ++n) out = stem + QStringLiteral("_%1").arg(n);
  return out;
}

}  // namespace

QString MsRowName(int row) {
  static const char* const kNames[kMsRowCount] = {"Run#0", "Run#1", "Run#2", "RunC"};
  // Rows outside the table are clamped, so -1 reads Run#0 and 7 reads RunC.
  return QString::fromLatin1(kNames[std::clamp(row, 0, kMsRowCount - 1)]);
}

// Drops the hash, e.g. Run#1 becomes PLRun1.
QString MsRunTag(int row) { return QStringLiteral("PL") + MsRowName(row).remove(QLatin1Char('#')); }

QString MsMemoPath() { return JoinPath(Paths().ArcDir, QStringLiteral("memoPL.txt")); }

QString MsSpeedOffMessage(double measured, double asked) {
  return QStringLiteral("The speed measured, %1 rpm, is more than 3 % off the %2 rpm asked for")
      .arg(FormatPicture(measured, 0), FormatPicture(asked, 0));
}

std::optional<MsJobSetup> CheckMsInitialData(const MsEntries& e,
                                             const std::function<void(const QString&)>& warn) {
  MsJobSetup setup;
  MsRotor& r = setup.rotor;
  r.planes = e.planes;
  r.channels = e.channels;
  bool ok = CheckLikeOneSpeed(e, warn, r);

  // A usable selected rotor replaces the typed channels and speeds with its stored ones; otherwise
  // the typed speeds must parse, pass SpeedsProblem and give at least as many points as planes.
  const bool selected = e.base.selectRotor && Usable(e);
  if (selected) {
    // The stored coefficients hold at the stored points only.
    r.name = e.selected->name;
    r.channels = e.selected->channels;
    r.speeds = e.selected->speeds;
    r.coeffs = e.selected->coeffs;
  } else {
    const auto speeds = ParseSpeeds(e.speeds);
    if (!speeds || !SpeedsProblem(*speeds).isEmpty()) {
      warn(kMsSpeedsWrong);
      ok = false;
    } else {
      r.speeds = *speeds;
      if (r.Points() < r.planes) {
        warn(kMsTooFewPoints);
        ok = false;
      }
    }
  }

  const auto weights = ParseWeights(e.weights);
  const bool weightsOk = weights && std::all_of(weights->begin(), weights->end(), [](double w) {
                           return w > 0.0 && std::isfinite(w);
                         });
  // Weights must all be positive and finite and be either none or one per point; two speeds on two
  // channels give four points, so three weights fail.
  if (!weightsOk || (!weights->empty() && static_cast<int>(weights->size()) != r.Points())) {
    warn(kMsWeightsWrong);
    ok = false;
  } else {
    setup.weights = *weights;
  }
  // Every check has already warned; any single failure discards the setup.
  if (!ok) return std::nullopt;
  return setup;
}

// ---- The job --------------------------------------------------------------------------------

void MsJob::Start(const MsJobSetup& setup) {
  // Resets every result of a previous job; all four rows get one empty cell per point, including
  // rows HasRow leaves out.
  setup_ = setup;
  started_ = true;
  points_ = MsPoints(setup.rotor.channels, setup.rotor.speeds);
  for (auto& row : cells_) row.assign(points_.size(), MsCell{});
  correction_.reset();
  input_ = LsInput{};
  fromCheck_ = false;
  coeffs_ = {};
  checkRounds_ = 0;
  predicted_.clear();
}

// A default job: Started is false and the tables are empty.
void MsJob::Clear() { *this = MsJob{}; }

bool MsJob::HasRow(int row) const {
  // Run#0 and RunC exist in every job, trial rows only without known coefficients.
  if (row == kMsRun0 || row == kMsRunC) return true;
  if (setup_.rotor.Known()) return false;
  return row == kMsRun1 || (row == kMsRun2 && setup_.rotor.planes == 2);
}

bool MsJob::CanMeasure(int row) const {
  if (!started_ || !HasRow(row)) return false;
  // RunC is open once Compute has held any correction, even a failed one.
  return row != kMsRunC || correction_.has_value();
}

// Not bounds-checked: row and point must lie within the job's table.
const MsCell& MsJob::Cell(int row, int point) const {
  return cells_[static_cast<size_t>(row)][static_cast<size_t>(point)];
}

MsCell& MsJob::At(int row, int point) {
  return cells_[static_cast<size_t>(row)][static_cast<size_t>(point)];
}

bool MsJob::RowComplete(int row) const {
  if (!started_ || !HasRow(row)) return false;
  // A cell that was measured but is not good keeps the row incomplete.
  for (const MsCell& c : cells_[static_cast<size_t>(row)])
    if (!c.measured || !c.good) return false;
  return true;
}

void MsJob::Store(int row, int speed, const std::array<PointReading, 2>& readings, double rpm,
                  bool good) {
  // Measuring RunC again over a complete RunC row starts a new round: the held residual becomes
  // the prediction, the round is counted and the row is emptied before this reading goes in.
  if (row == kMsRunC && RowComplete(kMsRunC)) {
    // The correction now shown is the one this round measures.
    if (correction_ && correction_->ok) predicted_ = correction_->residual;
    ++checkRounds_;
    cells_[kMsRunC].assign(points_.size(), MsCell{});
  }
  const double asked = setup_.rotor.speeds[static_cast<size_t>(speed)];
  for (int ch = 1; ch <= setup_.rotor.channels; ++ch) {
    // One measurement fills consecutive cells, e.g. speed 1 with two channels fills points 2 and
    // 3.
    MsCell& c = At(row, speed * setup_.rotor.channels + ch - 1);
    c.measured = true;
    c.good = good;
    c.reading = readings[static_cast<size_t>(ch - 1)];
    c.rpm = rpm;
    // Written as a negated test so a NaN rpm is also flagged; asked 1000 accepts 970 to 1030.
    c.speedOff = !(std::fabs(rpm - asked) <= kMsSpeedTolerance * asked);
  }
}

// Reference readings come from referenceRow in point order; trial readings come from Run#1 and,
// with two planes, Run#2, unless known coefficients are used.
LsInput MsJob::InputFor(int referenceRow) const {
  const MsRotor& r = setup_.rotor;
  LsInput in;
  in.planes = r.planes;
  in.weights = setup_.weights;
  in.minimax = minimax_;
  in.TrialM1 = r.TrialM1;
  in.TrialM2 = r.TrialM2;
  in.PlaceRadius1 = r.PlaceRadius1;
  in.PlaceRadius2 = r.PlaceRadius2;
  for (const MsCell& c : cells_[static_cast<size_t>(referenceRow)]) in.run0.push_back(c.reading);
  if (r.Known()) {
    in.known = r.coeffs;
  } else {
    for (int j = 0; j < r.planes; ++j)
      for (const MsCell& c : cells_[static_cast<size_t>(kMsRun1 + j)])
        in.trial[static_cast<size_t>(j)].push_back(c.reading);
  }
  return in;
}

void MsJob::Compute() {
  // Cleared first, so any incomplete row leaves no correction and an empty input.
  correction_.reset();
  fromCheck_ = false;
  bool ready = RowComplete(kMsRun0);
  for (int row : {kMsRun1, kMsRun2})
    if (HasRow(row) && !RowComplete(row)) ready = false;
  if (!ready) {
    // Before the first check round the prediction follows the Run#0 solve; afterwards it keeps
    // what Store saved.
    if (checkRounds_ == 0) predicted_.clear();
    input_ = LsInput{};
    return;
  }
  input_ = InputFor(kMsRun0);
  LsResult base = SolveLeastSquares(input_);
  // coeffs_ is taken even from a failed solve.
  coeffs_ = base.coeffs;
  if (checkRounds_ == 0) predicted_ = base.ok ? base.residual : std::vector<Cx>{};
  if (base.ok && RowComplete(kMsRunC)) {
    // As in the one-speed modes the check run is the new reference: what is left to correct.
    input_ = InputFor(kMsRunC);
    input_.known = coeffs_;
    input_.trial = {};
    // The trim is solved against the RunC readings, with coeffs_ fixed as known and no trial data.
    correction_ = SolveLeastSquares(input_);
    fromCheck_ = true;
    return;
  }
  // With no complete RunC row, or when the base solve failed, the base result is the correction.
  correction_ = std::move(base);
}

std::optional<MsRotor> MsJob::RotorWithCoefficients() const {
  if (!started_) return std::nullopt;
  MsRotor r = setup_.rotor;
  if (!r.Known()) {
    // Without known coefficients and before any solve, the first plane's list is empty and no
    // rotor is given.
    if (coeffs_[0].empty()) return std::nullopt;
    r.coeffs = coeffs_;
  }
  return r;
}

// ---- Log lines ------------------------------------------------------------------------------

QString MsRunLogLine(const MsJob& job, int row, int speed, const QString& stamp, bool measured) {
  const int channels = job.Rotor().channels;
  const MsCell& c1 = job.Cell(row, speed * channels);
  QString line = StepName(row);
  // Only Run#0 lines carry the stamp.
  if (row == kMsRun0) line += stamp + QLatin1Char(' ');
  line += QStringLiteral("N=") + FormatPicture(job.Rotor().speeds[static_cast<size_t>(speed)], 0);
  if (!measured) return line + kMeasurementFailedNote;
  // RPM and the speed-off note come from the first channel's cell, which every channel at this
  // speed shares.
  line += QStringLiteral(" RPM=") + FormatPicture(c1.rpm, 0);
  for (int ch = 1; ch <= channels; ++ch) {
    const MsCell& c = job.Cell(row, speed * channels + ch - 1);
    const QString n = QString::number(ch);
    line += QStringLiteral(" V0") + n + QLatin1Char('=') + FormatVibValue(c.reading.amplitude) +
            QStringLiteral(" F") + n + QLatin1Char('=') + FormatPicture(c.reading.phase, 0);
  }
  if (c1.speedOff) line += QStringLiteral(" - speed off");
  return line;
}

QStringList MsCorrectionLogLines(const MsJob& job, const CorrectionTexts& t, const QString& stamp) {
  const auto& r = job.Correction();
  // No correction gives no lines, and a failed solve gives only the trial-mass note.
  if (!r) return {};
  if (!r->ok) return {kTrialMassWrongLog};
  QString masses = QStringLiteral("M1=") + t.EditM1 + QStringLiteral(" U1=") + t.EditF1;
  if (r->planes == 2)
    masses += QStringLiteral(" M2=") + t.EditM2 + QStringLiteral(" U2=") + t.EditF2;
  QStringList lines{QStringLiteral("---"),
                    (job.FromCheckRun() ? QStringLiteral("Multi-speed corr. after RunC ")
                                        : QStringLiteral("Multi-speed corr. ")) +
                        stamp,
                    masses,
                    QStringLiteral("Worst residual=") + FormatVibValue(r->worstResidual) +
                        QStringLiteral(" Cond=") + FormatPicture(r->condition, 1) +
                        (job.Minimax() ? QStringLiteral(" minimax") : QString())};
  if (r->illConditioned) lines << kLsIllConditioned;
  lines << QStringLiteral("---");
  return lines;
}

// ---- Recording ------------------------------------------------------------------------------

MsRunResult RecordMsRun(MsJob& job, int row, int speed, MsRunSink& sink,
                        const std::function<void()>& measure,
                        const std::function<void(double rpm)>& setSpeed) {
  using End = MsRunResult::End;
  MsRunResult result;
  MeasState& m = Meas();
  const double asked = job.Rotor().speeds[static_cast<size_t>(speed)];
  // Another speed may need another input range: every measurement starts with a sighting pass.
  m.NeedSighting = true;
  // The stem is built only when filing is reached, from the current archive stamp, the row tag
  // and, if needed, a free suffix.
  result.end = MeasureAndFile(
      [&] {
        if (setSpeed) setSpeed(asked);
        measure();
      },
      [&sink] { return sink.Abandoned(); },
      [&] { return FreeStem(ArchiveStamp(Svc().clock->Now()) + MsRunTag(row)); });
  // An abandoned or unfiled run returns before anything is stored or logged.
  if (result.end != End::Recorded) return result;

  // An AcqStatus of -1 marks a failed acquisition: the run is logged but not stored.
  result.measured = m.AcqStatus != -1;
  if (result.measured) {
    result.success = RunSucceeded(m.RPM, m.WrongTacho);
    // Both channels' readings are passed, and Store uses only as many as the rotor has channels.
    job.Store(row, speed, {PointReading{m.V1o, m.F1}, PointReading{m.V2o, m.F2}}, m.RPM,
              result.success);
    result.speedOff = job.Cell(row, speed * job.Rotor().channels).speedOff;
  }
  sink.AppendLog(
      MsRunLogLine(job, row, speed, BalancingLogStamp(Svc().clock->Now()), result.measured));
  QString error;
  // The whole log is rewritten after each run; a write failure shows the error and reports the run
  // as aborted, with the readings already stored.
  if (!WriteTextLines(MsMemoPath(), sink.LogLines(), &error)) {
    Svc().dialogs->Error(error);
    result.end = End::Aborted;
    return result;
  }
  // The speed warning comes only once the log is saved.
  if (result.measured && result.speedOff) Svc().dialogs->Warning(MsSpeedOffMessage(m.RPM, asked));
  return result;
}

}  // namespace vintor
