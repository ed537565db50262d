/*
 * Main window with two tabs of rig pictures holding the single-plane and two-plane buttons, and a
 * settings tab for sensor values, the display choice, the acquisition module and the device log.
 * Buttons and function keys only call the Actions callbacks set by the owner; the window itself
 * loads and saves the sensor, display and module files. FormShow runs on the first showing and
 * loads them in that order. OK saves all three, and Cancel puts the fields back from the values in
 * use. module_ holds the last accepted module choice; the module widgets are filled from it and
 * read back by ChosenModule.
 */
#include "app/ui/Unit0.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/DeviceChoice.h"
#include "app/core/DisplayConfig.h"
#include "app/core/ProgramStart.h"
#include "app/ui/Pictures.h"
#include "base/Formatting.h"
#include "kit/NumericField.h"
#include "measurement/VibUnits.h"
#include "platform/Services.h"

namespace vintor {
namespace {

// Tab indices in the order the tabs are added below.
constexpr int kTabSinglePlane = 0;
constexpr int kTabTwoPlane = 1;
constexpr int kTabSettings = 2;
// Shared by the device log and the display and module boxes, so the right column lines up.
constexpr int kRightColumnWidth = 290;

QPushButton* MainButton(const QString& name, const QString& caption, QWidget* parent) {
  return MakeBoldButton(parent, name, caption, 40);
}

// A set-up picture on the left, the five buttons stacked on the right, and below them the
// buttons of the windows beyond the function keys.
QWidget* MakeRigTab(QLabel*& image, const QPixmap& picture, QPushButton* const (&buttons)[5],
                    std::initializer_list<QPushButton*> extras) {
  // The buttons are reparented into the tab, and their order in buttons sets their order in the
  // column.
  auto* tab = new QWidget;
  image = new QLabel(tab);
  image->setPixmap(picture);
  // The picture is scaled into a fixed 360x330 frame whatever its own size.
  image->setFixedSize(360, 330);
  image->setFrameShape(QFrame::Panel);
  image->setFrameShadow(QFrame::Sunken);
  image->setScaledContents(true);
  auto* column = new QVBoxLayout;
  for (QPushButton* b : buttons) {
    b->setParent(tab);
    column->addWidget(b);
  }
  column->addSpacing(8);
  for (QPushButton* extra : extras) {
    extra->setParent(tab);
    column->addWidget(extra);
  }
  column->addStretch();
  auto* layout = new QHBoxLayout(tab);
  layout->addWidget(image);
  layout->addLayout(column, 1);
  return tab;
}

QLineEdit* SettingsEdit(const QString& name, const QString& text) {
  // Created without a parent; the layout it is put into sets one.
  auto* e = MakeEdit(nullptr, name, text);
  e->setMaximumWidth(90);
  return e;
}

// The machine groups in the order of MachineGroup.
const QStringList kGroupChoices{QStringLiteral("none"), QStringLiteral("1: large, above 300 kW"),
                                QStringLiteral("2: medium, 15-300 kW")};
const QStringList kSupportChoices{QStringLiteral("rigid"), QStringLiteral("flexible")};
// The modules in the order of ModuleKind.
const QStringList kModuleChoices{QStringLiteral("E-154 module (simulated)"),
                                 QStringLiteral("Sound card")};

}  // namespace

Form0::Form0(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form0"));
  setWindowTitle(QStringLiteral("Balancing system Vintor-1"));
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  setFixedSize(590, 446);

  // Each mode tab has its own five buttons with the same captions; the function keys pick between
  // the two sets by the current tab.
  Button13 = MainButton("Button13", "F1 - About      ", this);
  Button11 = MainButton("Button11", "F5 - Vibration Meter", this);
  Button6 = MainButton("Button6", "F6 - Reports", this);
  Button7 = MainButton("Button7", "F7 - Balancing ", this);
  Button8 = MainButton("Button8", "F8 - Charts", this);
  Button14 = MainButton("Button14", "F1 - About      ", this);
  Button12 = MainButton("Button12", "F5 - Vibration Meter", this);
  Button1 = MainButton("Button1", "F6 - Reports", this);
  Button2 = MainButton("Button2", "F7 - Balancing ", this);
  Button4 = MainButton("Button4", "F8 - Charts", this);
  ButtonCoast1 = MakeButton(this, "ButtonCoast1", "Run-up / coast-down");
  ButtonCoast2 = MakeButton(this, "ButtonCoast2", "Run-up / coast-down");
  Button15 = MakeButton(this, "Button15", "F11 - Multi-speed");
  Button16 = MakeButton(this, "Button16", "F11 - Multi-speed");

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setFocusPolicy(Qt::NoFocus);
  PageControl1->addTab(
      MakeRigTab(Image1, SinglePlaneRigPicture(), {Button13, Button11, Button6, Button7, Button8},
                 {ButtonCoast1, Button15}),
      QStringLiteral("F2 - Single-plane"));
  PageControl1->addTab(
      MakeRigTab(Image2, TwoPlaneRigPicture(), {Button14, Button12, Button1, Button2, Button4},
                 {ButtonCoast2, Button16}),
      QStringLiteral("F3 - Two-plane"));
  // Image1 and Image2 were set through the reference parameter of MakeRigTab.
  Image1->setObjectName(QStringLiteral("Image1"));
  Image2->setObjectName(QStringLiteral("Image2"));

  // Settings tab: sensor settings on the left, the display choice and the device log along the
  // right edge.
  const SettingsTexts init = InitialSettingsTexts();
  // Indices 0..4 follow the same order as FieldTexts and SetFieldTexts.
  EditKPR1 = SettingsEdit("EditKPR1", init[0]);
  EditKPR2 = SettingsEdit("EditKPR2", init[1]);
  EditVs1 = SettingsEdit("EditVs1", init[2]);
  EditVs2 = SettingsEdit("EditVs2", init[3]);
  EditMaxV = SettingsEdit("EditMaxV", init[4]);
  GroupBox1 = new QGroupBox(QStringLiteral("Sensitivity"));
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto* g1 = new QGridLayout(GroupBox1);
  g1->addWidget(new QLabel(QStringLiteral("Channel 1 (mV/mm)")), 0, 0);
  g1->addWidget(EditKPR1, 0, 1);
  g1->addWidget(new QLabel(QStringLiteral("Channel 2 (mV/mm)")), 1, 0);
  g1->addWidget(EditKPR2, 1, 1);
  GroupBox2 = new QGroupBox(QStringLiteral("Offset"));
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  auto* g2 = new QGridLayout(GroupBox2);
  g2->addWidget(new QLabel(QStringLiteral("Vs1")), 0, 0);
  g2->addWidget(EditVs1, 0, 1);
  g2->addWidget(new QLabel(QStringLiteral("Vs2")), 1, 0);
  g2->addWidget(EditVs2, 1, 1);
  ComboUnits = MakeCombo(nullptr, "ComboUnits", VibUnitChoices(), false);
  ComboGroup = MakeCombo(nullptr, "ComboGroup", kGroupChoices, false);
  ComboSupport = MakeCombo(nullptr, "ComboSupport", kSupportChoices, false);
  GroupBoxDisplay = new QGroupBox(QStringLiteral("Units and severity zones"));
  GroupBoxDisplay->setObjectName(QStringLiteral("GroupBoxDisplay"));
  auto* g3 = new QGridLayout(GroupBoxDisplay);
  g3->addWidget(new QLabel(QStringLiteral("1x also in")), 0, 0);
  g3->addWidget(ComboUnits, 0, 1);
  g3->addWidget(new QLabel(QStringLiteral("Machine group")), 1, 0);
  g3->addWidget(ComboGroup, 1, 1);
  g3->addWidget(new QLabel(QStringLiteral("Support")), 2, 0);
  g3->addWidget(ComboSupport, 2, 1);
  g3->setColumnStretch(1, 1);
  // A support is only chosen together with a machine group; index 0, "none", disables it.
  connect(ComboGroup, &QComboBox::currentIndexChanged, this,
          [this](int index) { ComboSupport->setEnabled(index > 0); });
  // The group starts at index 0, which emits no change, so the support combo is disabled here
  // directly.
  ComboSupport->setEnabled(false);
  ComboModule = MakeCombo(nullptr, "ComboModule", kModuleChoices, false);
  ComboSoundInput = MakeCombo(nullptr, "ComboSoundInput", {}, true);
  EditChannels = MakeEdit(nullptr, "EditChannels", QString());
  EditChannels->setPlaceholderText(QStringLiteral("card's own"));
  EditChannels->setMaximumWidth(90);
  ButtonSoundCal = MakeButton(nullptr, "ButtonSoundCal", "Calibrate...");
  GroupBoxModule = new QGroupBox(QStringLiteral("Module"));
  GroupBoxModule->setObjectName(QStringLiteral("GroupBoxModule"));
  auto* g4 = new QGridLayout(GroupBoxModule);
  g4->addWidget(ComboModule, 0, 0, 1, 2);
  g4->addWidget(new QLabel(QStringLiteral("Input")), 1, 0);
  g4->addWidget(ComboSoundInput, 1, 1);
  g4->addWidget(new QLabel(QStringLiteral("V1,V2,T")), 2, 0);
  auto* channelsRow = new QHBoxLayout;
  channelsRow->addWidget(EditChannels);
  channelsRow->addWidget(ButtonSoundCal);
  g4->addLayout(channelsRow, 2, 1);
  g4->setColumnStretch(1, 1);
  // Enables the sound-card widgets only for the sound card, and lists its inputs the first time it
  // is chosen.
  connect(ComboModule, &QComboBox::currentIndexChanged, this, [this] { ModuleKindChosen(); });
  auto* maxLabel = new QLabel(QStringLiteral("Maximum vibration level (mm/sec)"));
  maxLabel->setWordWrap(true);
  Button9 = MainButton("Button9", "Cancel", this);
  Button10 = MainButton("Button10", QString::fromUtf8("ОК"), this);
  Memo1 = new QPlainTextEdit;
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setMaximumBlockCount(20000);  // the log is for reading, not a store
  Memo1->setFixedWidth(kRightColumnWidth);
  QFont mono(QStringLiteral("DejaVu Sans Mono"));
  mono.setPointSize(8);
  Memo1->setFont(mono);

  auto* settings = new QWidget;
  auto* left = new QVBoxLayout;
  left->addWidget(GroupBox1);
  left->addWidget(GroupBox2);
  auto* maxRow = new QHBoxLayout;
  maxRow->addWidget(maxLabel, 1);
  maxRow->addWidget(EditMaxV);
  left->addLayout(maxRow);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button9);
  buttons->addWidget(Button10);
  left->addLayout(buttons);
  left->addStretch();
  auto* settingsLayout = new QHBoxLayout(settings);
  settingsLayout->addLayout(left, 1);
  // The display and module choices sit above the device log, which keeps the right edge.
  auto* right = new QVBoxLayout;
  GroupBoxDisplay->setFixedWidth(kRightColumnWidth);
  right->addWidget(GroupBoxDisplay);
  GroupBoxModule->setFixedWidth(kRightColumnWidth);
  right->addWidget(GroupBoxModule);
  right->addWidget(Memo1, 1);
  settingsLayout->addLayout(right);
  PageControl1->addTab(settings, QStringLiteral("F4 - Settings"));
  // The program opens on the two-plane tab.
  PageControl1->setCurrentIndex(kTabTwoPlane);

  Button5 = MainButton("Button5", "F10 - Exit", this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(PageControl1, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(Button5);
  layout->addLayout(bottom);

  // The first field mends both separators on leaving, the next three only "."; the limit field
  // takes any key.
  MakeNumeric(EditKPR1, ExitMend::PointAndComma);
  for (QLineEdit* e : {EditKPR2, EditVs1, EditVs2}) MakeNumeric(e, ExitMend::Point);

  connect(Button13, &QPushButton::clicked, this, [this] {
    if (actions_.about) actions_.about();
  });
  connect(Button14, &QPushButton::clicked, this, [this] {
    if (actions_.about) actions_.about();
  });
  connect(Button11, &QPushButton::clicked, this, [this] {
    if (actions_.vibrationMeter) actions_.vibrationMeter(false);
  });
  connect(Button12, &QPushButton::clicked, this, [this] {
    if (actions_.vibrationMeter) actions_.vibrationMeter(true);
  });
  connect(Button6, &QPushButton::clicked, this, [this] {
    if (actions_.reports) actions_.reports(false);
  });
  connect(Button1, &QPushButton::clicked, this, [this] {
    if (actions_.reports) actions_.reports(true);
  });
  connect(Button7, &QPushButton::clicked, this, [this] {
    if (actions_.balancing) actions_.balancing(false);
  });
  connect(Button2, &QPushButton::clicked, this, [this] {
    if (actions_.balancing) actions_.balancing(true);
  });
  connect(Button8, &QPushButton::clicked, this, [this] {
    if (actions_.charts) actions_.charts();
  });
  connect(Button4, &QPushButton::clicked, this, [this] {
    if (actions_.charts) actions_.charts();
  });
  for (QPushButton* b : {ButtonCoast1, ButtonCoast2}) {
    connect(b, &QPushButton::clicked, this, [this] {
      if (actions_.coastDown) actions_.coastDown();
    });
  }
  connect(ButtonSoundCal, &QPushButton::clicked, this, [this] {
    if (actions_.soundCalibration) actions_.soundCalibration();
  });
  connect(Button15, &QPushButton::clicked, this, [this] {
    if (actions_.multiSpeed) actions_.multiSpeed(false);
  });
  connect(Button16, &QPushButton::clicked, this, [this] {
    if (actions_.multiSpeed) actions_.multiSpeed(true);
  });
  connect(Button9, &QPushButton::clicked, this, &Form0::Button9Click);
  connect(Button10, &QPushButton::clicked, this, &Form0::Button10Click);
  // Exit closes the main window.
  connect(Button5, &QPushButton::clicked, this, &QWidget::close);
  // F1 to F4 act whatever the tab; F5 to F8 and F11 go to the button of the current mode tab.
  keys_
      .On(Qt::Key_F1,
          [this] {
            if (actions_.about) actions_.about();
          })
      .On(Qt::Key_F2, [this] { PageControl1->setCurrentIndex(kTabSinglePlane); })
      .On(Qt::Key_F3, [this] { PageControl1->setCurrentIndex(kTabTwoPlane); })
      .On(Qt::Key_F4, [this] { PageControl1->setCurrentIndex(kTabSettings); })
      .On(Qt::Key_F5, [this] { ClickOnTab(Button11, Button12); })
      .On(Qt::Key_F6, [this] { ClickOnTab(Button6, Button1); })
      .On(Qt::Key_F7, [this] { ClickOnTab(Button7, Button2); })
      .On(Qt::Key_F8, [this] { ClickOnTab(Button8, Button4); })
      .On(Qt::Key_F11, [this] { ClickOnTab(Button15, Button16); })
      .Click(Qt::Key_F10, Button5);
}

// On the settings tab neither button is clicked, so these keys do nothing there.
void Form0::ClickOnTab(QPushButton* single, QPushButton* two) {
  const int tab = PageControl1->currentIndex();
  if (tab == kTabSinglePlane) ClickIfEnabled(single);
  if (tab == kTabTwoPlane) ClickIfEnabled(two);
}

void Form0::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // FormShow runs on the first showing only; hiding and showing the window again reloads nothing.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void Form0::FormShow() {
  // Called before the loads below; the display and module paths are built from Paths().WorkDir.
  InitProgramPaths(QDir::currentPath());
  LoadSettings();
  // A line not understood leaves its setting at the default; the next OK writes the file anew.
  LoadDisplayConfig(DisplayConfigPath(), DisplayPrefs());
  // The combos show whatever DisplayPrefs holds after the load, defaults included.
  SetChosenDisplay(DisplayPrefs());
  ModuleChoice module;
  LoadModuleConfig(ModuleConfigPath(), module);
  SetModule(module);
}

// Shows choice in the module widgets and makes it the accepted one, without saving it.
void Form0::SetModule(const ModuleChoice& choice) {
  module_ = choice;
  // The combo's rows follow ModuleKind order, so the enum value is the index.
  ComboModule->setCurrentIndex(static_cast<int>(choice.kind));
  ComboSoundInput->clear();
  // Marks the list stale, so ModuleKindChosen below asks the sound system again when the sound
  // card is chosen.
  soundInputsListed_ = false;
  ComboSoundInput->setCurrentText(choice.device);
  EditChannels->setText(choice.map ? ChannelMapText(*choice.map) : QString());
  ModuleKindChosen();
}

// Builds the choice from the widgets over a copy of module_, so the input calibrations, which have
// no widgets here, are kept. Returns false with error set when the channel map does not parse;
// choice then already holds the kind and device read from the widgets.
bool Form0::ChosenModule(ModuleChoice* choice, QString* error) const {
  *choice = module_;
  // max(..., 0) turns -1 from an empty combo into the simulated module.
  choice->kind = static_cast<ModuleKind>(std::max(ComboModule->currentIndex(), 0));
  choice->device = ComboSoundInput->currentText().trimmed();
  const QString map = EditChannels->text().trimmed();
  choice->map.reset();
  if (!map.isEmpty()) {
    AcqChannelMap parsed;
    if (!ParseChannelMap(map, 0, &parsed, error)) return false;
    choice->map = parsed;
  }
  return true;
}

void Form0::ModuleKindChosen() {
  const bool sound = ComboModule->currentIndex() == static_cast<int>(ModuleKind::SoundCard);
  if (sound && !soundInputsListed_) {
    // The inputs the sound system lists (asked only for a sound card), and the one chosen even
    // when it is not there now.
    soundInputsListed_ = true;
    // The typed or set device is kept even when the sound system no longer lists it.
    const QString chosen = ComboSoundInput->currentText();
    ComboSoundInput->clear();
    ComboSoundInput->addItem(QString());  // the default input
    // The empty first row stands for the default input, matching an empty device.
    for (const AcqInput& input : SoundInputs()) ComboSoundInput->addItem(input.name);
    ComboSoundInput->setCurrentText(chosen);
  }
  // The device, the channel map and the calibrate button matter only for the sound card.
  for (QWidget* w : std::initializer_list<QWidget*>{ComboSoundInput, EditChannels, ButtonSoundCal})
    w->setEnabled(sound);
}

// Used at once, like the display choice; a wrong channel map is told and nothing changes.
void Form0::SaveModuleChoice(bool warn) {
  ModuleChoice choice;
  QString error;
  if (!ChosenModule(&choice, &error)) {
    Svc().dialogs->Warning(QStringLiteral("Wrong channel map: ") + error);
    // Puts the widgets back to the last accepted choice.
    SetModule(module_);
    return;
  }
  module_ = choice;
  // With warn false a failed save is not shown, but the choice is still taken and passed on.
  if (!SaveModuleConfig(ModuleConfigPath(), module_, &error) && warn)
    Svc().dialogs->Warning(kModuleConfigName + QStringLiteral(" not saved: ") + error);
  if (actions_.moduleChosen) actions_.moduleChosen(module_);
}

void Form0::LoadSettings() {
  // The fields' present texts go in and come back through texts, which are then shown.
  SettingsTexts texts = FieldTexts();
  QString error;
  const ConfigLoad result =
      LoadSensorConfig(SensorConfigPath(), Settings(), texts, DecimalSeparator(), &error);
  SetFieldTexts(texts);
  // A file that is there and is no file to read (a FIFO, a folder) is said; a missing one not.
  if (!error.isEmpty()) {
    // The path is captured now; the error box appears from the event loop once showing is done.
    QTimer::singleShot(0, this, [path = SensorConfigPath(), error] {
      Svc().dialogs->Error(QStringLiteral("Cannot read %1: %2").arg(path, error));
    });
  }
  if (result == ConfigLoad::BadValue) {
    // A bad value opens the settings tab, so the operator sees the fields.
    PageControl1->setCurrentIndex(kTabSettings);
    // Shown once the main window is on screen, not from inside its show event.
    QTimer::singleShot(
        0, this, [] { Svc().dialogs->Warning(QStringLiteral("Wrong sensitivity value!!!")); });
  }
}

SettingsTexts Form0::FieldTexts() const {
  return {EditKPR1->text(), EditKPR2->text(), EditVs1->text(), EditVs2->text(), EditMaxV->text()};
}

void Form0::SetFieldTexts(const SettingsTexts& texts) {
  EditKPR1->setText(texts[0]);
  EditKPR2->setText(texts[1]);
  EditVs1->setText(texts[2]);
  EditVs2->setText(texts[3]);
  EditMaxV->setText(texts[4]);
}

DisplayChoice Form0::ChosenDisplay() const {
  DisplayChoice d;
  // Each combo's rows follow its enum's order, and an index of -1 becomes 0.
  d.units = static_cast<VibUnit>(std::max(ComboUnits->currentIndex(), 0));
  d.group = static_cast<MachineGroup>(std::max(ComboGroup->currentIndex(), 0));
  d.support = static_cast<MachineSupport>(std::max(ComboSupport->currentIndex(), 0));
  return d;
}

void Form0::SetChosenDisplay(const DisplayChoice& choice) {
  ComboUnits->setCurrentIndex(static_cast<int>(choice.units));
  // When the group index changes, its signal enables or disables the support combo to match.
  ComboGroup->setCurrentIndex(static_cast<int>(choice.group));
  ComboSupport->setCurrentIndex(static_cast<int>(choice.support));
}

// Unlike the sensor settings, the display choice is used at once: it changes no measurement.
// A failure is told only when the sensor settings were saved; otherwise their warning has said
// that the folder takes no files.
void Form0::SaveDisplayChoice(bool warn) {
  // DisplayPrefs takes the new choice even when the file cannot be written.
  DisplayPrefs() = ChosenDisplay();
  QString error;
  if (!SaveDisplayConfig(DisplayConfigPath(), DisplayPrefs(), &error) && warn)
    Svc().dialogs->Warning(kDisplayConfigName + QStringLiteral(" not saved: ") + error);
}

void Form0::Button10Click() {
  QString error;
  // Sensor values are saved first, and their success decides whether the display and module save
  // failures are shown.
  const bool saved = SaveSensorConfig(SensorConfigPath(), FieldTexts(), &error);
  if (!saved) {
    Svc().dialogs->Warning(QStringLiteral("Wrong sensitivity value!!!"));
    // The warning names no cause; the old file is still in place.
    Svc().dialogs->Error(QStringLiteral("Cannot write %1: %2").arg(SensorConfigPath(), error));
  }
  SaveDisplayChoice(saved);
  SaveModuleChoice(saved);
  // After OK the window returns to the single-plane tab and comes to the front.
  PageControl1->setCurrentIndex(kTabSinglePlane);
  raise();
  activateWindow();
}

void Form0::Button9Click() {
  // Cancel rebuilds the texts from the values in use, so edits not saved with OK are dropped; the
  // display and module widgets go back the same way.
  SetFieldTexts(TextsFromValues(Settings(), FieldTexts()));
  SetChosenDisplay(DisplayPrefs());
  SetModule(module_);
  PageControl1->setCurrentIndex(kTabSinglePlane);
}

// Receives every log line the observer sends through MainLogView.
void Form0::AppendLog(const QString& line) { Memo1->appendPlainText(line); }

}  // namespace vintor
