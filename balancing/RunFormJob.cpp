// The run window and the job journal: what it keeps of the job, and the job taken up again.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <utility>

#include "balancing/CorrectionForm.h"
#include "balancing/RunForm.h"
#include "charts/SignalCharts.h"
#include "measurement/MeasState.h"
#include "measurement/RawRecording.h"
#include "measurement/Spectrum.h"
#include "platform/TextFile.h"

namespace vintor {

// Builds the journal snapshot of the window: the sequence's state with busy cleared, so a kept job
// never reads as mid-run (the run whose follow-up actions are under way is kept apart in
// FollowUp()), plus the field and unit texts of only the steps this mode has, the log, the polar
// history, whether the correction window computed, and the stem of the recording the charts show.
JournalRunWindow RunForm::JournalWindow() const {
  JournalRunWindow w;
  w.sequence = seq_.State();
  w.sequence.busy = false;
  for (int k = kRun0; k <= kRunC; ++k) {
    if (!seq_.HasStep(k)) continue;
    const StepControls& s = steps_[static_cast<size_t>(k)];
    JournalStepFields& f = w.steps[static_cast<size_t>(k)];
    f.texts.N = s.EditN->text();
    f.texts.V1 = s.EditV1->text();
    f.texts.F1 = s.EditF1->text();
    // The second-plane fields and unit label exist only in the two-plane window; in single-plane
    // mode they stay empty in the snapshot.
    if (s.EditV2) f.texts.V2 = s.EditV2->text();
    if (s.EditF2) f.texts.F2 = s.EditF2->text();
    f.unit1 = s.UnitV1->text();
    if (s.UnitV2) f.unit2 = s.UnitV2->text();
  }
  w.log = LogLines();
  w.polarRun0 = history_.Run0();
  w.polarCheckRuns = history_.CheckRuns();
  w.correctionInJob = correctionInJob_;
  w.lastRecording = lastRecording_;
  return w;
}

void RunForm::Restore(const JournalRunWindow& w, const std::vector<JournalRun>& runs,
                      const JournalFollowUp& followUp) {
  // The sequence is restored and shown first; the fields are then filled for the same steps
  // JournalWindow wrote, those HasStep reports for this mode.
  seq_.Restore(w.sequence);
  // Paired with ResumeFollowUps, which calls EndRun when nothing is pending or the window is
  // hidden.
  seq_.ResumeRun();
  Apply();
  for (int k = kRun0; k <= kRunC; ++k) {
    if (!seq_.HasStep(k)) continue;
    const StepControls& s = steps_[static_cast<size_t>(k)];
    const JournalStepFields& f = w.steps[static_cast<size_t>(k)];
    s.EditN->setText(f.texts.N);
    s.EditV1->setText(f.texts.V1);
    s.EditF1->setText(f.texts.F1);
    if (s.EditV2) s.EditV2->setText(f.texts.V2);
    if (s.EditF2) s.EditF2->setText(f.texts.F2);
    s.UnitV1->setText(f.unit1);
    if (s.UnitV2) s.UnitV2->setText(f.unit2);
  }
  Memo1->setPlainText(w.log.join(QLatin1Char('\n')));
  history_.Restore(w.polarRun0, w.polarCheckRuns);
  correctionInJob_ = w.correctionInJob;
  jobRuns_ = runs;
  followUp_ = followUp;
  // A restored run does not get its spectrum step again; the charts come from the archived
  // recording instead.
  spectrumPending_ = false;
  lastRecording_ = w.lastRecording;
  // An empty stem only clears both charts.
  ShowSpectrumOf(lastRecording_);
  RefreshPolar();
}

// The spectrum step's charts, from the archived copy of the recording: Test.dat may hold a
// later recording, or half of one.
void RunForm::ShowSpectrumOf(const QString& archive) {
  // Cleared first so that a missing stem or a failed read leaves both charts empty.
  Chart1->Clear();
  Chart2->Clear();
  if (archive.isEmpty()) return;
  const MeasState& m = Meas();
  try {
    // Only enough frames for kSpectrumPoints meter points are read; the 64-bit cast makes the
    // product computed without int overflow.
    const RawRecording rec =
        RawRecording::Read(JoinPath(Paths().ArcDir, archive + QStringLiteral(".dat")),
                           int64_t{kSpectrumPoints} * kMeterDecimation);
    ShowMeterSpectrum(MeterSpectrum(rec.data(), rec.frames(), {m.AdcMean1, m.AdcMean2},
                                    ChanScale(1), ChanScale(2)),
                      Chart1, Chart2);
  } catch (const std::exception&) {
    // Gone from the archive: the charts stay empty, as after a failed recording.
  }
}

void RunForm::ResumeFollowUps() {
  // The kept follow-up is taken exactly once: std::exchange leaves followUp_ empty, so a second
  // call only ends the run.
  const JournalFollowUp f = std::exchange(followUp_, JournalFollowUp{});
  // Nothing left to carry on, or the window no longer shown: the run is closed and the steps shown
  // without any follow-up action.
  if (!f.pending || !isVisible()) {
    seq_.EndRun();
    Apply();
    return;
  }
  lastRunMeasured_ = f.measured;
  // f.next is the index of the first follow-up action still to do; correctionShown makes that
  // action show the correction window with what it holds rather than computing again.
  FollowUps(f.step, f.measured, f.success, f.before, static_cast<size_t>(f.next),
            f.correctionShown);
}

void RunForm::ShowRestoredCorrection() { ShowCorrection(true); }

}  // namespace vintor
