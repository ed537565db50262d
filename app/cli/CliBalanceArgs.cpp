/*
 * Turns the text of command-line options into polar vectors, number lists, radii and blade counts,
 * and writes a correction's texts and outcome into JSON objects. The To* parsers return nothing
 * when any piece of the text is wrong. The Read* functions leave their target alone when the
 * option is absent, and fill `error` when its value is out of range. PutTexts and PutOutcome only
 * add keys to an object the caller owns and later prints.
 */
#include "app/cli/CliBalanceArgs.h"

#include <QJsonArray>

namespace vintor::cli {
namespace {

// Upper limit for --blades.
constexpr long long kMaxBlades = 1000;

}  // namespace

std::optional<Polar> ToPolar(const QString& text) {
  // Needs exactly one '@': "3.5@120" gives amplitude 3.5 at 120 degrees, while "3.5" and "1@2@3"
  // are refused. The phase may be negative, but the amplitude may not.
  const QStringList parts = text.split(QLatin1Char('@'));
  if (parts.size() != 2) return std::nullopt;
  const auto amp = ToDouble(parts[0]);
  const auto phase = ToDouble(parts[1]);
  if (!amp || !phase || *amp < 0.0) return std::nullopt;
  return Polar{*amp, *phase};
}

std::optional<std::array<Polar, 2>> ToPolarPair(const QString& text) {
  // Exactly one comma: "1@10,2@20" gives channel 1 and channel 2. A third part or any bad channel
  // refuses the pair.
  const QStringList parts = text.split(QLatin1Char(','));
  if (parts.size() != 2) return std::nullopt;
  const auto ch1 = ToPolar(parts[0]);
  const auto ch2 = ToPolar(parts[1]);
  if (!ch1 || !ch2) return std::nullopt;
  return std::array<Polar, 2>{*ch1, *ch2};
}

std::optional<std::vector<Polar>> ToPolarList(const QString& text) {
  std::vector<Polar> out;
  // Splitting always yields at least one part, and each part must be a valid AMP@DEG. One bad part
  // refuses the whole list, so a partial list is never returned.
  for (const QString& part : text.split(QLatin1Char(','))) {
    const auto p = ToPolar(part);
    if (!p) return std::nullopt;
    out.push_back(*p);
  }
  return out;
}

std::optional<std::vector<double>> ToNumbers(const QString& text, qsizetype count) {
  const QStringList parts = text.split(QLatin1Char(','));
  // The count is checked before any parsing. "1,2,3" passes for count 3 or -1 but not for 2.
  if (count >= 0 && parts.size() != count) return std::nullopt;
  std::vector<double> out;
  for (const QString& p : parts) {
    const auto v = ToDouble(p);
    if (!v) return std::nullopt;
    out.push_back(*v);
  }
  return out;
}

bool ReadPositive(const ParsedArgs& a, const QString& name, double& target, QString& error) {
  // An absent option counts as success and leaves the target with its default.
  if (!a.Has(name)) return true;
  const auto v = ToDouble(a.Value(name));
  // Zero is refused, so the value can be used as a divisor.
  if (!v || *v <= 0.0) {
    error = QStringLiteral("--%1 needs a number greater than 0").arg(name);
    return false;
  }
  target = *v;
  return true;
}

bool ReadRadius(const ParsedArgs& a, const QString& name, double& target, QString& error) {
  if (!a.Has(name)) return true;
  const auto v = ToDouble(a.Value(name));
  // Unlike ReadPositive, a radius of 0 is accepted.
  if (!v || *v < 0.0) {
    error = QStringLiteral("--%1 needs a number of 0 or more").arg(name);
    return false;
  }
  target = *v;
  return true;
}

bool ReadBlades(const ParsedArgs& a, int32_t& target, QString& error) {
  if (!a.Has(QStringLiteral("blades"))) return true;
  const auto v = ToInt(a.Value(QStringLiteral("blades")));
  // Past a few thousand blades the split is lost in rounding; no rotor comes near that.
  if (!v || *v <= 2 || *v > kMaxBlades) {
    error = QStringLiteral("--blades needs a whole number from 3 to %1").arg(kMaxBlades);
    return false;
  }
  target = static_cast<int32_t>(*v);
  return true;
}

QString MethodName(CorrectionMethod m) {
  // Any method other than RemoveMass is written as "add".
  return m == CorrectionMethod::RemoveMass ? QStringLiteral("remove") : QStringLiteral("add");
}

void PutTexts(QJsonObject& o, const CorrectionTexts& t, bool twoPlanes) {
  // Keys are the control names of the correction window, so the printed object matches what that
  // window shows.
  o[QStringLiteral("EditM1")] = t.EditM1;
  o[QStringLiteral("EditF1")] = t.EditF1;
  o[QStringLiteral("EditD1")] = t.EditD1;
  o[QStringLiteral("LabelM1")] = t.LabelM1;
  o[QStringLiteral("LabelM11")] = t.LabelM11;
  o[QStringLiteral("LabelM12")] = t.LabelM12;
  o[QStringLiteral("LabelZ11")] = t.LabelZ11;
  o[QStringLiteral("EditM11")] = t.EditM11;
  o[QStringLiteral("LabelZ12")] = t.LabelZ12;
  o[QStringLiteral("EditM12")] = t.EditM12;
  // A single-plane object has no plane-2 keys at all, rather than empty ones.
  if (twoPlanes) {
    o[QStringLiteral("EditM2")] = t.EditM2;
    o[QStringLiteral("EditF2")] = t.EditF2;
    o[QStringLiteral("EditD2")] = t.EditD2;
    o[QStringLiteral("LabelM2")] = t.LabelM2;
    o[QStringLiteral("LabelM21")] = t.LabelM21;
    o[QStringLiteral("LabelM22")] = t.LabelM22;
    o[QStringLiteral("LabelZ21")] = t.LabelZ21;
    o[QStringLiteral("EditM21")] = t.EditM21;
    o[QStringLiteral("LabelZ22")] = t.LabelZ22;
    o[QStringLiteral("EditM22")] = t.EditM22;
    o[QStringLiteral("CorrLine2")] = t.CorrLine2;
  }
  // The blade texts and the note are written for one and two planes alike.
  o[QStringLiteral("bladesShown")] = t.BladesShown;
  o[QStringLiteral("note")] = t.Note;
}

void PutOutcome(QJsonObject& o, const CorrectionOutcome& out) {
  o[QStringLiteral("ok")] = out.ok;
  // "message" is present only on failure. "log" is always present, as an empty array when there
  // are no lines.
  if (!out.ok) o[QStringLiteral("message")] = out.warning;
  o[QStringLiteral("log")] = QJsonArray::fromStringList(out.logLines);
}

}  // namespace vintor::cli
