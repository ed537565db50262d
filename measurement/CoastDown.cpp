/*
 * Analyses a run-up or coast-down recording as a whole and formats its points as CSV. The analysis
 * tracks the 1x vector over speed and stops with a message when the track fails or the speed
 * hardly changed. Otherwise it optionally takes off the slow-roll vector and then finds the
 * critical speeds. Apart from a file that cannot be read, failures come back in the message, not
 * as exceptions.
 */
#include "measurement/CoastDown.h"

#include "base/Formatting.h"
#include "measurement/MeasMath.h"
#include "measurement/RawRecording.h"

namespace vintor {

CoastDownAnalysis AnalyseCoastDown(const int16_t* samples, int64_t frames,
                                   const CoastDownOptions& options) {
  CoastDownAnalysis a;
  a.track = TrackSpeedChange(samples, frames, options.track);
  // A failed track passes its own message on, and the speeds stay empty.
  if (!a.track.ok()) {
    a.message = a.track.message;
    return a;
  }
  // With a top speed of 3000 rpm the range must cover 150 rpm: 2900 to 3000 is rejected, and 2800
  // to 3000 passes.
  if (a.track.rpmMax - a.track.rpmMin < kLeastSpeedChange * a.track.rpmMax) {
    a.message = QStringLiteral(
                    "No speed change: the speed stayed between %1 and %2 rpm; a run-up or "
                    "coast-down covers at least %3 % of its top speed.")
                    .arg(FormatPicture(a.track.rpmMin, 0), FormatPicture(a.track.rpmMax, 0))
                    .arg(static_cast<int>(kLeastSpeedChange * 100));
    return a;
  }
  // The slow-roll vector comes off after the speed check and before the peak search, so peaks are
  // sought in the corrected vectors.
  if (options.slowRoll) SubtractSlowRoll(a.track.points);
  a.speeds = FindCriticalSpeeds(a.track.points);
  return a;
}

CoastDownAnalysis AnalyseCoastDownFile(const QString& path, const CoastDownOptions& options) {
  RawFileView view;
  view.Open(path);
  return AnalyseCoastDown(view.data(), view.frames(), options);
}

namespace {

// Tenths of a degree, 359.96 written as 0.0 rather than 360.0.
QString PhaseText(double f, QChar decimal) {
  // 359.96 becomes 3599.6 tenths, rounds to 3600 and gives 360.0, which wraps to 0.0; 359.94 gives
  // 359.9.
  double v = RoundHalfEven(f * 10.0) / 10.0;
  if (v >= 360.0) v -= 360.0;
  return FormatPicture(v, 1, decimal);
}

}  // namespace

QStringList CoastDownCsvLines(const std::vector<TrackPoint>& points, QChar decimal) {
  // With a comma decimal separator, a semicolon keeps the numbers from being split at their
  // decimals.
  const QString sep = decimal == QLatin1Char(',') ? QStringLiteral(";") : QStringLiteral(",");
  QStringList lines{QStringList{"rpm", "V1o", "F1", "V2o", "F2", "time"}.join(sep)};
  for (const TrackPoint& p : points) {
    // Speed has one decimal, amplitudes and time have three, and phases have tenths of a degree.
    lines << QStringList{FormatPicture(p.rpm, 1, decimal), FormatPicture(p.V1o, 3, decimal),
                         PhaseText(p.F1, decimal),         FormatPicture(p.V2o, 3, decimal),
                         PhaseText(p.F2, decimal),         FormatPicture(p.time, 3, decimal)}
                 .join(sep);
  }
  return lines;
}

}  // namespace vintor
