#pragma once

#include <functional>

#include "app/core/ModuleConfig.h"
#include "kit/WindowKit.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vintor {

// "Sound card calibration": records a known reference at one input of the sound card and sets
// that input's volts at full scale and, from a square wave, its low-frequency roll-off. Each
// result goes into Module.cfg at once.
class FormSoundCal : public KitDialog {
  Q_OBJECT
 public:
  explicit FormSoundCal(QWidget* parent);

  // The module choice it calibrates, and what to call once a calibration was saved.
  void SetModule(const ModuleChoice& choice) { module_ = choice; }
  const ModuleChoice& Module() const { return module_; }
  std::function<void(const ModuleChoice&)> calibrated;

  QLabel* LabelCard;
  QComboBox* ComboInput;
  QComboBox* ComboReference;
  QLineEdit* EditVolts;
  QPushButton* ButtonCalibrate;  // F9
  QLabel* LabelResult;
  QLabel* LabelInputs;
  QPushButton* ButtonClose;  // F10

  void ButtonCalibrateClick();

 protected:
  void FormShow() override;

 private:
  void ShowInputs();
  ModuleChoice module_;
};

}  // namespace vintor
