/*
 * Builds and drives the correction window for both balancing modes; the subclasses supply the
 * computation, its texts, the method switch and the journal save and restore. The constructor lays
 * out the polar, blade and residual groups, then the aids, and leaves the two-plane-only widgets
 * null in single-plane mode; every later use checks the mode or the pointer first. A showing calls
 * Recompute, which runs BeforeCompute and Compute, places the texts, sends log lines to the run
 * window, then enables buttons and notifies listeners. A showing started by ShowRestored places
 * the held texts instead of computing. F8, F9 and F10 only call the callbacks set from outside.
 */
#include "balancing/CorrectionForm.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <utility>

#include "balancing/RunForm.h"
#include "measurement/MeasState.h"
#include "platform/Services.h"

namespace vintor {
namespace {

// Read-only and without focus, so Tab skips the computed values; the text is bold and 2 points
// larger in a fixed 80-pixel field.
QLineEdit* ResultField(QWidget* parent, const QString& name) {
  QLineEdit* e = MakeEdit(parent, name);
  e->setReadOnly(true);
  e->setFocusPolicy(Qt::NoFocus);
  e->setFixedWidth(80);
  QFont f = e->font();
  f.setBold(true);
  f.setPointSize(f.pointSize() + 2);
  e->setFont(f);
  return e;
}

QPushButton* BigButton(QWidget* parent, const QString& name, const QString& caption) {
  return MakeBoldButton(parent, name, caption, 36);
}

// Caption, field and unit of one value in a row of `grid`, from column `col`.
void PutValue(QGridLayout* grid, int row, int col, QLabel* caption, QLineEdit* field,
              QLabel* unit) {
  // One value takes three columns, col to col + 2. A null unit leaves the third column empty,
  // which the angle fields use.
  grid->addWidget(caption, row, col, Qt::AlignRight);
  grid->addWidget(field, row, col + 1);
  if (unit) grid->addWidget(unit, row, col + 2);
}

}  // namespace

CorrectionForm::CorrectionForm(QWidget* parent, const CorrectionFormTable& t)
    : KitDialog(parent, t.name, t.caption),
      mode_(t.mode),
      successEnablesArchive_(t.successEnablesArchive) {
  const bool two = mode_ == BalancingMode::TwoPlane;
  const CorrectionTexts initial;
  setModal(true);

  // Index 0, "Add mass", is chosen at the start. RadioGroup1Click maps index 1 to RemoveMass and
  // anything else to AddMass.
  RadioGroup1 =
      new RadioGroup(this, "RadioGroup1", "Correction method", {"Add mass", "Remove mass"}, 0);

  // Polar: mass and angle of each plane.
  GroupBoxP = MakeGroup(this, "GroupBoxP", t.groupP);
  Label17 = MakeLabel(GroupBoxP, "Label17", t.label17);
  EditM1 = ResultField(GroupBoxP, "EditM1");
  LabelM1 = MakeLabel(GroupBoxP, "LabelM1", initial.LabelM1);
  Label19 = MakeLabel(GroupBoxP, "Label19", t.label19);
  EditF1 = ResultField(GroupBoxP, "EditF1");
  // These stay null in single-plane mode; PlaceTexts, LogTexts and the two-plane branches rely on
  // that.
  Label18 = LabelM2 = Label20 = nullptr;
  EditM2 = EditF2 = nullptr;
  auto* polar = new QGridLayout(GroupBoxP);
  PutValue(polar, 0, 0, Label17, EditM1, LabelM1);
  // In two-plane mode each plane's mass and angle share a row, with the angle from column 3. In
  // single-plane mode the angle goes on the second row, with Label2 as its degree sign.
  if (two) {
    Label18 = MakeLabel(GroupBoxP, "Label18", t.label18);
    EditM2 = ResultField(GroupBoxP, "EditM2");
    LabelM2 = MakeLabel(GroupBoxP, "LabelM2", initial.LabelM2);
    Label20 = MakeLabel(GroupBoxP, "Label20", t.label20);
    EditF2 = ResultField(GroupBoxP, "EditF2");
    PutValue(polar, 0, 3, Label19, EditF1, nullptr);
    PutValue(polar, 1, 0, Label18, EditM2, LabelM2);
    PutValue(polar, 1, 3, Label20, EditF2, nullptr);
  } else {
    // Label2 is the degree sign only in single-plane mode. In two-plane mode it is created below
    // as the "D2,g*mm" caption instead.
    Label2 = MakeLabel(GroupBoxP, "Label2", QString::fromUtf8("°"));
    EditF1->setToolTip(
        QStringLiteral("Correction angle set from the trial mass point, by the rotor rotation "
                       "direction"));
    PutValue(polar, 1, 0, Label19, EditF1, Label2);
  }
  polar->setColumnStretch(6, 1);

  // Blades: the same place, each plane's mass split onto two blades.
  GroupBoxL = MakeGroup(this, "GroupBoxL", t.groupL);
  Label3 = MakeLabel(GroupBoxL, "Label3", t.label3);
  Label4 = MakeLabel(GroupBoxL, "Label4", t.label4);
  // Builds one plane's two blade values, with object names from the plane: plane "1" gives
  // LabelZ11, EditM11, LabelM11, LabelZ12, EditM12 and LabelM12.
  auto bladeValue = [&](const QString& plane, QLabel*& z1, QLineEdit*& m1, QLabel*& u1, QLabel*& z2,
                        QLineEdit*& m2, QLabel*& u2) {
    z1 = MakeLabel(GroupBoxL, "LabelZ" + plane + "1", "Z" + plane + "1");
    m1 = ResultField(GroupBoxL, "EditM" + plane + "1");
    u1 = MakeLabel(GroupBoxL, "LabelM" + plane + "1", initial.LabelM11);
    z2 = MakeLabel(GroupBoxL, "LabelZ" + plane + "2", "Z" + plane + "2");
    m2 = ResultField(GroupBoxL, "EditM" + plane + "2");
    u2 = MakeLabel(GroupBoxL, "LabelM" + plane + "2", initial.LabelM12);
  };
  bladeValue("1", LabelZ11, EditM11, LabelM11, LabelZ12, EditM12, LabelM12);
  // The plane-2 blade widgets exist only in two-plane mode.
  LabelZ21 = LabelM21 = LabelZ22 = LabelM22 = nullptr;
  EditM21 = EditM22 = nullptr;
  auto* blades = new QGridLayout(GroupBoxL);
  if (two) {
    // One row per plane, headed by the plane.
    bladeValue("2", LabelZ21, EditM21, LabelM21, LabelZ22, EditM22, LabelM22);
    blades->addWidget(Label3, 0, 0);
    PutValue(blades, 0, 1, LabelZ11, EditM11, LabelM11);
    PutValue(blades, 0, 4, LabelZ12, EditM12, LabelM12);
    blades->addWidget(Label4, 1, 0);
    PutValue(blades, 1, 1, LabelZ21, EditM21, LabelM21);
    PutValue(blades, 1, 4, LabelZ22, EditM22, LabelM22);
  } else {
    // One column per blade, headed by the blade.
    blades->addWidget(Label3, 0, 1, Qt::AlignCenter);
    blades->addWidget(Label4, 0, 4, Qt::AlignCenter);
    PutValue(blades, 1, 0, LabelZ11, EditM11, LabelM11);
    PutValue(blades, 1, 3, LabelZ12, EditM12, LabelM12);
  }
  // Column 7 follows the second value's columns 4 to 6, so the stretch goes past both values.
  blades->setColumnStretch(7, 1);

  GroupBoxD = MakeGroup(this, "GroupBoxD", "Residual unbalance");
  Label1 = MakeLabel(GroupBoxD, "Label1", "D1,g*mm");
  EditD1 = ResultField(GroupBoxD, "EditD1");
  // Kept as a member so BuildAids can put the verdicts in column 2, beside the D1 and D2 fields in
  // columns 0 and 1.
  ResidualGrid = new QGridLayout(GroupBoxD);
  PutValue(ResidualGrid, 0, 0, Label1, EditD1, nullptr);
  EditD2 = nullptr;
  if (two) {
    Label2 = MakeLabel(GroupBoxD, "Label2", "D2,g*mm");
    EditD2 = ResultField(GroupBoxD, "EditD2");
    PutValue(ResidualGrid, 1, 0, Label2, EditD2, nullptr);
  }
  ResidualGrid->setColumnStretch(4, 1);

  LabelNote = MakeLabel(this, "LabelNote", QString());
  LabelNote->hide();
  Button2 = BigButton(this, "Button2", t.button2);
  if (!t.button2Hint.isEmpty()) Button2->setToolTip(t.button2Hint);
  Button3 = BigButton(this, "Button3", t.button3);
  Button1 = BigButton(this, "Button1", t.button1);
  // Nothing to store or save until a balancing has computed something.
  DisableButtons();

  // The layout must exist before BuildAids, which casts AidArea's layout to QVBoxLayout. BuildAids
  // shows the area again.
  AidArea = new QWidget(this);
  AidArea->setObjectName(QStringLiteral("AidArea"));
  new QVBoxLayout(AidArea);
  AidArea->hide();
  BuildAids();

  auto* column = new QVBoxLayout;
  column->addWidget(RadioGroup1);
  column->addWidget(GroupBoxP);
  column->addWidget(GroupBoxL);
  column->addWidget(GroupBoxD);
  column->addWidget(LabelNote);
  column->addStretch();
  auto* body = new QHBoxLayout;
  body->addLayout(column, 1);
  body->addWidget(AidArea);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button2);
  buttons->addWidget(Button3);
  buttons->addStretch();
  buttons->addWidget(Button1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addLayout(buttons);
  // Only the polar group shows at first; PlaceTexts later shows one of the two groups, chosen by
  // BladesShown.
  GroupBoxL->hide();
  setMinimumWidth(two ? 560 : 460);

  connect(RadioGroup1, &RadioGroup::itemChosen, this, &CorrectionForm::RadioGroup1Click);
  connect(Button1, &QPushButton::clicked, this, &CorrectionForm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &CorrectionForm::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &CorrectionForm::Button3Click);
  Keys().Click(Qt::Key_F8, Button2).Click(Qt::Key_F9, Button3).Click(Qt::Key_F10, Button1);
  // Room for the aids: a first showing would keep to two thirds of the screen's width.
  resize(sizeHint());
}

// Either pointer may be null: Recompute, FormShow, RefreshAids and the method choice check runs_
// before each use.
void CorrectionForm::SetWindows(InitialDataForm* initial, RunForm* runs) {
  initial_ = initial;
  runs_ = runs;
}

// Only F8 and F9; F10 (exit) always stays enabled.
void CorrectionForm::DisableButtons() {
  Button2->setEnabled(false);
  Button3->setEnabled(false);
}

void CorrectionForm::EnableArchive() { Button3->setEnabled(true); }

// Centres the window across the other window's frame, with the offset clamped at zero. For
// example, a frame at x 100 and 800 wide with this window 560 wide gives x = 220; a wider window
// lines up with the frame's left edge.
void CorrectionForm::MoveToTopOf(const QWidget* window) {
  const QRect frame = window->frameGeometry();
  move(frame.x() + std::max(0, (frame.width() - width()) / 2), frame.y());
}

// Two texts in single-plane mode, four in two-plane mode, keyed on EditM2 being non-null.
QStringList CorrectionForm::LogTexts() const {
  QStringList t{EditM1->text(), EditF1->text()};
  if (EditM2) t << EditM2->text() << EditF2->text();
  return t;
}

// std::exchange reads and clears the flag in one step, so only the showing begun by ShowRestored
// skips Recompute; later showings compute again.
void CorrectionForm::FormShow() {
  if (std::exchange(showRestored_, false)) {
    PlaceTexts();
    RefreshAids();
    if (runs_) runs_->CorrectionChanged();
    return;
  }
  Recompute();
  RefreshAids();
}

// Keeps the F8 and F9 enablement so that Restore can put both buttons back as they were.
JournalCorrection CorrectionForm::JournalState() const {
  JournalCorrection s;
  SaveView(s);
  s.intRatio = Button2->isEnabled();
  s.archive = Button3->isEnabled();
  return s;
}

// RestoreView must come first, so that PlaceTexts and RefreshAids below read the restored
// computation rather than the previous one.
void CorrectionForm::Restore(const JournalCorrection& state) {
  RestoreView(state);
  {
    // The choice as it was; choosing it again must not turn the held angles once more.
    const QSignalBlocker quiet(RadioGroup1);
    RadioGroup1->SetItemIndex(state.method == CorrectionMethod::RemoveMass ? 1 : 0);
  }
  Button2->setEnabled(state.intRatio);
  Button3->setEnabled(state.archive);
  PlaceTexts();
  RefreshAids();
}

// The flag is cleared again after the modal loop, so a showing that did not consume it leaves no
// effect on later showings.
void CorrectionForm::ShowRestored() {
  showRestored_ = true;
  if (runs_) MoveToTopOf(runs_);
  ShowModal();
  showRestored_ = false;
}

void CorrectionForm::Recompute() {
  BeforeCompute();
  const CorrectionOutcome out = Compute();
  PlaceTexts();
  // With no run window set, the log lines are dropped.
  for (const QString& line : out.logLines)
    if (runs_) runs_->AppendLog(line);
  if (!out.warning.isEmpty()) Svc().dialogs->Warning(out.warning);
  // A failed computation never disables buttons here; buttons already enabled stay enabled.
  if (out.ok) {
    Button2->setEnabled(true);
    if (successEnablesArchive_) Button3->setEnabled(true);
  }
  if (runs_) runs_->CorrectionChanged();
  if (onComputed) onComputed();
}

// Every widget receives its text from the subclass's CorrectionTexts; the two-plane widgets are
// written only in that mode because they are null otherwise.
void CorrectionForm::PlaceTexts() {
  const CorrectionTexts& t = Texts();
  EditM1->setText(t.EditM1);
  EditF1->setText(t.EditF1);
  LabelM1->setText(t.LabelM1);
  EditD1->setText(t.EditD1);
  LabelZ11->setText(t.LabelZ11);
  EditM11->setText(t.EditM11);
  LabelM11->setText(t.LabelM11);
  LabelZ12->setText(t.LabelZ12);
  EditM12->setText(t.EditM12);
  LabelM12->setText(t.LabelM12);
  if (mode_ == BalancingMode::TwoPlane) {
    EditM2->setText(t.EditM2);
    EditF2->setText(t.EditF2);
    LabelM2->setText(t.LabelM2);
    EditD2->setText(t.EditD2);
    LabelZ21->setText(t.LabelZ21);
    EditM21->setText(t.EditM21);
    LabelM21->setText(t.LabelM21);
    LabelZ22->setText(t.LabelZ22);
    EditM22->setText(t.EditM22);
    LabelM22->setText(t.LabelM22);
  }
  // Exactly one of the blade and polar groups is visible.
  GroupBoxL->setVisible(t.BladesShown);
  GroupBoxP->setVisible(!t.BladesShown);
  LabelNote->setText(t.Note);
  LabelNote->setVisible(!t.Note.isEmpty());
}

// Switches the method without calling Compute, then redraws and notifies. Restore blocks the
// group's signals, so this does not run on a restore.
void CorrectionForm::RadioGroup1Click() {
  SetMethod(RadioGroup1->ItemIndex() == 1 ? CorrectionMethod::RemoveMass
                                          : CorrectionMethod::AddMass);
  PlaceTexts();
  RefreshAids();
  if (runs_) runs_->CorrectionChanged();
  if (onMethodChosen) onMethodChosen();
}

void CorrectionForm::Button1Click() {
  // The dialog is closed first; for two-plane jobs the archive directory is made current
  // afterwards.
  done(QDialog::Accepted);
  // The two-plane window has always left the archive directory current.
  if (mode_ == BalancingMode::TwoPlane) QDir::setCurrent(Paths().ArcDir);
}

void CorrectionForm::Button2Click() {
  if (showIntRatio) showIntRatio();
}

void CorrectionForm::Button3Click() {
  // In two-plane mode the working directory becomes current before the archive callback runs.
  if (mode_ == BalancingMode::TwoPlane) QDir::setCurrent(Paths().WorkDir);
  if (addArchiveRecord) addArchiveRecord();
}

}  // namespace vintor
