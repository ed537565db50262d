#pragma once

// A run-up or coast-down recording analysed as a whole: the 1x track, the check that the speed
// changed, the critical speeds; and the points as a CSV list. What the "Run-up / coast-down"
// window and `vintor-cli coastdown` share.

#include <QString>
#include <QStringList>

#include "measurement/CriticalSpeeds.h"
#include "measurement/SpeedTracking.h"

namespace vintor {

// Least speed change a track must cover, as a share of its top speed.
inline constexpr double kLeastSpeedChange = 0.05;

struct CoastDownOptions {
  TrackOptions track;
  bool slowRoll = false;  // take the slow-roll vector off every point
};

struct CoastDownAnalysis {
  SpeedTrack track;
  CriticalSpeedResult speeds;
  QString message;  // why there is no result; empty on success
  bool ok() const { return message.isEmpty(); }
};

CoastDownAnalysis AnalyseCoastDown(const int16_t* samples, int64_t frames,
                                   const CoastDownOptions& options);
// The same for a raw data file; throws MeasError when it cannot be read.
CoastDownAnalysis AnalyseCoastDownFile(const QString& path, const CoastDownOptions& options);

// The points as lines of a CSV list: a header, then speed, V1o, F1, V2o, F2 of each point.
// Fields are separated by ";" where the decimal separator is a comma, else by ",".
QStringList CoastDownCsvLines(const std::vector<TrackPoint>& points, QChar decimal);

}  // namespace vintor
