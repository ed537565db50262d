#pragma once

// The balancing report of a job as plain content: what the PDF shows, built from the job
// journal, the runs' recordings in the archive and the archive record of the job.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "balancing/core/JobJournal.h"
#include "balancing/core/PolarDiagram.h"
#include "measurement/Spectrum.h"
#include "platform/FileGuard.h"

namespace vintor {

// An amplitude in mm/s as the report prints it: two decimals from 1 up, three below, and
// "< 0.001" for what three decimals would show as nothing. Never "0.0" for a small residual.
QString ReportAmplitude(double mmPerS);

// A label and its value, one line of a section.
using ReportLine = std::pair<QString, QString>;

struct ReportRun {
  QString step;  // "Run#0" .. "RunC"
  QString N, V1, F1, V2, F2;
  QString note;  // "repeated", "failed", "" when it counts
};

// The spectrum of one run, per channel: lines 0 .. 127 Hz, RMS mm/s.
struct ReportSpectrum {
  QString step;  // "Run#0", "RunC"
  QString file;  // the recording, relative to the working directory
  double rotationHz = 0.0;
  std::vector<std::vector<double>> channels;  // empty when left out
  QString note;                               // why it was left out
};

struct JobReport {
  BalancingMode mode = BalancingMode::SinglePlane;
  QString rotorName, place;  // empty when not entered
  QString created;           // the report's date and time, system format
  QString jobChanged;        // the job's last change, system format
  std::vector<ReportLine> initial;
  std::vector<ReportRun> runs;
  std::vector<ReportLine> correction;
  std::vector<ReportLine> residual;  // residual, permissible, verdict
  PolarDiagram polar;
  std::vector<ReportSpectrum> spectra;
  QStringList notes;  // what the report could not show
};

// Where the report finds what the journal names.
struct ReportSources {
  QString workDir;
  QString arcDir;                 // the runs' recordings
  double Kpr1 = 0.0, Kpr2 = 0.0;  // sensitivities, mV per mm/s; 0: unknown
  QDateTime now;
};

JobReport BuildJobReport(const JobJournal& journal, const ReportSources& sources);

// The rotor name and place of the newest archive record of the mode dated at or after `since`
// (a record the job added); empty texts when there is none or the table cannot be read.
std::pair<QString, QString> ArchivedRotor(const QString& workDir, BalancingMode mode,
                                          const QDateTime& since);

// The files a report is made from and that it must never replace: the journal, the runs'
// recordings, the settings file and the working files of a measurement, and the program's
// tables.
OutputRules ReportOutputRules(const JobJournal& journal, const ReportSources& sources);

// The report as PDF: A4, text kept as text. Empty when it could not be drawn.
QByteArray ReportPdf(const JobReport& report);

// Checks `path` against the rules, draws the report and replaces the file whole. False with a
// message naming the file; then nothing was written.
bool WriteJobReport(const QString& path, const JobReport& report, const OutputRules& rules,
                    QString* error);

}  // namespace vintor
