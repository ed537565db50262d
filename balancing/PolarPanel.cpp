/*
 * A row or column of polar charts, an angle note and a save button, built for a fixed number of
 * charts. Show keeps the diagram and hands its channels to the charts in order; charts without a
 * channel get an empty one titled with their number. Save exports what the charts currently hold,
 * not the kept diagram.
 */
#include "balancing/PolarPanel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "charts/DiagramExport.h"
#include "charts/PolarChart.h"
#include "kit/WindowKit.h"

namespace vintor {
namespace {

constexpr int kExportSide = 420;  // pixels per channel in the exported picture

}  // namespace

PolarPanel::PolarPanel(QWidget* parent, int channels, Qt::Orientation orientation)
    : QWidget(parent) {
  setObjectName(QStringLiteral("PolarPanel"));
  // The cast gives both branches of the conditional the same type.
  auto* charts =
      orientation == Qt::Horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout) : new QVBoxLayout;
  charts->setContentsMargins(0, 0, 0, 0);
  for (int k = 0; k < channels; ++k) {
    auto* chart = new PolarChart(this);
    chart->setObjectName(QStringLiteral("PolarChart%1").arg(k + 1));
    charts_.push_back(chart);
    // Side by side, the charts share the width equally; one over the other, they keep their own
    // height.
    charts->addWidget(chart, orientation == Qt::Horizontal ? 1 : 0);
  }

  LabelAngles = MakeLabel(this, QStringLiteral("LabelAngles"), kPolarAnglesNote);
  LabelAngles->setAlignment(Qt::AlignCenter);
  ButtonSave =
      MakeButton(this, QStringLiteral("ButtonSavePolar"), QStringLiteral("Save polar diagram"));
  ButtonSave->setToolTip(QStringLiteral("The polar diagram as a JPEG picture, NAME_pl.jpg"));
  ButtonRow = new QHBoxLayout;
  ButtonRow->addWidget(ButtonSave);
  ButtonRow->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const bool across = orientation == Qt::Horizontal;
  // Across, the charts take the panel's spare height.
  layout->addLayout(charts, across ? 1 : 0);
  layout->addWidget(LabelAngles);
  layout->addLayout(ButtonRow);
  // One over the other: the charts and their button at the top, whatever height is left.
  if (!across) layout->addStretch(1);
  connect(ButtonSave, &QPushButton::clicked, this, &PolarPanel::Save);
  // Every chart starts titled "Channel k" before the first diagram arrives.
  Show(PolarDiagram{});
}

void PolarPanel::Show(const PolarDiagram& diagram) {
  diagram_ = diagram;
  for (size_t k = 0; k < charts_.size(); ++k) {
    // Channels beyond the chart count are dropped. For example, with three charts and two
    // channels, the third chart is empty and titled "Channel 3".
    if (k < diagram.channels.size()) {
      charts_[k]->SetChannel(diagram.channels[k]);
    } else {
      PolarChannel empty;
      empty.title = QStringLiteral("Channel %1").arg(k + 1);
      charts_[k]->SetChannel(empty);
    }
  }
}

void PolarPanel::SetMinimumChartSide(int side) {
  for (PolarChart* c : charts_) c->setMinimumSize(side, side);
}

void PolarPanel::Save() {
  const QString suffix = QStringLiteral("_pl.jpg");
  // A cancelled dialog gives an empty name and nothing is written. Otherwise the suffix is
  // appended, so "rotor" becomes "rotor_pl.jpg".
  const QString name = AskDiagramFileName({suffix});
  if (name.isEmpty()) return;
  const QString path = name + suffix;
  // Every chart of the window, as shown, even before the first run.
  PolarDiagram shown;
  for (const PolarChart* c : charts_) shown.channels.push_back(c->Channel());
  // The picture is opened only when it was written.
  if (WriteDiagramJpeg(PolarChart::RenderDiagram(shown, kExportSide), path)) OpenDocument(path);
}

}  // namespace vintor
