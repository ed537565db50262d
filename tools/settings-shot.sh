#!/usr/bin/env bash
# Screenshot of the main window's settings tab under Xvfb, in a scratch working directory with
# the simulated sensors' Kavero.cfg.
# usage: tools/settings-shot.sh OUT.png [BUILD_DIR]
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
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tools/shotsettings/shotsettings" "$out"
echo "$out"
