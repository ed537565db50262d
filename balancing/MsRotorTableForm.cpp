/*
 * Shows the multi-speed rotor table in an editable grid with a navigator and turns the current
 * record into an MsRotor for the selected callback. FormShow opens the table and attaches its
 * model on each showing. Button1Click tries the open again when no model is attached, posts
 * pending edits, then parses the current row, warning and staying open on any problem. done
 * refuses to close a visible window whose pending edit cannot be posted.
 */
#include "balancing/MsRotorTableForm.h"

#include <QPushButton>

#include "balancing/TableWidgets.h"
#include "balancing/core/BalRecords.h"
#include "balancing/core/MultiSpeedTable.h"
#include "platform/Services.h"

namespace vintor {

MsRotorTableForm::MsRotorTableForm(QWidget* parent)
    : KitDialog(parent, QStringLiteral("FormKftMS"), QStringLiteral("Multi-speed rotors")) {
  setModal(true);
  resize(1080, 360);
  DBGrid1 = new RecordGrid(this, QStringLiteral("DBGrid1"));
  DBGrid1->setToolTip(ShapeOf(TableKind::KftMs).hint);
  DBNavigator1 = new RecordNavigator(this, QStringLiteral("DBNavigator1"));
  Button1 = MakeButton(this, "Button1", "F2 - Select");
  Button2 = MakeButton(this, "Button2", "F10 - Exit");
  browser_ = new TableBrowser(this, DBGrid1, DBNavigator1);

  LayOutRecordWindow(this, DBGrid1, DBNavigator1, {Button1, Button2});

  connect(Button1, &QPushButton::clicked, this, &MsRotorTableForm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  Keys().Click(Qt::Key_F2, Button1).Click(Qt::Key_F10, Button2).On(Qt::Key_Escape, [this] {
    DBGrid1->CancelEdit();
  });
}

void MsRotorTableForm::ShowForSelection() {
  // Does nothing while already showing, so a second Select neither re-centres the window nor
  // enters ShowModal again.
  if (isVisible()) return;
  CentreOnScreen(this);
  ShowModal();
}

void MsRotorTableForm::FormShow() {
  BalTable* table = OpenProgramTable(TableKind::KftMs);
  browser_->Attach(table ? table->Model() : nullptr);
  DBGrid1->setFocus();
}

void MsRotorTableForm::Button1Click() {
  if (!browser_->Model()) {
    // A table that failed to open at show time is tried again; this press only attaches the table
    // and selects nothing.
    if (BalTable* table = OpenProgramTable(TableKind::KftMs)) browser_->Attach(table->Model());
    return;
  }
  if (!browser_->PostPending()) return;
  if (browser_->CurrentRow() < 0) {
    Svc().dialogs->Warning(QStringLiteral("There is no rotor to select"));
    return;
  }
  TableRecord record = browser_->CurrentValues();
  record.SetNumber(browser_->CurrentRecord());
  QString problem;
  const auto rotor = MsRotorFromRecord(record, &problem);
  if (!rotor) {
    Svc().dialogs->Warning(problem);
    return;
  }
  if (selected) selected(*rotor);
  accept();
}

void MsRotorTableForm::done(int result) {
  // A name typed into the grid is kept; a post that fails keeps the window open.
  if (isVisible() && !browser_->PostPending()) return;
  KitDialog::done(result);
}

}  // namespace vintor
