#!/usr/bin/env bash
# The desktop launcher: a first start makes ~/Vintor-1 with the simulated sensors' settings and
# the manual, every start runs the program there with the arguments given, and a working
# directory the operator already has keeps its settings.
# usage: test_desktop_start.sh LAUNCHER (configured to start "stand-in" beside it)
set -euo pipefail
launcher="$1"
here="$(dirname "$launcher")"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The stand-in program notes where it was started and with what.
cat > "$here/stand-in" <<'STANDIN'
#!/bin/sh
{ pwd; printf '%s|' "$@"; echo; } > "$STANDIN_LOG"
STANDIN
chmod +x "$here/stand-in"
printf '%%PDF-1.4 manual\n' > "$here/manual.pdf"
export STANDIN_LOG="$scratch/log"

home="$scratch/a home"  # a blank in the path
mkdir -p "$home"
HOME="$home" "$launcher" "two words" -x || fail "first start failed"
work="$home/Vintor-1"
[ "$(sed -n 1p "$STANDIN_LOG")" = "$work" ] || fail "started in $(sed -n 1p "$STANDIN_LOG")"
[ "$(sed -n 2p "$STANDIN_LOG")" = "two words|-x|" ] || fail "arguments $(sed -n 2p "$STANDIN_LOG")"
printf '20\r\n20\r\n0\r\n0\r\n100\r\n' > "$scratch/expected.cfg"
cmp -s "$work/Kavero.cfg" "$scratch/expected.cfg" || fail "Kavero.cfg: $(od -c "$work/Kavero.cfg")"
[ "$(readlink "$work/Kavero_manual.pdf")" = "$here/manual.pdf" ] || fail "manual not linked"
[ ! -e "$work/Kavero.cfg.new" ] || fail "temporary file left"

# The operator's own settings and manual copy stay as they are.
printf '25\r\n19\r\n0,1\r\n0\r\n80\r\n' > "$work/Kavero.cfg"
cp "$work/Kavero.cfg" "$scratch/own.cfg"
rm "$work/Kavero_manual.pdf"
echo mine > "$work/Kavero_manual.pdf"
HOME="$home" "$launcher" || fail "second start failed"
cmp -s "$work/Kavero.cfg" "$scratch/own.cfg" || fail "own settings overwritten"
[ "$(cat "$work/Kavero_manual.pdf")" = mine ] || fail "own manual replaced"

# Without a home there is nowhere to work: nothing is started.
rm -f "$STANDIN_LOG"
if env -u HOME "$launcher" 2>/dev/null; then fail "started without HOME"; fi
[ ! -e "$STANDIN_LOG" ] || fail "program started without HOME"
echo "desktop launcher: ok"
