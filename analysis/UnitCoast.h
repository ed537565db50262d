#pragma once

#include <functional>

#include "kit/WindowKit.h"
#include "measurement/CoastDown.h"
#include "measurement/MeasObserver.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vintor {

class BodeChart;
class SpeedPolarChart;

// "Run-up / coast-down": records the machine while its speed changes and shows the 1x amplitude
// and phase of each channel against the speed (Bode and polar plots), the critical speeds and
// their separation margin to the service speed. Shown without being modal, from the main window
// and from the charts window.
class FormCoast : public KitDialog, public MeasObserver {
  Q_OBJECT
 public:
  explicit FormCoast(QWidget* parent = nullptr);
  ~FormCoast() override;

  QProgressBar* Gauge1;
  QComboBox* ComboDuration;  // s, up to kMaxDuration
  QComboBox* ComboRevs;      // revolutions per point
  QLineEdit* EditService;    // service speed, rpm
  QCheckBox* CheckSlowRoll;  // take the slow-roll vector off every point
  QPushButton* ButtonRun;    // F9 - Run: record and analyse
  QPushButton* ButtonStop;   // F8 - Stop: end the recording and analyse what it holds
  QPushButton* ButtonSave;   // F7 - Save Diagram
  QPushButton* ButtonList;   // F6 - Save List (the points as CSV)
  QPushButton* ButtonExit;   // F10 - Exit
  BodeChart* Bode[2];
  SpeedPolarChart* Polar[2];
  QLabel* LabelCritical[2];  // the critical speeds of each channel and their margins
  QLabel* LabelStatus;       // the range and what was left out, or why nothing is shown

  static constexpr int kMaxDuration = 120;

  // The default service speed, 0 when none (the composition root gives the last balancing
  // run's).
  std::function<double()> serviceSpeed;

  bool Running() const { return running_; }
  const CoastDownAnalysis& Analysis() const { return analysis_; }

  void ButtonRunClick();
  void ButtonStopClick();
  void ButtonSaveClick();
  void ButtonListClick();
  void EditServiceExit();
  // Analyses the raw data file (recorded at the current GainCode) and shows it; a recording
  // without a track leaves the plots as they were and says why. False then.
  bool ShowRecording(const QString& path);

  // MeasObserver: the gauge.
  void GaugesSetMax(int max) override;
  void GaugesSetProgress(int value) override;
  void GaugesStep() override;

 protected:
  void FormShow() override;
  void FormClose() override;

 private:
  void ShowAnalysis();
  void SetRunning(bool running);
  void Say(const QString& text, bool problem);
  double ServiceRpm() const;  // 0 when not given

  // Applies the slow-roll choice to the recording's own points and finds the critical speeds.
  void Derive();

  CoastDownAnalysis recorded_;  // as recorded, without the slow roll taken off
  CoastDownAnalysis analysis_;  // as shown
  int revsPerPoint_ = 1;        // of the recording shown
  bool running_ = false;
  bool stopAsked_ = false;
  bool serviceEdited_ = false;  // the operator's own service speed stays
  bool placed_ = false;         // centred at the first showing, then where the operator puts it
};

}  // namespace vintor
