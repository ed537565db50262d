#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "acquisition/AcqDevice.h"
#include "acquisition/SoundStream.h"

namespace vintor {

class SoundCapture;

// A sound card as the acquisition device: its samples go through SoundStream into the frames
// and blocks the module gives. One range (the card's full scale, from calibration); the range
// codes only scale the codes, so they keep their meaning in the files.
class SoundDevice final : public AcqDevice {
 public:
  using CaptureFactory = std::function<std::unique_ptr<SoundCapture>()>;
  // `calibration`: per card input, from 1 (an input without one: 1 V at full scale, no
  // correction).
  SoundDevice(CaptureFactory capture, std::vector<SoundInputCal> calibration);
  ~SoundDevice() override;

  std::vector<AcqInput> Inputs() override;
  AcqFault Open(const AcqSetup& setup) override;
  AcqDescription Describe() const override;
  AcqFault Start() override;
  AcqFault Read(bool more, const int16_t** block) override;
  AcqFault Stop() override;
  void Close() override;

 private:
  AcqFault Fault(const QString& text) const;

  CaptureFactory factory_;
  std::vector<SoundInputCal> calibration_;
  std::unique_ptr<SoundCapture> capture_;
  std::unique_ptr<SoundStream> stream_;
  AcqSetup setup_;
  QString description_;
  int inputs_ = 0;
  double cardRate_ = 0.0;
  double frameRate_ = 0.0;
  std::vector<int16_t> block_;
  std::vector<float> raw_;
  int64_t skip_ = 0;  // output frames of the warm-up still to drop
  // Frames against elapsed time: where counting began and what has come since.
  qint64 countFromMs_ = -1;
  qint64 lastDataMs_ = -1;
  qint64 startMs_ = 0;
  int64_t counted_ = 0;
};

}  // namespace vintor
