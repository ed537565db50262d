// vintor-cli rig: the simulated rotor behind the simulated module, shown and changed through
// its parameter file, so that a script can balance it without windows.
#include <QJsonArray>
#include <QJsonObject>
#include <cmath>
#include <complex>
#include <numbers>

#include "app/cli/CliCommand.h"
#include "app/cli/CliFiles.h"
#include "app/cli/CliTerminal.h"
#include "platform/SimAdc.h"
#include "platform/SimRig.h"

namespace vintor::cli {
namespace {

// Upper bound for --blades in rig attach.
constexpr long long kMaxBlades = 1000;

// Gives degrees in [0, 360): -π/2 becomes -90, then 270. The last test catches a tiny negative
// angle such as -1e-15 rad, where adding 360 rounds to exactly 360.0, which is then returned as 0.
double Degrees(double radians) {
  double d = radians * 180.0 / std::numbers::pi;
  if (d < 0) d += 360.0;
  return d >= 360.0 ? d - 360.0 : d;
}

// Magnitude and angle of v under the two key names the caller chooses, the angle in degrees from 0
// to below 360.
QJsonObject PolarJson(std::complex<double> v, const char* amount, const char* angle) {
  return {{QLatin1String(amount), std::abs(v)}, {QLatin1String(angle), Degrees(std::arg(v))}};
}

// The config's problems are printed as lines and also kept in the JSON's problems array. Masses
// are numbered from 1 in list order, and a mass whose own radius is not above 0 shows its plane's
// radius. Influence keys are "11", "12", "21" and "22". A bearing with no resonance speed above 0
// is null, and rpm_end is null while RpmEnd is negative.
QJsonObject RigJson(const QString& action, const SimRig& rig) {
  QStringList problems;
  const SimConfig c = rig.Config(&problems);
  for (const QString& p : problems) PrintLine(rig.Path() + QStringLiteral(": ") + p);

  QJsonObject keys;
  for (const auto& [key, value] : rig.Keys()) keys[key] = value;
  QJsonArray planes;
  for (int j = 0; j < 2; ++j) {
    const SimPlane& p = c.Plane[j];
    QJsonArray masses;
    int index = 0;
    for (const SimMass& m : p.Masses) {
      masses.append(QJsonObject{{"index", ++index},
                                {"grams", m.Grams},
                                {"angle", m.AngleDeg},
                                {"radius", m.RadiusMm > 0 ? m.RadiusMm : p.RadiusMm}});
    }
    QJsonObject plane{
        {"plane", j + 1},
        {"radius", p.RadiusMm},
        {"unbalance", QJsonObject{{"gmm", p.Unbalance.Amount}, {"angle", p.Unbalance.AngleDeg}}},
        {"masses", masses},
        {"total", PolarJson(SimPlaneUnbalance(c, j), "gmm", "angle")}};
    planes.append(plane);
  }
  QJsonObject influence;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      influence[QStringLiteral("%1%2").arg(i + 1).arg(j + 1)] = QJsonObject{
          {"amplitude", c.Influence[i][j].Amount}, {"phase", c.Influence[i][j].AngleDeg}};
  const std::complex<double> v1 = SimVibration1x(c, 0), v2 = SimVibration1x(c, 1);
  auto vibration = [](std::complex<double> a, std::complex<double> b) {
    return QJsonObject{{"V1o", std::abs(a)},
                       {"F1", Degrees(std::arg(a))},
                       {"V2o", std::abs(b)},
                       {"F2", Degrees(std::arg(b))}};
  };
  QJsonArray resonance;
  for (int b = 0; b < 2; ++b) {
    const SimResonance& r = c.Resonance[b];
    resonance.append(r.Rpm > 0 ? QJsonValue(QJsonObject{
                                     {"bearing", b + 1}, {"rpm", r.Rpm}, {"damping", r.Damping}})
                               : QJsonValue());
  }
  QJsonObject speed{{"rpm", c.Rpm},
                    {"rpm_end", c.RpmEnd >= 0 ? QJsonValue(c.RpmEnd) : QJsonValue()},
                    {"ramp_time", c.RampTime},
                    {"ramp_shape", SimRampShapeName(c.RampShape)}};

  QJsonObject out{{"action", action},
                  {"file", rig.Path()},
                  {"exists", rig.Exists()},
                  {"keys", keys},
                  {"rpm", c.Rpm},
                  {"planes", planes},
                  {"influence", influence},
                  {"speed", speed},
                  {"resonance", resonance},
                  {"vibration", vibration(v1, v2)},
                  {"problems", QJsonArray::fromStringList(problems)}};
  // What the rotor does at the end of a speed change.
  if (c.RpmEnd >= 0)
    out["vibrationEnd"] =
        vibration(SimVibration1xAt(c, 0, c.RpmEnd), SimVibration1xAt(c, 1, c.RpmEnd));
  return out;
}

// nullopt when --plane is absent, not a whole number, or neither 1 nor 2.
std::optional<int> ReadPlane(const ParsedArgs& p) {
  const auto plane = ToInt(p.Value("plane"));
  if (!plane || (*plane != 1 && *plane != 2)) return std::nullopt;
  return int(*plane);
}

// Reads the options of "rig attach" into a mass; an error text when they are off.
QString ReadMass(const ParsedArgs& p, SimMass* mass) {
  const auto grams = ToDouble(p.Value("mass"));
  // Grams may be negative; only 0 or a non-number is refused.
  if (!grams || *grams == 0.0) return "--mass needs a number of grams other than 0";
  mass->Grams = *grams;
  if (p.Has("radius")) {
    const auto radius = ToDouble(p.Value("radius"));
    if (!radius || *radius <= 0.0) return "--radius needs a number of mm above 0";
    mass->RadiusMm = *radius;
  }
  // Giving only one of --blade and --blades still counts as by blade, so the other is then
  // reported missing by the number checks below.
  const bool byBlade = p.Has("blade") || p.Has("blades");
  // Both the angle and the blade form, or neither, is refused.
  if (byBlade == p.Has("angle")) return "give either --angle DEG or --blade K --blades N";
  if (!byBlade) {
    const auto angle = ToDouble(p.Value("angle"));
    if (!angle) return "--angle needs a number of degrees";
    mass->AngleDeg = *angle;
    return QString();
  }
  const auto blades = ToInt(p.Value("blades"));
  // --blades is checked first because it bounds --blade: --blades 12 --blade 13 is refused.
  if (!blades || *blades < 1 || *blades > kMaxBlades)
    return QStringLiteral("--blades needs a whole number from 1 to %1").arg(kMaxBlades);
  const auto blade = ToInt(p.Value("blade"));
  if (!blade || *blade < 1 || *blade > *blades)
    return QStringLiteral("--blade needs a whole number from 1 to %1").arg(*blades);
  mass->AngleDeg = SimRig::BladeAngle(int(*blade), int(*blades));
  return QString();
}

int RunRig(const QStringList& args) {
  // The action word picks which options ParseArgs accepts; an unknown action is refused before any
  // option is read.
  if (args.isEmpty()) return UsageError("rig needs show, attach, remove, clear or set");
  const QString action = args.first();
  QStringList options = {"dir", "sim-file"};
  if (action == "attach")
    options << "plane"
            << "mass"
            << "angle"
            << "radius"
            << "blade"
            << "blades";
  else if (action == "remove")
    options << "plane"
            << "index";
  else if (action == "clear")
    options << "plane";
  else if (action != "show" && action != "set")
    return UsageError("unknown rig action " + action);
  const ParsedArgs p = ParseArgs(args.mid(1), options, {});
  if (!p.error.isEmpty()) return UsageError(p.error);
  // Only set takes positional words (its KEY=VALUE items).
  if (action != "set" && !p.positional.isEmpty())
    return UsageError("unexpected argument " + p.positional.first());
  QString dir, simFile;
  if (const QString bad = ResolveWorkDir(p, &dir, &simFile, /*newSimFile=*/true); !bad.isEmpty())
    return UsageError(bad);

  // The rig file is rewritten in place: it is its own input, but may be nothing else.
  if (action != "show") {
    // For every action but show the rig file is written back, so it is checked as an output with
    // no other inputs; show only reads.
    if (const QString bad = RefusedOutputs({simFile}, {}, dir); !bad.isEmpty())
      return UsageError(bad);
  }
  SimRig rig;
  QString error;
  // A file that cannot be loaded stops every action, show included, with kExitFailed.
  if (!rig.Load(simFile, &error)) {
    PrintLine(simFile + QStringLiteral(": ") + error);
    return kExitFailed;
  }

  if (action == "attach") {
    const auto plane = ReadPlane(p);
    if (!plane) return UsageError("--plane must be 1 or 2");
    SimMass mass;
    if (const QString bad = ReadMass(p, &mass); !bad.isEmpty()) return UsageError(bad);
    if (const QString bad = rig.Attach(*plane, mass); !bad.isEmpty()) return UsageError(bad);
  } else if (action == "remove") {
    const auto plane = ReadPlane(p);
    if (!plane) return UsageError("--plane must be 1 or 2");
    const auto index = ToInt(p.Value("index"));
    // --index counts from 1 within the chosen plane: with 3 masses it may be 1 to 3.
    const int count = int(rig.Masses(*plane).size());
    if (!index || *index < 1 || *index > count)
      return UsageError(QStringLiteral("--index must be a mass of plane %1, from 1 to %2")
                            .arg(*plane)
                            .arg(count));
    rig.Remove(*plane, int(*index));
  } else if (action == "clear") {
    // 0 is passed to Clear when --plane is absent, otherwise the chosen plane 1 or 2.
    int plane = 0;
    if (p.Has("plane")) {
      const auto chosen = ReadPlane(p);
      if (!chosen) return UsageError("--plane must be 1 or 2");
      plane = *chosen;
    }
    rig.Clear(plane);
  } else if (action == "set") {
    if (p.positional.isEmpty()) return UsageError("rig set needs KEY=VALUE");
    // All or nothing: the file is written only when every setting is good.
    for (const QString& item : p.positional) {
      const qsizetype eq = item.indexOf(QLatin1Char('='));
      // The key is the text before the first '=', so "a=b=c" sets a to "b=c"; eq <= 0 refuses a
      // word with no '=' or an empty key. Each Set changes only the loaded rig, so a bad item
      // returns before Save.
      if (eq <= 0) return UsageError("rig set needs KEY=VALUE, not " + item);
      if (const QString bad = rig.Set(item.left(eq), item.mid(eq + 1)); !bad.isEmpty())
        return UsageError(bad);
    }
  }

  // show never saves; the other actions save before printing, so the JSON describes the file as
  // written.
  if (action != "show" && !rig.Save(&error)) {
    PrintLine(simFile + QStringLiteral(": ") + error);
    return kExitFailed;
  }
  PrintJson(RigJson(action, rig));
  return kExitOk;
}

Registrar reg{{"rig",
               "rig show | attach --plane 1|2 --mass G (--angle DEG | --blade K --blades N) "
               "[--radius MM] | remove --plane P --index I | clear [--plane P] | "
               "set KEY=VALUE ... [--dir WORKDIR] [--sim-file FILE]",
               RunRig}};

}  // namespace
}  // namespace vintor::cli
