#include "app/core/DeviceChoice.h"

#include "acquisition/SoundDevice.h"
#include "platform/SoundCapture.h"

namespace vintor {

DeviceChoice::DeviceChoice() = default;

DeviceChoice::~DeviceChoice() {
  // The acquisition must not keep a device that is gone.
  if (sound_) ChooseAcqDevice(AcqChoice{});
}

void DeviceChoice::Apply(const ModuleChoice& choice) {
  if (choice.kind == ModuleKind::Simulated) {
    ChooseAcqDevice(AcqChoice{});
    sound_.reset();
    return;
  }
  auto device = std::make_unique<SoundDevice>([] { return MakeQtSoundCapture(); }, choice.inputs);
  AcqChoice acq;
  acq.device = device.get();
  acq.input = choice.device;
  if (choice.map) {
    acq.map = *choice.map;
  } else {
    // As many inputs as the card has; a card not there gets the two-input map, and its
    // recording says it is not there.
    int inputs = 2;
    for (const AcqInput& i : device->Inputs())
      if (choice.device.isEmpty() ? i.isDefault
                                  : (i.name == choice.device || i.description == choice.device))
        inputs = i.channels;
    acq.map = DefaultChannelMap(inputs);
  }
  ChooseAcqDevice(acq);
  sound_ = std::move(device);
}

std::vector<AcqInput> SoundInputs() {
  SoundDevice device([] { return MakeQtSoundCapture(); }, {});
  return device.Inputs();
}

QString TwoPlaneRefusal() {
  const AcqChoice& c = ChosenAcqDevice();
  if (!c.device || c.map.v2 != 0) return QString();
  return QStringLiteral(
             "Two-plane balancing needs vibration 2: the sound card's channel map %1 "
             "has no input for it")
      .arg(ChannelMapText(c.map));
}

}  // namespace vintor
