/*
 * Builds the balancing report of one job from its journal, then lists the files the report must
 * never overwrite. BuildJobReport finds the earliest archive stem among the runs and uses it to
 * find the rotor's name and place in the archive table. It then fills each section in turn: input
 * settings, run rows, correction, residual with tolerance verdicts, the polar diagram and the
 * spectra of Run#0 and RunC. The spectra are read back from each run's .dat/.par recording. Every
 * value that cannot be shown becomes kNd, and a missing spectrum adds a line to the report's notes
 * instead of failing the report.
 */
#include "report/JobReport.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

#include "balancing/core/BalTables.h"
#include "balancing/core/SystemDates.h"
#include "base/Formatting.h"
#include "measurement/MeasMath.h"
#include "measurement/MeasState.h"
#include "measurement/RawRecording.h"
#include "platform/TextFile.h"

namespace vintor {
namespace {

// The text for an undetermined value; MassText, BladeText and Moment pass journal texts equal to
// it through unchanged instead of adding units.
const QString kNd = QStringLiteral("n.d.");

bool Two(const JobJournal& j) { return j.mode == BalancingMode::TwoPlane; }

QString Grams(double g) { return FormatGeneral(g) + QStringLiteral(" g"); }

// The time an archive stem was filed: "yyMMddhhmmss" at its start.
std::optional<QDateTime> StemTime(const QString& stem) {
  const QDateTime t = QDateTime::fromString(stem.left(12), QStringLiteral("yyMMddHHmmss"));
  // A stem shorter than twelve characters or not a stamp gives nullopt, so runs with an empty
  // archive name never set the job's start.
  if (!t.isValid()) return std::nullopt;
  // Two-digit years are of this century: the stamps were made by this program.
  return t.addYears(t.date().year() < 2000 ? 100 : 0);
}

// In a single-plane job only plane-1 values appear, under labels without a plane number; a
// non-positive trial mass or radius is shown as a phrase rather than a number.
std::vector<ReportLine> InitialLines(const JobJournal& j) {
  const BalancingInput& in = j.input;
  const bool two = Two(j);
  std::vector<ReportLine> lines;
  lines.push_back({QStringLiteral("Mode"), two ? QStringLiteral("two-plane balancing")
                                               : QStringLiteral("single-plane balancing")});
  auto trial = [](double m) {
    return m > 0.0 ? Grams(m) : QStringLiteral("not weighed (masses in % of it)");
  };
  auto radius = [](double r) {
    return r > 0.0 ? FormatGeneral(r) + QStringLiteral(" mm") : QStringLiteral("not given");
  };
  lines.push_back({two ? QStringLiteral("Trial mass, plane 1") : QStringLiteral("Trial mass"),
                   trial(in.TrialM1)});
  if (two) lines.push_back({QStringLiteral("Trial mass, plane 2"), trial(in.TrialM2)});
  lines.push_back({two ? QStringLiteral("Radius, plane 1") : QStringLiteral("Radius"),
                   radius(in.PlaceRadius1)});
  if (two) lines.push_back({QStringLiteral("Radius, plane 2"), radius(in.PlaceRadius2)});
  lines.push_back({QStringLiteral("Coordinates"),
                   in.BladeCount > 0 ? QStringLiteral("%1 blades").arg(in.BladeCount)
                                     : QStringLiteral("polar (degrees)")});
  // Known coefficients come as one pair for single-plane and four pairs for two-plane, each to
  // three decimals; otherwise the report only says they came from the trial runs.
  if (j.initial.selectRotor) {
    auto pair = [](const QString& name, double a, double b) {
      return QStringLiteral("%1 = %2 / %3").arg(name, FormatPicture(a, 3), FormatPicture(b, 3));
    };
    QStringList known{pair(QStringLiteral("R11, R12"), in.R11, in.R12)};
    if (two) {
      known << pair(QStringLiteral("R21, R22"), in.R21, in.R22)
            << pair(QStringLiteral("R31, R32"), in.R31, in.R32)
            << pair(QStringLiteral("R41, R42"), in.R41, in.R42);
    }
    lines.push_back({QStringLiteral("Known coefficients"), known.join(QStringLiteral("; "))});
  } else {
    lines.push_back({QStringLiteral("Coefficients"), QStringLiteral("from the trial runs")});
  }
  return lines;
}

// One row per journal run in journal order, failed and repeated runs included; plane-2 columns
// stay empty in single-plane jobs.
std::vector<ReportRun> RunRows(const JobJournal& j) {
  std::vector<ReportRun> rows;
  const bool two = Two(j);
  for (const JournalRun& r : j.runs) {
    ReportRun row;
    row.step = RunStepName(r.step);
    if (r.measured) {
      row.N = FormatPicture(r.RPM, 0);
      row.V1 = ReportAmplitude(r.V1o);
      row.F1 = FormatPicture(r.F1, 0);
      if (two) {
        row.V2 = ReportAmplitude(r.V2o);
        row.F2 = FormatPicture(r.F2, 0);
      }
    } else {
      row.N = row.V1 = row.F1 = kNd;
      if (two) row.V2 = row.F2 = kNd;
    }
    // Only one note is given, in this order: a failed measurement, then a repeated run, then a run
    // not accepted; an accepted run's note stays empty.
    if (!r.measured)
      row.note = QStringLiteral("measurement failed");
    else if (r.repeated)
      row.note = QStringLiteral("repeated");
    else if (!r.success)
      row.note = QStringLiteral("not accepted");
    rows.push_back(row);
  }
  return rows;
}

// The unit label from the journal loses its spaces and dots: mass "12.5", unit " g. ", angle "30"
// gives "12.5 g at 30°".
QString MassText(const QString& mass, const QString& unit, const QString& angle) {
  if (mass == kNd) return kNd;
  return mass + QLatin1Char(' ') + unit.trimmed().remove(QLatin1Char('.')) +
         QStringLiteral(" at ") + angle + QStringLiteral("°");
}

// Both blades take the unit of the first blade's label; a label such as "Z3=" loses its "=" and
// "Z", so "Z3=", "4.2", "g." reads "blade 3: 4.2 g".
QString BladeText(const QString& z1, const QString& m1, const QString& z2, const QString& m2,
                  const QString& unit) {
  const QString u = QLatin1Char(' ') + unit.trimmed().remove(QLatin1Char('.'));
  auto one = [&](const QString& z, const QString& m) {
    QString blade = z;
    blade.remove(QLatin1Char('=')).remove(QLatin1Char('Z'));
    return QStringLiteral("blade ") + blade + QStringLiteral(": ") + m + u;
  };
  // An undetermined first blade hides the whole split, whatever the second holds.
  if (m1 == kNd) return kNd;
  QString text = one(z1, m1);
  // The whole mass on one blade leaves the second blade 0.
  if (z2 != QStringLiteral("Z0=") && m2 != kNd) text += QStringLiteral(", ") + one(z2, m2);
  return text;
}

// An invalid correction yields the single "not computed" line; otherwise method, mass per plane,
// the blade split when the window showed it, and any note.
std::vector<ReportLine> CorrectionLines(const JobJournal& j) {
  const JournalCorrection& c = j.correction;
  const CorrectionTexts& t = c.texts;
  const bool two = Two(j);
  std::vector<ReportLine> lines;
  if (!c.valid) {
    lines.push_back({QStringLiteral("Correction"), QStringLiteral("not computed")});
    return lines;
  }
  lines.push_back({QStringLiteral("Method"), c.method == CorrectionMethod::RemoveMass
                                                 ? QStringLiteral("remove mass")
                                                 : QStringLiteral("add mass")});
  lines.push_back({two ? QStringLiteral("Correction, plane 1") : QStringLiteral("Correction"),
                   MassText(t.EditM1, t.LabelM1, t.EditF1)});
  if (two)
    lines.push_back(
        {QStringLiteral("Correction, plane 2"), MassText(t.EditM2, t.LabelM2, t.EditF2)});
  if (t.BladesShown) {
    lines.push_back({two ? QStringLiteral("On blades, plane 1") : QStringLiteral("On blades"),
                     BladeText(t.LabelZ11, t.EditM11, t.LabelZ12, t.EditM12, t.LabelM11)});
    if (two)
      lines.push_back({QStringLiteral("On blades, plane 2"),
                       BladeText(t.LabelZ21, t.EditM21, t.LabelZ22, t.EditM22, t.LabelM21)});
  }
  if (!t.Note.isEmpty()) lines.push_back({QStringLiteral("Note"), t.Note});
  return lines;
}

// The speed the correction windows compare with: the last measured run's.
double LastRunSpeed(const JobJournal& j) {
  // The newest measured run counts even when it was not accepted; with no measured run the
  // journal's recorded speed is used.
  for (auto it = j.runs.rbegin(); it != j.runs.rend(); ++it)
    if (it->measured) return it->RPM;
  return j.records.LastRunRPM;
}

QString Moment(const QString& text) {
  return text == kNd ? QStringLiteral("n.d. (trial mass in % or no radius)")
                     : text + QStringLiteral(" g*mm");
}

// Returns nothing when the correction is invalid; the correction section already says so.
std::vector<ReportLine> ResidualLines(const JobJournal& j) {
  const bool two = Two(j);
  const JournalCorrection& c = j.correction;
  std::vector<ReportLine> lines;
  if (!c.valid) return lines;
  lines.push_back(
      {two ? QStringLiteral("Residual unbalance, plane 1") : QStringLiteral("Residual unbalance"),
       Moment(c.texts.EditD1)});
  if (two) lines.push_back({QStringLiteral("Residual unbalance, plane 2"), Moment(c.texts.EditD2)});

  AidsInput entries = j.aids;
  // A single-plane job always uses a Share1 of 0.5 here, whatever the journal holds.
  if (!two) entries.Share1 = 0.5;
  const Tolerance t = ToleranceFor(entries, LastRunSpeed(j));
  // Without a grade or a valid tolerance the section ends with a "not set" line and gives no
  // verdicts.
  if (entries.Grade <= 0.0 || !t.valid) {
    lines.push_back({QStringLiteral("Permissible residual"),
                     QStringLiteral("not set (no grade, rotor mass or speed)")});
    return lines;
  }
  // The entered service speed wins over the last run's speed; this value is only shown in the
  // basis text.
  const double rpm = entries.ServiceRPM > 0.0 ? entries.ServiceRPM : LastRunSpeed(j);
  const QString basis = QStringLiteral("G %1, %2 kg, %3 rpm")
                            .arg(FormatGeneral(entries.Grade), FormatGeneral(entries.RotorMass),
                                 FormatPicture(rpm, 0));
  if (two) {
    lines.push_back({QStringLiteral("Permissible residual"),
                     QStringLiteral("%1 g*mm (%2); plane 1: %3, plane 2: %4 g*mm")
                         .arg(FormatPicture(t.Uper, 1), basis, FormatPicture(t.Uper1, 1),
                              FormatPicture(t.Uper2, 1))});
  } else {
    lines.push_back({QStringLiteral("Permissible residual"),
                     QStringLiteral("%1 g*mm (%2)").arg(FormatPicture(t.Uper, 1), basis)});
  }
  // A None verdict is spelled out because the residual was not in g*mm, so it could not be
  // compared.
  const ResidualVerdicts v =
      two ? JudgeTwoPlane(c.two, j.input, t) : JudgeSinglePlane(c.single, j.input, t);
  auto verdict = [](ToleranceVerdict x) {
    return x == ToleranceVerdict::None ? QStringLiteral("none (residual not in g*mm)")
                                       : VerdictText(x);
  };
  lines.push_back(
      {two ? QStringLiteral("Verdict, plane 1") : QStringLiteral("Verdict"), verdict(v.D1)});
  if (two) lines.push_back({QStringLiteral("Verdict, plane 2"), verdict(v.D2)});
  return lines;
}

// Only measured, accepted, non-repeated runs feed the diagram, and a later such run of a step
// overwrites an earlier one.
PolarJob JobPolar(const JobJournal& j) {
  PolarJob job;
  job.twoPlanes = Two(j);
  job.run0 = j.window.polarRun0;
  job.checkRuns = j.window.polarCheckRuns;
  // The trial runs as last measured and accepted.
  for (const JournalRun& r : j.runs) {
    if (!r.measured || !r.success || r.repeated) continue;
    const RunVectors v{{r.V1o, r.F1}, {r.V2o, r.F2}};
    if (r.step == kRun1) job.run1 = v;
    if (r.step == kRun2 && job.twoPlanes) job.run2 = v;
  }
  const JournalCorrection& c = j.correction;
  // Corrections appear only when valid and shown in the job window; a plane flagged as needing
  // none stays unset.
  if (c.valid && j.window.correctionInJob) {
    if (job.twoPlanes) {
      const TwoPlaneResult& r = c.two;
      if (!r.noCorrectionP1)
        job.plane1 = PolarCorrection{r.CorrMassP1, r.grams, ShownAngle(r.CorrAngleP1, c.method)};
      if (!r.noCorrectionP2)
        job.plane2 = PolarCorrection{r.CorrMassP2, r.grams, ShownAngle(r.CorrAngleP2, c.method)};
    } else if (!c.single.noCorrection) {
      const SinglePlaneResult& r = c.single;
      job.plane1 = PolarCorrection{r.M, r.grams, ShownAngle(r.CorrAngle, c.method)};
    }
  }
  job.bladeCount = j.input.BladeCount;
  return job;
}

// The last accepted run of a step, or null.
const JournalRun* LastRun(const JobJournal& j, int step) {
  const JournalRun* found = nullptr;
  for (const JournalRun& r : j.runs)
    if (r.step == step && r.measured && r.success && !r.repeated) found = &r;
  return found;
}

// The checks run in order (no run, missing file, unset sensitivities, unreadable file), and each
// failure returns with a note and no channels; rotationHz is RPM/60, so 1500 rpm gives 25 Hz.
ReportSpectrum SpectrumOf(const JobJournal& j, int step, const ReportSources& src) {
  ReportSpectrum s;
  s.step = RunStepName(step);
  const JournalRun* run = LastRun(j, step);
  if (!run) {
    s.note = QStringLiteral("no %1 in this job").arg(s.step);
    return s;
  }
  s.rotationHz = run->RPM / 60.0;
  const QString dat = JoinPath(src.arcDir, run->archive + QStringLiteral(".dat"));
  const QString par = JoinPath(src.arcDir, run->archive + QStringLiteral(".par"));
  // The file is shown relative to the working directory, for example "arc/<stem>.dat".
  s.file = QDir(src.workDir).relativeFilePath(dat);
  const int channels = Two(j) ? 2 : 1;
  if (!QFileInfo::exists(dat)) {
    s.note = QStringLiteral("the run file %1 is missing").arg(s.file);
    return s;
  }
  // Written as !(x > 0) so that NaN counts as unset too; plane 2's sensitivity is only needed when
  // two channels are read.
  if (!(src.Kpr1 > 0.0) || (channels == 2 && !(src.Kpr2 > 0.0))) {
    s.note = QStringLiteral("the sensor sensitivities are not set");
    return s;
  }
  // ReadParFile, RawRecording::Read and MeterSpectrum may throw MeasError; its message becomes the
  // note.
  try {
    const int16_t gain = ReadParFile(par);
    const RawRecording rec = RawRecording::Read(dat);
    if (rec.empty()) {
      s.note = QStringLiteral("the run file %1 holds no samples").arg(s.file);
      return s;
    }
    const SpectrumData d =
        MeterSpectrum(rec.data(), rec.frames(), ChannelMeansOf(rec.data(), rec.frames()),
                      ChanScaleAt(gain, src.Kpr1), ChanScaleAt(gain, src.Kpr2));
    for (int ch = 1; ch <= channels; ++ch) {
      const std::vector<double>& p = ch == 1 ? d.p1 : d.p2;
      std::vector<double> rms;
      // At most kListedBins lines per channel, fewer if the spectrum is shorter; each peak is
      // turned into RMS by dividing by kPeakToRms.
      for (int k = 0; k < kListedBins && k < static_cast<int>(p.size()); ++k)
        rms.push_back(p[static_cast<size_t>(k)] / kPeakToRms);
      s.channels.push_back(std::move(rms));
    }
  } catch (const MeasError& e) {
    s.note = QStringLiteral("the run file %1 cannot be read: %2")
                 .arg(s.file, QString::fromUtf8(e.what()));
  }
  return s;
}

}  // namespace

// Negative values are judged by their magnitude: 0.0004 gives "< 0.001", exactly 0 goes to
// FormatPicture with three decimals, and -1.5 with two.
QString ReportAmplitude(double v) {
  if (!std::isfinite(v)) return kNd;
  const double a = std::fabs(v);
  if (a > 0.0 && a < 0.0005) return QStringLiteral("< 0.001");
  return FormatPicture(v, a >= 1.0 ? 2 : 3);
}

// The job's start is the earliest valid stem time among its runs; without one the rotor name and
// place stay empty.
JobReport BuildJobReport(const JobJournal& j, const ReportSources& src) {
  JobReport r;
  r.mode = j.mode;
  r.created = SystemDateTimeText(src.now);
  r.jobChanged = SystemDateTimeText(j.changed);
  std::optional<QDateTime> start;
  for (const JournalRun& run : j.runs)
    if (auto t = StemTime(run.archive); t && (!start || *t < *start)) start = t;
  if (start) {
    const auto [name, place] = ArchivedRotor(src.workDir, j.mode, *start);
    r.rotorName = name;
    r.place = place;
  }
  r.initial = InitialLines(j);
  r.runs = RunRows(j);
  r.correction = CorrectionLines(j);
  r.residual = ResidualLines(j);
  r.polar = BuildPolarDiagram(JobPolar(j));
  // The spectra always hold two entries, Run#0 then RunC, even when one is left out.
  for (int step : {kRun0, kRunC}) {
    ReportSpectrum s = SpectrumOf(j, step, src);
    if (!s.note.isEmpty())
      r.notes << QStringLiteral("Spectrum of %1 left out: %2.").arg(s.step, s.note);
    r.spectra.push_back(std::move(s));
  }
  return r;
}

// The table is closed before its records are scanned. Records with unparsable dates or dates
// before `since` are skipped. On equal dates the later record in the list wins, because only a
// strictly older date is skipped.
std::pair<QString, QString> ArchivedRotor(const QString& workDir, BalancingMode mode,
                                          const QDateTime& since) {
  BalTable table(ArchiveTableOf(mode == BalancingMode::TwoPlane ? Planes::Two : Planes::One));
  if (!table.Open(workDir, TableAccess::Read)) return {};
  const std::optional<std::vector<TableRecord>> records = table.List();
  table.Close();
  if (!records) return {};
  std::optional<QDateTime> best;
  std::pair<QString, QString> found;
  for (const TableRecord& rec : *records) {
    const std::optional<QDateTime> date = ParseArchiveDate(rec.Text(QStringLiteral("Date")));
    if (!date || *date < since || (best && *date < *best)) continue;
    best = date;
    found = {rec.Text(QStringLiteral("NAME")).trimmed(),
             rec.Text(QStringLiteral("Place")).trimmed()};
  }
  return found;
}

// Lists the mode's journal, the five fixed working files and the .dat/.par pair of every run with
// an archive name; a name used twice is listed twice.
OutputRules ReportOutputRules(const JobJournal& j, const ReportSources& src) {
  OutputRules rules;
  rules.inputs << JournalPath(src.workDir, j.mode);
  for (const char* name : {"Kavero.cfg", "Test.dat", "Test.par", "Output.txt", "Garmoniki.txt"})
    rules.inputs << JoinPath(src.workDir, QString::fromLatin1(name));
  for (const JournalRun& r : j.runs) {
    if (r.archive.isEmpty()) continue;
    rules.inputs << JoinPath(src.arcDir, r.archive + QStringLiteral(".dat"))
                 << JoinPath(src.arcDir, r.archive + QStringLiteral(".par"));
  }
  rules.kept = TableFilesOf(src.workDir);
  return rules;
}

}  // namespace vintor
