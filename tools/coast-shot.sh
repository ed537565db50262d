#!/usr/bin/env bash
# Pictures of the "Run-up / coast-down" window after a coast-down of the simulated rig through a
# resonance at each bearing, under Xvfb: coast.png, the buttons that open it (coast-main.png,
# coast-charts.png) and its exports coast_bd.jpg, coast_pl.jpg and coast.csv.
# usage: tools/coast-shot.sh OUTDIR [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-coast-shots}")"
build="$(realpath "${2:-$root/build/ci}")"
cmake --build "$build" --target shotcoast
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
xvfb-run -a -s "-screen 0 1366x768x24" "$build/tools/shotcoast/shotcoast" "$out"
ls "$out"
