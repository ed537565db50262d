#pragma once

#include <QWidget>
#include <functional>

#include "app/core/ConfigFile.h"
#include "app/core/ModuleConfig.h"
#include "kit/WindowKit.h"
#include "measurement/DisplayChoice.h"

class QTabWidget;
class QPushButton;
class QLineEdit;
class QLabel;
class QGroupBox;
class QPlainTextEdit;
class QComboBox;

namespace vintor {

// The main window: tabs for single-plane and two-plane work and the settings, the function-key
// menu and the device log.
class Form0 : public QWidget {
  Q_OBJECT
 public:
  // What the main window's actions open; set by the composition root as the windows exist.
  struct Actions {
    std::function<void()> about;
    std::function<void(bool twoPlane)> vibrationMeter;
    std::function<void(bool twoPlane)> reports;
    std::function<void(bool twoPlane)> balancing;
    std::function<void()> charts;
    std::function<void()> coastDown;  // "Run-up / coast-down"
    // The module chosen on the settings tab and saved: the program records with it at once.
    std::function<void(const ModuleChoice&)> moduleChosen;
    // "Calibrate...": the sound card's calibration window.
    std::function<void()> soundCalibration;
    std::function<void(bool twoPlane)> multiSpeed;
  };

  explicit Form0(QWidget* parent = nullptr);
  void SetActions(Actions actions) { actions_ = std::move(actions); }

  QTabWidget* PageControl1;
  // Single-plane tab.
  QLabel* Image1;
  QPushButton* Button13;
  QPushButton* Button11;
  QPushButton* Button6;
  QPushButton* Button7;
  QPushButton* Button8;
  QPushButton* ButtonCoast1;  // Run-up / coast-down, beside the function keys' buttons
  QPushButton* Button15;      // "F11 - Multi-speed", beside the tab's specified buttons
  // Two-plane tab.
  QLabel* Image2;
  QPushButton* Button14;
  QPushButton* Button12;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button4;
  QPushButton* ButtonCoast2;
  QPushButton* Button16;  // "F11 - Multi-speed"
  // Settings tab.
  QGroupBox* GroupBox1;
  QGroupBox* GroupBox2;
  QLineEdit* EditKPR1;
  QLineEdit* EditKPR2;
  QLineEdit* EditVs1;
  QLineEdit* EditVs2;
  QLineEdit* EditMaxV;
  // Beside the sensor settings: the unit the 1x component is also shown in, and the machine
  // group and support of the severity zones (kept in Display.cfg, used at once).
  QGroupBox* GroupBoxDisplay;
  QComboBox* ComboUnits;
  QComboBox* ComboGroup;
  QComboBox* ComboSupport;
  // Beside the sensor settings: the acquisition module (the program's own or a sound card, with
  // its input and channel map), kept in Module.cfg.
  QGroupBox* GroupBoxModule;
  QComboBox* ComboModule;
  QComboBox* ComboSoundInput;
  QLineEdit* EditChannels;
  QPushButton* ButtonSoundCal;
  QPushButton* Button9;   // Cancel
  QPushButton* Button10;  // OK
  QPlainTextEdit* Memo1;  // device log
  QPushButton* Button5;   // Exit

  void FormShow();
  void Button9Click();
  void Button10Click();
  void AppendLog(const QString& line);

  SettingsTexts FieldTexts() const;
  void SetFieldTexts(const SettingsTexts& texts);
  DisplayChoice ChosenDisplay() const;
  void SetChosenDisplay(const DisplayChoice& choice);
  // The module as Module.cfg holds it, and as the fields show it (false with the reason).
  const ModuleChoice& Module() const { return module_; }
  void SetModule(const ModuleChoice& choice);
  bool ChosenModule(ModuleChoice* choice, QString* error) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void LoadSettings();
  void SaveDisplayChoice(bool warn);
  void SaveModuleChoice(bool warn);
  void ModuleKindChosen();
  // Clicks the button of the active tab (nothing on the settings tab).
  void ClickOnTab(QPushButton* single, QPushButton* two);
  bool shown_ = false;
  bool soundInputsListed_ = false;
  ModuleChoice module_;
  Actions actions_;
  KeyTable keys_{this};
};

}  // namespace vintor
