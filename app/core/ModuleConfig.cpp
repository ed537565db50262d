#include "app/core/ModuleConfig.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

#include "measurement/MeasState.h"
#include "platform/Cp1251.h"
#include "platform/TextFile.h"

namespace vintor {
namespace {

// How many inputs a card may have in the file.
constexpr int kMaxInputs = 64;

std::optional<double> Number(const QString& text) {
  bool ok = false;
  const double v = QLocale::c().toDouble(text, &ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

QString Shortest(double v) { return QLocale::c().toString(v, 'g', 15); }

}  // namespace

SoundInputCal ModuleChoice::Input(int number) const {
  if (number < 1 || size_t(number) > inputs.size()) return {};
  return inputs[size_t(number - 1)];
}

void ModuleChoice::SetInput(int number, const SoundInputCal& cal) {
  if (number < 1 || number > kMaxInputs) return;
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
  ModuleLoad result;
  result.read = true;
  static const QRegularExpression inputKey(QStringLiteral("^input(\\d+)_(volts|corner)$"));
  int number = 0;
  for (QByteArray raw : content.split('\n')) {
    ++number;
    if (raw.endsWith('\r')) raw.chop(1);
    const QString line = DecodeCp1251(raw).trimmed();
    if (line.isEmpty()) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const QString key = line.left(eq).trimmed();
    const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
    bool understood = eq > 0;
    if (!understood) {
    } else if (key == QLatin1String("module")) {
      const auto kind = ModuleFromToken(value);
      if (kind) choice.kind = *kind;
      understood = kind.has_value();
    } else if (key == QLatin1String("device")) {
      choice.device = value;
    } else if (key == QLatin1String("channels")) {
      AcqChannelMap map;
      QString error;
      understood = value.isEmpty() || ParseChannelMap(value, 0, &map, &error);
      if (understood) choice.map = value.isEmpty() ? std::nullopt : std::optional(map);
    } else if (const auto m = inputKey.match(key); m.hasMatch()) {
      const int n = m.captured(1).toInt();
      const auto v = Number(value);
      const bool volts = m.captured(2) == QLatin1String("volts");
      understood = n >= 1 && n <= kMaxInputs && v && (volts ? *v > 0 : *v >= 0);
      if (understood) {
        SoundInputCal cal = choice.Input(n);
        (volts ? cal.voltsFullScale : cal.cornerHz) = *v;
        choice.SetInput(n, cal);
      }
    } else {
      understood = false;
    }
    if (!understood) result.problems << QStringLiteral("line %1: %2").arg(number).arg(line);
  }
  return result;
}

ModuleLoad LoadModuleConfig(const QString& path, ModuleChoice& choice) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray content = file.readAll();
  if (file.error() != QFileDevice::NoError) return {};
  return ParseModuleConfig(content, choice);
}

QStringList ModuleConfigLines(const ModuleChoice& choice) {
  QStringList lines{
      QStringLiteral("module=") + ModuleToken(choice.kind),
      QStringLiteral("device=") + choice.device,
      QStringLiteral("channels=") + (choice.map ? ChannelMapText(*choice.map) : QString())};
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
