#pragma once

namespace vintor {

// Units the rotation-frequency component can be shown in besides the program's own mm/s RMS.
enum class VibUnit { MmSRms, MmSPeak, InSRms, InSPeak, UmPeakToPeak, GPeak };

// Machine groups of the vibration severity zones: group 1 large machines (above 300 kW), group 2
// medium ones (15 to 300 kW); None shows no zones.
enum class MachineGroup { None, Group1, Group2 };
enum class MachineSupport { Rigid, Flexible };

// How vibration is shown beyond what the windows and files always show in mm/s. Kept in a
// settings file of its own, so that Kavero.cfg stays as it is.
struct DisplayChoice {
  VibUnit units = VibUnit::MmSRms;
  MachineGroup group = MachineGroup::None;
  MachineSupport support = MachineSupport::Rigid;
  bool operator==(const DisplayChoice&) const = default;
};

// The choice in use (UI thread only); reset with the rest of the program state.
DisplayChoice& DisplayPrefs();

}  // namespace vintor
