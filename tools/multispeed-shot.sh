#!/usr/bin/env bash
# Pictures of the multi-speed balancing window after a two-plane job at three speeds on the
# simulated module, under Xvfb: multispeed.png (runs, correction, log), multispeed-polar.png
# (a polar diagram per point) and main-multispeed.png (the main window with its F11 button).
# usage: tools/multispeed-shot.sh OUTDIR [BUILD_DIR]
# VINTOR_RIG_KEYS="resonance2=1800 damping2=0.08" adds rig keys.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-multispeed-shots}")"
build="$(realpath "${2:-$root/build/ci}")"
cmake --build "$build" --target shotmultispeed
mkdir -p "$out"
work="$(mktemp -d)"
cd "$work"
xvfb-run -a -s "-screen 0 1366x768x24" "$build/tools/shotmultispeed/shotmultispeed" "$out"
ls "$out"
