/*
 * Builds the modal initial-data dialog for either balancing mode. Three radio groups say how the
 * rotor, the trial masses and the coordinates are given, and each group's handler turns on or off
 * the fields that choice needs. Two-plane mode adds a second trial mass and a second radius; in
 * single-plane mode those members stay null. Entries and SetEntries move the choices and texts in
 * and out as one InitialDataEntries value. Continue checks that value, readies the windows passed
 * to SetWindows and shows the run window.
 */
#include "balancing/InitialDataForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "balancing/CorrectionForm.h"
#include "balancing/RunForm.h"
#include "kit/NumericField.h"
#include "platform/Services.h"

namespace vintor {
namespace {

// Item indices of the three radio groups, in the order their captions are given to the RadioGroup
// constructors; Entries and SetEntries turn the entry flags into these indices and back.
constexpr int kNewRotor = 0, kSelectRotor = 1;
constexpr int kPercent = 0, kGramm = 1;
constexpr int kPolar = 0, kBlades = 1;

// A fixed-width numeric edit: the trial masses pass ExitMend::Point, the blade count and the radii
// ExitMend::None, and the value goes to MakeNumeric unchanged.
QLineEdit* Field(QWidget* parent, const QString& name, ExitMend mend) {
  QLineEdit* e = MakeEdit(parent, name);
  e->setFixedWidth(90);
  MakeNumeric(e, mend);
  return e;
}

QPushButton* BigButton(QWidget* parent, const QString& name, const QString& caption) {
  return MakeBoldButton(parent, name, caption, 36);
}

// A field beside the second item of its radio group, where that item's choice enables it.
QVBoxLayout* BesideSecondItem() {
  auto* column = new QVBoxLayout;
  // The stretch takes the room above, so the widget added next sits at the bottom of the row,
  // level with the group's second item.
  column->addStretch(3);
  return column;
}

}  // namespace

InitialDataForm::InitialDataForm(QWidget* parent, BalancingMode mode, const QString& name)
    : KitDialog(parent, name, InitialDataTableOf(mode).caption), mode_(mode) {
  const bool two = mode == BalancingMode::TwoPlane;
  setModal(true);

  RadioGroup0 =
      new RadioGroup(this, "RadioGroup0", "Balancing", {"New rotor", "Select rotor"}, kNewRotor);
  Button3 = BigButton(this, "Button3", "Select");
  RadioGroup1 =
      new RadioGroup(this, "RadioGroup1", "Trial mass weight", {"Percent", "Gramm"}, kPercent);
  EditM1 = Field(this, "EditM1", ExitMend::Point);
  // Single-plane mode leaves EditM2 and EditD2 null, and every handler, Entries and SetEntries
  // test for null before touching them.
  EditM2 = two ? Field(this, "EditM2", ExitMend::Point) : nullptr;
  RadioGroup2 =
      new RadioGroup(this, "RadioGroup2", "Coordinate system", {"Polar", "Blades"}, kPolar);
  Edit2 = Field(this, "Edit2", ExitMend::None);
  GroupBox1 = MakeGroup(this, "GroupBox1", "Trial mass place radius, mm");
  EditD1 = Field(GroupBox1, "EditD1", ExitMend::None);
  EditD2 = two ? Field(GroupBox1, "EditD2", ExitMend::None) : nullptr;
  Button2 = BigButton(this, "Button2", "F9 - Continue");
  Button1 = BigButton(this, "Button1", "F10 - Exit");
  ButtonMultiSpeed = BigButton(this, "ButtonMultiSpeed", "F11 - Multi-speed");

  // Radii, each with its plane label.
  auto* radii = new QHBoxLayout(GroupBox1);
  radii->addWidget(MakeLabel(GroupBox1, "Label4", "Plane1"));
  radii->addWidget(EditD1);
  if (two) {
    radii->addSpacing(16);
    radii->addWidget(MakeLabel(GroupBox1, "Label5", "Plane2"));
    radii->addWidget(EditD2);
  }
  radii->addStretch();

  // Trial masses beside "Gramm"; two-plane heads them with their planes.
  auto* masses = new QGridLayout;
  // Row 0 stretches and the mass fields sit in row 2, at the bottom beside "Gramm"; in
  // single-plane mode row 1 stays empty.
  masses->setRowStretch(0, 1);
  if (two) {
    masses->addWidget(MakeLabel(this, "Label2", "1st plane"), 1, 0);
    masses->addWidget(MakeLabel(this, "Label3", "2nd plane"), 1, 1);
    masses->addWidget(EditM2, 2, 1);
  }
  masses->addWidget(EditM1, 2, 0);
  auto* blades = BesideSecondItem();
  blades->addWidget(Edit2);
  auto* select = BesideSecondItem();
  select->addWidget(Button3);

  FieldGrid = new QGridLayout;
  FieldGrid->addWidget(RadioGroup0, 0, 0);
  FieldGrid->addLayout(select, 0, 1);
  FieldGrid->addWidget(RadioGroup1, 1, 0);
  FieldGrid->addLayout(masses, 1, 1);
  FieldGrid->addWidget(RadioGroup2, 2, 0);
  FieldGrid->addLayout(blades, 2, 1);
  FieldGrid->addWidget(GroupBox1, 3, 0, 1, 2);
  FieldGrid->setColumnStretch(2, 1);

  AidArea = new QWidget(this);
  AidArea->setObjectName(QStringLiteral("AidArea"));
  new QVBoxLayout(AidArea);
  AidArea->hide();
  BuildAids();

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ButtonMultiSpeed);
  buttons->addStretch();
  buttons->addWidget(Button2);
  buttons->addWidget(Button1);
  auto* body = new QHBoxLayout;
  body->addLayout(FieldGrid, 1);
  body->addWidget(AidArea);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body);
  layout->addStretch();
  layout->addLayout(buttons);

  connect(RadioGroup0, &RadioGroup::itemChosen, this, &InitialDataForm::RadioGroup0Click);
  connect(RadioGroup1, &RadioGroup::itemChosen, this, &InitialDataForm::RadioGroup1Click);
  connect(RadioGroup2, &RadioGroup::itemChosen, this, &InitialDataForm::RadioGroup2Click);
  connect(Button3, &QPushButton::clicked, this, &InitialDataForm::Button3Click);
  connect(Button2, &QPushButton::clicked, this, [this] { Continue(); });
  connect(Button1, &QPushButton::clicked, this, &InitialDataForm::Button1Click);
  connect(ButtonMultiSpeed, &QPushButton::clicked, this, [this] {
    if (openMultiSpeed) openMultiSpeed();
  });
  // F9, F10 and F11 click the buttons, so a key press and a mouse click take the same path.
  Keys()
      .Click(Qt::Key_F9, Button2)
      .Click(Qt::Key_F10, Button1)
      .Click(Qt::Key_F11, ButtonMultiSpeed);

  // The enabling rules hold from the first showing: the groups report only changes.
  RadioGroup0Click();
  RadioGroup1Click();
  RadioGroup2Click();
}

// Either window may be null; Continue skips whatever it would do to a missing one.
void InitialDataForm::SetWindows(RunForm* runs, CorrectionForm* correction) {
  runs_ = runs;
  correction_ = correction;
}

void InitialDataForm::FormShow() {
  // Runs on each showing: ClearOnShow for this mode comes first, then the trial hints are shown.
  ClearOnShow(mode_);
  ShowTrialHints();
}

void InitialDataForm::RadioGroup0Click() {
  Button3->setEnabled(RadioGroup0->ItemIndex() == kSelectRotor);
}

void InitialDataForm::RadioGroup1Click() {
  const bool grams = RadioGroup1->ItemIndex() == kGramm;
  // Percent writes kNoData into both masses and both radii and disables them. Gramm only enables
  // them, so after a Percent choice they still read kNoData until the operator types over it.
  for (QLineEdit* e : {EditM1, EditM2, EditD1, EditD2}) {
    if (!e) continue;
    if (!grams) e->setText(kNoData);
    e->setEnabled(grams);
  }
}

void InitialDataForm::RadioGroup2Click() {
  const bool blades = RadioGroup2->ItemIndex() == kBlades;
  // Polar likewise writes kNoData into the blade count; Blades enables it without clearing it.
  if (!blades) Edit2->setText(kNoData);
  Edit2->setEnabled(blades);
}

void InitialDataForm::Button3Click() {
  if (selectRotor) selectRotor();
}

void InitialDataForm::Button1Click() { done(QDialog::Rejected); }

// Texts are read even from disabled fields, so under Percent they carry whatever the fields show,
// normally kNoData; single-plane mode yields empty EditM2 and EditD2.
InitialDataEntries InitialDataForm::Entries() const {
  InitialDataEntries e;
  e.selectRotor = RadioGroup0->ItemIndex() == kSelectRotor;
  e.grams = RadioGroup1->ItemIndex() == kGramm;
  e.blades = RadioGroup2->ItemIndex() == kBlades;
  e.EditM1 = EditM1->text();
  e.EditM2 = EditM2 ? EditM2->text() : QString();
  e.Edit2 = Edit2->text();
  e.EditD1 = EditD1->text();
  e.EditD2 = EditD2 ? EditD2->text() : QString();
  return e;
}

void InitialDataForm::SetEntries(const InitialDataEntries& e) {
  // Choices first: "Percent" and "Polar" put "n.d." into the fields they turn off.
  RadioGroup0->SetItemIndex(e.selectRotor ? kSelectRotor : kNewRotor);
  RadioGroup1->SetItemIndex(e.grams ? kGramm : kPercent);
  RadioGroup2->SetItemIndex(e.blades ? kBlades : kPolar);
  EditM1->setText(e.EditM1);
  if (EditM2) EditM2->setText(e.EditM2);
  Edit2->setText(e.Edit2);
  EditD1->setText(e.EditD1);
  if (EditD2) EditD2->setText(e.EditD2);
}

bool InitialDataForm::Continue() {
  // Hidden before the check, so the label stays hidden even when the entries fail.
  if (runs_) runs_->HideTachoLabel();
  const bool ok =
      CheckInitialData(mode_, Entries(), [](const QString& m) { Svc().dialogs->Warning(m); });
  // A failed check has already warned through the callback; nothing else changes and the form
  // stays open.
  if (!ok) return false;
  // Only after a pass: the correction buttons are disabled, the run window's first group is
  // enabled, and the run window is shown modeless over this one.
  if (correction_) correction_->DisableButtons();
  if (runs_) {
    runs_->EnableRun0Group();
    runs_->ShowModeless(this);
  }
  // Called last, once the run window is up; JobKeeper writes its journal here while no run is
  // going.
  if (onContinued) onContinued();
  return true;
}

}  // namespace vintor
