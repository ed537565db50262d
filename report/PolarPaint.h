#pragma once

// The polar diagram of one channel of a balancing job, painted with QPainter on any device (the
// windows' chart, a picture, the PDF report): 0 degrees (the trial-mass point) at the top,
// angles growing clockwise, which the drawing takes as the direction of rotation and marks with
// an arrow. Rings are labelled in mm/s; runs are arrows from the centre, trial effects dashed
// arrows from Run#0's tip, corrections marks on the rim with their mass, blades numbered ticks.
// Readable from about 250 x 250 units.

#include <QSize>
#include <vector>

#include "balancing/core/PolarDiagram.h"

class QPainter;

namespace vintor {

// Amplitudes of the rings for arrows reaching `reach` mm/s, innermost first; the last is the rim.
std::vector<double> PolarRings(double reach);

// Paints the channel into (0, 0, size) of the painter's coordinates, on white.
void PaintPolarChannel(QPainter& p, const PolarChannel& channel, QSize size);

}  // namespace vintor
