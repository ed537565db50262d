#pragma once

// What a sound card's samples become before they reach the raw data file: the card's inputs
// mapped to the frame's channels, scaled to volts by each input's calibration, freed of the
// card's low-frequency roll-off, resampled to the frame rate the measurement counts in, and
// turned into ADC codes at the requested input range. The tachometer is taken from the falling
// steps of its (AC-coupled, so differentiated) pulse and written as a clean pulse that ends at
// each mark, as a DC-coupled input would show it. The fourth channel is zeros.

#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "acquisition/AcqDevice.h"

namespace vintor {

// One input of the card as calibration left it.
struct SoundInputCal {
  double voltsFullScale = 1.0;  // volts at the card's full scale
  double cornerHz = 0.0;        // first-order low-frequency corner; 0: not measured, no correction
};

// The map a card of `inputs` channels gets unless the operator gives one: left vibration 1 and
// right tachometer on two inputs, the first three in order on more.
AcqChannelMap DefaultChannelMap(int inputs);
// "V1,V2,T" as input numbers ("1,0,2"); false with the reason when the words are off or an input
// is used twice or is beyond `inputs` (0: not checked).
bool ParseChannelMap(const QString& text, int inputs, AcqChannelMap* map, QString* error);
QString ChannelMapText(const AcqChannelMap& map);

// The phase correction the low-frequency correction may make at the rotation frequency: at most
// 30 degrees, so below sqrt(3) x the corner the speed is refused.
inline constexpr double kMaxPhaseCorrectionDeg = 30.0;
// The lowest rotation frequency, Hz, an input of that corner is corrected for.
double LowestCorrectedHz(double cornerHz);

// Amplitude gain and phase lead (degrees) of a first-order high-pass of corner `cornerHz` at `f`.
struct FirstOrderResponse {
  double gain = 1.0;
  double leadDeg = 0.0;
};
FirstOrderResponse HighPassAt(double cornerHz, double f);

struct SoundStreamSetup {
  double cardRate = 48000.0;          // frames per second of the card
  int cardChannels = 2;               // samples per card frame
  AcqChannelMap map;                  // inputs checked against cardChannels by the caller
  std::vector<SoundInputCal> inputs;  // one per card channel
  double frameRate = 25000.0;         // frames per second of the raw data file (AdcRate / 4)
  int gainCode = 0;                   // input range of the two vibration channels
};

// A tachometer mark: the falling step of the pulse, in card frames from the stream's start
// (with the fraction where the step crosses its middle).
class MarkDetector {
 public:
  // `minStep`: the smallest falling step taken for a mark, in the same units as the samples.
  explicit MarkDetector(double minStep) : minStep_(minStep) {}
  // The step size it expects forgets a mark over about `memorySeconds` at `rate` samples per s.
  void SetRate(double rate, double memorySeconds);
  // Looks at the next sample; true when it completed a mark, whose time is then LastMark().
  bool Next(double x);
  double LastMark() const { return lastMark_; }
  // A falling step spans at most this many samples; after it the signal must stop falling for
  // this many.
  static constexpr int kMaxStepSamples = 6;
  static constexpr int kSettleSamples = 4;
  // No mark can end before this card frame any more.
  double Horizon() const;

 private:
  double minStep_;
  double typical_ = 0.0;  // the size of recent marks' steps
  double decay_ = 1.0;    // of typical_, per sample
  int64_t index_ = -1;    // of the sample last looked at
  double prev_ = 0.0;
  // A run of falling samples: where it began, the level before it and the samples in it.
  bool inRun_ = false;
  bool pending_ = false;  // a run that may be a step, waiting to see the signal settle
  int64_t runStart_ = 0;
  int64_t runEnd_ = 0;  // its last sample
  double runTop_ = 0.0;
  std::vector<double> run_;
  double lastMark_ = 0.0;
};

class SoundStream {
 public:
  explicit SoundStream(const SoundStreamSetup& setup);
  ~SoundStream();
  SoundStream(const SoundStream&) = delete;
  SoundStream& operator=(const SoundStream&) = delete;

  // Takes card frames (interleaved, full scale +-1).
  void Push(const float* samples, size_t frames);
  // Frames ready to be written, four codes each.
  size_t Ready() const { return ready_.size() / 4; }
  // Moves up to `frames` ready frames to `out`; returns how many.
  size_t Pop(int16_t* out, size_t frames);

  // The speed the marks give (median of the last three revolutions), rev/min; 0 before three
  // marks.
  double Rpm() const;
  // Set once the speed has fallen below what the correction is allowed for; the reason.
  const QString& Refusal() const { return refusal_; }
  // The lowest speed the mapped vibration inputs are corrected for, rev/min (0: any).
  double LowestRpm() const { return lowestRpm_; }

 private:
  class Corrector;
  void EmitUpTo(double horizon);

  SoundStreamSetup s_;
  double codesPerVolt_ = 0.0;
  double tachoCodesPerVolt_ = 0.0;
  std::unique_ptr<Corrector> correct_[2];
  struct Resampler;
  std::unique_ptr<Resampler> resampler_;
  MarkDetector marks_;
  std::deque<double> markFrames_;  // marks in output frames not yet behind the output
  std::vector<double> intervals_;  // the last revolutions, s
  double lastMarkTime_ = -1.0;
  std::deque<std::array<double, 2>> pending_;  // resampled volts waiting for the marks
  int64_t pendingStart_ = 0;                   // output frame number of pending_.front()
  std::vector<int16_t> ready_;
  double lowestRpm_ = 0.0;
  QString refusal_;
};

}  // namespace vintor
