// Analysis subcommands: the measurement processing, the spectra and the harmonics run on
// recordings already on disk (such as archived measurements), and the vibration meter's runs on
// the module. Results are printed as JSON.
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <csignal>
#include <cstdio>

#include "app/cli/CliCommand.h"
#include "app/cli/CliFiles.h"
#include "app/cli/CliTerminal.h"
#include "app/cli/CliUnits.h"
#include "app/core/ConfigFile.h"
#include "app/core/DisplayConfig.h"
#include "base/Formatting.h"
#include "measurement/MeasCycle.h"
#include "measurement/MeasObserver.h"
#include "measurement/MeasState.h"
#include "measurement/RawRecording.h"
#include "measurement/Spectrum.h"
#include "platform/Services.h"
#include "platform/SimAdc.h"
#include "platform/TextFile.h"

namespace vintor::cli {

QString OneRecording(const ParsedArgs& p, QString* dat) {
  // An empty result means *dat holds the single recording. Any parse error wins over the count
  // check, and with two or more names the second is the one reported.
  if (!p.error.isEmpty()) return p.error;
  if (p.positional.size() != 1)
    return p.positional.isEmpty() ? QStringLiteral("name one recording FILE.dat")
                                  : QStringLiteral("unexpected argument ") + p.positional[1];
  *dat = p.positional[0];
  return QString();
}

// Sensitivities and offsets: Kavero.cfg when given, else 20, 20, 0, 0.
bool LoadSettings(const QString& configPath, QString& error) {
  SensorSettings& s = Settings();
  // Settings start from the defaults every time, so values from an earlier load never carry over
  // into this one.
  s = SensorSettings{20.0, 20.0, 0.0, 0.0, 100.0};
  if (configPath.isEmpty()) return true;
  if (const QString bad = BadInputFile(configPath); !bad.isEmpty()) {
    error = QStringLiteral("configuration file: ") + bad;
    return false;
  }
  SettingsTexts texts = InitialSettingsTexts();
  QString reason;
  // A file that cannot be read and a value that is no number give different messages.
  switch (LoadSensorConfig(configPath, s, texts, DecimalSeparator(), &reason)) {
    case ConfigLoad::NotRead:
      error = QStringLiteral("cannot read configuration file %1: %2").arg(configPath, reason);
      return false;
    case ConfigLoad::BadValue:
      error = QStringLiteral("configuration file %1 holds a value that is not a number")
                  .arg(configPath);
      return false;
    case ConfigLoad::Loaded:
      break;
  }
  // Sensitivities are checked after loading, as the window does before a run.
  if (!SensitivityUsable(s.Kpr1) || !SensitivityUsable(s.Kpr2)) {
    error = QStringLiteral(
                "configuration file %1: sensitivities must be above 0 (and not so near "
                "0 that a code reads as an infinite velocity)")
                .arg(configPath);
    return false;
  }
  return true;
}

// The measurement state starts afresh; the settings just loaded stay.
void ResetProgramStateKeepingSettings() {
  // ResetProgramState would also reset the settings, so they are copied out and put back.
  const SensorSettings keep = Settings();
  ResetProgramState();
  Settings() = keep;
}

// A recording named on the command line: an existing file holding at least one frame.
bool CheckRecording(const QString& path, QString& error) {
  error = BadInputFile(path);
  if (!error.isEmpty()) return false;
  // A file shorter than one raw frame is refused before any analysis reads it.
  if (QFileInfo(path).size() < kRawFrameBytes) {
    error = QStringLiteral("%1 holds no whole frame").arg(path);
    return false;
  }
  return true;
}

// Gain code from --par (first character of the file) or --gain; nullopt when neither is given.
bool ReadGain(const ParsedArgs& p, std::optional<int16_t>& gain, QString& error) {
  // --par and --gain are exclusive. With neither, gain stays empty and callers use 0 or the .par
  // beside the recording.
  if (p.Has("par") && p.Has("gain")) {
    error = QStringLiteral("give either --par or --gain, not both");
    return false;
  }
  if (p.Has("par")) {
    try {
      gain = ReadParFile(p.Value("par"));
    } catch (const MeasError& e) {
      error = QString::fromStdString(e.what());
      return false;
    }
  } else if (p.Has("gain")) {
    const auto g = ToInt(p.Value("gain"));
    // Only gain codes 0 to 3 are accepted.
    if (!g || *g < 0 || *g > 3) {
      error = QStringLiteral("--gain must be 0, 1, 2 or 3");
      return false;
    }
    gain = static_cast<int16_t>(*g);
  }
  return true;
}

namespace {

// The options every offline analysis shares: one recording, its gain code and the settings.
struct OfflineInput {
  QString dat;
  std::optional<int16_t> gain;
};

bool ReadOfflineInput(const ParsedArgs& p, OfflineInput& in, QString& error) {
  // The order matters: the recording and gain are checked before the settings are loaded. The
  // state is reset only after loading, so the settings survive, and the gain is set after the
  // reset, which would otherwise clear it.
  error = OneRecording(p, &in.dat);
  if (!error.isEmpty()) return false;
  if (!CheckRecording(in.dat, error) || !ReadGain(p, in.gain, error)) return false;
  if (!LoadSettings(p.Value("config"), error)) return false;
  ResetProgramStateKeepingSettings();
  Meas().GainCode = in.gain.value_or(0);
  Meas().AdcRate = 100.0;
  // Offline analyses read the named recording in place instead of Test.dat.
  Paths().TestDatPath = in.dat;
  return true;
}

double Rounded4(double v) { return FormatPicture(v, 4, QLatin1Char('.')).toDouble(); }

QJsonArray ListJson(const SpectrumData& d) {
  QJsonArray lines;
  // Each line is [frequency, channel 1, channel 2] for the first kListedBins bins, with the
  // amplitudes divided by kPeakToRms as in the window's list.
  for (int j = 0; j < kListedBins; ++j) {
    const auto i = static_cast<size_t>(j);
    lines.append(
        QJsonArray{j * d.df, Rounded4(d.p1[i] / kPeakToRms), Rounded4(d.p2[i] / kPeakToRms)});
  }
  return lines;
}

QJsonObject ResultsJson(const CycleDetails* d) {
  const MeasState& m = Meas();
  QJsonObject o;
  o["RPM"] = m.RPM;
  o["RevPeriod"] = m.RevPeriod;
  o["V1o"] = m.V1o;
  o["F1"] = m.F1;
  o["V2o"] = m.V2o;
  o["F2"] = m.F2;
  o["V1s"] = m.V1s;
  o["V2s"] = m.V2s;
  o["AdcMean1"] = m.AdcMean1;
  o["AdcMean2"] = m.AdcMean2;
  o["AdcPeak"] = m.AdcPeak;
  o["WrongTacho"] = m.WrongTacho;
  o["GainCode"] = m.GainCode;
  o["NextGainCode"] = m.NextGainCode;
  o["AverNum"] = m.AverNum;
  o["Dlit"] = m.Dlit;
  // With no details, as for the meter, only the measurement state fields are written.
  if (d) {
    o["RevLen"] = d->RevLen;
    o["First"] = d->First;
    o["Lend"] = d->Lend;
    QJsonArray marks;
    for (int32_t k : d->marks) marks.append(k);
    o["marks"] = marks;
  }
  return o;
}

// What every recording of one `measure` call shares.
struct MeasureOptions {
  // A --par given for a single recording is read into this gain by ReadGain.
  std::optional<int16_t> gain;  // --gain, or the --par of a single recording
  QString sighting;
  // Averaging count kept as text, as the cycle takes it through AverNumText.
  QString aver = QStringLiteral("64");
  QString output;
  std::optional<VibUnit> units;
};

}  // namespace

// The raw parameter file filed beside a recording: the same stem with ".par" (".PAR" beside
// an upper-case ".DAT").
QString ParBeside(const QString& dat) {
  // Only an exactly upper-case "DAT" suffix gets ".PAR": "run.DAT" gives run.PAR, while "run.dat"
  // and "run.Dat" give run.par. A name with no suffix gets ".par" appended.
  const QString suffix = QFileInfo(dat).suffix();
  const QString par =
      suffix == QLatin1String("DAT") ? QStringLiteral("PAR") : QStringLiteral("par");
  if (suffix.isEmpty()) return dat + QLatin1Char('.') + par;
  return dat.left(dat.size() - suffix.size()) + par;
}

namespace {

// One recording measured as the program measures it: the sighting file first when there is
// one, then the working file with the gain code it was recorded with. Returns false with the
// reason when the recording cannot be measured, or (`resultFailed`) when it gave a result that
// is no number.
bool MeasureRecording(const QString& dat, const MeasureOptions& o, QJsonObject& out, QString& error,
                      bool* resultFailed) {
  *resultFailed = false;
  if (!CheckRecording(dat, error)) return false;
  int16_t gain = 0;
  try {
    // A --gain or --par given on the command line wins over the .par beside the recording.
    gain = o.gain ? *o.gain : ReadParFile(ParBeside(dat));
  } catch (const MeasError& e) {
    error = QString::fromStdString(e.what());
    return false;
  }
  ResetProgramStateKeepingSettings();
  MeasState& m = Meas();
  m.GainCode = gain;
  m.AdcRate = 100.0;
  m.AverNumText = o.aver;
  m.NeedSighting = !o.sighting.isEmpty();
  // pass counts the acquisitions. Pass 0 exists only when there is a sighting file; every later
  // call points at the working recording.
  int pass = m.NeedSighting ? 0 : 1;
  CycleIo io;
  io.outputPath = o.output;
  io.pauseBeforeAveraging = false;
  io.mapRecordings = true;  // recordings at rest, read once
  io.acquire = [&] {
    if (pass == 0) {
      Paths().TestDatPath = o.sighting;
    } else {
      Paths().TestDatPath = dat;
      // The recorded gain is put back for the working pass, in case the sighting pass changed
      // GainCode.
      m.GainCode = gain;
    }
    m.GainText = QString::number(m.GainCode);
    // The acquisition only points at a file on disk and marks itself done, so the cycle reads
    // recordings instead of the module.
    m.AcqStatus = 1;
    ++pass;
  };
  CycleDetails details;
  try {
    MeasCycle(io, &details);
  } catch (const WriteError&) {
    throw;  // the recording was good: a failure, not a bad argument
  } catch (const MeasError& e) {
    error = QString::fromStdString(e.what());
    return false;
  }
  out = ResultsJson(&details);
  if (o.units) AddUnitFields(out, m, *o.units);
  out["file"] = dat;
  out["sighting"] = details.sightingRan;
  out["averaged"] = details.workingRan && details.averaged1.size() > 0;
  // Any non-finite member makes the whole result a failure, flagged through resultFailed.
  if (const QString bad = NonFiniteMember(out); !bad.isEmpty()) {
    error = QStringLiteral("the result %1 is not a finite number").arg(bad);
    *resultFailed = true;
    return false;
  }
  return true;
}

// measure FILE.dat ...: one JSON line per recording, in the order given. With several, a
// recording that cannot be measured gets a line with its reason and the others go on (exit 1);
// a single one is a bad argument then, as it always was.
int RunMeasure(const QStringList& args) {
  const ParsedArgs p =
      ParseArgs(args, {"par", "config", "aver", "gain", "sighting", "output", "units"}, {});
  if (!p.error.isEmpty()) return UsageError(p.error);
  const QStringList& files = p.positional;
  if (files.isEmpty()) return UsageError("name one recording FILE.dat or more");
  // With several recordings, --par and --output are refused, because both belong to one recording.
  const bool batch = files.size() > 1;
  if (batch && p.Has("par"))
    return UsageError(
        "--par names the parameter file of a single recording; "
        "with several, each takes the .par beside it");
  if (batch && p.Has("output"))
    return UsageError("--output takes the averaged revolution of a single recording");
  MeasureOptions o;
  QString error;
  if (!ReadGain(p, o.gain, error) || !ReadUnitsOption(p, o.units, error)) return UsageError(error);
  o.sighting = p.Value("sighting");
  if (p.Has("sighting") && !CheckRecording(o.sighting, error)) return UsageError(error);
  if (p.Has("aver")) {
    const auto n = ToInt(p.Value("aver"));
    // Averaging counts 1 to 100000 are accepted.
    if (!n || *n < 1 || *n > 100000) return UsageError("--aver must be a whole number from 1");
    o.aver = QString::number(*n);
  }
  if (p.Has("output")) {
    // The output is made absolute, its directory must exist, and RefusedOutputs checks it against
    // the recording, its parameter file, the configuration and the sighting file.
    o.output = QFileInfo(p.Value("output")).absoluteFilePath();
    if (!QFileInfo(QFileInfo(o.output).absolutePath()).isDir())
      return UsageError("no such directory for --output: " + o.output);
    const QStringList inputs = {files[0], p.Has("par") ? p.Value("par") : ParBeside(files[0]),
                                p.Value("config"), o.sighting};
    if (const QString bad = RefusedOutputs({o.output}, inputs, QDir::currentPath()); !bad.isEmpty())
      return UsageError(bad);
  }
  // Settings are loaded once, and each recording's reset keeps them.
  if (!LoadSettings(p.Value("config"), error)) return UsageError(error);

  int status = kExitOk;
  for (const QString& dat : files) {
    QJsonObject out;
    bool resultFailed = false;
    if (!MeasureRecording(dat, o, out, error, &resultFailed)) {
      // A single recording ends the command: a non-finite result throws ResultError, and any other
      // failure is a usage error. In a batch, the failure becomes that file's JSON line, the exit
      // status turns to failed and the loop goes on.
      if (!batch && resultFailed) throw ResultError(error);
      if (!batch) return UsageError(error);
      out = QJsonObject{{"file", dat}, {"error", error}};
      status = kExitFailed;
    }
    PrintJson(out);
  }
  return status;
}

int RunSpectrum(const QStringList& args) {
  const ParsedArgs p = ParseArgs(args, {"par", "config", "gain"}, {});
  OfflineInput in;
  QString error;
  if (!ReadOfflineInput(p, in, error)) return UsageError(error);
  try {
    // The meter takes the means the cycle found over the whole recording.
    const RawRecording rec = RawRecording::Read(in.dat);
    // The channel means come from the whole recording and are then passed to the spectrum.
    const ChannelMeans means = ChannelMeansOf(rec.data(), rec.frames());
    const SpectrumData d =
        MeterSpectrum(rec.data(), rec.frames(), means, ChanScale(1), ChanScale(2));
    QJsonObject out;
    out["file"] = in.dat;
    out["GainCode"] = Meas().GainCode;
    out["AdcMean1"] = means.mean1;
    out["AdcMean2"] = means.mean2;
    out["lines"] = ListJson(d);
    PrintJson(out);
  } catch (const MeasError& e) {
    return UsageError(QString::fromStdString(e.what()));
  }
  return kExitOk;
}

int RunHarmonics(const QStringList& args) {
  const ParsedArgs p = ParseArgs(args, {"par", "config", "gain", "revs"}, {});
  OfflineInput in;
  QString error;
  if (!ReadOfflineInput(p, in, error)) return UsageError(error);
  // --revs is checked only after the recording, gain and settings are accepted.
  if (!p.Has("revs")) return UsageError("harmonics needs --revs R");
  const auto revs = ToInt(p.Value("revs"));
  if (!revs || *revs < 1 || *revs > 1000000)
    return UsageError("--revs must be a whole number from 1");
  try {
    const RawRecording rec = RawRecording::Read(in.dat);
    const std::vector<ExtractedLine> lines =
        ExtractRevolutions(rec.data(), rec.frames(), static_cast<int>(*revs));
    std::vector<std::array<int32_t, 2>> columns;
    columns.reserve(lines.size());
    // Only the two channel columns of the extracted lines go to the analysis, which lists orders
    // up to 32.
    for (const ExtractedLine& l : lines) columns.push_back({l.c1, l.c2});
    const auto r =
        AnalyseHarmonics(columns, ChanScale(1), ChanScale(2), static_cast<int>(*revs), 32);
    // Too few points gives the window's message and a failed exit, not a usage error.
    if (!r) {
      PrintLine(QStringLiteral("Requare more points to calculate spectrum !!!"));
      return kExitFailed;
    }
    QJsonArray rows;
    for (const HarmonicRow& row : r->rows) {
      QJsonObject o;
      o["harmonic"] = row.label;
      o["ch1"] = Rounded4(row.h1 / kPeakToRms);
      o["ch2"] = Rounded4(row.h2 / kPeakToRms);
      rows.append(o);
    }
    QJsonObject out;
    out["file"] = in.dat;
    out["GainCode"] = Meas().GainCode;
    out["revs"] = static_cast<int>(*revs);
    out["j"] = r->j;
    out["N"] = r->N;
    out["q"] = r->q;
    out["lines"] = rows;
    PrintJson(out);
  } catch (const MeasError& e) {
    return UsageError(QString::fromStdString(e.what()));
  }
  return kExitOk;
}

int RunBandSpectrum(const QStringList& args) {
  const ParsedArgs p = ParseArgs(args, {"par", "config", "gain", "bandwidth"}, {});
  OfflineInput in;
  QString error;
  if (!ReadOfflineInput(p, in, error)) return UsageError(error);
  // An absent --bandwidth reaches BandwidthFromItem as an empty value and must be refused there to
  // continue.
  const auto bandwidth = BandwidthFromItem(p.Value("bandwidth"));
  if (!bandwidth) return UsageError("--bandwidth must be 64, 128, 320 or 640");
  try {
    const RawRecording rec = RawRecording::Read(in.dat);
    const SpectrumData d =
        BandSpectrum(rec.data(), rec.frames(), *bandwidth, ChanScale(1), ChanScale(2));
    QJsonObject out;
    out["file"] = in.dat;
    out["GainCode"] = Meas().GainCode;
    out["AdcRate"] = bandwidth->adcRate;
    out["m"] = bandwidth->m;
    out["df"] = bandwidth->df;
    out["AdcMean1"] = d.means.mean1;
    out["AdcMean2"] = d.means.mean2;
    out["lines"] = ListJson(d);
    PrintJson(out);
  } catch (const MeasError& e) {
    return UsageError(QString::fromStdString(e.what()));
  }
  return kExitOk;
}

int RunMeter(const QStringList& args) {
  const ParsedArgs p =
      ParseArgs(args, {"count", "aver", "dir", "sim-file", "units", "group", "support"}, {});
  if (!p.error.isEmpty()) return UsageError(p.error);
  if (!p.positional.isEmpty()) return UsageError("unexpected argument " + p.positional.first());
  // --count and --aver default to 1 and 64, and each accepts 1 to 100000.
  const auto count = ToInt(p.Value("count", "1"));
  if (!count || *count < 1 || *count > 100000)
    return UsageError("--count must be a whole number from 1");
  const auto aver = ToInt(p.Value("aver", "64"));
  if (!aver || *aver < 1 || *aver > 100000)
    return UsageError("--aver must be a whole number from 1");
  QString dir, simFile;
  if (const QString bad = ResolveWorkDir(p, &dir, &simFile); !bad.isEmpty()) return UsageError(bad);
  std::optional<VibUnit> units;
  QString error;
  if (!ReadUnitsOption(p, units, error)) return UsageError(error);
  // The machine group and support as the settings tab left them, unless given here.
  DisplayChoice display;
  const QString displayPath = JoinPath(dir, kDisplayConfigName);
  // Lines of the display configuration that are not understood are printed, but the run goes on
  // with what was read.
  for (const QString& problem : LoadDisplayConfig(displayPath, display).problems)
    PrintLine(displayPath + QStringLiteral(" ") + problem + QStringLiteral(": not understood"));
  if (!ReadZoneOptions(p, display, error)) return UsageError(error);

  // As at program start: the settings from the working directory's Kavero.cfg when it exists.
  const QString config = JoinPath(dir, QStringLiteral("Kavero.cfg"));
  QStringList outputs;
  // None of the files a run writes may be the configuration or the simulation file.
  for (const char* name : {"Test.dat", "Test.par", "Output.txt", "Garmoniki.txt"})
    outputs << JoinPath(dir, QString::fromLatin1(name));
  if (const QString bad = RefusedOutputs(outputs, {config, simFile}, dir); !bad.isEmpty())
    return UsageError(bad);
  // Kavero.cfg is used only when it exists; otherwise the default sensitivities apply.
  if (!LoadSettings(QFileInfo::exists(config) ? config : QString(), error))
    return UsageError(error);
  ResetProgramStateKeepingSettings();
  ProgramPaths& paths = Paths();
  paths.WorkDir = QDir::cleanPath(dir);
  MeasState& m = Meas();
  m.AdcRate = 100.0;
  m.AverNumText = QString::number(*aver);
  DefaultSimAdc().SetConfigFile(simFile);

  TerminalSession terminal;
  int status = kExitOk;
  // Runs stop after --count runs or when the terminal session reports an interrupt, whichever
  // comes first.
  for (long long run = 1; run <= *count && !TerminalSession::Interrupted(); ++run) {
    // One "Single" run of the vibration meter.
    paths.TestDatPath = JoinPath(paths.WorkDir, QStringLiteral("Test.dat"));
    paths.TestParPath = JoinPath(paths.WorkDir, QStringLiteral("Test.par"));
    m.StopRequested = false;
    // Each run starts at the gain code the previous cycle proposed.
    m.GainCode = m.NextGainCode;
    const bool sighting = m.NeedSighting;
    try {
      MeasCycle();
      // Sighting is dropped only after a run found a speed with a correct tacho signal, so a
      // failed sighting repeats on the next run.
      if (m.NeedSighting && m.RPM > 0 && !m.WrongTacho) m.NeedSighting = false;
      // The spectrum routine runs only when the acquisition did not fail.
      if (m.AcqStatus != -1) RunSpectrumRoutine(true);
    } catch (const WriteError&) {
      throw;
    } catch (const MeasError& e) {
      return UsageError(QString::fromStdString(e.what()));
    }
    QJsonObject out = ResultsJson(nullptr);
    if (units) AddUnitFields(out, m, *units);
    AddZoneFields(out, m, display);
    out["run"] = run;
    out["sighting"] = sighting;
    out["AcqStatus"] = m.AcqStatus;
    out["NeedSighting"] = m.NeedSighting;
    PrintJson(out);
    // A failed acquisition still prints its line, then ends the loop with a failed exit.
    if (m.AcqStatus == -1) {
      status = kExitFailed;
      break;
    }
  }
  return status;
}

// Each Registrar adds its subcommand name, usage text and handler when the program starts.
Registrar regMeasure{{"measure",
                      "measure FILE.dat [--par FILE.par] [--config Kavero.cfg] [--aver N] "
                      "[--gain G] [--sighting FILE.dat] [--output FILE] [--units U] | "
                      "measure A.dat B.dat ... [--config Kavero.cfg] [--aver N] [--gain G] "
                      "[--sighting FILE.dat] [--units U]",
                      RunMeasure}};
Registrar regSpectrum{{"spectrum",
                       "spectrum FILE.dat [--par FILE.par] [--config Kavero.cfg] [--gain G]",
                       RunSpectrum}};
Registrar regHarmonics{
    {"harmonics", "harmonics FILE.dat --revs R [--par FILE.par] [--config Kavero.cfg] [--gain G]",
     RunHarmonics}};
Registrar regBand{{"bandspectrum",
                   "bandspectrum FILE.dat --bandwidth 64|128|320|640 [--par FILE.par] "
                   "[--config Kavero.cfg] [--gain G]",
                   RunBandSpectrum}};
Registrar regMeter{
    {"meter",
     "meter [--count N] [--aver N] [--dir WORKDIR] [--sim-file FILE] "
     "[--units mm/s|mm/s-pk|in/s|in/s-pk|um-pp|g-pk] [--group 1|2 --support rigid|flexible]",
     RunMeter}};

}  // namespace
}  // namespace vintor::cli
