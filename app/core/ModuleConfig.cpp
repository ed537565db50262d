/*
 * Parses and writes the acquisition module choice: module kind, input device, channel map and the
 * calibration of each input. ParseModuleConfig goes through ForEachSetting and lets each
 * understood line change one part of the caller's ModuleChoice. ModuleConfigLines writes the same
 * keys back, so a saved choice parses into the same choice. ModuleChoice keeps input calibrations
 * numbered from 1 over a vector that grows on demand.
 */
#include "app/core/ModuleConfig.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

#include "app/core/KeyValueFile.h"
#include "measurement/MeasState.h"
#include "platform/TextFile.h"

namespace vintor {
namespace {

// How many inputs a card may have in the file.
constexpr int kMaxInputs = 64;

// Parses with the C locale, so "2.15" is read and "2,15" is refused; infinities and NaN are
// refused too.
std::optional<double> Number(const QString& text) {
  bool ok = false;
  const double v = QLocale::c().toDouble(text, &ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Up to 15 significant digits in 'g' form, so 2.15 is written as "2.15" with no trailing zeros.
QString Shortest(double v) { return QLocale::c().toString(v, 'g', 15); }

}  // namespace

SoundInputCal ModuleChoice::Input(int number) const {
  // Input 0, negative numbers and numbers past the stored vector all give a default SoundInputCal.
  if (number < 1 || size_t(number) > inputs.size()) return {};
  return inputs[size_t(number - 1)];
}

void ModuleChoice::SetInput(int number, const SoundInputCal& cal) {
  if (number < 1 || number > kMaxInputs) return;
  // Grows the vector so that earlier inputs exist with default values: SetInput(3, c) on an empty
  // vector gives three entries, only the third being c.
  if (inputs.size() < size_t(number)) inputs.resize(size_t(number));
  inputs[size_t(number - 1)] = cal;
}

QString ModuleToken(ModuleKind kind) {
  return kind == ModuleKind::SoundCard ? QStringLiteral("sound") : QStringLiteral("sim");
}

std::optional<ModuleKind> ModuleFromToken(const QString& token) {
  if (token == QLatin1String("sim")) return ModuleKind::Simulated;
  if (token == QLatin1String("sound")) return ModuleKind::SoundCard;
  return std::nullopt;
}

ModuleLoad ParseModuleConfig(const QByteArray& content, ModuleChoice& choice) {
  static const QRegularExpression inputKey(QStringLiteral("^input(\\d+)_(volts|corner)$"));
  ModuleLoad result;
  result.read = true;
  // Values are taken one by one; a bad line leaves its setting as it was.
  result.problems = ForEachSetting(content, [&choice](const QString& key, const QString& value) {
    if (key == QLatin1String("module")) {
      const auto kind = ModuleFromToken(value);
      if (kind) choice.kind = *kind;
      return kind.has_value();
    }
    if (key == QLatin1String("device")) {
      choice.device = value;
      return true;
    }
    if (key == QLatin1String("channels")) {
      AcqChannelMap map;
      QString error;
      // A non-empty value that does not parse is refused and the old map kept; an empty value
      // clears the map.
      if (!value.isEmpty() && !ParseChannelMap(value, 0, &map, &error)) return false;
      choice.map = value.isEmpty() ? std::nullopt : std::optional(map);
      return true;
    }
    const QRegularExpressionMatch m = inputKey.match(key);
    if (!m.hasMatch()) return false;
    const int n = m.captured(1).toInt();
    const auto v = Number(value);
    const bool volts = m.captured(2) == QLatin1String("volts");
    // Volts must be above zero, while a corner may be zero; input numbers outside 1..64, such as
    // input0_volts or input65_corner, are refused.
    if (n < 1 || n > kMaxInputs || !v || !(volts ? *v > 0 : *v >= 0)) return false;
    // Read, change one field, write back, so input1_volts and input1_corner on separate lines
    // combine into one entry.
    SoundInputCal cal = choice.Input(n);
    (volts ? cal.voltsFullScale : cal.cornerHz) = *v;
    choice.SetInput(n, cal);
    return true;
  });
  return result;
}

ModuleLoad LoadModuleConfig(const QString& path, ModuleChoice& choice) {
  const std::optional<QByteArray> content = ReadSettingsFile(path);
  if (!content) return {};
  return ParseModuleConfig(*content, choice);
}

QStringList ModuleConfigLines(const ModuleChoice& choice) {
  QStringList lines{
      QStringLiteral("module=") + ModuleToken(choice.kind),
      QStringLiteral("device=") + choice.device,
      QStringLiteral("channels=") + (choice.map ? ChannelMapText(*choice.map) : QString())};
  // Every stored input is written, including default entries that SetInput added to fill gaps.
  for (size_t i = 0; i < choice.inputs.size(); ++i) {
    const int n = int(i + 1);
    lines
        << QStringLiteral("input%1_volts=%2").arg(n).arg(Shortest(choice.inputs[i].voltsFullScale))
        << QStringLiteral("input%1_corner=%2").arg(n).arg(Shortest(choice.inputs[i].cornerHz));
  }
  return lines;
}

bool SaveModuleConfig(const QString& path, const ModuleChoice& choice, QString* error) {
  return WriteTextLines(path, ModuleConfigLines(choice), error);
}

QString ModuleConfigPath() { return JoinPath(Paths().WorkDir, kModuleConfigName); }

}  // namespace vintor
