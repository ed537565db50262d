/*
 * Drives the state of the run window's step groups: Run#0, Run#1, Run#2 (two-plane) and the check
 * run, kept in s_. A run calls BeginRun, then either AbortRun or the after-run actions in
 * AfterRunOrder's order. Outcome advances RunStep and opens the next group. A RepeatStep made
 * during the trial check, before Outcome, makes that Outcome a no-op. F8Action, F9Step, CanRun and
 * CanLeave read the same state, and all of them refuse while busy is set.
 */
#include "balancing/core/RunSequence.h"

#include <QStringList>

namespace vintor {

// An unknown value gives an empty name.
QString StepColourName(StepColour colour) {
  switch (colour) {
    case StepColour::PaleGreen:
      return QStringLiteral("pale");
    case StepColour::Green:
      return QStringLiteral("green");
    case StepColour::Lime:
      return QStringLiteral("lime");
    case StepColour::Red:
      return QStringLiteral("red");
  }
  return QString();
}

// Current and Closed change only a group's enabled state and colour, never its buttons.
void RunSequence::Current(int k) {
  s_.group[k].enabled = true;
  s_.group[k].colour = StepColour::Green;
}

void RunSequence::Closed(int k) {
  s_.group[k].enabled = false;
  s_.group[k].colour = StepColour::Lime;
}

// The Run and leave buttons are always switched together.
void RunSequence::Buttons(int k, bool on) {
  s_.group[k].runEnabled = on;
  s_.group[k].leaveEnabled = on;
}

// Enables step k's buttons and disables those of every other group in kRun0..kRunC.
void RunSequence::OnlyButtons(int k) {
  for (int i = kRun0; i <= kRunC; ++i) Buttons(i, i == k);
}

void RunSequence::EnableRun0Group() { Current(kRun0); }

// The group colours and enabled states are left as they were; only the buttons, the step and the
// back flag reset.
void RunSequence::Show() {
  s_.BackToRun0 = false;
  OnlyButtons(kRun0);
  s_.RunStep = kRun0;
}

void RunSequence::Close() {
  for (int k = kRun0; k <= kRunC; ++k) Closed(k);
}

// Steps that disable their own buttons while they record: every step of the two-plane window
// but the check run, and Run#0 of the single-plane one.
static bool DisablesOwnButtons(BalancingMode mode, int k) {
  if (k == kRunC) return false;
  return mode == BalancingMode::TwoPlane || k == kRun0;
}

void RunSequence::BeginRun(int k) {
  s_.busy = true;
  // Clears any repeat flag left over from the previous run, so only the Outcome of the run in
  // progress can be skipped.
  repeating_ = false;
  s_.tachoLabelShown = false;
  if (DisablesOwnButtons(mode_, k)) Buttons(k, false);
}

void RunSequence::AbortRun(int k) {
  // Mirrors BeginRun, re-enabling exactly the buttons it disabled.
  if (DisablesOwnButtons(mode_, k)) Buttons(k, true);
  s_.busy = false;
}

std::vector<AfterRun> RunSequence::AfterRunOrder(BalancingMode mode, int k) {
  using A = AfterRun;
  const bool two = mode == BalancingMode::TwoPlane;
  switch (k) {
    case kRun0:
      // Run#0's known-coefficient test comes after Outcome, so it overrides the Run#1 group that
      // Outcome has just opened.
      return {A::Outcome, A::Spectrum, A::KnownCoefficientTest};
    case kRun1:
      // For trial steps, TrialCheck comes before Outcome, so a RepeatStep it triggers makes the
      // following Outcome a no-op.
      return {A::TrialCheck, A::Outcome, A::Spectrum};
    case kRun2:
      return {A::Spectrum, A::TrialCheck, A::Outcome};
    case kRunC:
      if (two) return {A::Spectrum, A::Outcome, A::FinishCheckRun};
      return {A::Outcome, A::Spectrum, A::FinishCheckRun};
    default:
      return {};
  }
}

// Run#2 is a trial step only in two-plane mode.
bool RunSequence::IsTrialStep(BalancingMode mode, int k) {
  return k == kRun1 || (k == kRun2 && mode == BalancingMode::TwoPlane);
}

void RunSequence::RepeatStep(int k) {
  if (!IsTrialStep(mode_, k)) return;
  repeating_ = true;
  Current(k);
  Buttons(k, true);
  s_.RunStep = k;
}

OutcomeEffects RunSequence::Outcome(int k, bool success) {
  OutcomeEffects e;
  // While repeating, the group stays current with its buttons on, and Outcome returns no effects.
  if (repeating_) return e;
  if (!success) {
    // A failed run turns its group red and shows the tachometer label; its buttons come back on so
    // the step can be retried.
    s_.group[k].colour = StepColour::Red;
    s_.tachoLabelShown = true;
    // The check run's Run button was never disabled.
    if (k != kRunC) Buttons(k, true);
    return e;
  }
  switch (k) {
    case kRun0:
      Current(kRun1);
      Closed(kRun0);
      Buttons(kRun1, true);
      s_.RunStep = kRun1;
      break;
    case kRun1:
      Closed(kRun1);
      if (TwoPlanes()) {
        Current(kRun2);
        Buttons(kRun2, true);
        s_.RunStep = kRun2;
      } else {
        Current(kRunC);
        // Single-plane mode goes from Run#1 straight to the check run, with Run#1's buttons off.
        Buttons(kRun1, false);
        Buttons(kRunC, true);
        s_.RunStep = kRunC;
        e.showCorrection = true;
      }
      break;
    case kRun2:
      Current(kRunC);
      Closed(kRun2);
      Buttons(kRunC, true);
      s_.RunStep = kRunC;
      e.enableArchive = true;
      e.showCorrection = true;
      break;
    case kRunC:
      // The check run stays current after success, so further check runs can follow.
      Current(kRunC);
      if (TwoPlanes()) Closed(kRun2);
      s_.RunStep = kRunC;
      e.enableArchive = true;
      e.showCorrection = true;
      break;
    default:
      break;
  }
  return e;
}

bool RunSequence::KnownCoefficientTest(bool known) {
  // Known coefficients need no trial runs: their groups close and the check run opens directly.
  if (!known) return false;
  // The Run#0 group keeps what its outcome gave it.
  Closed(kRun1);
  if (TwoPlanes()) Closed(kRun2);
  Current(kRunC);
  Buttons(kRun1, false);
  Buttons(kRunC, true);
  s_.RunStep = kRunC;
  return true;
}

void RunSequence::FinishCheckRun() {
  // After this, stepping back from the check run returns to Run#0, and the check run's leave
  // button is off.
  s_.BackToRun0 = true;
  s_.group[kRunC].leaveEnabled = false;
}

void RunSequence::Escape() {
  OnlyButtons(kRun0);
  s_.RunStep = 0;
}

void RunSequence::PrevStep(int k) {
  int back = k - 1;
  // Examples: a single-plane check run steps back to Run#1, or to Run#0 once BackToRun0 is set;
  // any other step goes back to k − 1.
  if (k == kRunC) back = s_.BackToRun0 ? kRun0 : (TwoPlanes() ? kRun2 : kRun1);
  Current(back);
  Closed(k);
  OnlyButtons(back);
  s_.RunStep = back;
}

int RunSequence::F9Step() const {
  const int k = s_.RunStep;
  // 0 is returned when nothing can run now.
  if (s_.busy || !HasStep(k)) return 0;
  const StepGroupState& g = s_.group[k];
  return g.enabled && g.runEnabled ? k : 0;
}

KeyAction RunSequence::F8Action() const {
  const int k = s_.RunStep;
  if (s_.busy || !HasStep(k)) return KeyAction::Nothing;
  const StepGroupState& g = s_.group[k];
  if (!g.enabled || !g.leaveEnabled) return KeyAction::Nothing;
  // At Run#0, F8 escapes; elsewhere it steps back.
  return k == kRun0 ? KeyAction::Escape : KeyAction::PrevStep;
}

bool RunSequence::CanRun(int k) const {
  return !s_.busy && HasStep(k) && s_.group[k].enabled && s_.group[k].runEnabled;
}

bool RunSequence::CanLeave(int k) const {
  return !s_.busy && HasStep(k) && s_.group[k].enabled && s_.group[k].leaveEnabled;
}

// A restored state is never busy and never repeating, whatever was saved.
void RunSequence::Restore(const RunWindowState& state) {
  s_ = state;
  s_.busy = false;
  repeating_ = false;
}

QString RunSequence::Text() const {
  QStringList parts;
  parts << QStringLiteral("step=%1 back=%2 label=%3")
               .arg(s_.RunStep)
               .arg(s_.BackToRun0 ? 1 : 0)
               .arg(s_.tachoLabelShown ? 1 : 0);
  for (int k = kRun0; k <= kRunC; ++k) {
    if (!HasStep(k)) continue;
    const StepGroupState& g = s_.group[k];
    // Run and leave flags are adjacent, for example "1 green on PB" or "0 lime off --".
    parts << QStringLiteral("%1 %2 %3 %4%5")
                 .arg(k)
                 .arg(StepColourName(g.colour),
                      g.enabled ? QStringLiteral("on") : QStringLiteral("off"),
                      g.runEnabled ? QStringLiteral("P") : QStringLiteral("-"),
                      g.leaveEnabled ? QStringLiteral("B") : QStringLiteral("-"));
  }
  return parts.join(QStringLiteral(" | "));
}

}  // namespace vintor
