/*
 * Turns a multi-speed least-squares result into the same correction texts as the one- and
 * two-plane windows by handing each plane's mass, angle, moment and placement radius to the shared
 * CorrectionView helpers.
 */
#include "balancing/core/MultiSpeedView.h"

namespace vintor {

int32_t LsShownAngle(const LsResult& r, int plane, CorrectionMethod method) {
  return ShownAngle(r.plane[static_cast<size_t>(plane)].angle, method);
}

CorrectionTexts LsCorrectionTexts(const LsResult& r, const LsInput& in, CorrectionMethod method,
                                  int32_t blades) {
  CorrectionTexts t;
  t.BladesShown = blades != 0;
  // A result that is not ok returns t unchanged apart from BladesShown, so the blade flag still
  // follows `blades` even without data.
  if (!r.ok) return t;
  const LsPlaneCorrection& p1 = r.plane[0];
  const LsPlaneCorrection& p2 = r.plane[1];
  // Only exactly one plane takes the single-plane layout with plane[0] and PlaceRadius1; any other
  // count is laid out as two planes.
  if (r.planes == 1) {
    PutSinglePlaneTexts(t, r.grams, {p1.mass, p1.angle, p1.U, in.PlaceRadius1});
    PutSinglePlaneShown(t, p1.mass, LsShownAngle(r, 0, method), blades);
    if (p1.noCorrection) t.Note = kNoCorrectionNote;
    return t;
  }
  PutTwoPlaneTexts(t, r.grams, {p1.mass, p1.angle, p1.U, in.PlaceRadius1},
                   {p2.mass, p2.angle, p2.U, in.PlaceRadius2});
  PutTwoPlaneShown(t, p1.mass, LsShownAngle(r, 0, method), p2.mass, LsShownAngle(r, 1, method),
                   blades);
  t.Note = TwoPlaneNote(p1.noCorrection, p2.noCorrection);
  return t;
}

}  // namespace vintor
