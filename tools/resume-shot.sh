#!/usr/bin/env bash
# Pictures of the question about an unfinished two-plane balancing job (resume.png, over the main
# window) and of the job after "Resume" (resume-runs.png), on the simulated module under Xvfb.
# usage: tools/resume-shot.sh OUTDIR [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-resume-shots}")"
build="$(realpath "${2:-$root/build/ci}")"
cmake --build "$build" --target shotresume
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
xvfb-run -a -s "-screen 0 1366x768x24" "$build/tools/shotresume/shotresume" "$out"
ls "$out"
