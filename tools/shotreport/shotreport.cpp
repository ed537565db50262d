// Writes a finished two-plane balancing job into WORKDIR as the program leaves one: Job2.json,
// Kavero.cfg and the runs' recordings in Arc/Arc1 (1x at the run's speed with a little 2x and
// noise). usage: shotreport WORKDIR
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

#include "balancing/core/JobJournal.h"

using namespace vintor;

namespace {

// Returns true only when the file opens and the whole buffer is written; a short write counts as
// failure, and an existing file is overwritten.
bool Put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Two seconds of frames; amplitudes in mm/s RMS at 20 mV per mm/s on the widest range.
QByteArray Recording(double rpm, double v1, double f1, double v2, double f2, unsigned seed) {
  // At 25000 frames per second (t = k / 25000 below), 50000 frames are two seconds.
  const int frames = 50000;
  // 20 mV per mm/s times 2047 codes per 5000 mV gives 8.188 codes per mm/s RMS, and the factor √2
  // turns RMS into peak: about 11.58 codes per mm/s.
  const double codesPerMmS = 20.0 * 2047 / 5000.0 * std::numbers::sqrt2;
  // Shaft angular speed in rad/s, e.g. 2973 rpm → about 311.3 rad/s.
  const double w = 2 * std::numbers::pi * rpm / 60.0;
  std::mt19937 noise(seed);
  std::normal_distribution<double> n(0.0, 3.0);
  // Each frame is four int16 samples (8 bytes); the fourth is never written and stays zero.
  QByteArray bytes(frames * 8, '\0');
  auto* s = reinterpret_cast<int16_t*>(bytes.data());
  for (int k = 0; k < frames; ++k) {
    const double t = k / 25000.0;
    const double a = w * t;
    // The phase in degrees is turned into radians by dividing by 57.2958, with 12% of second
    // harmonic and noise of σ = 3 codes added; v1 = 6.84 gives a 1x peak near 79 codes.
    s[k * 4] = static_cast<int16_t>(std::lround(
        codesPerMmS * (v1 * std::sin(a - f1 / 57.2958) + 0.12 * v1 * std::sin(2 * a)) + n(noise)));
    // The second channel carries a 20% third harmonic instead.
    s[k * 4 + 1] = static_cast<int16_t>(std::lround(
        codesPerMmS * (v2 * std::sin(a - f2 / 57.2958) + 0.2 * v2 * std::sin(3 * a)) + n(noise)));
    // The third channel is a once-per-revolution mark: 1500 while the shaft angle modulo 2π is
    // below 0.2 rad, 0 otherwise.
    s[k * 4 + 2] = std::fmod(a, 2 * std::numbers::pi) < 0.2 ? 1500 : 0;
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Exactly one argument, the work directory, is accepted.
  if (argc != 2) {
    std::fprintf(stderr, "usage: shotreport WORKDIR\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  // mkpath also creates the work directory itself when it is missing.
  QDir().mkpath(dir + "/Arc/Arc1");
  JobJournal j;
  j.mode = BalancingMode::TwoPlane;
  j.finished = true;
  j.changed = QDateTime::currentDateTime();
  j.initial.grams = true;
  j.input = {0, 0, 0, 0, 0, 0, 0, 0, 12, 10, 180, 180, 0};
  // Archive names start with a yyMMddHHmm stamp an hour in the past, then two digits and the run's
  // suffix, e.g. stamp + "00P2Run0".
  const QString day = QDateTime::currentDateTime().addSecs(-3600).toString("yyMMddHHmm");
  j.runs = {{kRun0, day + "00P2Run0", true, true, false, 2973, 6.84, 47, 4.12, 292},
            {kRun1, day + "10P2Run1", true, true, false, 2971, 9.71, 88, 4.95, 301},
            {kRun2, day + "20P2Run2", true, true, false, 2975, 7.02, 21, 7.36, 246},
            {kRunC, day + "40P2RunC", true, true, false, 2972, 0.38, 163, 0.009, 38}};
  // The polar vectors repeat the magnitudes and angles of Run0 and RunC from the table above.
  j.window.polarRun0 = RunVectors{{6.84, 47}, {4.12, 292}};
  j.window.polarCheckRuns = {RunVectors{{0.38, 163}, {0.009, 38}}};
  j.window.correctionInJob = true;
  j.correction.valid = true;
  TwoPlaneResult& r = j.correction.two;
  r.ok = r.grams = true;
  r.CorrMassP1 = 14.6, r.CorrMassP2 = 8.3, r.CorrAngleP1 = 318, r.CorrAngleP2 = 97;
  r.U1 = 2628, r.U2 = 1494;
  CorrectionTexts& t = j.correction.texts;
  t.EditM1 = "14.6", t.LabelM1 = " g.", t.EditF1 = "42";
  t.EditM2 = "8.3", t.LabelM2 = " g.", t.EditF2 = "263";
  t.EditD1 = "2628.0", t.EditD2 = "1494.0";
  j.aids = {420, 6.3, 3000, 0.5};
  QString error;
  // The journal goes first; if it fails, the tool returns 1 before writing any configuration or
  // recording.
  if (!WriteJournal(JournalPath(dir, j.mode), j, &error)) {
    std::fprintf(stderr, "shotreport: %s\n", qPrintable(error));
    return 1;
  }
  // Five CRLF-separated values, the same 20, 20, 0, 0, 100 that shotmeter places in its sensor
  // settings before loading Kavero.cfg.
  bool ok = Put(dir + "/Kavero.cfg", "20\r\n20\r\n0\r\n0\r\n100\r\n");
  unsigned seed = 1;
  // The seed grows by one for each run, so each recording gets its own noise and a rerun
  // reproduces the same bytes.
  for (const JournalRun& run : j.runs) {
    const QString stem = dir + "/Arc/Arc1/" + run.archive;
    // Because of the && chain, no further file is written after the first failed write, and the
    // exit code is 1.
    ok = ok && Put(stem + ".par", "0") &&
         Put(stem + ".dat", Recording(run.RPM, run.V1o, run.F1, run.V2o, run.F2, seed++));
  }
  return ok ? 0 : 1;
}
