/*
 * Holds the program's single instances of measurement state, paths, sensor settings and display
 * choice, and derives channel scaling and input-range codes from them.
 */
#include "measurement/MeasState.h"

#include <cmath>

#include "measurement/DisplayChoice.h"

namespace vintor {
namespace {
MeasState g_meas;
ProgramPaths g_paths;
SensorSettings g_settings;
DisplayChoice g_display;
}  // namespace

MeasState& Meas() { return g_meas; }
ProgramPaths& Paths() { return g_paths; }
SensorSettings& Settings() { return g_settings; }
DisplayChoice& DisplayPrefs() { return g_display; }

void ResetProgramState() {
  g_meas = MeasState{};
  g_paths = ProgramPaths{};
  g_settings = SensorSettings{};
  g_display = DisplayChoice{};
  // After the zero-fill, the first cycle starts with a sighting pass.
  g_meas.NeedSighting = true;
  g_meas.StopRequested = false;
}

double ChanScale(int channel) {
  return ChanScaleAt(g_meas.GainCode, channel == 2 ? g_settings.Kpr2 : g_settings.Kpr1);
}

// E.g. gain code 0 and sensitivity 10: 5000 / (1 x 2047 x 10) = 0.244 mm/s per code.
double ChanScaleAt(int16_t gainCode, double kpr) {
  // A channel without a sensitivity (no settings file) reads as silent, not as infinite.
  if (!(kpr > 0)) return 0.0;
  return AdcRangeMv / (std::pow(GainStep, gainCode) * AdcMaxCode * kpr);
}

bool SensitivityUsable(double kpr) {
  return kpr > 0 && std::isfinite(kpr) && std::isfinite(AdcRangeMv / (AdcMaxCode * kpr));
}

// 600 gives 0, 200 gives 1, 100 gives 2, 31 or less gives 3; exactly 500 also gives 0.
int16_t GainFromPeak(int32_t peak) {
  int16_t code = 0;
  if (peak < GainThr1 && peak > GainThr2) code = 1;
  if (peak <= GainThr2 && peak > GainThr3) code = 2;
  if (peak <= GainThr3) code = 3;
  return code;
}

}  // namespace vintor
