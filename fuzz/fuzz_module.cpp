// "Module.cfg" as the program and vintor-cli load it: whatever the bytes, the choice it leaves
// can be used (a channel map of distinct inputs, volts above 0, corners of 0 or more), and the
// file saved from it loads back as the same choice.
#include <cmath>

#include "app/core/ModuleConfig.h"
#include "fuzz/FuzzKit.h"
#include "platform/Cp1251.h"

using namespace vintor;

namespace {

bool Usable(const ModuleChoice& c) {
  if (c.map) {
    const int n[3] = {c.map->v1, c.map->v2, c.map->tacho};
    for (int i = 0; i < 3; ++i) {
      if (n[i] < 0) return false;
      for (int j = i + 1; j < 3; ++j)
        if (n[i] != 0 && n[i] == n[j]) return false;
    }
  }
  for (const SoundInputCal& in : c.inputs)
    if (!(std::isfinite(in.voltsFullScale) && in.voltsFullScale > 0 && std::isfinite(in.cornerHz) &&
          in.cornerHz >= 0))
      return false;
  return true;
}

// Saved with 15 significant digits: the last bit of a value may differ.
bool Close(double a, double b) { return std::abs(a - b) <= 1e-13 * std::max(std::abs(a), 1e-300); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = fuzz::Bytes(data, size);
  ModuleChoice choice;
  const ModuleLoad load = ParseModuleConfig(bytes, choice);
  FUZZ_CHECK(load.read);
  FUZZ_CHECK(Usable(choice));

  QByteArray saved;
  for (const QString& line : ModuleConfigLines(choice)) {
    const std::optional<QByteArray> encoded = EncodeCp1251(line);
    FUZZ_CHECK(encoded.has_value());
    saved += *encoded + "\r\n";
  }
  ModuleChoice again;
  const ModuleLoad reload = ParseModuleConfig(saved, again);
  FUZZ_CHECK(reload.problems.isEmpty());
  FUZZ_CHECK(again.kind == choice.kind && again.device == choice.device && again.map == choice.map);
  FUZZ_CHECK(again.inputs.size() == choice.inputs.size());
  for (size_t i = 0; i < choice.inputs.size(); ++i) {
    FUZZ_CHECK(Close(again.inputs[i].voltsFullScale, choice.inputs[i].voltsFullScale));
    FUZZ_CHECK(Close(again.inputs[i].cornerHz, choice.inputs[i].cornerHz));
  }

  // The same through the file reader.
  ModuleChoice fromFile;
  FUZZ_CHECK(LoadModuleConfig(fuzz::PutFile(kModuleConfigName, data, size), fromFile).read);
  return 0;
}
