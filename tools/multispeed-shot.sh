#!/usr/bin/env bash
# Pictures of the multi-speed balancing window after a two-plane job at three speeds on the
# simulated module (a bending mode between the upper two), under Xvfb: multispeed.png (runs,
# correction, log), multispeed-polar.png (a polar diagram per point) and main-multispeed.png
# (the main window with its F11 button). With --manual, the manual's picture alone into
# docs/walkthrough/wt-multispeed.png.
# usage: tools/multispeed-shot.sh OUTDIR [BUILD_DIR] | tools/multispeed-shot.sh --manual [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mode=""
if [ "${1:-}" = "--manual" ]; then
  mode=manual
  out="$root/docs/walkthrough"
else
  out="$(realpath -m "${1:-multispeed-shots}")"
fi
build="$(realpath "${2:-$root/build/ci}")"
cmake --build "$build" --target shotmultispeed
mkdir -p "$out"
work="$(mktemp -d)"
cd "$work"
trap 'rm -rf "$work"' EXIT
xvfb-run -a -s "-screen 0 1366x768x24" "$build/tools/shotmultispeed/shotmultispeed" "$out" $mode
ls "$out" | grep -i multispeed
