// The Bode and polar plots of a run-up or coast-down.
#include <QImage>
#include <QtTest>
#include <cmath>

#include "charts/SpeedCharts.h"

using namespace vintor;

namespace {

// A coast-down from 3000 to 600 rpm whose phase turns through 360 degrees on the way.
SpeedTrace Coast() {
  SpeedTrace t;
  for (double rpm = 3000; rpm >= 600; rpm -= 10) {
    t.rpm.push_back(rpm);
    t.amplitude.push_back(1.0 + 5.0 * std::exp(-std::pow((rpm - 1500) / 100, 2)));
    t.phase.push_back(std::fmod(300.0 + (3000 - rpm) * 0.05, 360.0));
  }
  return t;
}

// Pixels of the curve's dark blue (smoothed at its edges) in a picture.
int CurvePixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.blue() > c.red() + 60 && c.blue() > c.green() + 30) ++n;
    }
  }
  return n;
}

}  // namespace

class TestSpeedCharts : public QObject {
  Q_OBJECT
 private slots:
  void speedAxisHoldsTraceMarksAndServiceSpeed_data();
  void speedAxisHoldsTraceMarksAndServiceSpeed();
  void drawnAtAnySize();
};

// Whole steps around everything the chart marks, a service speed beyond the recording too.
void TestSpeedCharts::speedAxisHoldsTraceMarksAndServiceSpeed_data() {
  QTest::addColumn<double>("service");
  QTest::addColumn<double>("mark");
  QTest::addColumn<double>("from");
  QTest::addColumn<double>("to");
  QTest::newRow("trace alone") << 0.0 << 1500.0 << 500.0 << 3000.0;
  QTest::newRow("service speed above") << 3600.0 << 1500.0 << 500.0 << 4000.0;
  QTest::newRow("edge mark below") << 0.0 << 420.0 << 0.0 << 3000.0;
}

void TestSpeedCharts::speedAxisHoldsTraceMarksAndServiceSpeed() {
  QFETCH(double, service);
  QFETCH(double, mark);
  QFETCH(double, from);
  QFETCH(double, to);
  BodeChart c(QStringLiteral("Channel 1"));
  c.SetTrace(Coast(), {{mark, QStringLiteral("x"), false}}, service);
  QCOMPARE(c.AxisFrom(), from);
  QCOMPARE(c.AxisTo(), to);
}

// Both plots draw their curve at the window's size and at an export's, and an empty chart
// draws its frame only.
void TestSpeedCharts::drawnAtAnySize() {
  BodeChart bode(QStringLiteral("Channel 1"));
  SpeedPolarChart polar(QStringLiteral("Channel 1"));
  for (SpeedChartBase* c :
       {static_cast<SpeedChartBase*>(&bode), static_cast<SpeedChartBase*>(&polar)}) {
    QCOMPARE(CurvePixels(c->Render(QSize(300, 200))), 0);
    c->SetTrace(Coast(), {{1500, QStringLiteral("1500"), true}}, 2000);
    for (QSize size : {QSize(640, 280), QSize(260, 260), QSize(1200, 600)})
      QVERIFY2(CurvePixels(c->Render(size)) > size.width() / 4, qPrintable(c->Title()));
    c->Clear();
    QVERIFY(c->Empty());
  }
}

QTEST_MAIN(TestSpeedCharts)
#include "test_speedcharts.moc"
