#pragma once

// The acquisition device seam: what a recording needs of any device that gives frames of
// vibration 1, vibration 2, tachometer and a fourth channel. One table of operations, as a
// driver fills it: list the inputs, open one and program it (rate, channel map, range), describe
// itself, start, deliver blocks of interleaved frames, stop, close. Every failure comes back as
// text. The E-154 module is one implementation, a sound card another.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace vintor {

// One input (or port) a device offers.
struct AcqInput {
  QString name;  // what chooses it
  QString description;
  int channels = 0;
  double rate = 0.0;  // its own frames per second; 0 when programmable
  bool isDefault = false;
};

// Device input numbers, from 1, for vibration 1, vibration 2 and the tachometer; 0 for none.
struct AcqChannelMap {
  int v1 = 1;
  int v2 = 2;
  int tacho = 3;
  bool operator==(const AcqChannelMap&) const = default;
};

// What one recording asks of the device.
struct AcqSetup {
  QString input;  // empty: the device's own choice
  AcqChannelMap map;
  double adcRateKHz = 100.0;  // conversions per ms over the frame's four channels
  int gainCode = 0;           // input range of the two vibration channels
  int blocks = 0;             // blocks the recording will read
};

// What the device says about itself once programmed.
struct AcqDescription {
  QString name;
  QString version;
  double adcRateKHz = 0.0;  // the rate really set
  QStringList logLines;     // the device log's lines about it before the recording
};

// A failure: `text` is the operator's message (Open) or the device-log line (later steps).
// `code` is the thread error code the recording ends with; 0 is no failure.
struct AcqFault {
  int code = 0;
  QString text;
  explicit operator bool() const { return code != 0; }
};

// Thread error codes of a recording (the module's table); a device failure without a code of
// its own ends the recording with kAcqDeviceFault.
inline constexpr int kAcqStopFailed = 1;
inline constexpr int kAcqReadFailed = 2;
inline constexpr int kAcqTimedOut = 3;
inline constexpr int kAcqWriteFailed = 5;
inline constexpr int kAcqStartFailed = 6;
inline constexpr int kAcqCancelFailed = 7;
inline constexpr int kAcqStopped = 14;  // the operator's stop, or no device found
inline constexpr int kAcqDeviceFault = 20;

class AcqDevice {
 public:
  virtual ~AcqDevice() = default;
  virtual std::vector<AcqInput> Inputs() = 0;
  // Opens `setup.input` and programs it. A failure (with its message) has logged what it must;
  // Close() still follows. Code kAcqStopped: no device answered, which ends like a stop.
  virtual AcqFault Open(const AcqSetup& setup) = 0;
  virtual AcqDescription Describe() const = 0;
  // From here on the calls come from the acquisition thread, until Stop() returned.
  virtual AcqFault Start() = 0;
  // Waits for the next block of FramesPerBlock frames (four codes each); `more` says whether
  // another block will be asked for. The block stays valid until the next call.
  virtual AcqFault Read(bool more, const int16_t** block) = 0;
  // Stops whatever Start began (nothing, if it failed early); always called once Start was.
  virtual AcqFault Stop() = 0;
  // Releases what Open took, logging as the device does; safe to call when nothing is open.
  virtual void Close() = 0;
};

// The device recordings are made with, its input and channel map: chosen where the program is
// put together. Without a choice, the E-154 module.
struct AcqChoice {
  AcqDevice* device = nullptr;
  QString input;
  AcqChannelMap map;
};
void ChooseAcqDevice(const AcqChoice& choice);  // a null device: the module
const AcqChoice& ChosenAcqDevice();
AcqDevice& ModuleDevice();

}  // namespace vintor
