// The multi-speed window's run table, correction and polar diagrams: what the job holds, shown.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include "balancing/MultiSpeedForm.h"
#include "balancing/PolarPanel.h"
#include "balancing/core/PolarDiagram.h"
#include "base/Formatting.h"
#include "platform/Services.h"
#include "platform/TextFile.h"

namespace vintor {
namespace {

// One row past the last job row, so BuildTable sets kMsRowCount + 1 rows to make room for it under
// RunC.
constexpr int kPredictedRow = kMsRowCount;  // below RunC, for comparing with it
// Cell backgrounds: a measurement not accepted (good is false), an accepted one marked speedOff,
// and the read-only predicted row.
const QColor kFailed(255, 150, 150);
const QColor kSpeedOff(255, 210, 120);
const QColor kPredicted(225, 225, 225);

// Results are shown, never typed: read-only, out of the tab order and 64 pixels wide.
QLineEdit* Result(QWidget* parent, const QString& name) {
  QLineEdit* e = MakeEdit(parent, name);
  e->setReadOnly(true);
  e->setFocusPolicy(Qt::NoFocus);
  e->setFixedWidth(64);
  return e;
}

// The amplitude, " @", then the phase formatted with no decimals: the same text for measured and
// predicted cells.
QString ReadingText(const PointReading& r) {
  return FormatVibValue(r.amplitude) + QStringLiteral(" @") + FormatPicture(r.phase, 0);
}

// Both parts of a reading as a vibration vector, for the polar diagram's runs.
VibVector Vib(const PointReading& r) { return {r.amplitude, r.phase}; }

}  // namespace

// The result widgets sit in a grid where each plane takes five columns, plane 1 from column 0 and
// plane 2 from column 5, with column 10 taking the spare width; the two choices, the rotor name
// and the save button go beside it, and the log takes the rest of the row.
QWidget* MultiSpeedForm::BuildResults() {
  auto* panel = new QWidget;
  QGroupBox* g = MakeGroup(panel, "GroupBoxP", "Correction masses and angles");
  EditM1Corr = Result(g, "EditCorrM1");
  EditF1Corr = Result(g, "EditCorrF1");
  EditM2Corr = Result(g, "EditCorrM2");
  EditF2Corr = Result(g, "EditCorrF2");
  LabelM1 = MakeLabel(g, "LabelM1", " g");
  LabelM2 = MakeLabel(g, "LabelM2", " g");
  EditD1Corr = Result(g, "EditCorrD1");
  EditD2Corr = Result(g, "EditCorrD2");
  LabelZ11 = MakeLabel(g, "LabelZ11", "Z11");
  LabelZ12 = MakeLabel(g, "LabelZ12", "Z12");
  LabelZ21 = MakeLabel(g, "LabelZ21", "Z21");
  LabelZ22 = MakeLabel(g, "LabelZ22", "Z22");
  EditM11 = Result(g, "EditM11");
  EditM12 = Result(g, "EditM12");
  EditM21 = Result(g, "EditM21");
  EditM22 = Result(g, "EditM22");
  LabelResult = MakeLabel(g, "LabelResult", QString());
  LabelWarning = MakeLabel(g, "LabelWarning", QString());
  QPalette warn = LabelWarning->palette();
  warn.setColor(QPalette::WindowText, QColor(180, 0, 0));
  LabelWarning->setPalette(warn);

  auto* grid = new QGridLayout(g);
  grid->setVerticalSpacing(3);
  // Row 0 for one plane: its "М" label, mass, unit, "f" label and angle, in five columns from
  // `column`.
  const auto plane = [&](int column, const char* m, QLineEdit* mass, QLabel* unit, const char* f,
                         QLineEdit* angle) {
    grid->addWidget(MakeLabel(g, QString(), QString::fromUtf8(m)), 0, column);
    grid->addWidget(mass, 0, column + 1);
    grid->addWidget(unit, 0, column + 2);
    grid->addWidget(MakeLabel(g, QString(), QString::fromUtf8(f)), 0, column + 3);
    grid->addWidget(angle, 0, column + 4);
  };
  plane(0, " М1=", EditM1Corr, LabelM1, " f1=", EditF1Corr);
  plane(5, " М2=", EditM2Corr, LabelM2, " f2=", EditF2Corr);
  // Row 1 leaves column + 2 empty so the blade masses line up under the mass and angle fields
  // above (column + 1 and column + 4).
  const auto blades = [&](int column, QLabel* zi, QLineEdit* mi, QLabel* zj, QLineEdit* mj) {
    grid->addWidget(zi, 1, column);
    grid->addWidget(mi, 1, column + 1);
    grid->addWidget(zj, 1, column + 3);
    grid->addWidget(mj, 1, column + 4);
  };
  blades(0, LabelZ11, EditM11, LabelZ12, EditM12);
  blades(5, LabelZ21, EditM21, LabelZ22, EditM22);
  grid->addWidget(MakeLabel(g, QString(), "D1,g*mm"), 2, 0);
  grid->addWidget(EditD1Corr, 2, 1);
  grid->addWidget(MakeLabel(g, QString(), "D2,g*mm"), 2, 5);
  grid->addWidget(EditD2Corr, 2, 6);
  // The result and the warning span all ten plane columns.
  grid->addWidget(LabelResult, 3, 0, 1, 10);
  grid->addWidget(LabelWarning, 4, 0, 1, 10);
  grid->setColumnStretch(10, 1);

  RadioGroup1Method =
      new RadioGroup(panel, "RadioMethod", "Correction method", {"Add mass", "Remove mass"}, 0);
  RadioObjective = new RadioGroup(panel, "RadioObjective", "Fit", {"Least squares", "Minimax"}, 0);
  EditRotorName = MakeEdit(panel, "EditRotorName", QString());
  EditRotorName->setPlaceholderText(QStringLiteral("rotor name"));
  ButtonSave = MakeBoldButton(panel, "ButtonSave", "F7 - Save rotor", 30);
  ButtonSave->setToolTip(
      QStringLiteral("The coefficients of the trial runs, kept under the rotor "
                     "name for later jobs (KftTableMS.db)"));
  auto* choices = new QGridLayout;
  choices->addWidget(RadioGroup1Method, 0, 0);
  choices->addWidget(RadioObjective, 0, 1);
  choices->addWidget(EditRotorName, 1, 0);
  choices->addWidget(ButtonSave, 1, 1);
  choices->setRowStretch(2, 1);

  Memo1 = new QPlainTextEdit(panel);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);

  auto* layout = new QHBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(g);
  layout->addLayout(choices);
  layout->addWidget(Memo1, 1);

  // Only the presentation changes with the method: the job keeps its correction, so nothing is
  // recomputed and nothing is logged.
  connect(RadioGroup1Method, &RadioGroup::itemChosen, this, [this](int index) {
    method_ = index == 1 ? CorrectionMethod::RemoveMass : CorrectionMethod::AddMass;
    ShowCorrection();
    ShowPolar();
  });
  // The fit changes the correction itself, so a started job is recomputed; it is logged only when
  // a correction already existed before the change.
  connect(RadioObjective, &RadioGroup::itemChosen, this, [this](int index) {
    job_.SetMinimax(index == 1);
    if (job_.Started()) Recompute(job_.Correction().has_value());
  });
  connect(ButtonSave, &QPushButton::clicked, this, &MultiSpeedForm::SaveRotor);
  return panel;
}

// Rebuilds the table's shape from the job, then refreshes every view and the measure button.
// Before the job starts there are no columns, so the table shows only its row headers.
void MultiSpeedForm::BuildTable() {
  const std::vector<MsPoint>& points = job_.Points();
  GridRuns->clear();
  GridRuns->setRowCount(kMsRowCount + 1);
  GridRuns->setColumnCount(job_.Started() ? static_cast<int>(points.size()) : 0);
  QStringList rows;
  for (int r = 0; r < kMsRowCount; ++r) rows << MsRowName(r);
  rows << QStringLiteral("Predicted");
  GridRuns->setVerticalHeaderLabels(rows);
  QStringList columns;
  for (const MsPoint& p : points) columns << MsPointName(p);
  if (job_.Started()) GridRuns->setHorizontalHeaderLabels(columns);
  // Only the job rows are hidden when the job lacks them; the predicted row always stays.
  for (int r = 0; r < kMsRowCount; ++r)
    GridRuns->setRowHidden(r, job_.Started() && !job_.HasRow(r));
  ShowTable();
  ShowCorrection();
  ShowPolar();
  SelectionMoved();
}

// Every cell gets a new item on each call, replacing the old one, so stale text or colours never
// remain.
void MultiSpeedForm::ShowTable() {
  if (!job_.Started()) return;
  const int columns = GridRuns->columnCount();
  for (int r = 0; r <= kMsRowCount; ++r) {
    for (int p = 0; p < columns; ++p) {
      auto* item = new QTableWidgetItem;
      item->setTextAlignment(Qt::AlignCenter);
      // The predicted row can't be selected or edited; its cells stay empty grey until Predicted
      // has an entry for that column.
      if (r == kPredictedRow) {
        item->setBackground(kPredicted);
        item->setFlags(Qt::ItemIsEnabled);
        if (static_cast<int>(job_.Predicted().size()) > p)
          item->setText(ReadingText(
              LsPointReading(job_.Rotor().planes, job_.Predicted()[static_cast<size_t>(p)])));
      } else {
        const MsCell& c = job_.Cell(r, p);
        // An unmeasured cell stays blank. A rejected measurement shows the failed colour even when
        // its speed is also marked off.
        if (c.measured) {
          item->setText(ReadingText(c.reading));
          item->setToolTip(QStringLiteral("RPM=") + FormatPicture(c.rpm, 0));
          if (!c.good)
            item->setBackground(kFailed);
          else if (c.speedOff)
            item->setBackground(kSpeedOff);
        }
      }
      GridRuns->setItem(r, p, item);
    }
  }
}

// Before the job starts, the plane count comes from the "Planes" choice (index 0 is one plane) and
// there are no blades; without a correction the texts are empty, which clears every field.
void MultiSpeedForm::ShowCorrection() {
  const auto& c = job_.Correction();
  const int planes = job_.Started() ? job_.Rotor().planes : RadioPlanes->ItemIndex() + 1;
  const int32_t blades = job_.Started() ? job_.Rotor().BladeCount : 0;
  const CorrectionTexts t =
      c ? LsCorrectionTexts(*c, job_.CorrectionInput(), method_, blades) : CorrectionTexts();
  EditM1Corr->setText(t.EditM1);
  EditF1Corr->setText(t.EditF1);
  EditM2Corr->setText(t.EditM2);
  EditF2Corr->setText(t.EditF2);
  EditD1Corr->setText(t.EditD1);
  EditD2Corr->setText(t.EditD2);
  LabelM1->setText(t.LabelM1);
  LabelM2->setText(t.LabelM2);
  QLabel* const z[] = {LabelZ11, LabelZ12, LabelZ21, LabelZ22};
  const QString zt[] = {t.LabelZ11, t.LabelZ12, t.LabelZ21, t.LabelZ22};
  QLineEdit* const m[] = {EditM11, EditM12, EditM21, EditM22};
  const QString mt[] = {t.EditM11, t.EditM12, t.EditM21, t.EditM22};
  for (int k = 0; k < 4; ++k) {
    // Blade fields 0 and 1 belong to plane 1, 2 and 3 to plane 2. For example, with 6 blades and
    // one plane, k = 0 and 1 are shown and k = 2 and 3 are hidden; without blades none are.
    const bool shown = blades > 0 && (k < 2 || planes == 2);
    z[k]->setText(zt[k]);
    z[k]->setVisible(shown);
    m[k]->setText(mt[k]);
    m[k]->setVisible(shown);
  }
  // With one plane the second plane's fields stay visible but disabled.
  for (QWidget* w : std::initializer_list<QWidget*>{EditM2Corr, EditF2Corr, LabelM2, EditD2Corr})
    w->setEnabled(planes == 2);

  QString result, warning;
  if (!job_.Started()) {
    result = QStringLiteral("Enter the initial data, then F9");
  } else if (!c) {
    // A known rotor brings its coefficients, so only Run#0 is needed.
    result = job_.Rotor().Known()
                 ? QStringLiteral("Measure Run#0 at every speed")
                 : QStringLiteral("Measure Run#0 and the trial runs at every speed");
  } else if (!c->ok) {
    result = kTrialMassWrong;
  } else {
    result = QStringLiteral("Worst predicted residual %1 mm/s, condition number %2%3%4")
                 .arg(FormatVibValue(c->worstResidual), FormatPicture(c->condition, 1),
                      job_.Minimax() ? QStringLiteral(", minimax") : QString(),
                      job_.FromCheckRun() ? QStringLiteral(" (from RunC)") : QString());
    // The ill-conditioned warning takes the place of the correction's note.
    warning = c->illConditioned ? kLsIllConditioned : t.Note;
  }
  LabelResult->setText(result);
  LabelWarning->setText(warning);
  // Saving needs a valid correction from trial runs: not while measuring, and never for a rotor
  // whose coefficients are already known. The name field follows the button.
  ButtonSave->setEnabled(!running_ && c && c->ok && !job_.Rotor().Known());
  EditRotorName->setEnabled(ButtonSave->isEnabled());
}

// Before the job starts, the panel is removed. Afterwards it is rebuilt only when the number of
// points differs from its chart count, otherwise it is reused.
void MultiSpeedForm::ShowPolar() {
  const int points = static_cast<int>(job_.Points().size());
  if (!job_.Started()) {
    if (Polar) {
      // takeWidget hands the panel back from the scroll area, and delete destroys it.
      delete PolarScroll->takeWidget();
      Polar = nullptr;
    }
    return;
  }
  if (!Polar || Polar->ChartCount() != points) {
    delete PolarScroll->takeWidget();
    Polar = new PolarPanel(nullptr, points, Qt::Horizontal);
    Polar->SetMinimumChartSide(250);
    PolarScroll->setWidget(Polar);
  }
  const MsRotor& rotor = job_.Rotor();
  const auto& c = job_.Correction();
  // The correction marks shared by every point's chart; a plane with noCorrection gets no mark.
  PolarJob base;
  base.twoPlanes = rotor.planes == 2;
  base.bladeCount = rotor.BladeCount;
  if (c && c->ok) {
    for (int j = 0; j < rotor.planes; ++j) {
      const LsPlaneCorrection& p = c->plane[static_cast<size_t>(j)];
      if (p.noCorrection) continue;
      const PolarCorrection mark{p.mass, c->grams, LsShownAngle(*c, j, method_)};
      (j == 0 ? base.plane1 : base.plane2) = mark;
    }
  }
  PolarDiagram diagram;
  for (int i = 0; i < points; ++i) {
    PolarJob pj = base;
    // No vector for a row the job lacks or a cell not yet measured. Both vectors of RunVectors are
    // given the same reading.
    const auto run = [&](int row) -> std::optional<RunVectors> {
      const MsCell& cell = job_.Cell(row, i);
      if (!job_.HasRow(row) || !cell.measured) return std::nullopt;
      return RunVectors{Vib(cell.reading), Vib(cell.reading)};
    };
    pj.run0 = run(kMsRun0);
    pj.run1 = run(kMsRun1);
    pj.run2 = run(kMsRun2);
    // RunC, once measured, is the only check run on the chart.
    if (const auto check = run(kMsRunC)) pj.checkRuns.push_back(*check);
    // Each point's job yields its own diagram, and only its first channel is kept, retitled with
    // the point's channel and speed.
    PolarChannel channel = BuildPolarDiagram(pj).channels.front();
    const MsPoint& point = job_.Points()[static_cast<size_t>(i)];
    channel.title =
        QStringLiteral("Channel %1, %2 rpm").arg(point.channel).arg(FormatPicture(point.rpm, 0));
    // The predicted residual is drawn as one more run arrow labelled "Pred.".
    if (static_cast<int>(job_.Predicted().size()) > i) {
      const PointReading r = LsPointReading(rotor.planes, job_.Predicted()[static_cast<size_t>(i)]);
      PolarItem predicted;
      predicted.kind = PolarKind::Run;
      predicted.label = QStringLiteral("Pred.");
      predicted.amplitude = r.amplitude;
      predicted.angle = ShownAngleOfPhase(r.phase);
      channel.items.push_back(predicted);
    }
    diagram.channels.push_back(channel);
  }
  Polar->Show(diagram);
}

// Computes, refreshes the three views, then, when logging and a correction exists, appends its log
// lines and writes the whole log to MsMemoPath. A failed write shows an error, and a correction
// that isn't ok shows a warning.
void MultiSpeedForm::Recompute(bool log) {
  job_.Compute();
  ShowTable();
  ShowCorrection();
  ShowPolar();
  const auto& c = job_.Correction();
  if (!log || !c) return;
  const CorrectionTexts t =
      LsCorrectionTexts(*c, job_.CorrectionInput(), method_, job_.Rotor().BladeCount);
  for (const QString& line : MsCorrectionLogLines(job_, t, BalancingLogStamp(Svc().clock->Now())))
    AppendLog(line);
  QString error;
  if (!WriteTextLines(MsMemoPath(), LogLines(), &error)) Svc().dialogs->Error(error);
  if (!c->ok) Svc().dialogs->Warning(kTrialMassWrong);
}

// A selection is valid only on a job row (not the predicted row) and on a column; Measure also
// needs no run in progress and the job's consent for that row.
void MultiSpeedForm::SelectionMoved() {
  const int row = GridRuns->currentRow();
  const int point = GridRuns->currentColumn();
  const bool valid = job_.Started() && point >= 0 && row >= 0 && row < kMsRowCount;
  ButtonMeasure->setEnabled(valid && !running_ && job_.CanMeasure(row));
  if (!valid) {
    LabelSpeed->clear();
    return;
  }
  LabelSpeed->setText(
      QStringLiteral("%1 at %2 rpm")
          .arg(MsRowName(row), FormatPicture(job_.Points()[static_cast<size_t>(point)].rpm, 0)));
}

}  // namespace vintor
