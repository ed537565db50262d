#pragma once

#include <functional>

#include "balancing/core/MultiSpeedRotor.h"
#include "kit/WindowKit.h"

class QPushButton;

namespace vintor {

class RecordGrid;
class RecordNavigator;
class TableBrowser;

// The rotors of multi-speed balancing to pick from (KftTableMS.db, FormKftMS): the table's grid,
// edited in place, with its record navigator. F2 hands the current record to the multi-speed
// window and closes; a record that no job could use is named with its problem and the window
// stays. F10 closes.
class MsRotorTableForm : public KitDialog {
  Q_OBJECT
 public:
  explicit MsRotorTableForm(QWidget* parent = nullptr);

  RecordGrid* DBGrid1;
  RecordNavigator* DBNavigator1;
  QPushButton* Button1;  // "F2 - Select"
  QPushButton* Button2;  // "F10 - Exit"

  // "Select" of the multi-speed window: shown modally.
  void ShowForSelection();
  // F2: the rotor of the current record. Unset: the window only closes.
  std::function<void(const MsRotor&)> selected;

  void Button1Click();
  TableBrowser* Browser() const { return browser_; }

 protected:
  void FormShow() override;
  void done(int result) override;

 private:
  TableBrowser* browser_;
};

}  // namespace vintor
