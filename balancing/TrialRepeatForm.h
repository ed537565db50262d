#pragma once

#include "balancing/core/InitialData.h"
#include "kit/WindowKit.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vintor {

// The question after a trial run that changed the vibration too little: "Go on" keeps the run
// as it is, "Repeat" makes the step again. With the trial mass in grams it takes the mass for
// the repeated run, checked as the initial-data window checks its mass field; in percent it says
// what the correction will be a percentage of.
class TrialRepeatForm : public KitDialog {
  Q_OBJECT
 public:
  explicit TrialRepeatForm(QWidget* parent = nullptr);

  QLabel* LabelWarning;
  QLabel* LabelMass;          // what the field is for, or the percent note
  QLineEdit* EditMass;        // grams only
  QPushButton* ButtonGoOn;    // "Go on", F9
  QPushButton* ButtonRepeat;  // "Repeat": Enter and Escape too

  struct Answer {
    bool repeat = false;
    bool massGiven = false;  // grams: `mass` (typed as `text`) for the repeated run
    double mass = 0.0;
    QString text;
  };
  // Asks modally about the trial run of `plane`. `massText` fills the field; empty: the trial
  // mass is in percent. Closing the window otherwise repeats with the mass as it was.
  Answer Ask(BalancingMode mode, int plane, const QString& massText);

  void ButtonGoOnClick();
  void ButtonRepeatClick();

 protected:
  void FormShow() override;

 private:
  BalancingMode mode_ = BalancingMode::SinglePlane;
  bool grams_ = false;
  Answer answer_;
};

}  // namespace vintor
