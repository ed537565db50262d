#pragma once

// What the commands that analyse recordings already on disk share.

#include <QString>
#include <cstdint>
#include <optional>

namespace vintor::cli {

struct ParsedArgs;

// The one recording a command names, in `dat`; the reason when the words are off (empty: none).
QString OneRecording(const ParsedArgs& p, QString* dat);
// Sensitivities and offsets: Kavero.cfg when given, else 20, 20, 0, 0.
bool LoadSettings(const QString& configPath, QString& error);
// The measurement state starts afresh; the settings just loaded stay.
void ResetProgramStateKeepingSettings();
// A recording named on the command line: an existing file holding at least one frame.
bool CheckRecording(const QString& path, QString& error);
// Gain code from --par (first character of the file) or --gain; nullopt when neither is given.
bool ReadGain(const ParsedArgs& p, std::optional<int16_t>& gain, QString& error);
// The raw parameter file filed beside a recording: the same stem with ".par" (".PAR" beside
// an upper-case ".DAT").
QString ParBeside(const QString& dat);

}  // namespace vintor::cli
