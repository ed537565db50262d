#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <vector>

namespace vintor {

// One channel's 1x vector along a change of speed, point by point in recording order.
struct SpeedTrace {
  std::vector<double> rpm;
  std::vector<double> amplitude;  // mm/s
  std::vector<double> phase;      // degrees, 0 <= phase < 360
};

// A speed marked on the charts: a critical speed (with its label) or the service speed.
struct SpeedMark {
  double rpm = 0.0;
  QString label;
  bool warn = false;  // drawn in red
};

// What the two speed charts share: the trace, its marks, the picture at any size.
class SpeedChartBase : public QWidget {
  Q_OBJECT
 public:
  // Redraws at once. Empty marks and a service speed of 0 draw none.
  void SetTrace(SpeedTrace trace, std::vector<SpeedMark> marks, double serviceRpm);
  void Clear();
  bool Empty() const { return trace_.rpm.empty(); }
  const SpeedTrace& Trace() const { return trace_; }
  const std::vector<SpeedMark>& Marks() const { return marks_; }
  QString Title() const { return title_; }
  // The drawing at any size, on white.
  QImage Render(QSize size) const;

 protected:
  SpeedChartBase(const QString& title, QWidget* parent);
  void paintEvent(QPaintEvent* event) override;
  virtual void Draw(class QPainter& p, QSizeF size) const = 0;

  // The points in order of speed, the phase unwrapped along it.
  struct Sorted {
    std::vector<double> rpm, amplitude, phase;
  };
  Sorted SortedBySpeed() const;

  QString title_;
  SpeedTrace trace_;
  std::vector<SpeedMark> marks_;
  double serviceRpm_ = 0.0;
};

// The Bode plot: the amplitude above, the phase below, against the speed on one axis shared by
// both; critical speeds as dashed lines, the service speed as a solid one.
class BodeChart : public SpeedChartBase {
  Q_OBJECT
 public:
  explicit BodeChart(const QString& title, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {640, 280}; }

  // The speed axis as drawn: its first and last value.
  double AxisFrom() const;
  double AxisTo() const;

 protected:
  void Draw(QPainter& p, QSizeF size) const override;
};

// The polar plot: the tip of the 1x vector along the speed change, 0 degrees at the top and
// angles growing clockwise (the balancing polar diagrams' picture of the rotation), with speeds
// written along the curve and the critical speeds marked on it.
class SpeedPolarChart : public SpeedChartBase {
  Q_OBJECT
 public:
  explicit SpeedPolarChart(const QString& title, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {280, 280}; }
  QSize minimumSizeHint() const override { return {200, 200}; }

 protected:
  void Draw(QPainter& p, QSizeF size) const override;
};

}  // namespace vintor
