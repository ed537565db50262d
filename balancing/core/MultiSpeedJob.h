#pragma once

// A multi-speed balancing job without its window: the initial-data checks, the run table (rows
// Run#0, Run#1, Run#2, RunC; a column per point), the correction over all points, what it was
// predicted to leave beside what the check run measured, and the recording of one measurement.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "balancing/core/InitialData.h"
#include "balancing/core/MultiSpeedRotor.h"
#include "balancing/core/MultiSpeedView.h"
#include "balancing/core/RunRecording.h"

namespace vintor {

enum MsRow : int { kMsRun0 = 0, kMsRun1 = 1, kMsRun2 = 2, kMsRunC = 3 };
inline constexpr int kMsRowCount = 4;
// A measured speed further than this share off the speed asked is warned about.
inline constexpr double kMsSpeedTolerance = 0.03;

QString MsRowName(int row);  // "Run#0" .. "RunC"
QString MsRunTag(int row);   // "PLRun0" .. "PLRunC": the archive tag
// ArcDir/memoPL.txt, the balancing log of the multi-speed window.
QString MsMemoPath();

inline const QString kMsSpeedsWrong = QStringLiteral("Speeds are wrong");
inline const QString kMsWeightsWrong = QStringLiteral("Weights are wrong");
inline const QString kMsTooFewPoints = QStringLiteral("Fewer points than planes");
// The warning after a measurement whose speed is off the one asked for.
QString MsSpeedOffMessage(double measured, double asked);

// The initial data as the window holds it.
struct MsEntries {
  InitialDataEntries base;  // "Select rotor", trial masses, blades and radii
  int planes = 2;
  int channels = 2;
  QString speeds;                     // "1000; 1500"
  QString weights;                    // blank: 1 at every point
  const MsRotor* selected = nullptr;  // the rotor picked with "Select", when one was
};

struct MsJobSetup {
  MsRotor rotor;  // with its coefficients when a rotor was selected
  std::vector<double> weights;
};

// Continue: every check runs, each failing one warns at once, in the order and with the
// messages of the one-speed initial-data window with as many planes (balancing, trial mass,
// blades, radius), then the speeds and the weights. The one-speed balancing input is left as it
// was. The job's setup when every check passed.
std::optional<MsJobSetup> CheckMsInitialData(const MsEntries& e,
                                             const std::function<void(const QString&)>& warn);

struct MsCell {
  bool measured = false;
  bool good = false;  // above 100 rev/min with a regular tachometer signal
  PointReading reading;
  double rpm = 0.0;       // the run's own measured speed
  bool speedOff = false;  // more than 3 % off the speed asked
};

class MsJob {
 public:
  void Start(const MsJobSetup& setup);
  void Clear();  // no job
  bool Started() const { return started_; }
  const MsRotor& Rotor() const { return setup_.rotor; }
  const std::vector<double>& Weights() const { return setup_.weights; }
  const std::vector<MsPoint>& Points() const { return points_; }
  int SpeedCount() const { return static_cast<int>(setup_.rotor.speeds.size()); }
  int SpeedOf(int point) const { return point / setup_.rotor.channels; }
  // The trial rows only on a new rotor, Run#2 only with two planes.
  bool HasRow(int row) const;
  // RunC once a correction is held; every other row of the job at any time.
  bool CanMeasure(int row) const;
  const MsCell& Cell(int row, int point) const;
  bool RowComplete(int row) const;

  // One measurement at speed `speed` fills the row's cell of every channel at that speed. A
  // check run over a complete RunC row starts the next round: the row is emptied first, and
  // the correction now shown is what that round is compared with.
  void Store(int row, int speed, const std::array<PointReading, 2>& readings, double rpm,
             bool good);

  void SetMinimax(bool minimax) { minimax_ = minimax; }
  bool Minimax() const { return minimax_; }

  // The correction for the rows held: from Run#0 and the trial runs (or the rotor's known
  // coefficients), or, once a RunC row is complete, the trim from RunC with the same
  // coefficients. None until Run#0 and the trial rows are complete.
  void Compute();
  const std::optional<LsResult>& Correction() const { return correction_; }
  const LsInput& CorrectionInput() const { return input_; }
  bool FromCheckRun() const { return fromCheck_; }
  // What the check run being measured was predicted to read at every point: empty without a
  // correction.
  const std::vector<Cx>& Predicted() const { return predicted_; }
  // The rotor with the job's coefficients (derived from the trial runs or known), for the table.
  std::optional<MsRotor> RotorWithCoefficients() const;

 private:
  LsInput InputFor(int referenceRow) const;
  MsCell& At(int row, int point);

  bool started_ = false;
  MsJobSetup setup_;
  std::vector<MsPoint> points_;
  std::array<std::vector<MsCell>, kMsRowCount> cells_;
  bool minimax_ = false;
  std::optional<LsResult> correction_;
  LsInput input_;
  bool fromCheck_ = false;
  std::array<std::vector<Cx>, kLsMaxPlanes> coeffs_;  // of the last correction from Run#0
  int checkRounds_ = 0;                               // complete RunC rows replaced so far
  std::vector<Cx> predicted_;
};

// Log lines: a measurement (Run#0 with the date and time), and a correction.
QString MsRunLogLine(const MsJob& job, int row, int speed, const QString& stamp, bool measured);
QStringList MsCorrectionLogLines(const MsJob& job, const CorrectionTexts& texts,
                                 const QString& stamp);

// What recording a measurement needs from its window.
class MsRunSink {
 public:
  virtual ~MsRunSink() = default;
  virtual bool Abandoned() const = 0;  // the window was closed while it measured
  virtual void AppendLog(const QString& line) = 0;
  virtual QStringList LogLines() const = 0;
};

struct MsRunResult {
  using End = RunRecordResult::End;
  End end = End::Aborted;
  bool measured = false;  // the acquisition completed
  bool success = false;
  bool speedOff = false;
};

// Measures row `row` at speed `speed`: `setSpeed` (the simulated rig's, or none with a real
// module) first brings the rotor to it, `measure` is the measurement cycle. The pair is filed
// under the row's tag (never over a pair already there), the readings stored, the log line
// written and saved to memoPL.txt, and a speed more than 3 % off warned about.
MsRunResult RecordMsRun(MsJob& job, int row, int speed, MsRunSink& sink,
                        const std::function<void()>& measure,
                        const std::function<void(double rpm)>& setSpeed);

}  // namespace vintor
