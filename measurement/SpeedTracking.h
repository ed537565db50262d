#pragma once

// The rotation-frequency (1x) component tracked revolution by revolution through a change of
// speed (a run-up or a coast-down): speed, amplitude and phase of both channels for each
// revolution between two tachometer marks, combined into points of N revolutions.

#include <QString>
#include <QStringList>
#include <complex>
#include <cstdint>
#include <vector>

namespace vintor {

// One point: the mean speed of its revolutions and the 1x vector of each channel over them.
// Amplitudes are the program's RMS value (peak x 8 / 11.28, as the steady measurement reads
// them), phases the angle after the mark at which the component peaks, 0 <= F < 360.
struct TrackPoint {
  double rpm = 0.0;
  double V1o = 0.0, F1 = 0.0;
  double V2o = 0.0, F2 = 0.0;
  double time = 0.0;  // s from the start of the recording to the middle of the point
};

// Why a recording gives no track.
enum class TrackFault {
  None,
  NoTachometer,  // fewer than two marks
  Irregular,     // most revolution intervals broke the tachometer rules
  TooFew,        // too few whole revolutions
};

struct TrackOptions {
  int revsPerPoint = 1;
  double scale1 = 0.0;  // mm/s per code of channel 1 and 2 (ChanScale)
  double scale2 = 0.0;
};

struct SpeedTrack {
  std::vector<TrackPoint> points;  // in recording order
  TrackFault fault = TrackFault::None;
  QString message;      // why there is no track, for the operator
  QStringList notes;    // what was left out of a track
  int marks = 0;        // tachometer marks found
  int revolutions = 0;  // revolutions that went into points
  int leftOut = 0;      // revolutions left out: irregular or too long intervals, short segments
  double rpmMin = 0.0, rpmMax = 0.0;  // the speed range the points cover
  bool ok() const { return fault == TrackFault::None; }
};

// Fewest whole revolutions a track is made from.
inline constexpr int kMinTrackRevolutions = 8;

// Tracks the 1x component of both channels over a recording held in memory (frames of four
// samples: channel 1, channel 2, tachometer, spare; 25 000 frames per second). The marks and
// the rules for a bad tachometer signal are the measurement cycle's; a revolution whose
// interval broke them, or that is longer than the cycle can average, is left out.
SpeedTrack TrackSpeedChange(const int16_t* samples, int64_t frames, const TrackOptions& options);

// The 1x vector of a point's channel (1 or 2) as a complex number, amplitude and phase.
std::complex<double> PointVector(const TrackPoint& point, int channel);
void SetPointVector(TrackPoint& point, int channel, std::complex<double> v);

}  // namespace vintor
