// The balancing aids of the correction windows, beside the window's own controls: the verdicts
// beside the residual unbalance, the polar diagram, the permissible residual unbalance entries
// and the vector tools; the PDF report of the job.
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "balancing/AidFields.h"
#include "balancing/CorrectionForm.h"
#include "balancing/PolarPanel.h"
#include "balancing/RunForm.h"
#include "balancing/VectorToolsForm.h"
#include "base/Formatting.h"
#include "charts/DiagramExport.h"
#include "measurement/MeasState.h"
#include "platform/Services.h"
#include "report/JobReport.h"

namespace vintor {
namespace {

// Bold verdict label whose minimum width fits the kExceedsTolerance text plus 4 pixels, so that
// text fits without the label widening when it appears.
QLabel* VerdictLabel(QWidget* parent, const QString& name) {
  QLabel* l = MakeLabel(parent, name, QString());
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  l->setMinimumWidth(l->fontMetrics().horizontalAdvance(kExceedsTolerance) + 4);
  return l;
}

// Any verdict other than Exceeds is shown green; the colour goes through the palette's WindowText
// role.
void ShowVerdict(QLabel* label, ToleranceVerdict verdict) {
  label->setText(VerdictText(verdict));
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText,
             verdict == ToleranceVerdict::Exceeds ? QColor(210, 0, 0) : QColor(0, 128, 0));
  label->setPalette(p);
}

// The speed the tolerance falls back to: that of the last run (the one the archive uses too).
double LastRunSpeed() { return Meas().RPM; }

// An empty result means no grade is chosen, and RefreshAids then hides LabelUper. For a two-plane
// job the share message comes before the mass and speed one, because the share must lie strictly
// between 0 and 1: a share of 1.0 (100 %) fails it.
QString UperText(const Tolerance& t, bool two) {
  if (Aids().Grade <= 0.0) return QString();  // no grade chosen: nothing to compare with
  if (!t.valid) {
    if (two && !(Aids().Share1 > 0.0 && Aids().Share1 < 1.0))
      return QStringLiteral("The share of plane 1 must lie between 0 and 100 %");
    return QStringLiteral("U_per needs the rotor mass and the service speed");
  }
  QString text = QStringLiteral("U_per = ") + FormatPicture(t.Uper, 1) + QStringLiteral(" g*mm");
  if (two)
    text += QStringLiteral("; plane 1: ") + FormatPicture(t.Uper1, 1) +
            QStringLiteral(", plane 2: ") + FormatPicture(t.Uper2, 1);
  return text;
}

}  // namespace

// Must run after the constructor has given AidArea its QVBoxLayout and created ResidualGrid,
// because both are used here without checks.
void CorrectionForm::BuildAids() {
  const bool two = mode_ == BalancingMode::TwoPlane;

  // Verdicts in the residual unbalance's free column.
  LabelVerdict1 = VerdictLabel(GroupBoxD, QStringLiteral("LabelVerdict1"));
  ResidualGrid->addWidget(LabelVerdict1, 0, 2);
  // Stays null in single-plane mode; RefreshAids checks it before showing a verdict.
  LabelVerdict2 = nullptr;
  if (two) {
    LabelVerdict2 = VerdictLabel(GroupBoxD, QStringLiteral("LabelVerdict2"));
    ResidualGrid->addWidget(LabelVerdict2, 1, 2);
  }

  // One chart per plane.
  Polar = new PolarPanel(AidArea, two ? 2 : 1, Qt::Horizontal);
  Polar->SetMinimumChartSide(320);
  ButtonVectorTools =
      MakeButton(Polar, QStringLiteral("ButtonVectorTools"), QStringLiteral("Vector tools"));
  ButtonVectorTools->setToolTip(
      QStringLiteral("Combine masses into one, or split a mass onto two angles"));
  // The two buttons go in at positions 1 and 2, after the first item already in the panel's button
  // row.
  Polar->ButtonRow->insertWidget(1, ButtonVectorTools);
  ButtonPdfReport =
      MakeButton(Polar, QStringLiteral("ButtonPdfReport"), QStringLiteral("PDF report"));
  ButtonPdfReport->setToolTip(
      QStringLiteral("The job's report with its runs, correction, diagrams and spectra, as PDF"));
  Polar->ButtonRow->insertWidget(2, ButtonPdfReport);

  GroupBoxTolerance = MakeGroup(AidArea, QStringLiteral("GroupBoxTolerance"),
                                QStringLiteral("Permissible residual unbalance"));
  EditRotorMass =
      AidField(GroupBoxTolerance, QStringLiteral("EditRotorMass"), &AidsInput::RotorMass);
  ComboGrade = GradeCombo(GroupBoxTolerance, QStringLiteral("ComboGrade"));
  EditServiceRpm =
      AidField(GroupBoxTolerance, QStringLiteral("EditServiceRpm"), &AidsInput::ServiceRPM);
  EditServiceRpm->setFixedWidth(120);
  // Null unless two-plane, like the other two-plane-only widgets.
  EditShare1 = nullptr;
  LabelUper = MakeLabel(GroupBoxTolerance, QStringLiteral("LabelUper"), QString());
  auto* grid = new QGridLayout(GroupBoxTolerance);
  grid->addWidget(MakeLabel(GroupBoxTolerance, QString(), QStringLiteral("Rotor mass, kg")), 0, 0);
  grid->addWidget(EditRotorMass, 0, 1);
  grid->addWidget(MakeLabel(GroupBoxTolerance, QString(), QStringLiteral("Grade")), 0, 2,
                  Qt::AlignRight);
  grid->addWidget(ComboGrade, 0, 3);
  grid->addWidget(MakeLabel(GroupBoxTolerance, QString(), QStringLiteral("Service speed, rpm")), 1,
                  0);
  grid->addWidget(EditServiceRpm, 1, 1);
  if (two) {
    // Entered in percent, kept as a part of 1; empty: equal shares.
    EditShare1 =
        AidField(GroupBoxTolerance, QStringLiteral("EditShare1"), &AidsInput::Share1, 100.0, 0.5);
    EditShare1->setToolTip(QStringLiteral("Plane 1's part of U_per; plane 2 has the rest"));
    grid->addWidget(MakeLabel(GroupBoxTolerance, QString(), QStringLiteral("Plane 1 share, %")), 1,
                    2, Qt::AlignRight);
    grid->addWidget(EditShare1, 1, 3);
  }
  // LabelUper spans columns 0 to 4 of the last row. Column 4 takes the stretch, so the fields keep
  // their sizes.
  grid->addWidget(LabelUper, 2, 0, 1, 5);
  grid->setColumnStretch(4, 1);

  // The static_cast relies on the constructor's new QVBoxLayout(AidArea).
  auto* aids = static_cast<QVBoxLayout*>(AidArea->layout());
  aids->setContentsMargins(0, 0, 0, 0);
  aids->addWidget(Polar, 1);
  aids->addWidget(GroupBoxTolerance);
  AidArea->show();

  connect(ButtonVectorTools, &QPushButton::clicked, this, [this] { VectorTools()->ShowModal(); });
  connect(ButtonPdfReport, &QPushButton::clicked, this, [this] { ButtonPdfReportClick(); });
  // The entries hub is shared, so an entry changed anywhere redraws this window's diagram,
  // verdicts and U_per text.
  connect(&AidEntries::Hub(), &AidEntries::changed, this, [this] { RefreshAids(); });
}

Tolerance CorrectionForm::CurrentTolerance() const {
  AidsInput entries = Aids();
  // One plane takes the whole rotor's figure, whatever share a two-plane job was given.
  if (mode_ == BalancingMode::SinglePlane) entries.Share1 = 0.5;
  // LastRunSpeed is the speed the tolerance falls back to, used when no service speed was entered.
  return ToleranceFor(entries, LastRunSpeed());
}

void CorrectionForm::RefreshAids() {
  // An empty history that outlives the call, so the diagram can still be drawn before SetWindows
  // has given a run window.
  static const PolarHistory kNoHistory;
  Polar->Show(BuildPolarDiagram(PolarJobFor(runs_ ? runs_->History() : kNoHistory)));

  const bool two = mode_ == BalancingMode::TwoPlane;
  const Tolerance t = CurrentTolerance();
  const ResidualVerdicts v = Verdicts(t);
  ShowVerdict(LabelVerdict1, v.D1);
  if (LabelVerdict2) ShowVerdict(LabelVerdict2, v.D2);
  LabelUper->setText(UperText(t, two));
  // Hidden exactly when UperText returned nothing, i.e. no grade chosen.
  LabelUper->setVisible(!LabelUper->text().isEmpty());
  const double rpm = LastRunSpeed();
  // With no speed from a run (zero or less), the placeholder is cleared rather than showing a
  // speed.
  EditServiceRpm->setPlaceholderText(
      rpm > 0.0 ? FormatPicture(rpm, 0) + QStringLiteral(" (last run)") : QString());
}

// Steps in order: ask for a path, add ".pdf" only when the name has no suffix ("job1" becomes
// "job1.pdf", "job1.txt" stays), check the output rules, write, then open. Any failure stops
// before the document is opened.
void CorrectionForm::ButtonPdfReportClick() {
  if (!currentJob) return;
  QString path = Svc().dialogs->AskSaveFileName();
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
  const JobJournal job = currentJob();
  const SensorSettings& sensors = Settings();
  const ReportSources src{Paths().WorkDir, Paths().ArcDir, sensors.Kpr1, sensors.Kpr2,
                          Svc().clock->Now()};
  const OutputRules rules = ReportOutputRules(job, src);
  // A non-empty reason refuses the path before anything is built or written.
  if (const QString reason = RefuseOutput(path, rules); !reason.isEmpty()) {
    Svc().dialogs->Warning(reason + QStringLiteral("; nothing was written"));
    return;
  }
  QString error;
  if (!WriteJobReport(path, BuildJobReport(job, src), rules, &error)) {
    Svc().dialogs->Error(error);
    return;
  }
  OpenDocument(path);
}

// Created on first use with this window as parent, then reused for every later "Vector tools".
VectorToolsForm* CorrectionForm::VectorTools() {
  if (!vectorTools_) vectorTools_ = new VectorToolsForm(this);
  return vectorTools_;
}

}  // namespace vintor
