/*
 * Stores a multi-speed rotor whose coefficients are known as a table record of kind KftMs, and
 * reads such records back. MsRotorRecord writes named fields and packs all coefficients into the
 * one Coeffs text, which MsRotorFromRecord splits up again. Reading validates twice: first the
 * shape fields, because the number of coefficients expected depends on planes, channels and
 * speeds, then the whole rotor once the coefficients are in. SaveMsRotor saves only a valid rotor
 * with coefficients. FindMsRotor returns the last stored rotor of a given name.
 */
#include "balancing/core/MultiSpeedTable.h"

#include <cmath>

namespace vintor {
namespace {

// 17 significant digits, so a double reads back to the same value.
QString Number(double v) { return QString::number(v, 'g', 17); }

// Per point "re,im" of plane 1, then of plane 2; points apart by ";".
QString CoeffsText(const MsRotor& r) {
  // Example, one plane and two points: "0.5,-0.25;0.1,0.3". With two planes each point holds four
  // numbers.
  QStringList points;
  for (int i = 0; i < r.Points(); ++i) {
    QStringList parts;
    for (int j = 0; j < r.planes; ++j) {
      const Cx c = r.coeffs[static_cast<size_t>(j)][static_cast<size_t>(i)];
      parts << Number(c.re) << Number(c.im);
    }
    points << parts.join(QLatin1Char(','));
  }
  return points.join(QLatin1Char(';'));
}

bool ReadCoeffs(const QString& text, MsRotor& r, QString* problem) {
  const QStringList points = text.split(QLatin1Char(';'));
  // The point count must match exactly; an empty text splits into one empty point.
  if (points.size() != r.Points()) {
    *problem =
        QStringLiteral("Coeffs holds %1 points, %2 wanted").arg(points.size()).arg(r.Points());
    return false;
  }
  for (const QString& point : points) {
    const QStringList parts = point.split(QLatin1Char(','));
    if (parts.size() != 2 * r.planes) {
      *problem = QStringLiteral("Coeffs needs %1 numbers per point").arg(2 * r.planes);
      return false;
    }
    for (int j = 0; j < r.planes; ++j) {
      bool okRe = false, okIm = false;
      // Blanks around each number are allowed by trimming.
      const double re = parts[2 * j].trimmed().toDouble(&okRe);
      const double im = parts[2 * j + 1].trimmed().toDouble(&okIm);
      if (!okRe || !okIm) {
        *problem = QStringLiteral("Coeffs holds a text that is not a number");
        return false;
      }
      // Appends to the rotor's lists, so it expects them empty, as they are on a freshly read
      // rotor.
      r.coeffs[static_cast<size_t>(j)].push_back({re, im});
    }
  }
  return true;
}

// A whole number field of a record: none when empty or not whole.
std::optional<int> WholeField(const TableRecord& record, const QString& field) {
  if (record.IsEmpty(field)) return std::nullopt;
  const double v = record.Num(field);
  // A fraction, or a magnitude above 1e6, gives none, which keeps the int cast in range.
  if (v != std::floor(v) || std::fabs(v) > 1e6) return std::nullopt;
  return static_cast<int>(v);
}

}  // namespace

TableRecord MsRotorRecord(const MsRotor& r) {
  TableRecord record(TableKind::KftMs);
  if (!r.name.isEmpty()) record.Set(QStringLiteral("Name"), r.name);
  record.Set(QStringLiteral("Planes"), r.planes);
  record.Set(QStringLiteral("Channels"), r.channels);
  record.Set(QStringLiteral("Speeds"), SpeedsText(r.speeds, QStringLiteral(";")));
  // As in the one-speed tables: what is 0 stays empty.
  if (r.BladeCount != 0) record.Set(QStringLiteral("L1"), r.BladeCount);
  if (r.TrialM1 != 0.0) record.Set(QStringLiteral("M1"), r.TrialM1);
  if (r.PlaceRadius1 != 0.0) record.Set(QStringLiteral("D1"), r.PlaceRadius1);
  // Plane-2 mass and radius are written only for two-plane rotors.
  if (r.planes == 2 && r.TrialM2 != 0.0) record.Set(QStringLiteral("M2"), r.TrialM2);
  if (r.planes == 2 && r.PlaceRadius2 != 0.0) record.Set(QStringLiteral("D2"), r.PlaceRadius2);
  // Coeffs is always written, even when empty.
  record.Set(QStringLiteral("Coeffs"), CoeffsText(r));
  return record;
}

std::optional<MsRotor> MsRotorFromRecord(const TableRecord& record, QString* problem) {
  const auto fail = [&](const QString& why) -> std::optional<MsRotor> {
    *problem = QStringLiteral("record %1 cannot be used: %2").arg(record.Number()).arg(why);
    return std::nullopt;
  };
  MsRotor r;
  r.name = record.Text(QStringLiteral("Name"));
  const auto planes = WholeField(record, QStringLiteral("Planes"));
  const auto channels = WholeField(record, QStringLiteral("Channels"));
  // Only wholeness is checked here; MsRotorProblem then requires 1 or 2.
  if (!planes || !channels) return fail(QStringLiteral("Planes and Channels need 1 or 2"));
  r.planes = *planes;
  r.channels = *channels;
  const auto speeds = ParseSpeeds(record.Text(QStringLiteral("Speeds")));
  if (!speeds) return fail(QStringLiteral("Speeds holds a text that is not a number"));
  r.speeds = *speeds;
  // An empty L1 leaves the blade count at 0; a value that is present must be whole.
  if (!record.IsEmpty(QStringLiteral("L1"))) {
    const auto blades = WholeField(record, QStringLiteral("L1"));
    if (!blades) return fail(QStringLiteral("L1 needs a whole number of blades"));
    r.BladeCount = *blades;
  }
  r.TrialM1 = record.Num(QStringLiteral("M1"));
  r.TrialM2 = record.Num(QStringLiteral("M2"));
  r.PlaceRadius1 = record.Num(QStringLiteral("D1"));
  r.PlaceRadius2 = record.Num(QStringLiteral("D2"));
  QString why = MsRotorProblem(r);
  // Coefficients are read only when the shape fields pass, since their expected count comes from
  // those fields.
  if (why.isEmpty() && !ReadCoeffs(record.Text(QStringLiteral("Coeffs")), r, &why))
    return fail(why);
  // The second check covers the coefficients just read, including finiteness.
  if (why.isEmpty()) why = MsRotorProblem(r);
  if (!why.isEmpty()) return fail(why);
  return r;
}

std::optional<int> SaveMsRotor(BalTable& table, const MsRotor& rotor, QString* error) {
  const QString problem = MsRotorProblem(rotor);
  // Only a valid rotor whose coefficients are known is stored.
  if (!rotor.Known() || !problem.isEmpty()) {
    *error = QStringLiteral("nothing to save: ") +
             (problem.isEmpty() ? QStringLiteral("no coefficients") : problem);
    return std::nullopt;
  }
  // Insert gives the new record's number; on failure the table's error text is passed on.
  const auto number = table.Insert(MsRotorRecord(rotor));
  if (!number) *error = table.ErrorText();
  return number;
}

std::optional<MsRotor> FindMsRotor(BalTable& table, const QString& name, QString* error) {
  const auto records = table.List();
  if (!records) {
    *error = table.ErrorText();
    return std::nullopt;
  }
  // Walking from the end makes the last matching record win. A bad match fails without looking at
  // earlier ones.
  for (auto it = records->rbegin(); it != records->rend(); ++it) {
    if (it->Text(QStringLiteral("Name")) != name) continue;
    QString problem;
    auto rotor = MsRotorFromRecord(*it, &problem);
    if (!rotor) *error = QStringLiteral("%1: %2").arg(table.Shape().fileName, problem);
    return rotor;
  }
  *error = QStringLiteral("%1 holds no rotor named \"%2\"").arg(table.Shape().fileName, name);
  return std::nullopt;
}

}  // namespace vintor
