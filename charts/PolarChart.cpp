/*
 * A widget that holds one polar channel behind a private Impl and paints it with
 * PaintPolarChannel, both on screen and into images; a static renderer lays the channels of a
 * whole diagram side by side on one sheet.
 */
#include "charts/PolarChart.h"

#include <QPainter>
#include <algorithm>

#include "report/PolarPaint.h"

namespace vintor {

struct PolarChart::Impl {
  PolarChannel channel;
  void Paint(QPainter& p, QSize size) const { PaintPolarChannel(p, channel, size); }
};

PolarChart::PolarChart(QWidget* parent) : QWidget(parent), d_(new Impl) {
  // Opaque painting lets Qt skip clearing the background before each paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(minimumSizeHint());
}

PolarChart::~PolarChart() { delete d_; }

void PolarChart::SetChannel(const PolarChannel& channel) {
  d_->channel = channel;
  update();
}

void PolarChart::Clear() {
  // Clearing keeps only the title.
  const QString title = d_->channel.title;
  d_->channel = PolarChannel{};
  d_->channel.title = title;
  update();
}

const PolarChannel& PolarChart::Channel() const { return d_->channel; }

std::vector<double> PolarChart::RingValues() const { return PolarRings(d_->channel.Reach()); }

QImage PolarChart::Render(QSize size) const {
  // An empty size is raised to 1×1 so the painter still gets an image to draw on.
  QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  QPainter p(&image);
  d_->Paint(p, image.size());
  return image;
}

bool PolarChart::SaveJpeg(const QString& path, QSize size) const {
  // An invalid or empty size falls back to the widget's current size.
  const QSize s = size.isValid() && !size.isEmpty() ? size : this->size();
  return Render(s).save(path, "JPG", 92);
}

QImage PolarChart::RenderDiagram(const PolarDiagram& diagram, int side) {
  side = std::max(side, 1);
  // There is at least one square, so an empty diagram gives a white side×side sheet; three
  // channels at side 300 give 900×300.
  const int count = std::max<int>(1, static_cast<int>(diagram.channels.size()));
  QImage sheet(count * side, side, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter p(&sheet);
  Impl one;
  for (int k = 0; k < static_cast<int>(diagram.channels.size()); ++k) {
    one.channel = diagram.channels[static_cast<size_t>(k)];
    // Saving and restoring keeps one channel's offset and clip from reaching the next, and the
    // clip holds each channel to its own square.
    p.save();
    p.translate(k * side, 0);
    p.setClipRect(0, 0, side, side);
    one.Paint(p, QSize(side, side));
    p.restore();
  }
  return sheet;
}

bool PolarChart::SaveDiagramJpeg(const PolarDiagram& diagram, const QString& path, int side) {
  return RenderDiagram(diagram, side).save(path, "JPG", 92);
}

QSize PolarChart::sizeHint() const { return {300, 300}; }
QSize PolarChart::minimumSizeHint() const { return {220, 220}; }

void PolarChart::paintEvent(QPaintEvent* /*event*/) {
  QPainter p(this);
  d_->Paint(p, size());
}

}  // namespace vintor
