#pragma once

// The texts of a multi-speed correction, laid out as the one-speed window with as many planes
// shows them, so that the fields read the same in both.

#include "balancing/core/CorrectionView.h"
#include "balancing/core/MultiSpeedMath.h"

namespace vintor {

// Masses, angles after `method`, moments, unit labels, the blade split (`blades` > 2) and the
// note on a plane that needs nothing. "n.d." everywhere when the result is not ok.
CorrectionTexts LsCorrectionTexts(const LsResult& r, const LsInput& in, CorrectionMethod method,
                                  int32_t blades);

// The angle each plane shows after `method`.
int32_t LsShownAngle(const LsResult& r, int plane, CorrectionMethod method);

}  // namespace vintor
