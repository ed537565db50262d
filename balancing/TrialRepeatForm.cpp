/*
 * Builds and runs the modal question asked after a trial run that changed the vibration too
 * little, and turns the button pressed into an Answer. Ask stores the mode, whether a mass in
 * grams is asked for, and a default answer, then shows the window; FormShow places the focus, and
 * the two click handlers overwrite answer_ and close the dialog. Repeat closes only once the typed
 * mass passes ParseRepeatTrialMass. So Ask returns a plain "go on", a repeat with a checked mass,
 * or the default repeat.
 */
#include "balancing/TrialRepeatForm.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "balancing/core/BalancingAids.h"
#include "kit/NumericField.h"
#include "platform/Services.h"

namespace vintor {
namespace {

const QString kPercentNote = QStringLiteral(
    "The correction will be given in percent of the mass fitted for the repeated run.");

QString MassCaption(BalancingMode mode, int plane) {
  if (mode == BalancingMode::TwoPlane)
    return QStringLiteral("Trial mass of plane %1 for the repeated run, g").arg(plane);
  return QStringLiteral("Trial mass for the repeated run, g");
}

}  // namespace

TrialRepeatForm::TrialRepeatForm(QWidget* parent)
    : KitDialog(parent, QStringLiteral("FormTrialRepeat"), QStringLiteral("Trial mass")) {
  setModal(true);
  LabelWarning = MakeLabel(this, QStringLiteral("LabelWarning"), kTrialEffectSmall);
  LabelWarning->setWordWrap(true);
  {
    QFont f = LabelWarning->font();
    f.setBold(true);
    LabelWarning->setFont(f);
  }
  LabelMass = MakeLabel(this, QStringLiteral("LabelMass"), QString());
  LabelMass->setWordWrap(true);
  EditMass = MakeEdit(this, QStringLiteral("EditMass"), QString());
  EditMass->setFixedWidth(90);
  MakeNumeric(EditMass, ExitMend::Point);
  ButtonGoOn = MakeBoldButton(this, QStringLiteral("ButtonGoOn"), QStringLiteral("Go on"), 30);
  ButtonGoOn->setToolTip(QStringLiteral("F9: keep the run as it is"));
  ButtonRepeat = MakeBoldButton(this, QStringLiteral("ButtonRepeat"), QStringLiteral("Repeat"), 30);
  ButtonRepeat->setToolTip(QStringLiteral("Enter, Escape: make the run again"));

  auto* mass = new QHBoxLayout;
  mass->addWidget(LabelMass, 1);
  mass->addWidget(EditMass);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ButtonGoOn);
  buttons->addWidget(ButtonRepeat);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(LabelWarning);
  layout->addLayout(mass);
  layout->addLayout(buttons);
  setMinimumWidth(440);

  connect(ButtonGoOn, &QPushButton::clicked, this, &TrialRepeatForm::ButtonGoOnClick);
  connect(ButtonRepeat, &QPushButton::clicked, this, &TrialRepeatForm::ButtonRepeatClick);
  // Enter repeats, as the warning advises, unless it is pressed on a button.
  const auto enter = [this] {
    auto* focused = qobject_cast<QAbstractButton*>(focusWidget());
    ClickIfEnabled(focused ? focused : ButtonRepeat);
  };
  Keys()
      .Click(Qt::Key_F9, ButtonGoOn)
      .Click(Qt::Key_Escape, ButtonRepeat)
      .On(Qt::Key_Return, enter)
      .On(Qt::Key_Enter, enter);
}

TrialRepeatForm::Answer TrialRepeatForm::Ask(BalancingMode mode, int plane,
                                             const QString& massText) {
  mode_ = mode;
  // An empty mass text means the trial mass is in percent: the field is hidden and Repeat needs
  // nothing parsed.
  grams_ = !massText.isEmpty();
  answer_ = Answer{};
  answer_.repeat = true;  // a window closed without an answer repeats
  LabelMass->setText(grams_ ? MassCaption(mode, plane) : kPercentNote);
  EditMass->setVisible(grams_);
  EditMass->setText(massText);
  // The label's text and the field's visibility differ between grams and percent, so the window is
  // sized again before it shows.
  adjustSize();
  ShowModal();
  return answer_;
}

void TrialRepeatForm::FormShow() {
  // In grams the whole mass is selected, so typing replaces it; in percent only the buttons take
  // input.
  if (grams_) {
    EditMass->setFocus();
    EditMass->selectAll();
  } else {
    ButtonRepeat->setFocus();
  }
}

void TrialRepeatForm::ButtonGoOnClick() {
  // A default Answer has repeat false and no mass, so the run is kept as it is.
  answer_ = Answer{};
  done(QDialog::Accepted);
}

void TrialRepeatForm::ButtonRepeatClick() {
  Answer a;
  a.repeat = true;
  if (grams_) {
    QString why;
    // On failure `why` holds the reason shown. answer_ keeps its default repeat, so a window
    // closed after this still repeats with the old mass.
    if (!ParseRepeatTrialMass(mode_, EditMass->text(), &a.mass, &why)) {
      // The question stays: the repeated run needs a mass it can compute with.
      Svc().dialogs->Warning(why);
      EditMass->setFocus();
      EditMass->selectAll();
      return;
    }
    // Only grams fill massGiven and text; in percent the answer carries the repeat alone.
    a.massGiven = true;
    a.text = EditMass->text();
  }
  answer_ = a;
  done(QDialog::Accepted);
}

}  // namespace vintor
