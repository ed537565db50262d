/*
 * Moves coefficient and archive data between the balancing state and the program's tables.
 * SelectCoefficients reads a chosen coefficient record into edit texts and choices, and
 * CopyCoefficients puts its coefficients into BalInput; CoefficientsRecord and ArchiveRecord build
 * new records from BalInput, Runs and Corr. The tables live in a process-wide array:
 * OpenProgramTable creates and opens them against the current work directory, and
 * CloseProgramTables deletes them at application end. Saving, archiving and browsing all go
 * through OpenProgramTable, warn on failure and then return no result. The archive record numbers
 * in ArchPos are set by AddToArchive and OpenArchiveForBrowsing.
 */
#include "balancing/core/BalRecords.h"

#include <QCoreApplication>
#include <QDir>
#include <array>
#include <cmath>

#include "balancing/core/BalReport.h"
#include "balancing/core/BalTableModel.h"
#include "balancing/core/BalancingAids.h"
#include "balancing/core/BalancingState.h"
#include "balancing/core/CorrectionView.h"
#include "base/Formatting.h"
#include "measurement/MeasState.h"
#include "platform/Services.h"
#include "platform/TextFile.h"

namespace vintor {
namespace {

ArchivePositions g_positions;

// Never destroyed by static destruction: the database layer may be gone by then. They are
// closed at application end through a post routine.
std::array<BalTable*, kTableKindCount> g_tables{};
// Set once the post routine is registered, so qAddPostRoutine is called at most once.
bool g_postRoutine = false;

void Warn(const QString& text) { Svc().dialogs->Warning(text); }

void Refresh(BalTable& table) {
  if (BalTableModel* m = table.Model()) m->select();
}

}  // namespace

ArchivePositions& ArchPos() { return g_positions; }

// Returns a reference, so callers assign the record number for that plane count directly.
int32_t& ArchRecNo(Planes planes) {
  return planes == Planes::One ? g_positions.ArchRecNo1 : g_positions.ArchRecNo2;
}

KftSelection SelectCoefficients(Planes planes, const TableRecord& r, InitialDataChoices current) {
  const bool two = planes == Planes::Two;
  KftSelection s;
  s.choices = current;
  auto chooseTrial = [&](TrialUnit unit) {
    // Only a change of unit acts. Switching to percent marks the mass and radius edits
    // kNotDefined; the readings that follow may write over some of them.
    if (s.choices.trial == unit) return;
    s.choices.trial = unit;
    if (unit == TrialUnit::Percent) {
      s.EditM1 = s.EditD1 = kNotDefined;
      if (two) s.EditM2 = s.EditD2 = kNotDefined;
    }
  };
  auto chooseCoords = [&](Coordinates coords) {
    if (s.choices.coords == coords) return;
    s.choices.coords = coords;
    if (coords == Coordinates::Polar) s.Edit2 = kNotDefined;
  };
  // The trial unit is decided by the last mass read, so in two planes M2 decides when M1 and M2
  // disagree. Example: with M1 empty and the unit in grams, EditM1 becomes kEmptyFieldMark and
  // then, through the switch to percent, kNotDefined; with the unit already percent it stays
  // kEmptyFieldMark.
  auto mass = [&](const char* field, QString& edit) {
    edit = r.Text(QString::fromLatin1(field));
    if (!edit.isEmpty()) {
      chooseTrial(TrialUnit::Gramm);
    } else {
      edit = kEmptyFieldMark;
      chooseTrial(TrialUnit::Percent);
    }
  };
  auto radius = [&](const char* field, QString& edit) {
    edit = r.Text(QString::fromLatin1(field));
    if (edit.isEmpty()) edit = kEmptyFieldMark;
  };

  s.R11 = r.Num(QStringLiteral("R11"));
  s.R12 = r.Num(QStringLiteral("R12"));
  // The second to fourth coefficient pairs are read only for two planes; in one plane they keep
  // their defaults in s.
  if (two) {
    s.R21 = r.Num(QStringLiteral("R21"));
    s.R22 = r.Num(QStringLiteral("R22"));
    s.R31 = r.Num(QStringLiteral("R31"));
    s.R32 = r.Num(QStringLiteral("R32"));
    s.R41 = r.Num(QStringLiteral("R41"));
    s.R42 = r.Num(QStringLiteral("R42"));
  }
  mass("M1", s.EditM1);
  if (two) mass("M2", s.EditM2);
  // An empty L1 means polar coordinates; a switch to polar replaces the empty mark with
  // kNotDefined, as for the masses.
  s.Edit2 = r.Text(QStringLiteral("L1"));
  if (!s.Edit2.isEmpty()) {
    chooseCoords(Coordinates::Blades);
  } else {
    s.Edit2 = kEmptyFieldMark;
    chooseCoords(Coordinates::Polar);
  }
  radius("D1", s.EditD1);
  if (two) radius("D2", s.EditD2);
  return s;
}

// Only the coefficients go into BalInput; the masses, radii and choices in s are left for the
// caller.
void CopyCoefficients(Planes planes, const KftSelection& s) {
  BalancingInput& in = BalInput();
  in.R11 = s.R11;
  in.R12 = s.R12;
  if (planes == Planes::Two) {
    in.R21 = s.R21;
    in.R22 = s.R22;
    in.R31 = s.R31;
    in.R32 = s.R32;
    in.R41 = s.R41;
    in.R42 = s.R42;
  }
}

TableRecord CoefficientsRecord(Planes planes) {
  const bool two = planes == Planes::Two;
  const BalancingInput& in = BalInput();
  TableRecord r(CoeffTableOf(planes));
  r.Set(QStringLiteral("R11"), in.R11);
  r.Set(QStringLiteral("R12"), in.R12);
  if (two) {
    r.Set(QStringLiteral("R21"), in.R21);
    r.Set(QStringLiteral("R22"), in.R22);
    r.Set(QStringLiteral("R31"), in.R31);
    r.Set(QStringLiteral("R32"), in.R32);
    r.Set(QStringLiteral("R41"), in.R41);
    r.Set(QStringLiteral("R42"), in.R42);
  }
  // Zero counts as not given: the field stays unset and reads back empty, which SelectCoefficients
  // takes as percent or polar.
  if (in.TrialM1 != 0.0) r.Set(QStringLiteral("M1"), in.TrialM1);
  if (two && in.TrialM2 != 0.0) r.Set(QStringLiteral("M2"), in.TrialM2);
  if (in.PlaceRadius1 != 0.0) r.Set(QStringLiteral("D1"), in.PlaceRadius1);
  if (two && in.PlaceRadius2 != 0.0) r.Set(QStringLiteral("D2"), in.PlaceRadius2);
  if (in.BladeCount != 0) r.Set(QStringLiteral("L1"), static_cast<double>(in.BladeCount));
  return r;
}

std::vector<std::pair<QString, QString>> CoefficientLabels(Planes planes) {
  const BalancingInput& in = BalInput();
  std::vector<std::pair<QString, double>> values = {{QStringLiteral("R11"), in.R11},
                                                    {QStringLiteral("R12"), in.R12}};
  if (planes == Planes::Two) {
    values.insert(values.end(), {{QStringLiteral("R21"), in.R21},
                                 {QStringLiteral("R22"), in.R22},
                                 {QStringLiteral("R31"), in.R31},
                                 {QStringLiteral("R32"), in.R32},
                                 {QStringLiteral("R41"), in.R41},
                                 {QStringLiteral("R42"), in.R42}});
  }
  std::vector<std::pair<QString, QString>> out;
  for (const auto& [name, value] : values)
    out.emplace_back(QStringLiteral("Label") + name,
                     name + QStringLiteral("= ") + FormatPicture(value, 3));
  return out;
}

// Goes through the two-decimal text with '.' and back, so the stored value is what that text
// shows; a value that does not parse back gives nothing.
std::optional<double> RoundForArchive(double value) {
  double back = 0.0;
  if (!ParseNumber(FormatPicture(value, 2, QLatin1Char('.')), &back, QLatin1Char('.')))
    return std::nullopt;
  return back;
}

// The fields ArchiveRecord fills from measurements, matched without regard to case; two planes add
// the second plane's four.
bool IsMeasuredField(Planes planes, const QString& field) {
  QStringList names = {QStringLiteral("VO1"), QStringLiteral("VO7"), QStringLiteral("D1"),
                       QStringLiteral("D7")};
  if (planes == Planes::Two)
    names << QStringLiteral("VO2") << QStringLiteral("VO8") << QStringLiteral("D2")
          << QStringLiteral("D8");
  return names.contains(field, Qt::CaseInsensitive);
}

TableRecord ArchiveRecord(Planes planes, const QDateTime& now,
                          std::optional<double> unbalanceTolerance) {
  const RunRecords& runs = Runs();
  const CorrectionRecords& corr = Corr();
  TableRecord r(ArchiveTableOf(planes));
  r.Set(QStringLiteral("Date"), ArchiveDateText(now));
  auto put = [&](const char* field, double value) {
    // A value that has no "0.00" form (not a number) stays empty.
    const auto rounded = RoundForArchive(value);
    r.Set(QString::fromLatin1(field), rounded ? QVariant(*rounded) : QVariant());
  };
  put("VO1", runs.StartV1o);
  put("VO7", runs.EndV1o);
  put("D1", corr.StartD1);
  put("D7", corr.EndD1);
  if (planes == Planes::Two) {
    put("VO2", runs.StartV2o);
    put("VO8", runs.EndV2o);
    put("D2", corr.StartD2);
    put("D8", corr.EndD2);
  }
  // DOP_D is written only when a tolerance is given; otherwise it stays unset.
  if (unbalanceTolerance) put("DOP_D", *unbalanceTolerance);
  return r;
}

std::optional<double> ArchiveUnbalanceTolerance(double lastRunRpm) {
  // The whole rotor's figure: how a two-plane job shares it does not enter it.
  AidsInput entries = Aids();
  // Share1 is set on a copy, so the aids entries themselves are not changed.
  entries.Share1 = 0.5;
  const Tolerance t = ToleranceFor(entries, lastRunRpm);
  // An invalid tolerance gives nothing, and ArchiveRecord then leaves DOP_D empty.
  if (!t.valid) return std::nullopt;
  return t.Uper;
}

// ---------------------------------------------------------------------------------------------

BalTable* OpenProgramTable(TableKind kind) {
  // A reference into the array, so a table created here stays in its slot for later calls.
  BalTable*& slot = g_tables[static_cast<size_t>(kind)];
  if (!slot) slot = new BalTable(kind);
  // Registering needs a QCoreApplication; before one exists, a later call tries again.
  if (!g_postRoutine && QCoreApplication::instance()) {
    qAddPostRoutine(CloseProgramTables);
    g_postRoutine = true;
  }
  const QString dir = Paths().WorkDir;
  // Reopens only when the table is closed or the work directory changed since it was opened.
  if (slot->IsOpen() && slot->WorkDir() == dir) return slot;
  if (!slot->Open(dir)) {
    Warn(slot->ErrorText());
    // The table object stays in its slot, so a later call retries Open on it.
    return nullptr;
  }
  return slot;
}

void CloseProgramTables() {
  for (BalTable*& t : g_tables) {
    delete t;
    // Nulling the slot lets OpenProgramTable create the table afresh afterwards.
    t = nullptr;
  }
}

std::optional<int> SaveCoefficients(Planes planes) {
  if (planes == Planes::Two) QDir::setCurrent(Paths().WorkDir);
  BalTable* table = OpenProgramTable(CoeffTableOf(planes));
  if (!table) return std::nullopt;
  // Insert gives the new record's number, or nothing when it fails.
  const auto number = table->Insert(CoefficientsRecord(planes));
  if (!number) {
    Warn(table->ErrorText());
    return std::nullopt;
  }
  // Selecting the model again lets grids that show it pick up the new record.
  Refresh(*table);
  return number;
}

std::optional<int> AddToArchive(Planes planes, std::optional<double> unbalanceTolerance) {
  if (planes == Planes::Two) QDir::setCurrent(Paths().WorkDir);
  BalTable* table = OpenProgramTable(ArchiveTableOf(planes));
  if (!table) return std::nullopt;
  const auto number = table->Insert(ArchiveRecord(planes, Svc().clock->Now(), unbalanceTolerance));
  if (!number) {
    Warn(table->ErrorText());
    return std::nullopt;
  }
  // The new record becomes the archive position for that plane count.
  ArchRecNo(planes) = *number;
  Refresh(*table);
  return number;
}

bool OpenArchiveForBrowsing(Planes planes) {
  BalTable* table = OpenProgramTable(ArchiveTableOf(planes));
  if (!table) return false;
  // A failed count warns; an empty table opens but leaves the position as it was, otherwise
  // browsing starts at record 1.
  const auto count = table->Count();
  if (!count) {
    Warn(table->ErrorText());
    return false;
  }
  if (*count >= 1) ArchRecNo(planes) = 1;
  return true;
}

void CloseArchive(Planes planes) {
  // Closes only a table already created; the object stays in the array for reuse.
  if (BalTable* t = g_tables[static_cast<size_t>(ArchiveTableOf(planes))]) t->Close();
}

QString ReportOpenWarning(Planes planes) {
  return planes == Planes::One ? QStringLiteral("Requested document not found")
                               : QStringLiteral("Requested document was not found");
}

bool ReportRecord(Planes planes, const TableRecord& record) {
  const QString path = JoinPath(Paths().WorkDir, kReportFileName);
  const ReportOutcome out = WriteReport(path, planes, record);
  if (!out.ok) {
    Warn(out.error);
    return false;
  }
  // Replacing an earlier report is not a failure: the warning is shown and the report still opens.
  if (out.replaced) Warn(kReportReplacedWarning);
  // When the shell cannot open it, the written report stays on disk and false is returned.
  if (!Svc().shell->Open(path)) {
    Warn(ReportOpenWarning(planes));
    return false;
  }
  return true;
}

}  // namespace vintor
