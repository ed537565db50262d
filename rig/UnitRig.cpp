/*
 * A dialog that edits the simulated rig's settings file in the working directory. Every edit goes
 * through Change, which loads the file afresh, applies one Set, Attach, Remove or Clear, saves it,
 * and then reloads so the window always shows what the file holds. Show fills the fields and
 * remembers each shown text, so the exit handlers write only fields the operator changed, while
 * showing_ and busy_ keep the signals raised during filling or a change from starting another
 * change. The nested Follower shows the window beside the main window once, hides it with the main
 * window, and keeps it reachable under modal windows.
 */
#include "rig/UnitRig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>
#include <complex>
#include <numbers>

#include "base/Formatting.h"
#include "kit/NumericField.h"
#include "measurement/MeasState.h"
#include "platform/Services.h"
#include "platform/SimAdc.h"
#include "platform/SimRig.h"
#include "platform/TextFile.h"

namespace vintor {
namespace {

// kMaxBlades caps the blade count, and kBig caps most magnitudes typed. kShownText names the
// widget property that holds the text Show last put in a field.
constexpr int kMaxBlades = 1000;
constexpr double kBig = 1e6;
const char* const kShownText = "rigShownText";

const QString kWrongSpeed = QStringLiteral("Wrong speed! Enter rev/min from 0 to 60000.");
const QString kWrongNoise =
    QStringLiteral("Wrong noise level! Enter mm/s, 0 or more, for both channels.");
const QString kWrongUnbalance =
    QStringLiteral("Wrong unbalance! Enter g\u00B7mm, 0 or more, at an angle in degrees.");
const QString kWrongMass =
    QStringLiteral("Wrong mass! Enter grams other than 0 (below 0: material taken off).");
const QString kWrongAngle = QStringLiteral("Wrong angle! Enter degrees.");
const QString kWrongBlade =
    QStringLiteral("Wrong blade! Enter blade K of N blades, 1 <= K <= N <= 1000.");
const QString kWrongRadius = QStringLiteral(
    "Wrong radius! Enter mm above 0, or leave the field empty for the plane's radius.");
const QString kNoMassChosen = QStringLiteral("Choose the mass to remove in the list first.");
const QString kWrongEndSpeed = QStringLiteral(
    "Wrong end speed! Enter rev/min from 0 to 60000, or leave the field empty for a steady "
    "speed.");
const QString kWrongRampTime = QStringLiteral("Wrong ramp time! Enter seconds, 0 or more.");
const QString kWrongResonance = QStringLiteral(
    "Wrong resonance! Enter the critical speed in rev/min from 0 to 60000 (empty or 0: none) "
    "and the damping ratio from 0.001 to 10.");

// Radio item indices, in the order of the labels given to each RadioGroup in the constructor.
constexpr int kTachoWorking = 0, kTachoNoSignal = 1, kTachoBounce = 2;
constexpr int kModuleConnected = 0, kModuleDisconnected = 1;

// A number as the operator types it: either separator, blanks around.
bool ReadNumber(const QLineEdit* edit, double* value) {
  // Fails on unparsable or non-finite text and leaves *value untouched in that case.
  double v = 0;
  if (!ParseNumber(MendSeparators(edit->text().trimmed()), &v) || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

// Whole numbers in [lo, hi] only. "3.0" gives 3, while "2.5" and "0" with lo = 1 are refused.
bool ReadWhole(const QLineEdit* edit, int lo, int hi, int* value) {
  double v = 0;
  if (!ReadNumber(edit, &v) || v != std::floor(v) || v < lo || v > hi) return false;
  *value = static_cast<int>(v);
  return true;
}

QString Shown(double x) { return FormatUpToDecimals(x, 3); }

// Turns std::arg's range of −180..180 into 0..360. For example, −90° becomes 270.
double Degrees(std::complex<double> v) {
  double d = std::arg(v) * 180.0 / std::numbers::pi;
  if (d < 0) d += 360.0;
  return d;
}

// A zero vector shows its angle as 0, since it has no direction. Vibration amounts use
// FormatVibValue, and others are shown with no decimals.
QString Vector(std::complex<double> v, const QString& unit, bool vibration) {
  const QString amount = vibration ? FormatVibValue(std::abs(v)) : FormatPicture(std::abs(v), 0);
  return amount + QLatin1Char(' ') + unit + QStringLiteral(" at ") +
         FormatPicture(std::abs(v) > 0 ? Degrees(v) : 0.0, 0) + QStringLiteral("\u00B0");
}

// Numeric fields get separator mending on exit. EditMass is built without it and set up
// separately.
QLineEdit* Field(QWidget* parent, const QString& name, int width, bool numeric = true) {
  QLineEdit* e = MakeEdit(parent, name, QString());
  e->setFixedWidth(width);
  if (numeric) MakeNumeric(e, ExitMend::PointAndComma);
  return e;
}

}  // namespace

// Keeps the rig window usable while a modal window is up. Qt blocks every window that is not a
// transient child of the topmost modal window, so the rig window follows that window as its
// transient parent, and the main window while none is up. It also shows the rig window after
// the main window's first showing (the working directory is known only then) and hides it with
// the main window.
class FormRig::Follower final : public QObject {
 public:
  // The filter is installed on the whole application so it sees every window's show and hide. As a
  // child of the rig window, it goes away with it.
  Follower(FormRig* rig, QWidget* main) : QObject(rig), rig_(rig), main_(main) {
    qApp->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto type = event->type();
    // Only Show, Hide and ShowToParent matter. Everything else passes on untouched, and the filter
    // never consumes an event.
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::ShowToParent) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !w->isWindow() || w == rig_) return false;
    if (w == main_) {
      // Reacts only to the main window's first Show. The placement runs from the event loop after
      // the Show event, and the QPointer guards against the main window being gone by then.
      if (type == QEvent::Show && !shownOnce_) {
        shownOnce_ = true;
        QTimer::singleShot(0, rig_, [this] {
          QWidget* main = main_.data();
          if (main && main->isVisible()) rig_->ShowBeside(main);
        });
      }
      // Only a Hide the application itself caused, not one from the window system, hides the rig
      // window too.
      if (type == QEvent::Hide && !event->spontaneous()) rig_->hide();
      return false;
    }
    // Qt counts a modal window as modal between its Show and its ShowToParent, and no longer
    // before its Hide. A transient parent set while Qt's list is not up to date would leave the
    // rig window blocked.
    if (type == QEvent::Show || w->windowModality() == Qt::NonModal) return false;
    // Non-modal windows are ignored. On a modal window's ShowToParent or Hide, Follow picks the
    // parent again from Qt's current modal window.
    Follow(nullptr);
    return false;
  }

  // Makes `over` (or the topmost modal window, or the main window) the transient parent.
  void Follow(QWindow* over) {
    QWindow* own = rig_->windowHandle();
    // windowHandle exists only after the first show, so nothing is set before then.
    if (!own) return;
    if (!over) over = QGuiApplication::modalWindow();
    // A modal window of the rig window's own blocks it, as it should.
    if (over && (over == own || own->isAncestorOf(over, QWindow::IncludeTransients)))
      over = nullptr;
    // With no modal window, or only one of the rig window's own, the main window becomes the
    // transient parent, if it still exists.
    if (!over && main_) over = main_->windowHandle();
    if (own->transientParent() != over) own->setTransientParent(over);
  }

 private:
  FormRig* rig_;
  QPointer<QWidget> main_;
  bool shownOnce_ = false;
};

FormRig::FormRig(QWidget* parent)
    : KitDialog(parent, QStringLiteral("FormRig"), QStringLiteral("Simulated rig")) {
  // Rotor.
  auto* rotor = MakeGroup(this, QStringLiteral("GroupRotor"), QStringLiteral("Rotor"));
  EditRpm = Field(rotor, QStringLiteral("EditRpm"), 70);
  EditNoise = Field(rotor, QStringLiteral("EditNoise"), 70);
  auto* rotorGrid = new QGridLayout(rotor);
  rotorGrid->addWidget(new QLabel(QStringLiteral("Speed"), rotor), 0, 0);
  rotorGrid->addWidget(EditRpm, 0, 1);
  rotorGrid->addWidget(new QLabel(QStringLiteral("rev/min"), rotor), 0, 2);
  rotorGrid->addWidget(new QLabel(QStringLiteral("Noise"), rotor), 1, 0);
  rotorGrid->addWidget(EditNoise, 1, 1);
  rotorGrid->addWidget(new QLabel(QStringLiteral("mm/s"), rotor), 1, 2);
  rotorGrid->setColumnStretch(3, 1);
  GroupTacho = new RadioGroup(
      this, QStringLiteral("GroupTacho"), QStringLiteral("Tachometer"),
      {QStringLiteral("Working"), QStringLiteral("No signal"), QStringLiteral("Bouncing contact")},
      kTachoWorking);
  GroupModule = new RadioGroup(this, QStringLiteral("GroupModule"), QStringLiteral("Module"),
                               {QStringLiteral("Connected"), QStringLiteral("Disconnected")},
                               kModuleConnected);

  // Speed change and resonances.
  auto* profile = MakeGroup(this, QStringLiteral("GroupProfile"),
                            QStringLiteral("Speed change and resonances"));
  EditRpmEnd = Field(profile, QStringLiteral("EditRpmEnd"), 60);
  EditRampTime = Field(profile, QStringLiteral("EditRampTime"), 40);
  ComboRampShape = MakeCombo(profile, QStringLiteral("ComboRampShape"),
                             {QStringLiteral("evenly"), QStringLiteral("coasting")}, false);
  auto* profileGrid = new QGridLayout(profile);
  profileGrid->setContentsMargins(9, 4, 9, 4);
  auto* rampRow = new QHBoxLayout;
  rampRow->addWidget(new QLabel(QStringLiteral("Each recording to"), profile));
  rampRow->addWidget(EditRpmEnd);
  rampRow->addWidget(new QLabel(QStringLiteral("rev/min in"), profile));
  rampRow->addWidget(EditRampTime);
  rampRow->addWidget(new QLabel(QStringLiteral("s,"), profile));
  rampRow->addWidget(ComboRampShape);
  rampRow->addStretch();
  profileGrid->addLayout(rampRow, 0, 0);
  for (int b = 0; b < 2; ++b) {
    const QString n = QString::number(b + 1);
    EditResonance[b] = Field(profile, QStringLiteral("EditResonance") + n, 60);
    EditDamping[b] = Field(profile, QStringLiteral("EditDamping") + n, 45);
    auto* row = new QHBoxLayout;
    row->addWidget(
        new QLabel(QStringLiteral("Bearing ") + n + QStringLiteral(" resonance at"), profile));
    row->addWidget(EditResonance[b]);
    row->addWidget(new QLabel(QStringLiteral("rev/min, damping"), profile));
    row->addWidget(EditDamping[b]);
    row->addStretch();
    profileGrid->addLayout(row, 1 + b, 0);
  }

  // Planes.
  auto* planes = new QHBoxLayout;
  for (int j = 0; j < 2; ++j) {
    const QString n = QString::number(j + 1);
    QGroupBox* g = GroupPlane[j] =
        MakeGroup(this, QStringLiteral("GroupPlane") + n, QStringLiteral("Plane ") + n);
    EditUnbalance[j] = Field(g, QStringLiteral("EditUnbalance") + n, 55);
    EditUnbalanceAngle[j] = Field(g, QStringLiteral("EditUnbalanceAngle") + n, 40);
    ListMasses[j] = new QListWidget(g);
    ListMasses[j]->setObjectName(QStringLiteral("ListMasses") + n);
    ListMasses[j]->setFixedHeight(76);  // four masses in sight
    // The event filter turns Delete in this list into Remove.
    ListMasses[j]->installEventFilter(this);
    ButtonRemove[j] = MakeButton(g, QStringLiteral("ButtonRemove") + n, QStringLiteral("Remove"));
    ButtonClear[j] = MakeButton(g, QStringLiteral("ButtonClear") + n, QStringLiteral("Clear"));
    LabelTotal[j] = MakeLabel(g, QStringLiteral("LabelTotal") + n, kNoData);
    auto* unbalance = new QHBoxLayout;
    unbalance->addWidget(new QLabel(QStringLiteral("Initial unbalance"), g));
    unbalance->addWidget(EditUnbalance[j]);
    unbalance->addWidget(new QLabel(QStringLiteral("g\u00B7mm at"), g));
    unbalance->addWidget(EditUnbalanceAngle[j]);
    unbalance->addWidget(new QLabel(QStringLiteral("\u00B0"), g));
    unbalance->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonRemove[j]);
    buttons->addWidget(ButtonClear[j]);
    auto* column = new QVBoxLayout(g);
    column->addLayout(unbalance);
    column->addWidget(ListMasses[j]);
    column->addLayout(buttons);
    column->addWidget(LabelTotal[j]);
    planes->addWidget(g);
  }

  // Attaching a mass.
  auto* attach = MakeGroup(this, QStringLiteral("GroupAttach"), QStringLiteral("Attach a mass"));
  ComboPlane = MakeCombo(attach, QStringLiteral("ComboPlane"),
                         {QStringLiteral("Plane 1"), QStringLiteral("Plane 2")}, false);
  EditMass = Field(attach, QStringLiteral("EditMass"), 60, false);  // a sign is allowed
  MendOnExit(EditMass, ExitMend::PointAndComma);
  EditRadius = Field(attach, QStringLiteral("EditRadius"), 60);
  RadioAngle = new QRadioButton(QStringLiteral("At angle"), attach);
  RadioAngle->setObjectName(QStringLiteral("RadioAngle"));
  RadioBlade = new QRadioButton(QStringLiteral("On blade"), attach);
  RadioBlade->setObjectName(QStringLiteral("RadioBlade"));
  // Grouping the two radio buttons makes them exclusive, and one toggle signal updates which
  // fields are enabled.
  placeGroup_ = new QButtonGroup(this);
  placeGroup_->addButton(RadioAngle);
  placeGroup_->addButton(RadioBlade);
  RadioAngle->setChecked(true);
  EditAngle = Field(attach, QStringLiteral("EditAngle"), 60);
  EditBlade = Field(attach, QStringLiteral("EditBlade"), 40);
  EditBlades = Field(attach, QStringLiteral("EditBlades"), 40);
  ButtonAttach = MakeButton(attach, QStringLiteral("ButtonAttach"), QStringLiteral("Attach"));
  auto* grid = new QGridLayout(attach);
  grid->addWidget(ComboPlane, 0, 0);
  auto* massRow = new QHBoxLayout;
  massRow->addWidget(new QLabel(QStringLiteral("Mass"), attach));
  massRow->addWidget(EditMass);
  massRow->addWidget(new QLabel(QStringLiteral("g"), attach));
  massRow->addSpacing(8);
  massRow->addWidget(new QLabel(QStringLiteral("Radius"), attach));
  massRow->addWidget(EditRadius);
  massRow->addWidget(new QLabel(QStringLiteral("mm"), attach));
  massRow->addStretch();
  grid->addLayout(massRow, 0, 1);
  grid->addWidget(RadioAngle, 1, 0);
  auto* angleRow = new QHBoxLayout;
  angleRow->addWidget(EditAngle);
  angleRow->addWidget(new QLabel(QStringLiteral("\u00B0"), attach));
  angleRow->addStretch();
  grid->addLayout(angleRow, 1, 1);
  grid->addWidget(RadioBlade, 2, 0);
  auto* bladeRow = new QHBoxLayout;
  bladeRow->addWidget(EditBlade);
  bladeRow->addWidget(new QLabel(QStringLiteral("of"), attach));
  bladeRow->addWidget(EditBlades);
  bladeRow->addWidget(new QLabel(QStringLiteral("blades"), attach));
  bladeRow->addStretch();
  bladeRow->addWidget(ButtonAttach);
  grid->addLayout(bladeRow, 2, 1);
  grid->setColumnStretch(1, 1);

  // What the rotor does.
  auto* vibration =
      MakeGroup(this, QStringLiteral("GroupVibration"), QStringLiteral("1x vibration now"));
  auto* vibrationRow = new QHBoxLayout(vibration);
  vibrationRow->setContentsMargins(9, 4, 9, 4);
  for (int ch = 0; ch < 2; ++ch) {
    LabelVibration[ch] =
        MakeLabel(vibration, QStringLiteral("LabelVibration%1").arg(ch + 1), kNoData);
    LabelVibration[ch]->setWordWrap(true);
    vibrationRow->addWidget(LabelVibration[ch], 1);
  }
  LabelFile = MakeLabel(this, QStringLiteral("LabelFile"), QString());
  LabelFile->setWordWrap(true);
  QFont small = LabelFile->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  LabelFile->setFont(small);

  auto* top = new QHBoxLayout;
  top->addWidget(rotor, 1);
  top->addWidget(GroupTacho);
  top->addWidget(GroupModule);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addLayout(top);
  layout->addWidget(profile);
  layout->addLayout(planes, 1);
  layout->addWidget(attach);
  layout->addWidget(vibration);
  layout->addWidget(LabelFile);

  setTabOrder(EditRpm, EditNoise);
  setTabOrder(EditNoise, GroupTacho->Item(0));
  setTabOrder(GroupTacho->Item(0), GroupModule->Item(0));
  // The tab order runs top to bottom through the groups, as one chain from the tachometer's first
  // item.
  QWidget* previous = GroupModule->Item(0);
  for (QWidget* w : std::initializer_list<QWidget*>{
           EditRpmEnd, EditRampTime, ComboRampShape, EditResonance[0], EditDamping[0],
           EditResonance[1], EditDamping[1], EditUnbalance[0]}) {
    setTabOrder(previous, w);
    previous = w;
  }
  for (int j = 0; j < 2; ++j) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{EditUnbalance[j], EditUnbalanceAngle[j], ListMasses[j],
                                         ButtonRemove[j], ButtonClear[j]}) {
      // EditUnbalance[0] already ends the previous chain, so it is skipped rather than being set
      // after itself.
      if (w != previous) setTabOrder(previous, w);
      previous = w;
    }
  }
  for (QWidget* w :
       std::initializer_list<QWidget*>{ComboPlane, EditMass, EditRadius, RadioAngle, EditAngle,
                                       RadioBlade, EditBlade, EditBlades, ButtonAttach}) {
    setTabOrder(previous, w);
    previous = w;
  }

  connect(EditRpm, &QLineEdit::editingFinished, this, &FormRig::EditRpmExit);
  connect(EditNoise, &QLineEdit::editingFinished, this, &FormRig::EditNoiseExit);
  connect(EditRpmEnd, &QLineEdit::editingFinished, this, &FormRig::EditRpmEndExit);
  connect(EditRampTime, &QLineEdit::editingFinished, this, &FormRig::EditRampTimeExit);
  connect(ComboRampShape, &QComboBox::currentIndexChanged, this, &FormRig::ComboRampShapeChosen);
  // The resonance and damping fields of a bearing share one handler, which receives the bearing
  // number from 1.
  for (int b = 0; b < 2; ++b)
    for (QLineEdit* e : {EditResonance[b], EditDamping[b]})
      connect(e, &QLineEdit::editingFinished, this, [this, b] { EditResonanceExit(b + 1); });
  for (int j = 0; j < 2; ++j) {
    for (QLineEdit* e : {EditUnbalance[j], EditUnbalanceAngle[j]})
      connect(e, &QLineEdit::editingFinished, this, [this, j] { EditUnbalanceExit(j + 1); });
    connect(ButtonRemove[j], &QPushButton::clicked, this, [this, j] { ButtonRemoveClick(j + 1); });
    connect(ButtonClear[j], &QPushButton::clicked, this, [this, j] { ButtonClearClick(j + 1); });
  }
  connect(GroupTacho, &RadioGroup::itemChosen, this, &FormRig::GroupTachoChosen);
  connect(GroupModule, &RadioGroup::itemChosen, this, &FormRig::GroupModuleChosen);
  connect(placeGroup_, &QButtonGroup::buttonToggled, this, [this] { PlaceChosen(); });
  connect(ButtonAttach, &QPushButton::clicked, this, &FormRig::ButtonAttachClick);
  // Enter in any field of a mass attaches it.
  for (QLineEdit* e : {EditMass, EditRadius, EditAngle, EditBlade, EditBlades})
    connect(e, &QLineEdit::returnPressed, this, &FormRig::ButtonAttachClick);
  // Sets the initial enabled state of the angle and blade fields to match the checked radio
  // button.
  PlaceChosen();
}

FormRig::~FormRig() { DisconnectControls(this); }

QString FormRig::FilePath() {
  // The path is rebuilt on each call from the current working directory.
  return JoinPath(Paths().WorkDir, QString::fromLatin1(SimAdcLibrary::kDefaultFile));
}

void FormRig::Reload() {
  SimRig rig;
  QString error;
  // On a load failure, a default SimRig is shown with the error, so the fields show defaults and
  // LabelFile carries the reason.
  if (!rig.Load(FilePath(), &error)) {
    Show(SimRig(), error);
    return;
  }
  Show(rig);
}

void FormRig::FormShow() { Reload(); }

bool FormRig::event(QEvent* event) {
  // Back in the window: the command line may have changed the rig meanwhile.
  if (event->type() == QEvent::WindowActivate && !busy_) Reload();
  return KitDialog::event(event);
}

bool FormRig::eventFilter(QObject* watched, QEvent* event) {
  // Returning true consumes the Delete key so the list does not handle it as well.
  if (event->type() != QEvent::KeyPress) return KitDialog::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  // Delete in a mass list takes the chosen mass off.
  for (int j = 0; j < 2; ++j) {
    if (watched == ListMasses[j] && key == Qt::Key_Delete) {
      ButtonRemoveClick(j + 1);
      return true;
    }
  }
  return KitDialog::eventFilter(watched, event);
}

// A field counts as changed only when its text differs from what Show last put there. Leaving a
// field untouched, or retyping the same text, writes nothing.
bool FormRig::Changed(const QLineEdit* edit) const {
  return edit->text() != edit->property(kShownText).toString();
}

void FormRig::Show(const SimRig& rig, const QString& error) {
  // showing_ makes the handlers ignore the signals fired by the setText, SetItemIndex and
  // setCurrentIndex calls below. Each field's text is also stored in kShownText for Changed. Noise
  // is shown as one value when both channels agree, and as "ch1 / ch2" otherwise.
  showing_ = true;
  QStringList problems;
  const SimConfig c = rig.Config(&problems);
  auto set = [](QLineEdit* e, const QString& text) {
    e->setText(text);
    e->setProperty(kShownText, text);
  };
  set(EditRpm, Shown(c.Rpm));
  set(EditNoise, c.Ch1.Noise == c.Ch2.Noise
                     ? Shown(c.Ch1.Noise)
                     : Shown(c.Ch1.Noise) + QStringLiteral(" / ") + Shown(c.Ch2.Noise));
  GroupTacho->SetItemIndex(c.TachoFault == SimTachoFault::NoSignal ? kTachoNoSignal
                           : c.TachoFault == SimTachoFault::Bounce ? kTachoBounce
                                                                   : kTachoWorking);
  // Any slot at or above kAdcVirtualSlots counts as a disconnected module.
  GroupModule->SetItemIndex(c.ModuleSlot >= kAdcVirtualSlots ? kModuleDisconnected
                                                             : kModuleConnected);
  set(EditRpmEnd, c.RpmEnd < 0 ? QString() : Shown(c.RpmEnd));
  set(EditRampTime, Shown(c.RampTime));
  ComboRampShape->setCurrentIndex(c.RampShape == SimRampShape::Coast ? 1 : 0);
  for (int b = 0; b < 2; ++b) {
    set(EditResonance[b], c.Resonance[b].Rpm > 0 ? Shown(c.Resonance[b].Rpm) : QString());
    set(EditDamping[b], Shown(c.Resonance[b].Damping));
  }
  for (int j = 0; j < 2; ++j) {
    const SimPlane& p = c.Plane[j];
    set(EditUnbalance[j], Shown(p.Unbalance.Amount));
    set(EditUnbalanceAngle[j], Shown(p.Unbalance.AngleDeg));
    const int chosen = ListMasses[j]->currentRow();
    ListMasses[j]->clear();
    int index = 0;
    for (const SimMass& m : p.Masses) {
      // A mass radius of 0 or less displays the plane's radius instead.
      const double r = m.RadiusMm > 0 ? m.RadiusMm : p.RadiusMm;
      ListMasses[j]->addItem(QStringLiteral("%1. %2 g at %3\u00B0, r %4 mm")
                                 .arg(++index)
                                 .arg(FormatUpToDecimals(m.Grams, 3),
                                      FormatUpToDecimals(m.AngleDeg, 1), FormatUpToDecimals(r, 1)));
    }
    // The selection is kept by row number and clamped to the new list. For example, with row 2
    // chosen and one of three masses removed, row 1 is chosen. With no row chosen (−1), the first
    // row is chosen.
    if (ListMasses[j]->count() > 0)
      ListMasses[j]->setCurrentRow(std::clamp(chosen, 0, ListMasses[j]->count() - 1));
    LabelTotal[j]->setText(QStringLiteral("Total unbalance: ") +
                           Vector(SimPlaneUnbalance(c, j), QStringLiteral("g\u00B7mm"), false));
  }
  for (int ch = 0; ch < 2; ++ch) {
    QString text = QStringLiteral("Channel %1: ").arg(ch + 1) +
                   Vector(SimVibration1x(c, ch), QStringLiteral("mm/s"), true);
    // A second line is added only when an end speed is set, because a negative RpmEnd means a
    // steady speed.
    if (c.RpmEnd >= 0)
      text += QStringLiteral(";\nat the end speed ") +
              Vector(SimVibration1xAt(c, ch, c.RpmEnd), QStringLiteral("mm/s"), true);
    LabelVibration[ch]->setText(text);
  }
  // What the simulator skips in the file is worth knowing; the first line of it says where.
  QString file = FilePath();
  if (!error.isEmpty())
    file += QStringLiteral(": ") + error;
  else if (!problems.isEmpty())
    file += QStringLiteral(" (%1 skipped: %2)").arg(problems.size()).arg(problems.first());
  LabelFile->setText(file);
  showing_ = false;
}

// Each change starts from a fresh load of the file, so edits made elsewhere meanwhile are kept.
// The callback returns an empty string to accept or a message to refuse, and the file is saved
// only on acceptance. Reload always runs at the end, so a refused or failed entry is replaced in
// the field by what the file holds. The return value is true only when the file was saved.
bool FormRig::Change(const std::function<QString(SimRig&)>& change) {
  busy_ = true;
  SimRig rig;
  QString error;
  bool done = false;
  if (!rig.Load(FilePath(), &error)) {
    Svc().dialogs->Warning(FilePath() + QStringLiteral(": ") + error);
  } else if (const QString refused = change(rig); !refused.isEmpty()) {
    Svc().dialogs->Warning(refused);
  } else if (!rig.Save(&error)) {
    Svc().dialogs->Warning(FilePath() + QStringLiteral(": ") + error);
  } else {
    done = true;
  }
  busy_ = false;
  Reload();
  return done;
}

void FormRig::EditRpmExit() {
  if (showing_ || busy_ || !Changed(EditRpm)) return;
  double rpm = 0;
  // The range is 0 to 60000 rev/min, matching kWrongSpeed. The guard skips exits during Show,
  // during a change, and exits where the field still holds the shown text.
  const bool ok = ReadNumber(EditRpm, &rpm) && rpm >= 0 && rpm <= 60000;
  Change([&](SimRig& rig) { return ok ? rig.Set("rpm", FormatSimNumber(rpm)) : kWrongSpeed; });
}

void FormRig::EditNoiseExit() {
  if (showing_ || busy_ || !Changed(EditNoise)) return;
  double noise = 0;
  const bool ok = ReadNumber(EditNoise, &noise) && noise >= 0 && noise <= kBig;
  Change([&](SimRig& rig) {
    // The one value typed is written to both channels. ch2_noise is set only if ch1_noise was
    // accepted.
    if (!ok) return kWrongNoise;
    QString refused = rig.Set("ch1_noise", FormatSimNumber(noise));
    if (refused.isEmpty()) refused = rig.Set("ch2_noise", FormatSimNumber(noise));
    return refused;
  });
}

void FormRig::EditRpmEndExit() {
  if (showing_ || busy_ || !Changed(EditRpmEnd)) return;
  // An empty field removes rpm_end, which Show displays as empty and which means a steady speed.
  const bool steady = EditRpmEnd->text().trimmed().isEmpty();
  double rpm = 0;
  const bool ok = steady || (ReadNumber(EditRpmEnd, &rpm) && rpm >= 0 && rpm <= 60000);
  Change([&](SimRig& rig) {
    if (!ok) return kWrongEndSpeed;
    return rig.Set("rpm_end", steady ? QString() : FormatSimNumber(rpm));
  });
}

void FormRig::EditRampTimeExit() {
  if (showing_ || busy_ || !Changed(EditRampTime)) return;
  // An empty field removes the key so that the simulator's fallback ramp time applies.
  const bool fallback = EditRampTime->text().trimmed().isEmpty();
  double seconds = 0;
  const bool ok =
      fallback || (ReadNumber(EditRampTime, &seconds) && seconds >= 0 && seconds <= kBig);
  Change([&](SimRig& rig) {
    if (!ok) return kWrongRampTime;
    return rig.Set("ramp_time", fallback ? QString() : FormatSimNumber(seconds));
  });
}

void FormRig::ComboRampShapeChosen(int index) {
  if (showing_ || busy_) return;
  // Evenly is the default: the key goes.
  Change([&](SimRig& rig) {
    return rig.Set("ramp_shape", index == 1 ? SimRampShapeName(SimRampShape::Coast) : QString());
  });
}

void FormRig::EditResonanceExit(int bearing) {
  const int b = bearing - 1;
  // Both Changed results are taken before the guard because the lambda below uses them to write
  // only the keys whose field the operator edited. Both fields are still validated. For example,
  // resonance "1500" with an untouched damping writes resonance1 only. A resonance of 0 removes
  // the key, just as an empty field does.
  const bool speedChanged = Changed(EditResonance[b]), dampingChanged = Changed(EditDamping[b]);
  if (showing_ || busy_ || !(speedChanged || dampingChanged)) return;
  // An empty field takes its key out: no resonance, the usual damping.
  const bool none = EditResonance[b]->text().trimmed().isEmpty();
  const bool usual = EditDamping[b]->text().trimmed().isEmpty();
  double rpm = 0, zeta = 0;
  const bool ok = (none || (ReadNumber(EditResonance[b], &rpm) && rpm >= 0 && rpm <= 60000)) &&
                  (usual || (ReadNumber(EditDamping[b], &zeta) && zeta >= 0.001 && zeta <= 10));
  Change([&](SimRig& rig) {
    if (!ok) return kWrongResonance;
    QString refused;
    if (speedChanged)
      refused = rig.Set(QStringLiteral("resonance%1").arg(bearing),
                        none || rpm == 0 ? QString() : FormatSimNumber(rpm));
    if (refused.isEmpty() && dampingChanged)
      refused = rig.Set(QStringLiteral("damping%1").arg(bearing),
                        usual ? QString() : FormatSimNumber(zeta));
    return refused;
  });
}

void FormRig::EditUnbalanceExit(int plane) {
  const int j = plane - 1;
  if (showing_ || busy_ || !(Changed(EditUnbalance[j]) || Changed(EditUnbalanceAngle[j]))) return;
  double amount = 0, angle = 0;
  // Both fields must parse, even if only one was edited. The amount must be 0 or more, and the
  // angle may have either sign within kBig. The value is written as amount@angle.
  const bool ok = ReadNumber(EditUnbalance[j], &amount) && amount >= 0 && amount <= kBig &&
                  ReadNumber(EditUnbalanceAngle[j], &angle) && std::fabs(angle) <= kBig;
  Change([&](SimRig& rig) {
    return ok ? rig.Set(QStringLiteral("unbalance%1").arg(plane),
                        FormatSimNumber(amount) + QLatin1Char('@') + FormatSimNumber(angle))
              : kWrongUnbalance;
  });
}

void FormRig::ButtonAttachClick() {
  if (busy_) return;
  SimMass mass;
  QString wrong;
  int blade = 0, blades = 0;
  // The checks run in order: mass, radius, angle, blade, and the first failure decides the
  // message. An empty radius leaves mass.RadiusMm as SimMass sets it. EditBlades is read before
  // EditBlade because the blade's upper bound is the blade count; for example, "5 of 4" is
  // refused. A validation failure still goes through Change, which warns with the message and
  // reloads.
  if (!ReadNumber(EditMass, &mass.Grams) || mass.Grams == 0 || std::fabs(mass.Grams) > kBig)
    wrong = kWrongMass;
  else if (!EditRadius->text().trimmed().isEmpty() &&
           !(ReadNumber(EditRadius, &mass.RadiusMm) && mass.RadiusMm > 0 && mass.RadiusMm <= kBig))
    wrong = kWrongRadius;
  else if (RadioAngle->isChecked() &&
           !(ReadNumber(EditAngle, &mass.AngleDeg) && std::fabs(mass.AngleDeg) <= kBig))
    wrong = kWrongAngle;
  else if (RadioBlade->isChecked() && !(ReadWhole(EditBlades, 1, kMaxBlades, &blades) &&
                                        ReadWhole(EditBlade, 1, blades, &blade)))
    wrong = kWrongBlade;
  // The blade position becomes an angle only after the blade fields passed validation, because
  // blade and blades are zero otherwise.
  if (RadioBlade->isChecked() && wrong.isEmpty()) mass.AngleDeg = SimRig::BladeAngle(blade, blades);
  // After a successful change, Change has already reloaded the list, so selecting its last row
  // points at the list's end as it now stands.
  const int plane = ComboPlane->currentIndex() + 1;
  if (Change([&](SimRig& rig) { return wrong.isEmpty() ? rig.Attach(plane, mass) : wrong; })) {
    QListWidget* list = ListMasses[plane - 1];
    list->setCurrentRow(list->count() - 1);
  }
}

// With no row chosen, currentRow is −1, so index becomes 0 and the change is refused with
// kNoMassChosen. A false from rig.Remove gives the same message.
void FormRig::ButtonRemoveClick(int plane) {
  if (busy_) return;
  const int index = ListMasses[plane - 1]->currentRow() + 1;
  Change([&](SimRig& rig) {
    return index >= 1 && rig.Remove(plane, index) ? QString() : kNoMassChosen;
  });
}

// Clearing cannot be refused, so only a load or save failure produces a warning.
void FormRig::ButtonClearClick(int plane) {
  if (busy_) return;
  Change([&](SimRig& rig) {
    rig.Clear(plane);
    return QString();
  });
}

void FormRig::GroupTachoChosen(int index) {
  if (showing_ || busy_) return;
  const SimTachoFault fault = index == kTachoNoSignal ? SimTachoFault::NoSignal
                              : index == kTachoBounce ? SimTachoFault::Bounce
                                                      : SimTachoFault::None;
  // A working tachometer is the default: the key goes.
  Change([&](SimRig& rig) {
    return rig.Set("tacho_fault",
                   fault == SimTachoFault::None ? QString() : SimTachoFaultName(fault));
  });
}

void FormRig::GroupModuleChosen(int index) {
  if (showing_ || busy_) return;
  // No virtual slot answers 127; reconnecting takes the key out.
  Change([&](SimRig& rig) {
    return rig.Set("module_slot",
                   index == kModuleDisconnected ? QString::number(kAdcVirtualSlots) : QString());
  });
}

// Angle and blade fields are enabled according to the chosen radio button. Disabled fields are
// still read only by the branch that matches the checked button.
void FormRig::PlaceChosen() {
  const bool byBlade = RadioBlade->isChecked();
  EditAngle->setEnabled(!byBlade);
  EditBlade->setEnabled(byBlade);
  EditBlades->setEnabled(byBlade);
}

// Only the first call creates the Follower. Later calls, even with another main window, are
// ignored.
void FormRig::Accompany(QWidget* main) {
  if (!follower_) follower_ = new Follower(this, main);
}

// Places the window to the right of the main window's frame, 8 px away and level with its top,
// then clamps it into the screen's available area. For example, with the main frame's right edge
// at 1000, a screen ending at 1919 and a rig frame 600 wide, x = min(1009, 1920 − 600) = 1009. If
// the main frame ends at 1500, x becomes 1320 and the rig overlaps the main window. ensurePolished
// and adjustSize come first so that frameGeometry has the final size.
void FormRig::ShowBeside(QWidget* main) {
  constexpr int kGap = 8;
  const QRect frame = main->frameGeometry();
  QPoint at(frame.right() + 1 + kGap, frame.top());
  ensurePolished();
  adjustSize();
  if (QScreen* screen = main->screen()) {
    const QRect room = screen->availableGeometry();
    const QSize size = frameGeometry().size();
    at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - size.width())));
    at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - size.height())));
  }
  move(at);
  // The window shows without taking focus, and Follow runs after show() because windowHandle
  // exists only from then on.
  setAttribute(Qt::WA_ShowWithoutActivating);
  show();
  if (follower_) follower_->Follow(nullptr);
  // The main window keeps the keyboard.
  main->activateWindow();
}

}  // namespace vintor
