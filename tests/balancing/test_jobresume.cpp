// A balancing job taken up again after the program ended without a word: the whole program on
// the simulated rig, worked by keys, stopped at each step of both modes (its journal as it stood
// at that moment put back), started again and resumed from F7. The windows must show the job
// as it was, digit for digit, and the next F9 must run the step where it stopped. Also: "New
// job" keeps the old journal beside the new one, a journal that cannot be read is set aside
// with one line naming it, and F10 or Escape end a job so that nothing is offered.
#include <QRegularExpression>
#include <QtTest>

#include "JournalFixture.h"
#include "RigOperator.h"
#include "balancing/JobKeeper.h"
#include "balancing/PolarPanel.h"
#include "balancing/core/BalRecords.h"
#include "balancing/core/JobJournal.h"
#include "balancing/core/RunSequence.h"
#include "balancing/core/SystemDates.h"
#include "charts/SignalCharts.h"
#include "measurement/MeasState.h"

using namespace vintor;
using namespace vintor::test;

namespace {

QString Digits(double v) { return QString::number(v, 'g', 17); }

// Everything the operator sees of the job, and the records behind it, one item a line.
QStringList Look(ProgramOnRig& p, bool two) {
  QStringList s;
  RunForm& w = p.Runs(two);
  const RunWindowState& st = w.Sequence().State();
  s << QStringLiteral("step=%1 back=%2 label=%3")
           .arg(st.RunStep)
           .arg(st.BackToRun0)
           .arg(w.Label41->isVisibleTo(&w));
  for (int k = kRun0; k <= kRunC; ++k) {
    const StepControls& c = w.Step(k);
    if (!c.group) continue;
    QStringList f{GroupColourOf(c.group).name(),
                  c.group->isEnabled() ? "on" : "off",
                  c.run->isEnabledTo(c.group) ? "P" : "-",
                  c.leave->isEnabledTo(c.group) ? "B" : "-",
                  c.EditN->text(),
                  c.EditV1->text(),
                  c.EditF1->text(),
                  c.UnitV1->text()};
    if (c.EditV2) f << c.EditV2->text() << c.EditF2->text();
    s << QStringLiteral("group %1: ").arg(k) + f.join(' ');
  }
  s << p.Log(two);
  for (const PolarChannel& ch : w.Polar->Diagram().channels)
    for (const PolarItem& it : ch.items)
      s << QStringLiteral("polar %1 %2 %3 %4 %5")
               .arg(ch.title, it.label, Digits(it.amplitude), Digits(it.angle), it.text);
  s << QStringLiteral("spectrum %1 %2 %3")
           .arg(w.Chart2->BarCount())
           .arg(w.Chart2->BarCount() > 25 ? Digits(w.Chart2->BarValue(0, 25)) : QString())
           .arg(w.Chart2->BarCount() > 25 ? Digits(w.Chart2->BarValue(1, 25)) : QString());
  CorrectionForm& c = p.Correction(two);
  s << "correction " + ReadCorrection(c).text + " D1=" + c.EditD1->text() +
           (two ? " D2=" + c.EditD2->text() : QString()) +
           QStringLiteral(" method=%1 F8=%2 F9=%3")
               .arg(c.RadioGroup1->ItemIndex())
               .arg(c.Button2->isEnabled())
               .arg(c.Button3->isEnabled());
  const InitialDataEntries e = p.Initial(two).Entries();
  s << QStringLiteral("initial %1 %2 %3 %4 %5 %6 %7 %8")
           .arg(e.selectRotor)
           .arg(e.grams)
           .arg(e.blades)
           .arg(e.EditM1, e.EditM2, e.Edit2, e.EditD1, e.EditD2);
  const BalancingInput& in = BalInput();
  for (double v : {in.R11, in.R12, in.R21, in.R22, in.R31, in.R32, in.R41, in.R42, in.TrialM1,
                   in.TrialM2, in.PlaceRadius1, in.PlaceRadius2})
    s << "input " + Digits(v);
  const RunRecords& r = Runs();
  for (double v : {r.Run0V1o, r.Run0F1, r.Run0V2o, r.Run0F2, r.Run1V1o, r.Run1F1, r.Run2V2o,
                   r.Run2F2, r.StartV1o, r.EndV1o, r.Run0RPM, r.RunCRPM})
    s << "runs " + Digits(v);
  const CorrectionRecords& k = Corr();
  for (double v : {k.StartD1, k.StartD2, k.EndD1, k.EndD2, k.CorrMassP1, double(k.CorrAngleShown),
                   double(k.CorrAngleP2Shown)})
    s << "corr " + Digits(v);
  s << QStringLiteral("gain %1 period %2 sighting %3")
           .arg(Meas().GainCode)
           .arg(Digits(Meas().RevPeriod))
           .arg(Meas().NeedSighting);
  return s;
}

// Line by line, so that a failure names the first line that differs.
void SameLook(const QStringList& now, const QStringList& then) {
  for (qsizetype i = 0; i < std::max(now.size(), then.size()); ++i)
    QCOMPARE(now.value(i, "<none>"), then.value(i, "<none>"));
}

// The correction window as shown, with its unbalance and buttons.
QString CorrectionLook(CorrectionForm& c) {
  const bool two = c.Mode() == BalancingMode::TwoPlane;
  return ReadCorrection(c).text + " D1=" + c.EditD1->text() +
         (two ? " D2=" + c.EditD2->text() : QString()) + " note=" + c.LabelNote->text() +
         QStringLiteral(" method=%1 F8=%2 F9=%3")
             .arg(c.RadioGroup1->ItemIndex())
             .arg(c.Button2->isEnabled())
             .arg(c.Button3->isEnabled());
}

// F9 and F8 pressed the moment the run window comes up, while a resumed job is still being put
// back: neither may run or leave a step before the job stands where it stopped.
class KeysOnShow : public QObject {
 public:
  explicit KeysOnShow(QWidget* w) : w_(w) { w_->installEventFilter(this); }
  bool pressed = false;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::Show) return false;
    w_->removeEventFilter(this);
    QTimer::singleShot(0, w_, [this] {
      QTest::keyClick(w_, Qt::Key_F9);
      QTest::keyClick(w_, Qt::Key_F8);
      pressed = true;
    });
    return false;
  }

 private:
  QWidget* w_;
};

// Coefficients of a rotor like the rig's, stored as a record of the mode's table.
void StoreRigRotor(bool two) {
  BalancingInput& in = BalInput();
  in = BalancingInput{};
  in.R11 = 3.9, in.R12 = 2.25;
  if (two) {
    in.R21 = -0.26, in.R22 = -1.48, in.R31 = 0.4, in.R32 = -1.2, in.R41 = -3.38, in.R42 = -1.23;
    in.TrialM2 = 3, in.PlaceRadius2 = 100;
  }
  in.TrialM1 = 3, in.PlaceRadius1 = 100;
  QVERIFY(SaveCoefficients(two ? Planes::Two : Planes::One).has_value());
}

}  // namespace

class TestJobResume : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() { p_.Finish(); }
  void resumeAtEachStep_data();
  void resumeAtEachStep();
  void newJobKeepsTheOldJournal();
  void unreadableJournalSetAside_data();
  void unreadableJournalSetAside();
  void endedJobIsNotOffered_data();
  void endedJobIsNotOffered();

 private:
  void Start(const QStringList& rig = {});
  void Restart();
  // F9 on the current step with the rig as that step wants it: no mass for Run#0 and the check
  // run, the trial mass alone on its plane for a trial run. `atCorrection` looks at the
  // correction window the run brings up, if it brings one; the run must succeed.
  void Step(const JobSetup& job, const std::function<void(CorrectionForm&)>& atCorrection = {});
  bool CorrectionFollows(const JobSetup& job, int step) const;
  // The journal as the program last changed it.
  JournalRead Journal(bool two) {
    p_.App().Keeper(two).Flush();
    return ReadJournal(JournalPath(two));
  }
  QString JournalPath(bool two) const {
    return p_.WorkFile(JournalFileName(two ? BalancingMode::TwoPlane : BalancingMode::SinglePlane));
  }

  ProgramOnRig p_;
};

void TestJobResume::Start(const QStringList& rig) {
  p_.dialogs = RecordingDialogs();
  p_.Start(ProgramOnRig::QuietRig() + rig);
  Meas().AverNumText = "16";  // shorter recordings; the meter's box is never shown here
}

void TestJobResume::Restart() {
  p_.Restart();
  Meas().AverNumText = "16";
}

bool TestJobResume::CorrectionFollows(const JobSetup& job, int step) const {
  const int lastTrial = job.two ? kRun2 : kRun1;
  return step == lastTrial || step == kRunC ||
         (step == kRun0 &&
          CoefficientsKnown(job.two ? BalancingMode::TwoPlane : BalancingMode::SinglePlane));
}

void TestJobResume::Step(const JobSetup& job, const std::function<void(CorrectionForm&)>& look) {
  RunForm& w = p_.Runs(job.two);
  const int step = w.Sequence().State().RunStep;
  QCOMPARE(p_.rig.Clear(), QString());
  if (step == kRun1 || step == kRun2)
    QCOMPARE(p_.rig.Attach(step == kRun1 ? 1 : 2, job.trial, 0.0), QString());
  if (CorrectionFollows(job, step))
    p_.OnCorrection(
        job.two, look ? look : [](CorrectionForm&) {});
  const int lines = p_.Log(job.two).size();
  QVERIFY2(p_.Run(job.two), qPrintable(p_.Log(job.two).join('\n')));
  QCOMPARE(p_.steps.Pending(), 0);
  // Run#0 and the check run log first, the correction lines of two planes come after.
  QVERIFY(p_.Log(job.two).value(lines).startsWith(RunStepName(step)));
}

void TestJobResume::resumeAtEachStep_data() {
  QTest::addColumn<bool>("two");
  QTest::addColumn<QString>("stop");
  QTest::addColumn<int>("next");  // the step F9 runs after the resume
  QTest::newRow("1: after Continue") << false << "Continue" << int(kRun0);
  QTest::newRow("1: after Run#0") << false << "Run#0" << int(kRun1);
  QTest::newRow("1: correction up after Run#1") << false << "correction up" << int(kRunC);
  QTest::newRow("1: Remove mass chosen there") << false << "Remove mass" << int(kRunC);
  QTest::newRow("1: after Run#1") << false << "trials done" << int(kRunC);
  QTest::newRow("1: after RunC") << false << "RunC done" << int(kRunC);
  QTest::newRow("1: after Prev.step") << false << "Prev.step" << int(kRun0);
  QTest::newRow("1: after a failed Run#1") << false << "failed trial" << int(kRun1);
  QTest::newRow("1: after a repeated Run#1") << false << "repeated trial" << int(kRun1);
  QTest::newRow("1: known coefficients") << false << "known road" << int(kRunC);
  QTest::newRow("2: after Continue") << true << "Continue" << int(kRun0);
  QTest::newRow("2: after Run#0") << true << "Run#0" << int(kRun1);
  QTest::newRow("2: after Run#1") << true << "Run#1" << int(kRun2);
  QTest::newRow("2: correction up after Run#2") << true << "correction up" << int(kRunC);
  QTest::newRow("2: after Run#2, six blades") << true << "trials done" << int(kRunC);
  QTest::newRow("2: correction up after RunC") << true << "RunC correction up" << int(kRunC);
  QTest::newRow("2: after Prev.step from RunC") << true << "Prev.step" << int(kRun2);
  QTest::newRow("2: after a failed Run#2") << true << "failed trial" << int(kRun2);
  QTest::newRow("2: after a repeated Run#2") << true << "repeated trial" << int(kRun2);
  QTest::newRow("2: known coefficients") << true << "known road" << int(kRunC);
}

void TestJobResume::resumeAtEachStep() {
  QFETCH(bool, two);
  QFETCH(QString, stop);
  QFETCH(int, next);
  Start();
  if (QTest::currentTestFailed()) return;
  JobSetup job;
  job.two = two;
  if (stop == "trials done" && two) job.blades = 6;
  if (stop == "repeated trial") job.trial = 0.2;  // too light to tell anything
  if (stop == "known road") StoreRigRotor(two);
  const int lastTrial = two ? kRun2 : kRun1;

  // The job up to the stop. `crash` is the journal as the program left it there, `before` what
  // the windows show once the step in hand is done, `correction` the correction window then.
  QByteArray crash;
  QStringList before;
  QString correction;
  const auto crashHere = [&] {
    p_.App().Keeper(two).Flush();
    crash = ReadBytes(JournalPath(two));
  };
  p_.Job(two, [&] {
    RunForm& w = p_.Runs(two);
    if (stop == "known road") {
      p_.SelectRotor(two, [](CoeffTableForm& t) { QTest::keyClick(&t, Qt::Key_F2); });
      p_.Continue(two);
      Step(job, [&](CorrectionForm& c) { correction = CorrectionLook(c); });
      crashHere();
    } else {
      p_.EnterNewRotor(job);
    }
    if (stop == "Continue") crashHere();
    if (stop != "Continue" && stop != "known road") Step(job);  // Run#0
    if (stop == "Run#0") crashHere();
    if (stop == "Run#1" || ((stop == "failed trial" || stop == "repeated trial") && two)) {
      JobSetup plane1 = job;
      plane1.trial = 3;  // a light trial mass is for plane 2 alone
      Step(plane1);
    }
    if (stop == "Run#1") crashHere();
    if (stop == "correction up" || stop == "Remove mass" || stop == "trials done" ||
        stop == "RunC done" || stop == "RunC correction up" || (stop == "Prev.step" && two)) {
      if (two) Step(job);  // Run#1
      Step(job, [&](CorrectionForm& c) {
        if (stop == "Remove mass") c.RadioGroup1->Item(1)->click();
        correction = CorrectionLook(c);
        if (stop == "correction up" || stop == "Remove mass") crashHere();
      });
      if (stop == "trials done") crashHere();
    }
    if (stop == "RunC done" || stop == "RunC correction up") {
      Step(job, [&](CorrectionForm& c) {
        correction = CorrectionLook(c);
        if (stop == "RunC correction up") crashHere();
      });
      if (stop == "RunC done") crashHere();
    }
    if (stop == "Prev.step") {
      QTest::keyClick(&w, Qt::Key_F8);
      QCOMPARE(w.Sequence().State().RunStep, next);
      correction.clear();  // not offered before the step is made again
      crashHere();
    }
    if (stop == "failed trial") {
      QCOMPARE(p_.rig.Clear(), QString());
      QCOMPARE(p_.rig.Attach(two ? 2 : 1, job.trial, 0.0), QString());
      QCOMPARE(p_.rig.Set({"tacho_fault=no_signal"}), QString());
      QVERIFY(!p_.Run(two));
      QCOMPARE(p_.rig.Set({"tacho_fault="}), QString());
      crashHere();
    }
    if (stop == "repeated trial") {
      QCOMPARE(p_.rig.Clear(), QString());
      QCOMPARE(p_.rig.Attach(two ? 2 : 1, job.trial, 0.0), QString());
      p_.steps.Expect(w.TrialQuestion,
                      [&w] { AnswerTrialQuestion(*w.TrialQuestion, "3", Qt::Key_Return); });
      p_.Run(two);
      QCOMPARE(w.Sequence().State().RunStep, lastTrial);
      job.trial = 3;
      crashHere();
    }
    before = Look(p_, two);
    QTest::keyClick(&w, Qt::Key_F10);
  });
  if (QTest::currentTestFailed()) return;
  QVERIFY(!crash.isEmpty());
  const JournalRead kept = ParseJournal(crash);
  QVERIFY2(kept.Ok(), qPrintable(kept.detail));
  QVERIFY(!kept.journal.finished);

  // The program starts again on the journal it left, and F7 resumes the job.
  p_.App().Keeper(two).Flush();  // the unwinding's own writes come first
  QVERIFY(WriteBytes(JournalPath(two), crash));
  p_.dialogs.warnings.clear();  // a light trial mass is warned about before the stop
  Restart();
  p_.dialogs.resumeAnswers = {true};
  bool resumed = false;
  p_.App().Keeper(two).onResumed = [&] { resumed = true; };
  const KeysOnShow early(&p_.Runs(two));
  QString correctionAgain;
  if (!correction.isEmpty())
    p_.OnCorrection(two, [&](CorrectionForm& c) { correctionAgain = CorrectionLook(c); });
  p_.Job(two, [&] {
    QTRY_VERIFY(resumed);
    QVERIFY(early.pressed);
    QCOMPARE(correctionAgain, correction);
    SameLook(Look(p_, two), before);
    if (QTest::currentTestFailed()) return;
    RunForm& w = p_.Runs(two);
    QCOMPARE(w.Sequence().State().RunStep, next);
    Step(job);
    QTest::keyClick(&w, Qt::Key_F10);
  });
  QCOMPARE(p_.dialogs.resumeQuestions,
           QStringList{"An unfinished balancing job of " + SystemDateTimeText(p_.clock.now) +
                       " was found (next step: " + RunStepName(kept.journal.NextStep()) +
                       "). Resume it?"});
  QCOMPARE(p_.dialogs.warnings, QStringList());
  // Ended with F10: nothing is offered any more.
  QVERIFY(Journal(two).journal.finished);
}

// "New job": the old journal is kept beside the new one under its time, and the job starts as
// it would without it.
void TestJobResume::newJobKeepsTheOldJournal() {
  Start();
  if (QTest::currentTestFailed()) return;
  JobJournal old = SampleJournal(BalancingMode::TwoPlane);
  old.changed = QDateTime(QDate(2025, 12, 30), QTime(9, 5, 7));
  QVERIFY(WriteJournal(JournalPath(true), old));
  p_.dialogs.resumeAnswers = {false};
  JobSetup job;
  job.two = true;
  p_.Job(true, [&] {
    RunForm& w = p_.Runs(true);
    QVERIFY(!w.isVisible());
    p_.EnterNewRotor(job);
    QCOMPARE(w.Sequence().State().RunStep, int(kRun0));
    QCOMPARE(w.Step(kRun0).EditN->text(), QString("n.d."));
    QCOMPARE(p_.Log(true), QStringList());
    QTest::keyClick(&w, Qt::Key_F10);
  });
  QCOMPARE(p_.dialogs.resumeQuestions,
           QStringList{"An unfinished balancing job of " +
                       SystemDateTimeText(QDateTime(QDate(2025, 12, 30), QTime(9, 5, 7))) +
                       " was found (next step: RunC). Resume it?"});
  const JournalRead kept = ReadJournal(p_.WorkFile("Job2_20251230_090507.json"));
  QVERIFY2(kept.Ok(), qPrintable(kept.detail));
  QCOMPARE(JournalBytes(kept.journal), JournalBytes(old));
  const JournalRead now = Journal(true);
  QVERIFY(now.Ok());
  QVERIFY(now.journal.finished);
  QCOMPARE(now.journal.initial.EditM1, QString("3"));
}

void TestJobResume::unreadableJournalSetAside_data() {
  QTest::addColumn<bool>("two");
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("why");
  const QByteArray good = JournalBytes(SampleJournal(BalancingMode::SinglePlane));
  QByteArray otherVersion = good;
  otherVersion.replace("\"version\": 1", "\"version\": 7");
  QByteArray outOfRange = good;
  outOfRange.replace("\"GainCode\": 2", "\"GainCode\": 9");
  QTest::newRow("damaged") << false << QByteArray("\x01\x02 not a journal") << "damaged";
  QTest::newRow("truncated") << false << good.left(good.size() / 3) << "truncated";
  QTest::newRow("another version") << false << otherVersion << "another version";
  QTest::newRow("out of range") << false << outOfRange << "a value out of range";
  QTest::newRow("the other mode's") << true << good << "a value out of range";
}

// A journal that cannot be read is kept under a new name, said in one line, and the job starts
// anew: no question, fresh windows, a new journal at the first Continue.
void TestJobResume::unreadableJournalSetAside() {
  QFETCH(bool, two);
  QFETCH(QByteArray, bytes);
  QFETCH(QString, why);
  Start();
  if (QTest::currentTestFailed()) return;
  QVERIFY(WriteBytes(JournalPath(two), bytes));
  JobSetup job;
  job.two = two;
  p_.Job(two, [&] {
    p_.EnterNewRotor(job);
    QCOMPARE(p_.Runs(two).Sequence().State().RunStep, int(kRun0));
    QTest::keyClick(&p_.Runs(two), Qt::Key_F10);
  });
  const QString name = two ? "Job2" : "Job1";
  QCOMPARE(p_.dialogs.warnings, QStringList{"The job journal " + name + ".json cannot be read (" +
                                            why + ") and was kept as " + name +
                                            "_unreadable_20260108_140305.json; a new job "
                                            "starts"});
  QCOMPARE(p_.dialogs.resumeQuestions, QStringList());
  QCOMPARE(ReadBytes(p_.WorkFile(name + "_unreadable_20260108_140305.json")), bytes);
  QVERIFY(Journal(two).Ok());
}

void TestJobResume::endedJobIsNotOffered_data() {
  QTest::addColumn<bool>("two");
  QTest::addColumn<int>("key");  // in the run window at Run#1: F10, or F8 twice (Escape)
  QTest::newRow("1: F10") << false << int(Qt::Key_F10);
  QTest::newRow("2: Escape") << true << int(Qt::Key_F8);
}

void TestJobResume::endedJobIsNotOffered() {
  QFETCH(bool, two);
  QFETCH(int, key);
  Start();
  if (QTest::currentTestFailed()) return;
  JobSetup job;
  job.two = two;
  p_.Job(two, [&] {
    p_.EnterNewRotor(job);
    Step(job);
    RunForm& w = p_.Runs(two);
    if (key == Qt::Key_F8) {
      QTest::keyClick(&w, Qt::Key_F8);  // Prev.step to Run#0
      QTest::keyClick(&w, Qt::Key_F8);  // Escape
      QVERIFY(!w.isVisible());
      QTest::keyClick(&p_.Initial(two), Qt::Key_F10);
    } else {
      QTest::keyClick(&w, Qt::Key_F10);
    }
  });
  const JournalRead r = Journal(two);
  QVERIFY(r.Ok());
  QVERIFY(r.journal.finished);
  QCOMPARE(r.journal.runs.size(), size_t(1));
  // Kept for the report until the next job's Continue replaces it.
  p_.Job(two, [&] { QTest::keyClick(&p_.Initial(two), Qt::Key_F10); });
  QCOMPARE(p_.dialogs.resumeQuestions, QStringList());
  QCOMPARE(Journal(two).journal.runs.size(), size_t(1));
  p_.Job(two, [&] {
    p_.EnterNewRotor(job);
    QTest::keyClick(&p_.Runs(two), Qt::Key_F10);
  });
  QCOMPARE(Journal(two).journal.runs.size(), size_t(0));
  QCOMPARE(QDir(p_.WorkFile(".")).entryList({"Job*"}),
           QStringList{QFileInfo(JournalPath(two)).fileName()});
}

QTEST_MAIN(TestJobResume)
#include "test_jobresume.moc"
