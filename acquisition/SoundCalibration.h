#pragma once

// Calibration of one sound-card input from a recorded reference:
// - a sine of known RMS voltage (a hand-held vibration calibrator gives 10 mm/s RMS at 159.2 Hz,
//   that is 0.2 V RMS through a 20 mV per mm/s sensor) sets the volts at the card's full scale;
// - a square wave (or a switched DC voltage) of known peak-to-peak voltage at a low frequency
//   sets the same and measures the card's low-frequency roll-off: through the coupling each step
//   decays as exp(-t / tau), and the first-order corner is 1 / (2 pi tau).

#include <QString>
#include <vector>

#include "acquisition/SoundStream.h"

namespace vintor {

class SoundCapture;

struct SoundCalibration {
  QString error;                // empty when the reference was measured
  double voltsFullScale = 0.0;  // volts at the card's full scale
  double cornerHz = 0.0;        // the roll-off found (steps only; 0 with a sine)
  double hz = 0.0;              // the reference's frequency as measured
  double level = 0.0;           // sine: RMS; steps: mean step; in card full scale
  int steps = 0;                // steps measured
  double spread = 0.0;          // steps: the spread of tau among them, relative (RMS)
};

// `x`: one input's samples (full scale +-1) at `rate`. `cornerHz`: the input's roll-off already
// known, whose loss at the sine's frequency is taken out of the scale.
SoundCalibration CalibrateFromSine(const std::vector<float>& x, double rate, double voltsRms,
                                   double cornerHz);
SoundCalibration CalibrateFromSteps(const std::vector<float>& x, double rate,
                                    double voltsPeakToPeak);

// Records `seconds` of input `input` (from 1) of the card `device` through `capture`: the
// samples of that input alone. False with the reason.
bool RecordSoundInput(SoundCapture& capture, const QString& device, int input, double seconds,
                      std::vector<float>* x, double* rate, QString* error);

}  // namespace vintor
