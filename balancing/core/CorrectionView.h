#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "balancing/core/CorrectionMath.h"

namespace vintor {

// Every text the correction windows show, by control name; the windows only place them.
// Single-plane leaves the plane-2 texts alone.
struct CorrectionTexts {
  QString EditM1, EditF1, EditM2, EditF2;  // masses and angles
  QString EditD1, EditD2;                  // unbalance moments
  QString LabelM1, LabelM2;                // mass units
  QString LabelM11, LabelM12, LabelM21, LabelM22;
  QString LabelZ11, EditM11, LabelZ12, EditM12;  // plane 1 split onto blades
  QString LabelZ21, EditM21, LabelZ22, EditM22;  // plane 2 split onto blades
  QString CorrLine2;                             // two-plane result line of the log
  QString Note;                                  // why an angle of 0 means nothing, or empty
  bool BladesShown = false;                      // GroupBoxL in place of GroupBoxP

  CorrectionTexts();  // the texts the windows are created with
  // Masses, angles, blade masses and unbalance moments back to "n.d.".
  void ClearResults();
};

// What a computation tells the operator besides the texts: a warning for the warning window
// and lines for the run window's balancing log.
struct CorrectionOutcome {
  bool ok = false;
  QString warning;
  QStringList logLines;
};

inline const QString kNotDefined = QStringLiteral("n.d.");
inline const QString kNoCorrectionNote = QStringLiteral("No correction needed");
inline const QString kReferenceFailedNote =
    QStringLiteral("No correction: the Run#0 measurement failed");

// Date and time as the balancing log writes them: the system's short date and long time.
QString BalancingLogStamp(const QDateTime& when);

// One plane's correction as the windows show it.
struct PlaneFigures {
  double mass = 0.0;    // grams or percent
  int32_t angle = 0;    // as computed, before "Add mass" / "Remove mass"
  double U = 0.0;       // g*mm
  double radius = 0.0;  // mm
};

// The texts of a computed correction, before the correction method: mass, angle, unit labels
// and moment; two planes also CorrLine2.
void PutSinglePlaneTexts(CorrectionTexts& t, bool grams, const PlaneFigures& p);
void PutTwoPlaneTexts(CorrectionTexts& t, bool grams, const PlaneFigures& p1,
                      const PlaneFigures& p2);
// The angles as shown after the correction method, and their split onto `blades` (0: none).
void PutSinglePlaneShown(CorrectionTexts& t, double mass, int32_t shown, int32_t blades);
void PutTwoPlaneShown(CorrectionTexts& t, double mass1, int32_t shown1, double mass2,
                      int32_t shown2, int32_t blades);

// The note for planes that need nothing (zero correction vector), or empty.
QString TwoPlaneNote(bool noCorrectionP1, bool noCorrectionP2);

// The single-plane correction window without its widgets. Works on BalInput(), Runs() and
// Corr(): derives or clears R11/R12, writes CorrAngle, CorrAngleShown and StartD1/EndD1.
class SinglePlaneCorrection {
 public:
  // Showing the window (and the run window's direct computation): "n.d." into mass and
  // angle, the correction, then the correction method when it succeeded.
  CorrectionOutcome Compute();
  // "Add mass" / "Remove mass": re-applied to the result held, if any.
  void SetMethod(CorrectionMethod method);
  CorrectionMethod Method() const { return method_; }
  bool HasResult() const { return valid_; }  // enables "F8 - Int. Ratio"
  const SinglePlaneResult& Result() const { return result_; }
  const CorrectionTexts& Texts() const { return texts_; }
  // A job taken up again: what the window held, without computing.
  void Restore(const SinglePlaneResult& result, const CorrectionTexts& texts,
               CorrectionMethod method, bool valid);

 private:
  void ApplyMethod();

  CorrectionTexts texts_;
  SinglePlaneResult result_;
  CorrectionMethod method_ = CorrectionMethod::AddMass;
  bool valid_ = false;
};

// The two-plane correction window without its widgets. Works on BalInput(), Runs() and
// Corr(): derives or clears R11..R42, writes the CorrMass/CorrAngle values, CorrLine2 and
// StartD1/StartD2/EndD1/EndD2. The window runs the initial-data Continue before Compute.
class TwoPlaneCorrection {
 public:
  CorrectionOutcome Compute(const QDateTime& now);
  CorrectionOutcome Compute();  // stamped with the services clock
  void SetMethod(CorrectionMethod method);
  CorrectionMethod Method() const { return method_; }
  bool HasResult() const { return valid_; }  // enables "F8-Int.Ratio" and "F9 - Archive"
  const TwoPlaneResult& Result() const { return result_; }
  const CorrectionTexts& Texts() const { return texts_; }
  void Restore(const TwoPlaneResult& result, const CorrectionTexts& texts, CorrectionMethod method,
               bool valid);

 private:
  void ApplyMethod();

  CorrectionTexts texts_;
  TwoPlaneResult result_;
  CorrectionMethod method_ = CorrectionMethod::AddMass;
  bool valid_ = false;
};

}  // namespace vintor
