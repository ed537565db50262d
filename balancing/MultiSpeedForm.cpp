/*
 * Runs a multi-speed balancing job in one modal window. An initial-data group states the planes,
 * channels, service speeds, point weights, rotor and trial masses. A runs grid then gathers one
 * measurement per row and speed point, with results below it and polar diagrams on a second tab.
 * The job has two phases: SetEditing(true) unlocks the initial data, Continue checks it with
 * CheckMsInitialData, starts job_ and locks the data, and NewJob clears job_ to go back.
 * ApplyChoices works out every field's enabling from the radio groups and job_. Measure records
 * one cell and moves on; running_ blocks re-entry, and FormClose requests a stop.
 */
#include "balancing/MultiSpeedForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "balancing/core/BalRecords.h"
#include "balancing/core/MultiSpeedTable.h"
#include "balancing/core/RunRecording.h"
#include "base/Formatting.h"
#include "kit/NumericField.h"
#include "measurement/MeasCycle.h"
#include "measurement/MeasState.h"
#include "meter/core/MeterResults.h"
#include "platform/Services.h"

namespace vintor {
namespace {

// Item indices of the radio groups, in caption order; kTabRuns and kTabPolar follow the order of
// the addTab calls in the constructor.
constexpr int kNewRotor = 0, kSelectRotor = 1;
constexpr int kPercent = 0, kGramm = 1;
constexpr int kPolar = 0, kBlades = 1;
constexpr int kTabRuns = 0, kTabPolar = 1;

QLineEdit* Field(QWidget* parent, const QString& name, ExitMend mend, int width = 70) {
  QLineEdit* e = MakeEdit(parent, name);
  e->setFixedWidth(width);
  MakeNumeric(e, mend);
  return e;
}

QPushButton* BigButton(QWidget* parent, const QString& name, const QString& caption) {
  return MakeBoldButton(parent, name, caption, 30);
}

// A stored value as Select writes it into a field: "e.f." when the record leaves it empty.
QString StoredText(double value) { return value != 0.0 ? FormatGeneral(value) : kEmptyField; }

}  // namespace

MultiSpeedForm::MultiSpeedForm(QWidget* parent)
    : KitDialog(parent, QStringLiteral("FormBMS"), QStringLiteral("Multi-speed balancing")) {
  setModal(true);
  resize(1340, 680);

  Tabs = new QTabWidget(this);
  Tabs->setObjectName(QStringLiteral("Tabs"));
  // The tab bar never takes focus; F2 and F3 switch the tabs instead.
  Tabs->setFocusPolicy(Qt::NoFocus);
  auto* runs = new QWidget;
  auto* runsLayout = new QVBoxLayout(runs);
  runsLayout->setContentsMargins(4, 4, 4, 4);
  runsLayout->addWidget(BuildRuns());
  runsLayout->addWidget(BuildResults(), 1);
  Tabs->addTab(runs, QStringLiteral("F2 - Runs"));
  PolarScroll = new QScrollArea;
  PolarScroll->setObjectName(QStringLiteral("PolarScroll"));
  PolarScroll->setWidgetResizable(true);
  Tabs->addTab(PolarScroll, QStringLiteral("F3 - Polar diagrams"));

  Button1 = BigButton(this, "Button1", "F10 - Exit");
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(Button1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(BuildInitialData());
  layout->addWidget(Tabs, 1);
  layout->addLayout(bottom);

  connect(Button1, &QPushButton::clicked, this, &MultiSpeedForm::Button1Click);
  // F9 presses Continue while it is enabled, that is while editing; once a job has started
  // Continue is disabled, so F9 measures.
  Keys()
      .On(Qt::Key_F9,
          [this] { ClickIfEnabled(ButtonContinue->isEnabled() ? ButtonContinue : ButtonMeasure); })
      .Click(Qt::Key_F8, ButtonNewJob)
      .Click(Qt::Key_F7, ButtonSave)
      .On(Qt::Key_F2, [this] { Tabs->setCurrentIndex(kTabRuns); })
      .On(Qt::Key_F3, [this] { Tabs->setCurrentIndex(kTabPolar); })
      .Click(Qt::Key_F10, Button1);
  ApplyChoices();
  SetEditing(true);
}

QWidget* MultiSpeedForm::BuildInitialData() {
  GroupBoxInit = MakeGroup(this, "GroupBoxInit", "Initial data");
  QWidget* g = GroupBoxInit;
  // Defaults are two planes and both channels; the counts are the item index plus one, as Entries
  // reads them.
  RadioPlanes = new RadioGroup(g, "RadioPlanes", "Planes", {"1", "2"}, 1);
  RadioChannels = new RadioGroup(g, "RadioChannels", "Channels", {"1", "1 and 2"}, 1);
  RadioGroup0 =
      new RadioGroup(g, "RadioGroup0", "Balancing", {"New rotor", "Select rotor"}, kNewRotor);
  Button3 = BigButton(g, "Button3", "Select");
  LabelRotor = MakeLabel(g, "LabelRotor", QString());
  RadioGroup1 =
      new RadioGroup(g, "RadioGroup1", "Trial mass weight", {"Percent", "Gramm"}, kPercent);
  EditM1 = Field(g, "EditM1", ExitMend::Point);
  EditM2 = Field(g, "EditM2", ExitMend::Point);
  RadioGroup2 = new RadioGroup(g, "RadioGroup2", "Coordinate system", {"Polar", "Blades"}, kPolar);
  Edit2 = Field(g, "Edit2", ExitMend::None);
  GroupBox1 = MakeGroup(g, "GroupBox1", "Trial mass place radius, mm");
  EditD1 = Field(GroupBox1, "EditD1", ExitMend::None);
  EditD2 = Field(GroupBox1, "EditD2", ExitMend::None);
  EditSpeeds = MakeEdit(g, "EditSpeeds", QString());
  EditSpeeds->setToolTip(
      QStringLiteral("Service speeds, rev/min, one to eight, apart by blanks or \";\""));
  EditWeights = MakeEdit(g, "EditWeights", QString());
  EditWeights->setToolTip(
      QStringLiteral("One weight per point (channel 1, then 2, at each speed); blank: all 1"));
  ButtonContinue = BigButton(g, "ButtonContinue", "F9 - Continue");
  ButtonNewJob = BigButton(g, "ButtonNewJob", "F8 - Initial data");

  EditSpeeds->setMinimumWidth(220);
  EditWeights->setMinimumWidth(220);
  auto* radii = new QHBoxLayout(GroupBox1);
  radii->addWidget(MakeLabel(GroupBox1, "Label4", "Plane1"));
  radii->addWidget(EditD1);
  radii->addSpacing(8);
  radii->addWidget(MakeLabel(GroupBox1, "Label5", "Plane2"));
  radii->addWidget(EditD2);
  auto* masses = new QGridLayout;
  masses->setRowStretch(0, 1);
  masses->addWidget(MakeLabel(g, "Label2", "1st plane"), 1, 0);
  masses->addWidget(MakeLabel(g, "Label3", "2nd plane"), 1, 1);
  masses->addWidget(EditM1, 2, 0);
  masses->addWidget(EditM2, 2, 1);
  auto* select = new QVBoxLayout;
  select->addWidget(LabelRotor);
  select->addStretch();
  select->addWidget(Button3);
  auto* blades = new QVBoxLayout;
  blades->addStretch();
  blades->addWidget(Edit2);
  auto* points = new QGridLayout;
  points->addWidget(MakeLabel(g, "LabelSpeeds", "Speeds, rpm"), 0, 0);
  points->addWidget(EditSpeeds, 0, 1);
  points->addWidget(MakeLabel(g, "LabelWeights", "Weights"), 1, 0);
  points->addWidget(EditWeights, 1, 1);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ButtonContinue);
  buttons->addWidget(ButtonNewJob);

  // Two rows: the points and the rotor, then the trial masses as the initial-data windows ask.
  auto* grid = new QGridLayout(g);
  grid->setContentsMargins(6, 2, 6, 2);
  grid->setVerticalSpacing(2);
  grid->addWidget(RadioPlanes, 0, 0);
  grid->addWidget(RadioChannels, 0, 1);
  grid->addLayout(points, 0, 2, 1, 2);
  grid->addWidget(RadioGroup0, 0, 4);
  grid->addLayout(select, 0, 5);
  // Column 6 stays empty and takes the spare width, pushing the Continue and Initial-data buttons
  // in column 7 to the right edge.
  grid->addLayout(buttons, 0, 7);
  grid->addWidget(RadioGroup1, 1, 0, 1, 2);
  grid->addLayout(masses, 1, 2);
  grid->addWidget(RadioGroup2, 1, 3);
  grid->addLayout(blades, 1, 4);
  grid->addWidget(GroupBox1, 1, 5, 1, 2);
  grid->setColumnStretch(6, 1);

  // ApplyChoices reads all five groups, so any one of them changing re-runs it.
  for (RadioGroup* r : {RadioPlanes, RadioChannels, RadioGroup0, RadioGroup1, RadioGroup2})
    connect(r, &RadioGroup::itemChosen, this, [this] { ApplyChoices(); });
  connect(Button3, &QPushButton::clicked, this, [this] {
    if (selectRotor) selectRotor();
  });
  connect(ButtonContinue, &QPushButton::clicked, this, [this] { Continue(); });
  connect(ButtonNewJob, &QPushButton::clicked, this, &MultiSpeedForm::NewJob);
  return g;
}

QWidget* MultiSpeedForm::BuildRuns() {
  auto* panel = new QWidget;
  GridRuns = new QTableWidget(panel);
  GridRuns->setObjectName(QStringLiteral("GridRuns"));
  // The grid is read-only; its cells are written by the code, not typed.
  GridRuns->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridRuns->setSelectionMode(QAbstractItemView::SingleSelection);
  GridRuns->setFixedHeight(168);
  GridRuns->horizontalHeader()->setDefaultSectionSize(86);
  GridRuns->verticalHeader()->setDefaultSectionSize(24);
  ButtonMeasure = BigButton(panel, "ButtonMeasure", "F9 - Measure");
  LabelSpeed = MakeLabel(panel, "LabelSpeed", QString());
  // Red with yellow text, hidden until a run that was measured fails.
  Label41 = MakeLabel(panel, "Label41", " Wrong tachometer signal! Try step again! ");
  Label41->setAutoFillBackground(true);
  QPalette p = Label41->palette();
  p.setColor(QPalette::Window, QColor(255, 0, 0));
  p.setColor(QPalette::WindowText, QColor(255, 255, 0));
  Label41->setPalette(p);
  Label41->hide();
  Gauge1 = new QProgressBar(panel);
  Gauge1->setObjectName(QStringLiteral("Gauge1"));
  Gauge1->setTextVisible(false);
  Gauge1->setFixedWidth(200);

  auto* row = new QHBoxLayout;
  row->addWidget(ButtonMeasure);
  row->addWidget(LabelSpeed);
  row->addWidget(Label41);
  row->addStretch();
  row->addWidget(Gauge1);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(GridRuns);
  layout->addLayout(row);

  connect(ButtonMeasure, &QPushButton::clicked, this, &MultiSpeedForm::Measure);
  connect(GridRuns, &QTableWidget::currentCellChanged, this, [this] { SelectionMoved(); });
  return panel;
}

void MultiSpeedForm::ApplyChoices() {
  // Editing ends as soon as job_ has started, so every field below is disabled during a job,
  // whatever the choices.
  const bool editing = !job_.Started();
  const bool select = RadioGroup0->ItemIndex() == kSelectRotor;
  const bool two = RadioPlanes->ItemIndex() == 1;
  const bool grams = RadioGroup1->ItemIndex() == kGramm;
  Button3->setEnabled(editing && select);
  // A stored rotor brings its own planes, channels and speeds.
  RadioPlanes->setEnabled(editing && !select);
  RadioChannels->setEnabled(editing && !select);
  EditSpeeds->setEnabled(editing && !select);
  if (!select) {
    // "New rotor" forgets the pick: "Select rotor" asks for one again.
    LabelRotor->clear();
    selected_.reset();
  }
  for (QLineEdit* e : {EditM1, EditD1, EditM2, EditD2}) {
    // A mass or radius is used only under Gramm, and the plane-2 fields only with two planes. For
    // example, one plane under Gramm enables EditM1 and EditD1, while EditM2 and EditD2 get
    // kNoData and are disabled; under Percent all four get kNoData.
    const bool used = grams && (two || (e != EditM2 && e != EditD2));
    if (!used) e->setText(kNoData);
    e->setEnabled(editing && used);
  }
  const bool blades = RadioGroup2->ItemIndex() == kBlades;
  if (!blades) Edit2->setText(kNoData);
  Edit2->setEnabled(editing && blades);
}

void MultiSpeedForm::SetEditing(bool on) {
  // Only these four follow the phase directly; the planes, channels, speeds and trial fields get
  // their enabling from ApplyChoices, which looks at job_ rather than at on.
  for (QWidget* w :
       std::initializer_list<QWidget*>{RadioGroup0, RadioGroup1, RadioGroup2, EditWeights})
    w->setEnabled(on);
  ButtonContinue->setEnabled(on);
  // Initial data can be asked for again only outside editing and never during a measurement.
  ButtonNewJob->setEnabled(!on && !running_);
  ApplyChoices();
  ShowTable();
  ShowCorrection();
}

void MultiSpeedForm::OpenForPlanes(int planes, const InitialDataEntries* entries) {
  // Does nothing while the window is showing, so a job under way is never cleared from outside.
  if (isVisible()) return;
  job_.Clear();
  RadioGroup0->SetItemIndex(kNewRotor);
  RadioPlanes->SetItemIndex(planes == 1 ? 0 : 1);
  // One plane forces one channel; two planes leave the channel choice as it was.
  if (planes == 1) RadioChannels->SetItemIndex(0);
  if (entries) {
    RadioGroup1->SetItemIndex(entries->grams ? kGramm : kPercent);
    RadioGroup2->SetItemIndex(entries->blades ? kBlades : kPolar);
    // Masses and radii are taken only under Gramm, plane 2 only for two planes, and the blade
    // count only under Blades; without entries the trial and coordinate choices keep their
    // previous items.
    if (entries->grams) {
      EditM1->setText(entries->EditM1);
      EditD1->setText(entries->EditD1);
      if (planes == 2) {
        EditM2->setText(entries->EditM2);
        EditD2->setText(entries->EditD2);
      }
    }
    if (entries->blades) Edit2->setText(entries->Edit2);
  }
  // SetEditing runs ApplyChoices, which sees "New rotor" and drops any earlier pick.
  SetEditing(true);
  BuildTable();
  ShowModal();
}

void MultiSpeedForm::SelectRotor(const MsRotor& rotor) {
  selected_ = rotor;
  RadioGroup0->SetItemIndex(kSelectRotor);
  RadioPlanes->SetItemIndex(rotor.planes - 1);
  RadioChannels->SetItemIndex(rotor.channels - 1);
  EditSpeeds->setText(SpeedsText(rotor.speeds));
  // As Select of the one-speed windows: the choices follow what the record holds.
  const bool grams = rotor.TrialM1 != 0.0 && (rotor.planes == 1 || rotor.TrialM2 != 0.0);
  RadioGroup1->SetItemIndex(grams ? kGramm : kPercent);
  RadioGroup2->SetItemIndex(rotor.BladeCount != 0 ? kBlades : kPolar);
  if (grams) {
    EditM1->setText(StoredText(rotor.TrialM1));
    EditD1->setText(StoredText(rotor.PlaceRadius1));
    if (rotor.planes == 2) {
      EditM2->setText(StoredText(rotor.TrialM2));
      EditD2->setText(StoredText(rotor.PlaceRadius2));
    }
  }
  // A zero blade count leaves Edit2 as it was, and Polar is chosen.
  if (rotor.BladeCount != 0) Edit2->setText(QString::number(rotor.BladeCount));
  LabelRotor->setText(QStringLiteral("Rotor: ") + rotor.name);
}

MsEntries MultiSpeedForm::Entries() const {
  MsEntries e;
  e.planes = RadioPlanes->ItemIndex() + 1;
  e.channels = RadioChannels->ItemIndex() + 1;
  e.speeds = EditSpeeds->text();
  e.weights = EditWeights->text();
  e.base.selectRotor = RadioGroup0->ItemIndex() == kSelectRotor;
  e.base.grams = RadioGroup1->ItemIndex() == kGramm;
  e.base.blades = RadioGroup2->ItemIndex() == kBlades;
  e.base.EditM1 = EditM1->text();
  e.base.EditM2 = EditM2->text();
  e.base.Edit2 = Edit2->text();
  e.base.EditD1 = EditD1->text();
  e.base.EditD2 = EditD2->text();
  // Points into this form's selected_, so it is valid only while that pick stands; null when no
  // rotor is picked.
  e.selected = selected_ ? &*selected_ : nullptr;
  return e;
}

bool MultiSpeedForm::Continue() {
  // A started job or a running measurement makes this a no-op returning false; the keys reach it
  // only through the button.
  if (running_ || job_.Started()) return false;
  Label41->hide();
  const auto setup =
      CheckMsInitialData(Entries(), [](const QString& m) { Svc().dialogs->Warning(m); });
  if (!setup) return false;
  job_.Start(*setup);
  job_.SetMinimax(RadioObjective->ItemIndex() == 1);
  const MsRotor& r = setup->rotor;
  AppendLog(QStringLiteral("Multi-speed balancing ") + BalancingLogStamp(Svc().clock->Now()) +
            QStringLiteral(" planes=%1 channels=%2 speeds=").arg(r.planes).arg(r.channels) +
            SpeedsText(r.speeds) + (r.Known() ? QStringLiteral(" rotor=") + r.name : QString()));
  BuildTable();
  SetEditing(false);
  Tabs->setCurrentIndex(kTabRuns);
  GridRuns->setFocus();
  // The cursor lands on the first cell of row kMsRun0, so the next F9 measures there.
  GridRuns->setCurrentCell(kMsRun0, 0);
  return true;
}

void MultiSpeedForm::NewJob() {
  if (running_) return;
  // Clearing job_ before SetEditing(true) makes ApplyChoices see editing again and re-enable the
  // fields.
  job_.Clear();
  SetEditing(true);
  BuildTable();
}

void MultiSpeedForm::Measure() {
  const int row = GridRuns->currentRow();
  const int point = GridRuns->currentColumn();
  // Returns silently when no job has started, no column is current, or job_ says the current row
  // cannot be measured.
  if (running_ || !job_.Started() || point < 0 || !job_.CanMeasure(row)) return;
  // Two channels need the two-plane sensor set, one channel the single-plane set.
  const BalancingMode sensors =
      job_.Rotor().channels == 2 ? BalancingMode::TwoPlane : BalancingMode::SinglePlane;
  if (!SensorsReady(sensors)) {
    Svc().dialogs->Warning(kSetCoefficientMessage);
    return;
  }
  const int speed = job_.SpeedOf(point);
  running_ = true;
  abandoned_ = false;
  Label41->hide();
  ButtonMeasure->setEnabled(false);
  ButtonNewJob->setEnabled(false);
  const MsRunResult r = RecordMsRun(
      job_, row, speed, *this, measure ? measure : [] { MeasCycle(); }, setRigSpeed);
  running_ = false;
  if (r.end == MsRunResult::End::Abandoned) {
    // An abandoned run clears the stop request so the next measurement starts afresh, and it
    // returns before any result is shown.
    Meas().StopRequested = false;
    return;
  }
  Label41->setVisible(r.measured && !r.success);
  Recompute(job_.RowComplete(row));
  ButtonNewJob->setEnabled(true);
  // On to the next cell still to measure: the next speed of this row, then the next row.
  if (r.success) {
    const int columns = GridRuns->columnCount();
    const int channels = job_.Rotor().channels;
    for (int k = 0; k < kMsRowCount * columns; ++k) {
      // The search starts at the first column of the next speed in this row, assuming channels
      // columns per speed, and wraps over all cells. For example, with 2 channels and 3 speeds
      // there are 6 columns; after row 0 at speed 1 the search starts at cell 0*6+2*2=4, goes on
      // to the later rows, then back to row 0 column 0.
      const int cell = (row * columns + (speed + 1) * channels + k) % (kMsRowCount * columns);
      const int nextRow = cell / columns, nextPoint = cell % columns;
      // The first cell of a measurable row that is not yet good wins; when none is found the
      // selection stays where it was.
      if (job_.CanMeasure(nextRow) && !job_.Cell(nextRow, nextPoint).good) {
        GridRuns->setCurrentCell(nextRow, nextPoint);
        break;
      }
    }
  }
  SelectionMoved();
  if (onMeasured) onMeasured(row, speed, r.success);
}

void MultiSpeedForm::SaveRotor() {
  const QString name = EditRotorName->text().trimmed();
  auto rotor = job_.RotorWithCoefficients();
  // Nothing is saved when job_ has no coefficients yet or the rotor came from the table already.
  if (!rotor || job_.Rotor().Known()) return;
  if (name.isEmpty()) {
    Svc().dialogs->Warning(QStringLiteral("Type the rotor name first"));
    EditRotorName->setFocus();
    return;
  }
  rotor->name = name;
  BalTable* table = OpenProgramTable(TableKind::KftMs);
  if (!table) return;
  QString error;
  const auto number = SaveMsRotor(*table, *rotor, &error);
  if (!number) {
    Svc().dialogs->Warning(error);
    return;
  }
  // The new record's number and the table's file name go into the log.
  AppendLog(QStringLiteral("Coefficients saved: \"%1\", record %2 of %3")
                .arg(name)
                .arg(*number)
                .arg(table->Shape().fileName));
}

void MultiSpeedForm::Button1Click() { done(QDialog::Rejected); }

void MultiSpeedForm::FormClose() {
  // Measure is still inside RecordMsRun; the stop request lets it end, and Measure clears the
  // request when the run ends as Abandoned.
  if (running_) {
    abandoned_ = true;
    Meas().StopRequested = true;
  }
}

void MultiSpeedForm::AppendLog(const QString& line) { Memo1->appendPlainText(line); }

QStringList MultiSpeedForm::LogLines() const {
  const QString text = Memo1->toPlainText();
  // An empty memo gives an empty list, not the one empty line that split would return.
  return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// At least 1, so a zero or negative count never leaves the bar at 0..0, where QProgressBar shows a
// busy indicator.
void MultiSpeedForm::GaugesSetMax(int max) { Gauge1->setMaximum(std::max(max, 1)); }
void MultiSpeedForm::GaugesSetProgress(int value) {
  Gauge1->setValue(std::min(value, Gauge1->maximum()));
}
void MultiSpeedForm::GaugesStep() {
  // Clamped to the maximum, so extra steps leave the bar full.
  Gauge1->setValue(std::min(Gauge1->value() + 1, Gauge1->maximum()));
}
void MultiSpeedForm::WrongTachoShown(bool shown) {
  // Only while the window shows, so a closed window keeps the label as it was left.
  if (isVisible()) Label41->setVisible(shown);
}

}  // namespace vintor
