#pragma once

#include <QString>
#include <memory>

#include "acquisition/AcqDevice.h"
#include "app/core/ModuleConfig.h"

namespace vintor {

class SoundDevice;

// The device the program records with, made from the module choice and handed to the
// acquisition: the module of the program (simulated here), or a sound card with its input,
// channel map and calibration. Lives as long as the program (or the command) that made it.
class DeviceChoice {
 public:
  DeviceChoice();
  ~DeviceChoice();
  DeviceChoice(const DeviceChoice&) = delete;
  DeviceChoice& operator=(const DeviceChoice&) = delete;

  void Apply(const ModuleChoice& choice);
  bool SoundCard() const { return sound_ != nullptr; }
  const AcqChannelMap& Map() const { return ChosenAcqDevice().map; }

 private:
  std::unique_ptr<SoundDevice> sound_;
};

// The sound inputs there are, as the sound system lists them.
std::vector<AcqInput> SoundInputs();

// Why two-plane work cannot be done with the device in use (no input for vibration 2), or empty.
QString TwoPlaneRefusal();

}  // namespace vintor
