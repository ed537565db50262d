#!/usr/bin/env bash
# Screenshot of the main window's settings tab under Xvfb, in a scratch working directory with
# the simulated sensors' Kavero.cfg.
# usage: tools/settings-shot.sh OUT.png [BUILD_DIR] [SOUNDCAL.png]
# SOUNDCAL.png: the sound card's calibration window too, with a calibrated two-input card in
# Module.cfg (the inputs listed are those of the sound server the environment names).
# VINTOR_UNITS, VINTOR_GROUP and VINTOR_SUPPORT choose a unit and zones (tools/shot-display.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-settings.png}")"
build="$(realpath "${2:-$root/build/ci}")"
cmake --build "$build" --target shotsettings
work="$(mktemp -d)"
cd "$work"
printf '20\r\n20\r\n0\r\n0\r\n100\r\n' > Kavero.cfg
. "$root/tools/shot-display.sh"
cal=()
if [ -n "${3:-}" ]; then
  cal=("$(realpath -m "$3")")
  printf 'module=sound\r\ndevice=M\r\nchannels=1,0,2\r\ninput1_volts=4.992\r\ninput1_corner=4.98\r\ninput2_volts=5.01\r\ninput2_corner=0\r\n' > Module.cfg
fi
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tools/shotsettings/shotsettings" "$out" "${cal[@]}"
echo "$out"
