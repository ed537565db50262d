#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "acquisition/AcqDevice.h"
#include "acquisition/SoundStream.h"

namespace vintor {

// The acquisition device choice "Module.cfg" beside Kavero.cfg (which keeps its five lines):
// the module of the program (simulated here) or a sound card, its input, channel map and the
// calibration of each of its inputs, one "key=value" a line:
//   module=sound
//   device=alsa_input.usb-Focusrite_2i2
//   channels=1,0,2
//   input1_volts=2.15
//   input1_corner=4.9
// input N: volts at the card's full scale and the first-order low-frequency corner in Hz.

enum class ModuleKind { Simulated, SoundCard };

struct ModuleChoice {
  ModuleKind kind = ModuleKind::Simulated;
  QString device;                     // empty: the default input
  std::optional<AcqChannelMap> map;   // none: the default for the card's inputs
  std::vector<SoundInputCal> inputs;  // index 0 is input 1
  // The input's calibration, or the uncalibrated one (1 V at full scale, no correction).
  SoundInputCal Input(int number) const;
  void SetInput(int number, const SoundInputCal& cal);
};

struct ModuleLoad {
  bool read = false;     // false: no file or unreadable, the choice left as it was
  QStringList problems;  // lines not understood, which left their setting as it was
};

ModuleLoad ParseModuleConfig(const QByteArray& content, ModuleChoice& choice);
ModuleLoad LoadModuleConfig(const QString& path, ModuleChoice& choice);
QStringList ModuleConfigLines(const ModuleChoice& choice);
// Replaces the file whole (Windows-1251, CR LF).
bool SaveModuleConfig(const QString& path, const ModuleChoice& choice, QString* error = nullptr);

// "sim" or "sound".
QString ModuleToken(ModuleKind kind);
std::optional<ModuleKind> ModuleFromToken(const QString& token);

inline const QString kModuleConfigName = QStringLiteral("Module.cfg");
// WorkDir + "Module.cfg".
QString ModuleConfigPath();

}  // namespace vintor
