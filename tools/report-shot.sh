#!/usr/bin/env bash
# Page 1 (report.png) and page 2 (report-2.png) of the PDF report of a finished two-plane job,
# written by vintor-cli from a job that tools/shotreport puts on disk, rendered with pdftoppm.
# usage: tools/report-shot.sh OUTDIR [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-report-shots}")"
build="$(realpath "${2:-$root/build/ci}")"
cmake --build "$build" --target shotreport vintor-cli
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/tools/shotreport/shotreport" "$work"
"$build/app/cli/vintor-cli" archive add --mode 2 --dir "$work" "NAME=Exhaust fan EF-3" \
  "Place=Boiler house 2, Severodvinsk" >/dev/null
"$build/app/cli/vintor-cli" job report --mode 2 --dir "$work" --output "$work/report.pdf"
pdftoppm -png -r 100 -f 1 -l 1 -singlefile "$work/report.pdf" "$out/report"
pdftoppm -png -r 100 -f 2 -l 2 -singlefile "$work/report.pdf" "$out/report-2"
ls "$out"
