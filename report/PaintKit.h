#pragma once

// What the charts painted with QPainter share.

#include <QFont>
#include <algorithm>
#include <cmath>

namespace vintor {

// The charts' font at `px` pixels (7 at the least), whatever the widget's font.
inline QFont FontOf(double px, bool bold = false) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(std::max(7, static_cast<int>(std::lround(px))));
  f.setBold(bold);
  return f;
}

}  // namespace vintor
