/*
 * Keeps the parameter file as one Latin-1 character per byte and edits it line by line: Set checks
 * a value with ParseSimConfig, then rewrites the last line of its key, appends one or removes
 * them, and Save writes every line back with CR LF. Config and Keys turn the characters back into
 * bytes and read them as UTF-8; the mass helpers read a plane's list through Config, change it and
 * store it again with Set.
 */
#include "platform/SimRig.h"

#include <QFile>
#include <cmath>

#include "platform/FileGuard.h"
#include "platform/TextFile.h"

namespace vintor {
namespace {

struct KeyLine {
  QString key;        // lower case, empty when the line sets nothing
  qsizetype eq = -1;  // position of '='
};

// The same reading of a line as the simulator's: '#' starts a comment, then "key = value".
KeyLine ReadKey(const QString& line) {
  QString text = line;
  const qsizetype hash = text.indexOf(QLatin1Char('#'));
  if (hash >= 0) text.truncate(hash);
  const qsizetype eq = text.indexOf(QLatin1Char('='));
  // eq counts from the start of the whole line, since only the text after '#' was cut, so Keys and
  // Set can index the original line with it; "# a = b" gives no key.
  if (eq < 0) return {};
  return {text.left(eq).trimmed().toLower(), eq};
}

// The comment of a line with the blanks before it, or nothing.
QString CommentOf(const QString& line) {
  qsizetype hash = line.indexOf(QLatin1Char('#'));
  if (hash < 0) return QString();
  while (hash > 0 && line[hash - 1].isSpace()) --hash;
  // Keeps the blanks before '#', so "rpm = 1480   # fan" still ends in "   # fan" after its value
  // is rewritten.
  return line.mid(hash);
}

QString MassesKey(int plane) { return QStringLiteral("masses%1").arg(plane); }

}  // namespace

bool SimRig::Load(const QString& path, QString* error) {
  path_ = path;
  lines_.clear();
  exists_ = QFile::exists(path);
  if (!exists_) return true;
  QByteArray bytes;
  if (!ReadRegularFile(path, &bytes, error)) return false;
  QList<QByteArray> lines = bytes.split('\n');
  // A final newline leaves an empty last piece; dropping it keeps each Load and Save from adding a
  // blank line.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (QByteArray& l : lines) {
    if (l.endsWith('\r')) l.chop(1);
    lines_ << QString::fromLatin1(l);
  }
  return true;
}

bool SimRig::Save(QString* error) const {
  QByteArray bytes;
  for (const QString& l : lines_) bytes += l.toLatin1() + "\r\n";
  return ReplaceFile(path_, bytes, error);
}

SimConfig SimRig::Config(QStringList* problems) const {
  QByteArray bytes;
  for (const QString& l : lines_) bytes += l.toLatin1() + '\n';
  SimConfig config;
  const QStringList errors = ParseSimConfig(QString::fromUtf8(bytes), &config);
  if (problems) *problems = errors;
  return config;
}

std::vector<std::pair<QString, QString>> SimRig::Keys() const {
  std::vector<std::pair<QString, QString>> out;
  for (const QString& l : lines_) {
    const KeyLine k = ReadKey(l);
    if (k.key.isEmpty()) continue;
    QString value = l.mid(k.eq + 1);
    const qsizetype hash = value.indexOf(QLatin1Char('#'));
    if (hash >= 0) value.truncate(hash);
    out.emplace_back(k.key, QString::fromUtf8(value.trimmed().toLatin1()));
  }
  return out;
}

QString SimRig::Value(const QString& key) const {
  QString value;
  for (const auto& [k, v] : Keys())
    if (k == key.toLower()) value = v;
  return value;
}

int SimRig::LastLineOf(const QString& key) const {
  for (qsizetype i = lines_.size() - 1; i >= 0; --i)
    if (ReadKey(lines_[i]).key == key) return int(i);
  return -1;
}

QString SimRig::Set(const QString& key, const QString& value) {
  const QString k = key.trimmed().toLower();
  const QString v = value.trimmed();
  if (k.isEmpty() || k.contains(QLatin1Char('=')) || k.contains(QLatin1Char('#')) ||
      k.contains(QLatin1Char(' ')))
    return QStringLiteral("bad key \"%1\"").arg(key);
  if (v.contains(QLatin1Char('#')) || v.contains(QLatin1Char('\n')) ||
      v.contains(QLatin1Char('\r')))
    return QStringLiteral("bad value \"%1\" for %2").arg(value, k);
  if (!IsSimConfigKey(k)) return QStringLiteral("unknown setting \"%1\"").arg(k);
  if (!v.isEmpty()) {
    // Checked the way the simulator will read it.
    SimConfig scratch;
    // Parsing just this one line on a scratch config gives the messages the simulator would give
    // for it.
    if (!ParseSimConfig(k + QStringLiteral(" = ") + v, &scratch).isEmpty())
      return QStringLiteral("bad value \"%1\" for %2").arg(v, k);
  }

  // Stored as one character per byte, the inverse of the UTF-8 reading in Config and Keys.
  const QString stored = QString::fromLatin1(v.toUtf8());
  if (v.isEmpty()) {
    // Walks backwards so removeAt does not shift lines still to visit; every line of the key goes,
    // so an earlier one cannot take over, and a line with a comment keeps only the comment.
    for (qsizetype i = lines_.size() - 1; i >= 0; --i) {
      if (ReadKey(lines_[i]).key != k) continue;
      const QString comment = CommentOf(lines_[i]).trimmed();
      if (comment.isEmpty())
        lines_.removeAt(i);
      else
        lines_[i] = comment;
    }
    return QString();
  }
  const int at = LastLineOf(k);
  if (at < 0) {
    lines_ << k + QStringLiteral(" = ") + stored;
    return QString();
  }
  QString& line = lines_[at];
  // The name keeps its spelling as written, so "RPM = 1" is still "RPM = ..." after the edit.
  const QString name = line.left(ReadKey(line).eq).trimmed();
  line = name + QStringLiteral(" = ") + stored + CommentOf(line);
  return QString();
}

std::vector<SimMass> SimRig::Masses(int plane) const {
  if (plane < 1 || plane > 2) return {};
  return Config().Plane[plane - 1].Masses;
}

void SimRig::SetMasses(int plane, const std::vector<SimMass>& masses) {
  Set(MassesKey(plane), FormatSimMasses(masses));
}

QString SimRig::Attach(int plane, const SimMass& mass) {
  if (plane < 1 || plane > 2) return QStringLiteral("the plane is 1 or 2");
  if (!std::isfinite(mass.Grams) || mass.Grams == 0.0 || std::fabs(mass.Grams) > 1e6)
    return QStringLiteral("the mass must be a number other than 0");
  if (!std::isfinite(mass.AngleDeg) || std::fabs(mass.AngleDeg) > 1e6)
    return QStringLiteral("bad angle");
  if (!(mass.RadiusMm >= 0.0 && mass.RadiusMm <= 1e6))
    return QStringLiteral("the radius must be above 0");
  SimMass m = mass;
  // fmod keeps the sign: -30 stays -30 and becomes 330 below; 720 becomes 0.
  m.AngleDeg = std::fmod(m.AngleDeg, 360.0);
  if (m.AngleDeg < 0) m.AngleDeg += 360.0;
  // fmod(-360, 360) is -0.0, which is not below 0; adding 0.0 makes it +0.0.
  m.AngleDeg += 0.0;  // no "-0"
  std::vector<SimMass> masses = Masses(plane);
  masses.push_back(m);
  SetMasses(plane, masses);
  return QString();
}

bool SimRig::Remove(int plane, int index) {
  std::vector<SimMass> masses = Masses(plane);
  if (index < 1 || index > int(masses.size())) return false;
  masses.erase(masses.begin() + (index - 1));
  SetMasses(plane, masses);
  return true;
}

void SimRig::Clear(int plane) {
  for (int p = 1; p <= 2; ++p)
    if (plane == 0 || plane == p) Set(MassesKey(p), QString());
}

QString SimRig::RunAt(const QString& path, double rpm) {
  SimRig rig;
  QString error;
  if (!rig.Load(path, &error)) return error;
  // With ramp_time 0 SimSpeedAt takes the whole ramp at once, so every recording runs at rpm_end
  // from its first frame while Rpm, the reference speed, is left alone.
  QString why = rig.Set(QStringLiteral("rpm_end"), FormatSimNumber(rpm));
  if (why.isEmpty()) why = rig.Set(QStringLiteral("ramp_time"), QStringLiteral("0"));
  // Save runs only after both Sets succeed, so a refused value leaves the file untouched.
  if (why.isEmpty() && !rig.Save(&error)) why = error;
  return why;
}

double SimRig::BladeAngle(int blade, int blades) {
  // Blade 3 of 8: 2 * 360 / 8 = 90 degrees; no blades gives 0.
  return blades > 0 ? (blade - 1) * 360.0 / blades : 0.0;
}

}  // namespace vintor
