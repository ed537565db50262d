#pragma once

#include <functional>
#include <optional>

#include "balancing/core/MultiSpeedJob.h"
#include "kit/WindowKit.h"
#include "measurement/MeasObserver.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QTabWidget;

namespace vintor {

class PolarPanel;

// "Multi-speed balancing" (FormBMS): the initial data of a job over several speeds, the run
// table (rows Run#0, Run#1, Run#2, RunC, and the residual predicted for the check run; a column
// per point, a channel at a speed), the least-squares correction with its residuals and a polar
// diagram per point. F9 continues from the initial data, then measures the row of the selected
// cell at the speed of its column. The job itself is MsJob; this window shows it and collects
// the entries.
class MultiSpeedForm : public KitDialog, public MeasObserver, private MsRunSink {
  Q_OBJECT
 public:
  explicit MultiSpeedForm(QWidget* parent = nullptr);

  // Initial data.
  QGroupBox* GroupBoxInit;
  RadioGroup* RadioPlanes;    // "Planes": "1", "2"
  RadioGroup* RadioChannels;  // "Channels": "1", "1 and 2"
  QLineEdit* EditSpeeds;      // rev/min, blanks or ";" between
  QLineEdit* EditWeights;     // one per point; blank: all 1
  RadioGroup* RadioGroup0;    // "Balancing": "New rotor", "Select rotor"
  QPushButton* Button3;       // "Select"
  RadioGroup* RadioGroup1;    // "Trial mass weight": "Percent", "Gramm"
  QLineEdit* EditM1;
  QLineEdit* EditM2;
  RadioGroup* RadioGroup2;  // "Coordinate system": "Polar", "Blades"
  QLineEdit* Edit2;
  QGroupBox* GroupBox1;  // "Trial mass place radius, mm"
  QLineEdit* EditD1;
  QLineEdit* EditD2;
  QLabel* LabelRotor;           // the rotor selected
  QPushButton* ButtonContinue;  // "F9 - Continue"
  QPushButton* ButtonNewJob;    // "F8 - Initial data"

  QTabWidget* Tabs;  // "F2 - Runs", "F3 - Polar diagrams"
  // Runs.
  QTableWidget* GridRuns;
  QPushButton* ButtonMeasure;  // "F9 - Measure"
  QLabel* LabelSpeed;          // the speed of the selected column
  QLabel* Label41;             // " Wrong tachometer signal! Try step again! "
  QProgressBar* Gauge1;
  // Results.
  RadioGroup* RadioGroup1Method;  // "Correction method": "Add mass", "Remove mass"
  RadioGroup* RadioObjective;     // "Fit": "Least squares", "Minimax"
  QLineEdit *EditM1Corr, *EditF1Corr, *EditM2Corr, *EditF2Corr;
  QLabel *LabelM1, *LabelM2;
  QLineEdit *EditD1Corr, *EditD2Corr;
  QLabel *LabelZ11, *LabelZ12, *LabelZ21, *LabelZ22;
  QLineEdit *EditM11, *EditM12, *EditM21, *EditM22;
  QLabel* LabelResult;   // worst residual and condition number, or why there is none
  QLabel* LabelWarning;  // the condition warning, the no-correction note
  QLineEdit* EditRotorName;
  QPushButton* ButtonSave;  // "F7 - Save rotor"
  QPlainTextEdit* Memo1;    // the balancing log
  // Polar diagrams, one per point.
  QScrollArea* PolarScroll;
  PolarPanel* Polar = nullptr;

  QPushButton* Button1;  // "F10 - Exit"

  // Opening from the main window or an initial-data window: the number of planes to start with
  // and, from an initial-data window, its trial masses, blades and radii.
  void OpenForPlanes(int planes, const InitialDataEntries* entries = nullptr);
  // "Select": the multi-speed rotor table, shown modally; it calls SelectRotor with the rotor
  // picked. Unset: nothing happens.
  std::function<void()> selectRotor;
  void SelectRotor(const MsRotor& rotor);
  // The simulated rig's speed, set before each measurement; unset with a real module.
  std::function<void(double rpm)> setRigSpeed;
  // The measurement; tests put a stand-in here. Unset: MeasCycle.
  std::function<void()> measure;
  // Called after every measurement is recorded (row, speed index, accepted).
  std::function<void(int row, int speed, bool success)> onMeasured;

  const MsJob& Job() const { return job_; }
  bool Running() const { return running_; }

  bool Continue();  // F9 before the job: true when the job started
  void NewJob();    // F8: back to the initial data
  void Measure();   // F9 in the job: the selected cell's row at its column's speed
  void SaveRotor();
  void Button1Click();
  void AppendLog(const QString& line) override;

  // MeasObserver.
  void GaugesSetMax(int max) override;
  void GaugesSetProgress(int value) override;
  void GaugesStep() override;
  void WrongTachoShown(bool shown) override;

 protected:
  void FormClose() override;

 private:
  bool Abandoned() const override { return abandoned_; }
  QStringList LogLines() const override;

  QWidget* BuildInitialData();
  QWidget* BuildRuns();
  QWidget* BuildResults();
  void ApplyChoices();       // enabling rules of the initial data
  void SetEditing(bool on);  // initial data open for entries, or the job's table
  void BuildTable();
  void ShowTable();
  void ShowCorrection();
  void ShowPolar();
  void Recompute(bool log);
  void SelectionMoved();
  MsEntries Entries() const;

  MsJob job_;
  std::optional<MsRotor> selected_;
  bool running_ = false;
  bool abandoned_ = false;
  CorrectionMethod method_ = CorrectionMethod::AddMass;
};

}  // namespace vintor
