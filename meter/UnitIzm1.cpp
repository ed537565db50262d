/*
 * Builds the vibration-meter dialog and drives its measurement loop. A run checks the sensor
 * sensitivities, runs MeasCycle, turns the shared measurement state into label texts, colours and
 * zones, then clicks the hidden RunSpk button to compute and chart the spectrum. The trigger radio
 * buttons decide what follows a finished run: Auto restarts the one-second timer, AutoSave first
 * files the recording into the archive and then restarts the timer, and Single re-enables Run.
 * measuring_ blocks re-entry and tells the close paths whether Run may be re-enabled. As a
 * MeasObserver the dialog also receives gauge progress and the wrong-tachometer flag while data is
 * acquired.
 */
#include "meter/UnitIzm1.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include "charts/SignalCharts.h"
#include "measurement/MeasCycle.h"
#include "measurement/MeasState.h"
#include "measurement/Spectrum.h"
#include "meter/core/MeasArchive.h"
#include "meter/core/MeterResults.h"
#include "meter/core/MeterUnits.h"
#include "platform/Services.h"
#include "platform/TextFile.h"

namespace vintor {
namespace {

// kNormal is the pale background of result labels within limits; kOver marks a value over the
// limit, and is also the background of the speed label and the warning when the tachometer signal
// is bad.
const QColor kNormal(255, 255, 166);
const QColor kOver(255, 0, 0);

// Only the Window role changes, so the colour shows as a background only on labels with
// autoFillBackground set, as ResultLabel and Label5 do.
void Paint(QLabel* label, const QColor& colour) {
  QPalette p = label->palette();
  p.setColor(QPalette::Window, colour);
  label->setPalette(p);
}

// Each label starts in the normal colour, so ShowResults only has to switch between kNormal and
// kOver.
QLabel* ResultLabel(const QString& name, const QString& text, int pointSize) {
  auto* l = new QLabel(text);
  l->setObjectName(name);
  l->setAutoFillBackground(true);
  l->setFrameShape(QFrame::Panel);
  l->setFrameShadow(QFrame::Sunken);
  l->setMargin(4);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPointSize(pointSize);
  f.setBold(true);
  l->setFont(f);
  Paint(l, kNormal);
  return l;
}

// A small line under a result label: the value in another unit.
QLabel* UnitLabel(const QString& name) {
  auto* l = new QLabel;
  l->setObjectName(name);
  l->setIndent(6);
  return l;
}

// The severity zone's own colours, apart from the labels' normal and over-limit ones.
QLabel* ZoneLabel(const QString& name) {
  auto* l = new QLabel;
  l->setObjectName(name);
  l->setAutoFillBackground(true);
  l->setAlignment(Qt::AlignCenter);
  l->setMinimumWidth(76);
  l->setMargin(2);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

// Without a zone the label takes its parent's window colour (light gray when it has no parent
// yet), so it blends in. Zones A to D run from green to dark red, and D gets white text. The
// caption is set in every case, e.g. "Zone n.d." when there is no zone.
void PaintZone(QLabel* label, const std::optional<SeverityZone>& zone) {
  QColor back = label->parentWidget() ? label->parentWidget()->palette().color(QPalette::Window)
                                      : QColor(Qt::lightGray);
  QColor text = Qt::black;
  if (zone) {
    switch (*zone) {
      case SeverityZone::A:
        back = QColor(0, 176, 80);
        break;
      case SeverityZone::B:
        back = QColor(146, 208, 80);
        break;
      case SeverityZone::C:
        back = QColor(255, 192, 0);
        break;
      case SeverityZone::D:
        back = QColor(192, 0, 0);
        text = Qt::white;
        break;
    }
  }
  QPalette p = label->palette();
  p.setColor(QPalette::Window, back);
  p.setColor(QPalette::WindowText, text);
  label->setPalette(p);
  label->setText(ZoneCaption(zone));
}

// One plane's results: broadband with its zone and its value in the chosen unit, then the
// rotation-frequency component with its value in that unit, then the phase.
void FillPlane(QGroupBox* box, QLabel* s, QLabel* su, QLabel* zone, QLabel* v, QLabel* vu,
               QLabel* f) {
  // The layout is installed on the box, so every label added here is reparented into it; PaintZone
  // uses that parent for its fallback colour.
  auto* layout = new QVBoxLayout(box);
  layout->addWidget(s);
  auto* extra = new QHBoxLayout;
  extra->addWidget(su, 1);
  extra->addWidget(zone);
  layout->addLayout(extra);
  layout->addWidget(v);
  layout->addWidget(vu);
  layout->addWidget(f);
}

}  // namespace

FormIzm1::FormIzm1(QWidget* parent) : KitDialog(parent, "FormIzm1", "Measure RPM, Vs, Vo, F") {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  setModal(true);
  resize(1177, 488);
  setMinimumWidth(760);
  // Only the width can change, between 760 px and the screen; resizeEvent puts the height back to
  // 488 as well.
  setFixedHeight(488);

  // Trigger mode and averaging.
  RadioButton2 = new QRadioButton(QStringLiteral("Auto"));
  RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
  RadioButton1 = new QRadioButton(QStringLiteral("Single"));
  RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
  RadioButton3 = new QRadioButton(QStringLiteral("AutoSave"));
  RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
  // Auto is the default trigger, so runs repeat until Stop switches the trigger to Single.
  RadioButton2->setChecked(true);
  AverNumCBox1 = new QComboBox;
  AverNumCBox1->setObjectName(QStringLiteral("AverNumCBox1"));
  AverNumCBox1->setEditable(true);
  AverNumCBox1->addItems({"8", "16", "32", "64", "128"});
  AverNumCBox1->setCurrentText(QStringLiteral("64"));
  AverNumCBox1->setInsertPolicy(QComboBox::NoInsert);
  // The measurement reads the averaging count from Meas().AverNumText, which is copied now and
  // after every edit. NoInsert lets a typed value reach the measurement without adding it to the
  // list.
  Meas().AverNumText = AverNumCBox1->currentText();
  connect(AverNumCBox1, &QComboBox::currentTextChanged, this,
          [](const QString& t) { Meas().AverNumText = t; });
  auto* mode = new QGroupBox(QStringLiteral("Trigger"));
  auto* modeLayout = new QVBoxLayout(mode);
  modeLayout->addWidget(RadioButton2);
  modeLayout->addWidget(RadioButton1);
  modeLayout->addWidget(RadioButton3);
  modeLayout->addWidget(new QLabel(QStringLiteral("Average circles")));
  modeLayout->addWidget(AverNumCBox1);

  // Results.
  LabelN1 = ResultLabel("LabelN1", "Nrev= n.d.", 20);
  LabelN1->setAlignment(Qt::AlignCenter);
  // Hidden until the observer's WrongTachoShown(true) shows it.
  Label5 = new QLabel(QStringLiteral("Wrong tachometr signal !!!"));
  Label5->setObjectName(QStringLiteral("Label5"));
  Label5->setAutoFillBackground(true);
  Label5->setAlignment(Qt::AlignCenter);
  {
    QPalette p = Label5->palette();
    p.setColor(QPalette::Window, kOver);
    p.setColor(QPalette::WindowText, QColor(255, 255, 0));
    Label5->setPalette(p);
    QFont f = Label5->font();
    f.setBold(true);
    Label5->setFont(f);
  }
  Label5->hide();
  // The 0–100 range only holds until GaugesSetMax or RunSpkClick sets a new maximum.
  Gauge1 = new QProgressBar;
  Gauge1->setObjectName(QStringLiteral("Gauge1"));
  Gauge1->setRange(0, 100);
  Gauge1->setValue(0);
  Gauge1->setTextVisible(false);

  LabelS11 = ResultLabel("LabelS11", "V1s= n.d.", 12);
  LabelV11 = ResultLabel("LabelV11", "V1o= n.d.", 12);
  LabelF11 = ResultLabel("LabelF11", "F1= n.d.", 12);
  LabelS21 = ResultLabel("LabelS21", "V2s= n.d.", 12);
  LabelV21 = ResultLabel("LabelV21", "V2o= n.d.", 12);
  LabelF21 = ResultLabel("LabelF21", "F2= n.d.", 12);
  LabelSU1 = UnitLabel("LabelSU1");
  LabelVU1 = UnitLabel("LabelVU1");
  LabelZ1 = ZoneLabel("LabelZ1");
  LabelSU2 = UnitLabel("LabelSU2");
  LabelVU2 = UnitLabel("LabelVU2");
  LabelZ2 = ZoneLabel("LabelZ2");
  GroupBox1 = new QGroupBox(QStringLiteral("Plane 1"));
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  FillPlane(GroupBox1, LabelS11, LabelSU1, LabelZ1, LabelV11, LabelVU1, LabelF11);
  GroupBox2 = new QGroupBox(QStringLiteral("Plane 2"));
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  FillPlane(GroupBox2, LabelS21, LabelSU2, LabelZ2, LabelV21, LabelVU2, LabelF21);
  // Plane two starts hidden; while it is hidden, Run also stops requiring the channel-2
  // sensitivity.
  SetPlaneTwoShown(false);

  btn2Run = new QPushButton(QStringLiteral("F9 - Run"));
  btn2Run->setObjectName(QStringLiteral("btn2Run"));
  Button2 = new QPushButton(QStringLiteral("Stop"));
  Button2->setObjectName(QStringLiteral("Button2"));
  {
    QPalette p = Button2->palette();
    p.setColor(QPalette::ButtonText, QColor(220, 0, 0));
    Button2->setPalette(p);
  }
  Button1 = new QPushButton(QStringLiteral("F10 - Exit"));
  Button1->setObjectName(QStringLiteral("Button1"));
  // RunSpk is parented to the dialog but kept hidden and out of every layout. It exists so that
  // Run can start the spectrum step through its clicked signal.
  RunSpk = new QPushButton(QStringLiteral("RunSpk"), this);
  RunSpk->setObjectName(QStringLiteral("RunSpk"));
  RunSpk->hide();
  // Tab focus only: clicking these buttons does not move the keyboard focus to them.
  for (QPushButton* b : {btn2Run, Button2, Button1}) {
    b->setMinimumHeight(36);
    b->setFocusPolicy(Qt::TabFocus);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
  }
  // Run is neither default nor auto-default, so Enter does not press it.
  btn2Run->setDefault(false);
  btn2Run->setAutoDefault(false);

  auto* left = new QVBoxLayout;
  left->addWidget(LabelN1);
  left->addWidget(Label5);
  left->addWidget(Gauge1);
  auto* planes = new QHBoxLayout;
  planes->addWidget(GroupBox1);
  planes->addWidget(GroupBox2);
  left->addLayout(planes);
  auto* controls = new QHBoxLayout;
  controls->addWidget(mode);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btn2Run);
  buttons->addWidget(Button2);
  buttons->addWidget(Button1);
  buttons->addStretch();
  controls->addLayout(buttons, 1);
  left->addLayout(controls);
  left->addStretch();

  // Charts.
  Panel2 = new QWidget;
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Chart1 = new SignalChart(QStringLiteral("Vibration - channel 1&2 (mm\\sec)"));
  Chart1->setObjectName(QStringLiteral("Chart1"));
  Chart2 = new SpectrumChart(QStringLiteral("Vibration spectrum - channel 1&2 (mm\\sec)"), true);
  Chart2->setObjectName(QStringLiteral("Chart2"));
  auto* chartLayout = new QVBoxLayout(Panel2);
  chartLayout->setContentsMargins(0, 0, 0, 0);
  chartLayout->addWidget(Chart1, 1);
  chartLayout->addWidget(Chart2, 1);

  auto* layout = new QHBoxLayout(this);
  auto* leftWidget = new QWidget;
  leftWidget->setLayout(left);
  // The left column keeps a fixed 440 px, and the charts get all the remaining width (stretch 1).
  leftWidget->setFixedWidth(440);
  layout->addWidget(leftWidget);
  layout->addWidget(Panel2, 1);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  // Run stops the timer before it measures and restarts it only afterwards, so in Auto and
  // AutoSave the next run starts about one second after the previous one ended.
  Timer1->setInterval(1000);

  connect(btn2Run, &QPushButton::clicked, this, &FormIzm1::btn2RunClick);
  connect(Button2, &QPushButton::clicked, this, &FormIzm1::Button2Click);
  connect(Button1, &QPushButton::clicked, this, &FormIzm1::Button1Click);
  connect(RunSpk, &QPushButton::clicked, this, &FormIzm1::RunSpkClick);
  connect(Timer1, &QTimer::timeout, this, &FormIzm1::Timer1Timer);
  // F10 closes without the Exit button's resets; Escape does nothing (the window is left with
  // F10 or Exit only).
  Keys().Click(Qt::Key_F9, btn2Run).On(Qt::Key_F10, [this] { CloseWindow(); });
}

// planeTwoShown_ also decides in Run whether Settings().Kpr2 must be usable.
void FormIzm1::SetPlaneTwoShown(bool shown) {
  planeTwoShown_ = shown;
  for (QLabel* l : {LabelS21, LabelV21, LabelF21}) l->setVisible(shown);
  GroupBox2->setVisible(shown);
}

// Each showing begins with the empty texts and with extras built from the current display
// preferences, so the unit and zone labels are shown or hidden by the present choice before any
// measurement.
void FormIzm1::FormShow() {
  PlaceTexts(MeterEmptyTexts());  // colours stay as they were
  ShowExtras(MeterExtraEmpty(DisplayPrefs()));
}

void FormIzm1::ShowExtras(const MeterExtras& e) {
  // The unit lines show only for a unit other than mm/s RMS, and the zone labels only when a
  // machine group is set, as MeterExtraEmpty decides. The tooltip carries the group's limits.
  for (QLabel* l : {LabelSU1, LabelVU1, LabelSU2, LabelVU2}) l->setVisible(e.unitsShown);
  LabelSU1->setText(e.SU1);
  LabelVU1->setText(e.VU1);
  LabelSU2->setText(e.SU2);
  LabelVU2->setText(e.VU2);
  for (QLabel* l : {LabelZ1, LabelZ2}) {
    l->setVisible(e.zonesShown);
    l->setToolTip(e.zoneHint);
  }
  PaintZone(LabelZ1, e.zone1);
  PaintZone(LabelZ2, e.zone2);
}

// Only the texts change; ShowResults adds the over-limit colouring.
void FormIzm1::PlaceTexts(const MeterResults& r) {
  LabelN1->setText(r.N1);
  LabelS11->setText(r.S11);
  LabelV11->setText(r.V11);
  LabelF11->setText(r.F11);
  LabelS21->setText(r.S21);
  LabelV21->setText(r.V21);
  LabelF21->setText(r.F21);
}

void FormIzm1::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // This puts the height back to 488 after any resize that asks for another one.
  if (height() != 488) resize(width(), 488);
}

void FormIzm1::btn2RunClick() { Run(); }
void FormIzm1::Timer1Timer() { Run(); }

// Stop does not interrupt the run in progress. It switches the trigger to Single, so when the run
// ends, Run re-enables the button instead of restarting the timer.
void FormIzm1::Button2Click() { RadioButton1->setChecked(true); }

// A run does these steps in order: the re-entry guard, the sensitivity check, resetting the test
// paths, one MeasCycle, the results and extras, then the spectrum and the trigger's follow-up. The
// timer and F9 both come here.
void FormIzm1::Run() {
  if (measuring_) return;  // a measurement never starts inside another
  // Single-plane work reads channel 1 only; two-plane needs both sensors.
  const bool sensorsSet =
      SensitivityUsable(Settings().Kpr1) && (!planeTwoShown_ || SensitivityUsable(Settings().Kpr2));
  if (!sensorsSet) {
    // Without sensor sensitivities (no settings file yet) every velocity would be infinite.
    Timer1->stop();
    Svc().dialogs->Warning(kSetCoefficientMessage);
    return;
  }
  measuring_ = true;
  Timer1->stop();
  btn2Run->setEnabled(false);
  // FileParameterFile points TestParPath into the archive, so both test paths are set back to the
  // working directory before every cycle.
  Paths().TestDatPath = JoinPath(Paths().WorkDir, QStringLiteral("Test.dat"));
  Paths().TestParPath = JoinPath(Paths().WorkDir, QStringLiteral("Test.par"));
  Meas().StopRequested = false;
  // The gain code is copied before the cycle starts, so it stays fixed for the whole cycle.
  Meas().GainCode = Meas().NextGainCode;

  try {
    MeasCycle();
  } catch (const std::exception& e) {
    // A bad averaging entry or an unreadable recording: say so and stay usable.
    measuring_ = false;
    Svc().dialogs->Error(QString::fromUtf8(e.what()));
    btn2Run->setEnabled(true);
    return;
  }
  measuring_ = false;

  MeasState& m = Meas();
  // Sighting stops being needed once a run had a positive RPM and no wrong-tachometer flag.
  if (m.NeedSighting && m.RPM > 0 && !m.WrongTacho) m.NeedSighting = false;
  // Settings().MaxV is the limit against which the over flags, and so the red labels, are set.
  const MeterResults r = MeterResultTexts(m, Settings().MaxV);
  ShowResults(r);
  ShowExtras(MeterExtraTexts(m, DisplayPrefs()));
  // One warning covers all over-limit values together.
  if (r.AnyOver()) Svc().dialogs->Warning(kTooHighMessage);
  if (m.AcqStatus == -1) {
    // Halted: only Exit enables the run again, unless the window was closed meanwhile.
    if (!isVisible()) btn2Run->setEnabled(true);
    return;
  }

  // The clicked signal runs RunSpkClick at once, so the spectrum is charted before the trigger
  // decides what comes next.
  RunSpk->click();
  // The window may have been closed while the measurement ran: nothing repeats then.
  if (!isVisible()) {
    btn2Run->setEnabled(true);
    return;
  }
  if (RadioButton2->isChecked()) {
    Timer1->start();
  } else if (RadioButton3->isChecked()) {
    FileIntoArchive();
    // FileIntoArchive can show a modal message while the window is being closed, so visibility is
    // checked again before the timer restarts.
    if (isVisible()) Timer1->start();
  } else {
    btn2Run->setEnabled(true);
    Meas().StopRequested = false;
  }
}

void FormIzm1::ShowResults(const MeterResults& r) {
  PlaceTexts(r);
  Paint(LabelS11, r.overS11 ? kOver : kNormal);
  Paint(LabelV11, r.overV11 ? kOver : kNormal);
  Paint(LabelS21, r.overS21 ? kOver : kNormal);
  Paint(LabelV21, r.overV21 ? kOver : kNormal);
}

void FormIzm1::FileIntoArchive() {
  // The empty tag makes the archive name the timestamp alone.
  const FilingResult result = FileMeasurement(QString(), Svc().clock->Now());
  if (!result.ok)
    Svc().dialogs->Message(QString(), QString::fromUtf8("Ошибка!код: ") + result.error);
}

void FormIzm1::RunSpkClick() {
  // Panel2 is disabled while the spectrum is computed and re-enabled on every way out, including
  // the exception.
  Gauge1->setMaximum(4);
  Panel2->setEnabled(false);
  std::optional<SpectrumData> spectrum;
  try {
    spectrum = RunSpectrumRoutine(true);
  } catch (const std::exception& e) {
    Panel2->setEnabled(true);
    Svc().dialogs->Error(QString::fromUtf8(e.what()));
    return;
  }
  // Without a spectrum the charts keep the previous one and the gauge keeps its value.
  if (spectrum) {
    ShowMeterSpectrum(*spectrum, Chart1, Chart2);
    Gauge1->setValue(0);
  }
  Panel2->setEnabled(true);
}

// Exit restores the shared state: the current folder, the wrong-tachometer flag and the test paths
// go back to the working directory, so the next showing starts clean. It also re-enables Run after
// a halt.
void FormIzm1::Button1Click() {
  btn2Run->setEnabled(true);
  Meas().StopRequested = true;  // a recording still running stops at its next block
  QDir::setCurrent(Paths().WorkDir);
  Meas().WrongTacho = false;
  Paths().TestDatPath = JoinPath(Paths().WorkDir, QStringLiteral("Test.dat"));
  Paths().TestParPath = JoinPath(Paths().WorkDir, QStringLiteral("Test.par"));
  Timer1->stop();
  done(QDialog::Accepted);
}

// Reached from F10 and from reject(). While a measurement runs, Run stays disabled; the run itself
// re-enables it when it finds the window hidden.
void FormIzm1::CloseWindow() {
  Timer1->stop();
  // Closing also leaves the halted state, so F9 works at the next showing.
  if (!measuring_) btn2Run->setEnabled(true);
  done(QDialog::Rejected);
}

// A close from the title bar gets the same timer stop and Run re-enabling as CloseWindow.
void FormIzm1::closeEvent(QCloseEvent* event) {
  Timer1->stop();
  if (!measuring_) btn2Run->setEnabled(true);
  QDialog::closeEvent(event);
}

// Every reject goes through CloseWindow, so the timer stops just as it does for F10.
void FormIzm1::reject() { CloseWindow(); }

// The maximum is at least 1, because a 0–0 range would turn the bar into a busy indicator.
void FormIzm1::GaugesSetMax(int max) { Gauge1->setMaximum(std::max(max, 1)); }
// Values are clamped to the maximum; e.g. with a maximum of 4, a value of 6 shows as 4.
void FormIzm1::GaugesSetProgress(int value) {
  Gauge1->setValue(std::min(value, Gauge1->maximum()));
}
// Steps past the maximum leave the bar full instead of overflowing it.
void FormIzm1::GaugesStep() { Gauge1->setValue(std::min(Gauge1->value() + 1, Gauge1->maximum())); }

// The speed label turns red together with the warning and back to normal when the warning is
// hidden.
void FormIzm1::WrongTachoShown(bool shown) {
  Label5->setVisible(shown);
  Paint(LabelN1, shown ? kOver : kNormal);
}

}  // namespace vintor
