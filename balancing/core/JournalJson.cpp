// The journal as JSON. One description of the layout (VisitJournal) serves both directions: the
// writer fills objects from the record, the strict reader fills the record from objects and
// stops at the first key that is missing, of the wrong kind or out of range.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "balancing/core/JobJournal.h"
#include "balancing/core/JournalJsonIo.h"

namespace vintor {
namespace {

using journal::In;
using journal::Out;
using journal::Range;
using journal::ReadState;

// Kept as text and turned into the number 1 or 2 at the root, the only values ParseJournal
// accepts.
QString ModeText(BalancingMode m) {
  return m == BalancingMode::TwoPlane ? QStringLiteral("2") : QStringLiteral("1");
}

// Single-plane has no Run#2. The list limits which step groups are written and which step names
// the reader accepts.
std::vector<int> StepsOf(BalancingMode mode) {
  if (mode == BalancingMode::TwoPlane) return {kRun0, kRun1, kRun2, kRunC};
  return {kRun0, kRun1, kRunC};
}

// ---- The layout, for both directions ----

const QStringList kColours{"pale", "green", "lime", "red"};
// Each list gives the texts a Choice field is written as; for the three bool choices of
// initialData the first text goes with false, e.g. "New rotor" for selectRotor false.
const QStringList kMethods{"Add mass", "Remove mass"};
const QStringList kNewOrSelect{"New rotor", "Select rotor"};
const QStringList kPercentOrGramm{"Percent", "Gramm"};
const QStringList kPolarOrBlades{"Polar", "Blades"};
// Begins with an empty text, so a result without failure has a text too, then the failure codes.
const QStringList kFailures{"",
                            FailureCode(CorrFailure::NoTrialEffect),
                            FailureCode(CorrFailure::TrialTooLight),
                            FailureCode(CorrFailure::Singular),
                            FailureCode(CorrFailure::WeakPlane1),
                            FailureCode(CorrFailure::Plane2TooLarge),
                            FailureCode(CorrFailure::Plane1TooLarge)};

// Instantiated with Out and a const record for writing, and with In and a mutable one for reading.
// Every key is written in both modes, plane-2 values included, so the strict reader needs them
// all.
template <class V, class R>
void VisitRecords(V& v, R& r) {
  v.Num("Run0RPM", r.Run0RPM, Range::Speed);
  v.Num("Run1RPM", r.Run1RPM, Range::Speed);
  v.Num("Run2RPM", r.Run2RPM, Range::Speed);
  v.Num("RunCRPM", r.RunCRPM, Range::Speed);
  v.Num("LastRunRPM", r.LastRunRPM, Range::Speed);
  v.Num("Run0V1o", r.Run0V1o, Range::Amplitude);
  v.Num("Run0F1", r.Run0F1, Range::Phase);
  v.Num("Run0V2o", r.Run0V2o, Range::Amplitude);
  v.Num("Run0F2", r.Run0F2, Range::Phase);
  v.Num("Run1V1o", r.Run1V1o, Range::Amplitude);
  v.Num("Run1F1", r.Run1F1, Range::Phase);
  v.Num("Run1V2o", r.Run1V2o, Range::Amplitude);
  v.Num("Run1F2", r.Run1F2, Range::Phase);
  v.Num("Run2V1o", r.Run2V1o, Range::Amplitude);
  v.Num("Run2F1", r.Run2F1, Range::Phase);
  v.Num("Run2V2o", r.Run2V2o, Range::Amplitude);
  v.Num("Run2F2", r.Run2F2, Range::Phase);
  v.Num("StartV1o", r.StartV1o, Range::Amplitude);
  v.Num("StartV2o", r.StartV2o, Range::Amplitude);
  v.Num("EndV1o", r.EndV1o, Range::Amplitude);
  v.Num("EndV2o", r.EndV2o, Range::Amplitude);
}

// Serves both the journal's correction records and the followUp's copy of them from before a run.
template <class V, class C>
void VisitCorrRecords(V& v, C& c) {
  v.Num("CorrAngle", c.CorrAngle, Range::Angle);
  v.Num("CorrAngleShown", c.CorrAngleShown, Range::Angle);
  v.Num("CorrMassP1", c.CorrMassP1, Range::Real);
  v.Num("CorrMassP2", c.CorrMassP2, Range::Real);
  v.Num("CorrAngleP1", c.CorrAngleP1, Range::Angle);
  v.Num("CorrAngleP2", c.CorrAngleP2, Range::Angle);
  v.Num("CorrAngleP1Shown", c.CorrAngleP1Shown, Range::Angle);
  v.Num("CorrAngleP2Shown", c.CorrAngleP2Shown, Range::Angle);
  v.Text("CorrLine2", c.CorrLine2);
  v.Num("StartD1", c.StartD1, Range::Real);
  v.Num("StartD2", c.StartD2, Range::Real);
  v.Num("EndD1", c.EndD1, Range::Real);
  v.Num("EndD2", c.EndD2, Range::Real);
}

// Keys match those of the run list, so a polar point reads like a run's values.
template <class V, class T>
void VisitVectors(V& v, T& r) {
  v.Num("V1o", r.ch1.amplitude, Range::Amplitude);
  v.Num("F1", r.ch1.phase, Range::Phase);
  v.Num("V2o", r.ch2.amplitude, Range::Amplitude);
  v.Num("F2", r.ch2.phase, Range::Phase);
}

// The step group's five field texts go under the run window's control names, with the two unit
// texts beside them.
template <class V, class T>
void VisitFieldTexts(V& v, T& s) {
  v.Text("EditN", s.texts.N);
  v.Text("EditV1", s.texts.V1);
  v.Text("EditF1", s.texts.F1);
  v.Text("EditV2", s.texts.V2);
  v.Text("EditF2", s.texts.F2);
  v.Text("unit1", s.unit1);
  v.Text("unit2", s.unit2);
}

// All texts, including the plane-2 ones a single-plane window leaves alone.
template <class V, class T>
void VisitCorrectionTexts(V& v, T& t) {
  v.Text("EditM1", t.EditM1);
  v.Text("EditF1", t.EditF1);
  v.Text("EditM2", t.EditM2);
  v.Text("EditF2", t.EditF2);
  v.Text("EditD1", t.EditD1);
  v.Text("EditD2", t.EditD2);
  v.Text("LabelM1", t.LabelM1);
  v.Text("LabelM2", t.LabelM2);
  v.Text("LabelM11", t.LabelM11);
  v.Text("LabelM12", t.LabelM12);
  v.Text("LabelM21", t.LabelM21);
  v.Text("LabelM22", t.LabelM22);
  v.Text("LabelZ11", t.LabelZ11);
  v.Text("EditM11", t.EditM11);
  v.Text("LabelZ12", t.LabelZ12);
  v.Text("EditM12", t.EditM12);
  v.Text("LabelZ21", t.LabelZ21);
  v.Text("EditM21", t.EditM21);
  v.Text("LabelZ22", t.LabelZ22);
  v.Text("EditM22", t.EditM22);
  v.Text("CorrLine2", t.CorrLine2);
  v.Text("Note", t.Note);
  v.Bool("BladesShown", t.BladesShown);
}

template <class V, class R>
void VisitSingleResult(V& v, R& r) {
  v.Bool("ok", r.ok);
  v.Choice("failure", r.failure, kFailures);
  v.Num("R11", r.R11, Range::Real);
  v.Num("R12", r.R12, Range::Real);
  v.Bool("derived", r.derived);
  v.Num("K", r.K, Range::Real);
  v.Num("P", r.P, Range::Real);
  v.Bool("grams", r.grams);
  v.Num("M", r.M, Range::Real);
  v.Num("CorrAngle", r.CorrAngle, Range::Angle);
  v.Bool("noCorrection", r.noCorrection);
  v.Num("U", r.U, Range::Real);
}

// The two-plane coefficients go as one array "R"; the complex X and Y as their real and imaginary
// parts.
template <class V, class R>
void VisitTwoResult(V& v, R& r) {
  v.Bool("ok", r.ok);
  v.Choice("failure", r.failure, kFailures);
  v.Numbers("R", r.R, Range::Real);
  v.Bool("derived", r.derived);
  v.Num("Xre", r.X.re, Range::Real);
  v.Num("Xim", r.X.im, Range::Real);
  v.Num("Yre", r.Y.re, Range::Real);
  v.Num("Yim", r.Y.im, Range::Real);
  v.Num("PercentP1", r.PercentP1, Range::Real);
  v.Num("PercentP2", r.PercentP2, Range::Real);
  v.Bool("grams", r.grams);
  v.Num("CorrMassP1", r.CorrMassP1, Range::Real);
  v.Num("CorrMassP2", r.CorrMassP2, Range::Real);
  v.Num("CorrAngleP1", r.CorrAngleP1, Range::Angle);
  v.Num("CorrAngleP2", r.CorrAngleP2, Range::Angle);
  v.Bool("noCorrectionP1", r.noCorrectionP1);
  v.Bool("noCorrectionP2", r.noCorrectionP2);
  v.Num("U1", r.U1, Range::Real);
  v.Num("U2", r.U2, Range::Real);
}

// A step as its name; an unknown name or a step the mode has not is out of range.
template <class V>
void Step(V& v, const char* key, int& step, BalancingMode mode, bool noneAllowed) {
  // The writer writes the name; the reader reads it into `name` and maps it back.
  QString name = RunStepName(step);
  v.Text(key, name);
  if constexpr (std::is_same_v<V, In>) {
    // A missing or wrong-kind key is already recorded; there is nothing left to check.
    if (v.Failed()) return;
    const int k = RunStepOfName(name);
    const std::vector<int> steps = StepsOf(mode);
    const bool known = std::find(steps.begin(), steps.end(), k) != steps.end();
    // Example: "Run#2" in a single-plane journal, or an unknown name (-1), is out of range, and
    // "none" (0) passes only where noneAllowed; on a problem `step` keeps its prior value.
    if (!known && !(noneAllowed && k == 0)) return v.Problem(JournalProblem::OutOfRange, key, name);
    step = k;
  }
}

template <class V, class J>
void VisitJournal(V& v, J& j) {
  using Journal = std::remove_const_t<J>;
  Journal& w = const_cast<Journal&>(j);  // the writer only reads
  // ParseJournal sets the mode from the root before the visit, so the step lists and the result's
  // shape below follow it in both directions.
  const BalancingMode mode = w.mode;
  const bool two = mode == BalancingMode::TwoPlane;
  v.Bool("finished", w.finished);
  v.Time("changed", w.changed);

  v.Obj(QStringLiteral("initialData"), [&](V& o) {
    InitialDataEntries& e = w.initial;
    // Choice works on local bools that are copied out and written back; when writing, the values
    // written back are the same ones.
    bool select = e.selectRotor, grams = e.grams, blades = e.blades;
    o.Choice("Balancing", select, kNewOrSelect);
    o.Choice("Trial mass weight", grams, kPercentOrGramm);
    o.Choice("Coordinate system", blades, kPolarOrBlades);
    e.selectRotor = select, e.grams = grams, e.blades = blades;
    o.Text("EditM1", e.EditM1);
    o.Text("EditM2", e.EditM2);
    o.Text("Edit2", e.Edit2);
    o.Text("EditD1", e.EditD1);
    o.Text("EditD2", e.EditD2);
  });

  v.Obj(QStringLiteral("input"), [&](V& o) {
    BalancingInput& in = w.input;
    using M = double BalancingInput::*;
    // Member pointers give each double its own key with Range::Real; BladeCount, an int, follows
    // with its own range.
    static const std::pair<const char*, M> kInput[] = {
        {"R11", &BalancingInput::R11},
        {"R12", &BalancingInput::R12},
        {"R21", &BalancingInput::R21},
        {"R22", &BalancingInput::R22},
        {"R31", &BalancingInput::R31},
        {"R32", &BalancingInput::R32},
        {"R41", &BalancingInput::R41},
        {"R42", &BalancingInput::R42},
        {"TrialM1", &BalancingInput::TrialM1},
        {"TrialM2", &BalancingInput::TrialM2},
        {"PlaceRadius1", &BalancingInput::PlaceRadius1},
        {"PlaceRadius2", &BalancingInput::PlaceRadius2}};
    for (const auto& [name, member] : kInput) o.Num(name, in.*member, Range::Real);
    o.Num("BladeCount", in.BladeCount, Range::Blades);
  });

  v.Obj(QStringLiteral("records"), [&](V& o) { VisitRecords(o, w.records); });
  v.Obj(QStringLiteral("correctionRecords"), [&](V& o) { VisitCorrRecords(o, w.corrRecords); });
  v.Obj(QStringLiteral("jobRecords"), [&](V& o) {
    o.Bool("CheckRunStored", w.jobRecords.CheckRunStored);
    o.Bool("ReferenceFailed", w.jobRecords.ReferenceFailed);
    o.Bool("TrialCoefficientsKept", w.jobRecords.TrialCoefficientsKept);
    // The kept trial coefficients go as one numeric array.
    o.Numbers("TrialCoefficients", w.jobRecords.TrialCoefficients, Range::Real);
  });
  v.Obj(QStringLiteral("aids"), [&](V& o) {
    o.Num("RotorMass", w.aids.RotorMass, Range::Real);
    o.Num("Grade", w.aids.Grade, Range::Real);
    o.Num("ServiceRPM", w.aids.ServiceRPM, Range::Real);
    o.Num("Share1", w.aids.Share1, Range::Real);
  });
  v.Obj(QStringLiteral("measurement"), [&](V& o) {
    o.Bool("NeedSighting", w.measurement.NeedSighting);
    o.Num("GainCode", w.measurement.GainCode, Range::Gain);
    // Negative after a recording without marks.
    o.Num("RevPeriod", w.measurement.RevPeriod, Range::Real);
    o.Num("AdcMean1", w.measurement.AdcMean1, Range::Code);
    o.Num("AdcMean2", w.measurement.AdcMean2, Range::Code);
  });

  // Each run becomes one object, in order; its step must belong to the mode and may not be "none".
  v.List("runs", w.runs, [&](V& o, auto& run) {
    Step(o, "step", run.step, mode, false);
    o.Text("archive", run.archive);
    o.Bool("measured", run.measured);
    o.Bool("success", run.success);
    o.Bool("repeated", run.repeated);
    o.Num("RPM", run.RPM, Range::Speed);
    o.Num("V1o", run.V1o, Range::Amplitude);
    o.Num("F1", run.F1, Range::Phase);
    o.Num("V2o", run.V2o, Range::Amplitude);
    o.Num("F2", run.F2, Range::Phase);
  });

  v.Obj(QStringLiteral("runWindow"), [&](V& o) {
    JournalRunWindow& rw = w.window;
    RunWindowState& s = rw.sequence;
    // Here "none" (step 0) is accepted.
    Step(o, "RunStep", s.RunStep, mode, true);
    o.Bool("BackToRun0", s.BackToRun0);
    o.Bool("tachoLabel", s.tachoLabelShown);
    // Only the mode's step groups get an object, keyed by step name; k indexes both five-slot
    // arrays directly, so slot 0 is never visited.
    for (int k : StepsOf(mode)) {
      o.Obj(RunStepName(k), [&](V& g) {
        StepGroupState& gs = s.group[static_cast<size_t>(k)];
        g.Bool("enabled", gs.enabled);
        g.Choice("colour", gs.colour, kColours);
        g.Bool("run", gs.runEnabled);
        g.Bool("leave", gs.leaveEnabled);
        VisitFieldTexts(g, rw.steps[static_cast<size_t>(k)]);
      });
    }
    o.Texts("log", rw.log);
    o.Optional("polarRun0", rw.polarRun0, [](V& p, auto& r) { VisitVectors(p, r); });
    // polarRun0 may be absent while the check runs form a list of any length.
    o.List("polarCheckRuns", rw.polarCheckRuns, [](V& p, auto& r) { VisitVectors(p, r); });
    o.Bool("correctionInJob", rw.correctionInJob);
    o.Text("lastRecording", rw.lastRecording);
  });

  v.Obj(QStringLiteral("correctionWindow"), [&](V& o) {
    JournalCorrection& c = w.correction;
    o.Choice("method", c.method, kMethods);
    o.Bool("valid", c.valid);
    o.Bool("intRatio", c.intRatio);
    o.Bool("archive", c.archive);
    // Only the mode's result is stored; when reading, the other keeps its defaults.
    if (two)
      o.Obj(QStringLiteral("result"), [&](V& r) { VisitTwoResult(r, c.two); });
    else
      o.Obj(QStringLiteral("result"), [&](V& r) { VisitSingleResult(r, c.single); });
    o.Obj(QStringLiteral("texts"), [&](V& t) { VisitCorrectionTexts(t, c.texts); });
  });

  v.Obj(QStringLiteral("followUp"), [&](V& o) {
    JournalFollowUp& f = w.followUp;
    o.Bool("pending", f.pending);
    Step(o, "step", f.step, mode, false);
    o.Bool("measured", f.measured);
    o.Bool("success", f.success);
    o.Num("next", f.next, Range::Index);
    o.Bool("correctionShown", f.correctionShown);
    o.Obj(QStringLiteral("before"), [&](V& b) { VisitCorrRecords(b, f.before); });
    // Only when reading, after the whole followUp object: `next` must index an action of
    // AfterRunOrder for this mode and step, e.g. 0 to 2 for three actions; checked even when
    // nothing is pending.
    if constexpr (std::is_same_v<V, In>) {
      const auto order = RunSequence::AfterRunOrder(mode, f.step);
      if (!o.Failed() && (f.next < 0 || f.next >= static_cast<int>(order.size())))
        o.Problem(JournalProblem::OutOfRange, "next", QString::number(f.next));
    }
  });
}

// Turns Qt's UTF-8 JSON into ASCII with CR LF line ends. Qt escapes control characters inside
// strings, so each raw '\n' lies between tokens and becomes CR LF, which JSON reads as whitespace.
QByteArray AsciiWithCrLf(const QByteArray& utf8) {
  QByteArray out;
  // Room for the added CR bytes, guessed as one per 16 bytes.
  out.reserve(utf8.size() + utf8.size() / 16);
  const QString text = QString::fromUtf8(utf8);
  for (QChar c : text) {
    if (c == QLatin1Char('\n')) {
      out += "\r\n";
    } else if (c.unicode() < 0x80) {
      out += static_cast<char>(c.unicode());
    } else {
      // Only texts hold such characters, and JSON reads the escape as the character.
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1();
    }
  }
  return out;
}

}  // namespace

// Lower-case words meant to go inside a sentence; empty for None and for any value outside the
// enum.
QString ProblemText(JournalProblem problem) {
  switch (problem) {
    case JournalProblem::None:
      return QString();
    case JournalProblem::Missing:
      return QStringLiteral("missing");
    case JournalProblem::Damaged:
      return QStringLiteral("damaged");
    case JournalProblem::Truncated:
      return QStringLiteral("truncated");
    case JournalProblem::OtherVersion:
      return QStringLiteral("another version");
    case JournalProblem::OutOfRange:
      return QStringLiteral("a value out of range");
  }
  return QString();
}

// Version and mode sit at the root beside the visited objects. QJsonObject keeps its keys sorted,
// so the file lists keys alphabetically, not in visit order.
QByteArray JournalBytes(const JobJournal& journal) {
  QJsonObject root;
  root[QLatin1String("version")] = journal.version;
  root[QLatin1String("mode")] = ModeText(journal.mode).toInt();
  Out out(&root);
  VisitJournal(out, journal);
  return AsciiWithCrLf(QJsonDocument(root).toJson(QJsonDocument::Indented));
}

JournalRead ParseJournal(const QByteArray& bytes) {
  JournalRead r;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  // A root that is not an object, such as an array, is Damaged even though the JSON parsed.
  if (error.error != QJsonParseError::NoError || !doc.isObject()) {
    // Cut short: the text ends before the JSON does.
    const bool cut = bytes.trimmed().isEmpty() || error.offset >= bytes.trimmed().size();
    r.problem = cut ? JournalProblem::Truncated : JournalProblem::Damaged;
    r.detail = error.error != QJsonParseError::NoError
                   ? QStringLiteral("%1 at byte %2").arg(error.errorString()).arg(error.offset)
                   : QStringLiteral("not a JSON object");
    return r;
  }
  const QJsonObject root = doc.object();
  ReadState st;
  // `st` collects the first problem and its detail for the root reader and every nested one.
  In in(&root, &st, QString());
  int version = 0;
  in.Num("version", version, Range::Blades);
  // A different version is recorded as OtherVersion with both numbers in `detail`.
  if (!in.Failed() && version != kJournalVersion) {
    st.problem = JournalProblem::OtherVersion;
    st.detail =
        QStringLiteral("version %1, this program reads %2").arg(version).arg(kJournalVersion);
  }
  int mode = 0;
  in.Num("mode", mode, Range::Blades);
  if (!in.Failed() && mode != 1 && mode != 2)
    in.Problem(JournalProblem::OutOfRange, "mode", QString::number(mode));
  // Set even on failure; any mode but 2 falls back to single-plane.
  r.journal.version = version;
  r.journal.mode = mode == 2 ? BalancingMode::TwoPlane : BalancingMode::SinglePlane;
  // A refused mode never gets to choose the step lists and the result's shape.
  if (!in.Failed()) VisitJournal(in, r.journal);
  // None when every key was read.
  r.problem = st.problem;
  r.detail = st.detail;
  return r;
}

}  // namespace vintor
