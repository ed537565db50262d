// Draws the program's icon for the desktop entry: a rotor with its phase mark and a trial mass
// over its vibration. drawicon OUT.png SIZE (a square of SIZE pixels).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 3) return 2;
  const int size = QByteArray(argv[2]).toInt();
  if (size < 16 || size > 1024) return 2;
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);  // drawn on a 64 x 64 grid

  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1f, 0x4e, 0x79));
  p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);

  p.setPen(QPen(QColor(0x0d, 0x2a, 0x45), 2));
  p.setBrush(QColor(0xdf, 0xe7, 0xef));
  p.drawEllipse(QPointF(32, 27), 17, 17);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x0d, 0x2a, 0x45));
  p.drawEllipse(QPointF(32, 27), 4.5, 4.5);
  p.setBrush(QColor(0xff, 0xc0, 0x00));  // the phase mark the tachometer sees
  p.drawPolygon(QPolygonF({QPointF(32, 10), QPointF(28, 3.5), QPointF(36, 3.5)}));
  p.setPen(QPen(QColor(0x7a, 0x1b, 0x14), 1));
  p.setBrush(QColor(0xe0, 0x3c, 0x31));  // the trial mass
  p.drawEllipse(QPointF(44, 17), 4.5, 4.5);

  QPainterPath wave(QPointF(7, 54));
  wave.cubicTo(11, 46, 15, 46, 19, 54);
  wave.cubicTo(23, 62, 27, 62, 31, 54);
  wave.cubicTo(35, 46, 39, 46, 43, 54);
  wave.cubicTo(47, 62, 53, 62, 57, 54);
  p.setPen(QPen(QColor(0x7f, 0xd3, 0x7f), 3, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(wave);
  p.end();
  return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
