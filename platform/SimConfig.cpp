/*
 * Reads and writes the simulator's parameter text. ParseSimConfig works line by line: it drops
 * text after '#', looks each key = value up in the table SimKeys builds, and lets that key's
 * setter check the value's range and write it straight into the config. The mass lists masses1 and
 * masses2 go through ParseSimMasses instead. A bad or unknown line leaves its setting unchanged
 * and adds a numbered message, while the other lines still apply. The name tables and Format
 * functions produce text in the forms the parser reads.
 */
#include "platform/SimConfig.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

namespace vintor {
namespace {

// SimCallName searches this table by value and SimCallFromName by name, ignoring case.
const std::pair<SimCall, const char*> kCallNames[] = {
    {SimCall::None, "none"},
    {SimCall::CreateLInstance, "CreateLInstance"},
    {SimCall::OpenLDevice, "OpenLDevice"},
    {SimCall::ReleaseLInstance, "ReleaseLInstance"},
    {SimCall::GetModuleHandle, "GetModuleHandle"},
    {SimCall::GetModuleName, "GetModuleName"},
    {SimCall::GetUsbSpeed, "GetUsbSpeed"},
    {SimCall::GET_ADC_PARS, "GET_ADC_PARS"},
    {SimCall::SET_ADC_PARS, "SET_ADC_PARS"},
    {SimCall::START_ADC, "START_ADC"},
    {SimCall::STOP_ADC, "STOP_ADC"},
    {SimCall::ReadData, "ReadData"},
    {SimCall::GET_MODULE_DESCRIPTION, "GET_MODULE_DESCRIPTION"},
    {SimCall::CancelIo, "CancelIo"},
};

// Parsing uses the C locale, so the decimal point is always '.' whatever the system language;
// non-finite results are refused.
std::optional<double> Number(const QString& text) {
  bool ok = false;
  const double v = QLocale::c().toDouble(text, &ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// "amount@degrees" (or a lone amount at 0 degrees) with the amount in [lo, hi].
std::optional<SimPolar> PolarValue(const QString& text, double lo, double hi) {
  // "12.5@90" gives 12.5 at 90 degrees and "3" gives 3 at 0, while "1@2@3" is refused. An angle
  // beyond ±1e6 is refused rather than wrapped.
  const QStringList parts = text.split(QLatin1Char('@'));
  if (parts.size() > 2) return std::nullopt;
  const auto amount = Number(parts[0].trimmed());
  if (!amount || *amount < lo || *amount > hi) return std::nullopt;
  SimPolar p{*amount, 0.0};
  if (parts.size() == 2) {
    const auto angle = Number(parts[1].trimmed());
    if (!angle || std::fabs(*angle) > 1e6) return std::nullopt;
    p.AngleDeg = *angle;
  }
  return p;
}

}  // namespace

// With no format given, to_chars writes the shortest text that reads back to the same double,
// locale-free: 0.1 gives "0.1" and 1e20 gives "1e+20".
QString FormatSimNumber(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return QString::fromLatin1(buffer, result.ptr - buffer);
}

// Entries are separated by ';' and blank ones are skipped; each is grams@angle or
// grams@angle@radius, where a given radius must lie in (0, 1e6]. `masses` is appended to, not
// cleared. For "5@0; x@1; 2@90@50", two masses are added and "x@1" goes to `bad` when it is not
// null.
void ParseSimMasses(const QString& text, std::vector<SimMass>* masses, QStringList* bad) {
  for (const QString& item : text.split(QLatin1Char(';'))) {
    const QString entry = item.trimmed();
    if (entry.isEmpty()) continue;
    const QStringList parts = entry.split(QLatin1Char('@'));
    // radius starts with a value of 0, so a two-part entry passes the radius check and the mass
    // gets radius 0.
    std::optional<double> grams, angle, radius = 0.0;
    if (parts.size() == 2 || parts.size() == 3) {
      grams = Number(parts[0].trimmed());
      angle = Number(parts[1].trimmed());
      if (parts.size() == 3) radius = Number(parts[2].trimmed());
    }
    if (!grams || !angle || !radius || std::fabs(*grams) > 1e6 || std::fabs(*angle) > 1e6 ||
        (parts.size() == 3 && !(*radius > 0 && *radius <= 1e6))) {
      if (bad) *bad << entry;
      continue;
    }
    masses->push_back({*grams, *angle, *radius});
  }
}

QString FormatSimMasses(const std::vector<SimMass>& masses) {
  QStringList items;
  for (const SimMass& m : masses) {
    QString item = FormatSimNumber(m.Grams) + QLatin1Char('@') + FormatSimNumber(m.AngleDeg);
    // A radius of 0 is left out, giving the two-part form that reads back as 0.
    if (m.RadiusMm > 0) item += QLatin1Char('@') + FormatSimNumber(m.RadiusMm);
    items << item;
  }
  return items.join(QStringLiteral("; "));
}

QString SimTachoFaultName(SimTachoFault fault) {
  switch (fault) {
    case SimTachoFault::None:
      return QStringLiteral("none");
    case SimTachoFault::NoSignal:
      return QStringLiteral("no_signal");
    case SimTachoFault::Bounce:
      return QStringLiteral("bounce");
  }
  // Reached only for a value outside the named cases.
  return QString();
}

// On no match, *fault is left as it was.
bool SimTachoFaultFromName(const QString& name, SimTachoFault* fault) {
  for (SimTachoFault f : {SimTachoFault::None, SimTachoFault::NoSignal, SimTachoFault::Bounce}) {
    if (name.compare(SimTachoFaultName(f), Qt::CaseInsensitive) == 0) {
      *fault = f;
      return true;
    }
  }
  return false;
}

QString SimRampShapeName(SimRampShape shape) {
  // Every value other than Coast is named "linear".
  return shape == SimRampShape::Coast ? QStringLiteral("coast") : QStringLiteral("linear");
}

bool SimRampShapeFromName(const QString& name, SimRampShape* shape) {
  for (SimRampShape s : {SimRampShape::Linear, SimRampShape::Coast}) {
    if (name.compare(SimRampShapeName(s), Qt::CaseInsensitive) == 0) {
      *shape = s;
      return true;
    }
  }
  return false;
}

QString SimCallName(SimCall call) {
  for (const auto& [c, name] : kCallNames)
    if (c == call) return QString::fromLatin1(name);
  // An unlisted value gives an empty text.
  return QString();
}

bool SimCallFromName(const QString& name, SimCall* call) {
  for (const auto& [c, n] : kCallNames) {
    if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) {
      *call = c;
      return true;
    }
  }
  return false;
}

namespace {

using Setter = std::function<bool(const QString&)>;

// Every key of the parameter file but the mass lists, each with what reads its value into `c`.
std::map<QString, Setter> SimKeys(SimConfig& c) {
  // The setters hold pointers into `c`, so the map is usable only while that config lives. Ranges
  // are inclusive, and a rejected value leaves the field untouched.
  auto real = [](double* field, double lo, double hi) -> Setter {
    return [=](const QString& v) {
      const auto x = Number(v);
      if (!x || *x < lo || *x > hi) return false;
      *field = *x;
      return true;
    };
  };
  auto whole = [](int* field, int lo, int hi) -> Setter {
    return [=](const QString& v) {
      bool ok = false;
      // Only plain decimal integers are read; text such as "1e3" is refused.
      const int x = QLocale::c().toInt(v, &ok);
      if (!ok || x < lo || x > hi) return false;
      *field = x;
      return true;
    };
  };
  auto flag = [](bool* field) -> Setter {
    return [=](const QString& v) {
      // Case is ignored, so "Yes", "TRUE" and "1" all set true.
      const QString l = v.toLower();
      if (l == QLatin1String("1") || l == QLatin1String("yes") || l == QLatin1String("true"))
        *field = true;
      else if (l == QLatin1String("0") || l == QLatin1String("no") || l == QLatin1String("false"))
        *field = false;
      else
        return false;
      return true;
    };
  };
  // The bound for values with no natural limit; its negative bounds the signed ones.
  constexpr double kBig = 1e6;
  std::map<QString, Setter> keys = {
      {QStringLiteral("seed"),
       [&c](const QString& v) {
         bool ok = false;
         // Base 0 follows the prefix: "0x10" and "16" both give 16, and a leading 0 means octal.
         const qulonglong x = v.toULongLong(&ok, 0);
         if (ok) c.Seed = x;
         return ok;
       }},
      {QStringLiteral("rpm"), real(&c.Rpm, 0, 60000)},
      {QStringLiteral("rpm_end"), real(&c.RpmEnd, 0, 60000)},
      {QStringLiteral("ramp_time"), real(&c.RampTime, 0, kBig)},
      {QStringLiteral("ramp_shape"),
       [&c](const QString& v) { return SimRampShapeFromName(v, &c.RampShape); }},
      {QStringLiteral("rpm_wander"), real(&c.RpmWander, 0, kBig)},
      {QStringLiteral("wander_time"), real(&c.WanderTime, 0, kBig)},
      {QStringLiteral("tacho_height"), real(&c.TachoHeightMv, -kBig, kBig)},
      {QStringLiteral("tacho_width"), real(&c.TachoWidthDeg, 0, 360)},
      {QStringLiteral("tacho_noise"), real(&c.TachoNoiseMv, 0, kBig)},
      {QStringLiteral("tacho_fault"),
       [&c](const QString& v) { return SimTachoFaultFromName(v, &c.TachoFault); }},
      {QStringLiteral("tacho_bounce_time"), real(&c.TachoBounceMs, 0, 1000)},
      {QStringLiteral("pace"), real(&c.Pace, 0, kBig)},
      {QStringLiteral("pattern"),
       [&c](const QString& v) {
         // Unlike the flag and name keys, these words must be lower case.
         if (v == QLatin1String("rotor"))
           c.CounterPattern = false;
         else if (v == QLatin1String("counter"))
           c.CounterPattern = true;
         else
           return false;
         return true;
       }},
      {QStringLiteral("usb_high_speed"), flag(&c.UsbHighSpeed)},
      {QStringLiteral("module_slot"), whole(&c.ModuleSlot, 0, 1 << 16)},
      {QStringLiteral("module_name"),
       [&c](const QString& v) {
         // Any text is accepted, even empty; GetModuleName later copies at most 7 bytes of it.
         c.ModuleName = v.toStdString();
         return true;
       }},
      {QStringLiteral("dll_version"),
       [&c](const QString& v) {
         // The value is either major.minor, packed as major << 16 | minor ("1.5" gives 65541), or
         // a single number read with base 0, so "0x10005" means the same. Any other count of parts
         // is refused.
         const QStringList parts = v.split(QLatin1Char('.'));
         bool ok1 = false, ok2 = true;
         if (parts.size() == 2) {
           const uint major = parts[0].toUInt(&ok1), minor = parts[1].toUInt(&ok2);
           if (ok1 && ok2 && major < 0x10000 && minor < 0x10000) c.DllVersion = major << 16 | minor;
         } else if (parts.size() == 1) {
           c.DllVersion = v.toUInt(&ok1, 0);
         }
         return ok1 && ok2;
       }},
      {QStringLiteral("fail_call"),
       [&c](const QString& v) { return SimCallFromName(v, &c.FailCall); }},
      {QStringLiteral("stop_fail_at"), whole(&c.StopFailAt, 0, 1 << 30)},
      {QStringLiteral("read_fail_at"), whole(&c.ReadFailAt, 0, 1 << 30)},
      {QStringLiteral("read_hang_at"), whole(&c.ReadHangAt, 0, 1 << 30)},
  };
  // A polar field is written only when the whole amount@angle text parses.
  auto polar = [](SimPolar* field, double lo, double hi) -> Setter {
    return [=](const QString& v) {
      const auto p = PolarValue(v, lo, hi);
      if (p) *field = *p;
      return p.has_value();
    };
  };
  // Keys made here include influence11, influence21, influence12 and influence22, where
  // influenceIJ sets Influence[I−1][J−1], so influence21 is Influence[1][0].
  for (int j = 1; j <= 2; ++j) {
    SimPlane& plane = c.Plane[j - 1];
    keys[QStringLiteral("unbalance%1").arg(j)] = polar(&plane.Unbalance, 0, kBig);
    keys[QStringLiteral("radius%1").arg(j)] = real(&plane.RadiusMm, 1e-6, kBig);
    keys[QStringLiteral("resonance%1").arg(j)] = real(&c.Resonance[j - 1].Rpm, 0, 60000);
    keys[QStringLiteral("damping%1").arg(j)] = real(&c.Resonance[j - 1].Damping, 0.001, 10);
    for (int i = 1; i <= 2; ++i)
      keys[QStringLiteral("influence%1%2").arg(i).arg(j)] =
          polar(&c.Influence[i - 1][j - 1], 0, kBig);
  }
  keys[QStringLiteral("unbalance_mid")] = polar(&c.MidUnbalance, 0, kBig);
  keys[QStringLiteral("influence_mid1")] = polar(&c.InfluenceMid[0], 0, kBig);
  keys[QStringLiteral("influence_mid2")] = polar(&c.InfluenceMid[1], 0, kBig);
  keys[QStringLiteral("bending_rpm")] = real(&c.Bending.Rpm, 0, 60000);
  keys[QStringLiteral("bending_damping")] = real(&c.Bending.Damping, 0.001, 10);
  // Keys are named ch1_… and ch2_…; for example ch2_dc sets Ch2.DcCodes.
  for (int ch = 1; ch <= 2; ++ch) {
    SimChannel& s = ch == 1 ? c.Ch1 : c.Ch2;
    const QString p = QStringLiteral("ch%1_").arg(ch);
    keys[p + "1x"] = real(&s.Amp1x, 0, kBig);
    keys[p + "1x_phase"] = real(&s.Phase1x, -kBig, kBig);
    keys[p + "2x"] = real(&s.Amp2x, 0, kBig);
    keys[p + "2x_phase"] = real(&s.Phase2x, -kBig, kBig);
    keys[p + "3x"] = real(&s.Amp3x, 0, kBig);
    keys[p + "3x_phase"] = real(&s.Phase3x, -kBig, kBig);
    keys[p + "noise"] = real(&s.Noise, 0, kBig);
    keys[p + "dc"] = real(&s.DcCodes, -kBig, kBig);
    keys[p + "sensitivity"] = real(&s.Sensitivity, 1e-6, kBig);
  }
  return keys;
}

// The mass lists stay out of SimKeys because a list is not one checked value, and ParseSimConfig
// handles them itself.
bool IsMassesKey(const QString& key) {
  return key == QLatin1String("masses1") || key == QLatin1String("masses2");
}

}  // namespace

// The whole table is built on a scratch config just to test membership. The match is exact, so the
// key must already be lower case.
bool IsSimConfigKey(const QString& key) {
  SimConfig scratch;
  return IsMassesKey(key) || SimKeys(scratch).count(key) != 0;
}

// Settings are applied on top of what *config already holds, and a later line for the same key
// overrides an earlier one.
QStringList ParseSimConfig(const QString& text, SimConfig* config) {
  SimConfig& c = *config;
  const std::map<QString, Setter> keys = SimKeys(c);
  QStringList errors;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    QString line = lines[i];
    // Everything from the first '#' on is dropped, even inside a value.
    const qsizetype hash = line.indexOf(QLatin1Char('#'));
    if (hash >= 0) line.truncate(hash);
    line = line.trimmed();
    if (line.isEmpty()) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Only the key is lower-cased, and values keep their case. A line without '=' is reported as
    // unknown under its whole text.
    const QString key = eq < 0 ? line : line.left(eq).trimmed().toLower();
    const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
    if (eq >= 0 && IsMassesKey(key)) {
      // A list replaces the plane's masses; an entry it cannot read is left out alone.
      std::vector<SimMass>& masses = c.Plane[key.back() == QLatin1Char('1') ? 0 : 1].Masses;
      QStringList bad;
      masses.clear();
      ParseSimMasses(value, &masses, &bad);
      for (const QString& b : bad)
        errors << QStringLiteral("line %1: bad mass \"%2\" for %3").arg(i + 1).arg(b, key);
      continue;
    }
    auto it = keys.find(key);
    // An empty value after '=' still reaches the setter, which module_name accepts and the numeric
    // keys refuse.
    if (eq < 0 || it == keys.end())
      errors << QStringLiteral("line %1: unknown setting \"%2\"").arg(i + 1).arg(key);
    else if (!it->second(value))
      errors << QStringLiteral("line %1: bad value \"%2\" for %3").arg(i + 1).arg(value, key);
  }
  return errors;
}

}  // namespace vintor
