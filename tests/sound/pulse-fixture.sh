#!/usr/bin/env bash
# The sound server of the sound-card tests: the one tools/test.sh started (VINTOR_PULSE_DIR), or,
# when the tests run without it, a private one in DIR that this script starts and stops.
#   pulse-fixture.sh setup DIR | cleanup DIR | run DIR PROGRAM [ARGS...]
set -euo pipefail
tools="$(cd "$(dirname "$0")/../../tools" && pwd)"
cmd="$1"
dir="$2"
shift 2
case "$cmd" in
  setup)
    if [ -z "${VINTOR_PULSE_DIR:-}" ]; then
      "$tools/pulse-server.sh" start "$dir" > /dev/null
      touch "$dir/started-here"
    fi
    ;;
  cleanup)
    if [ -z "${VINTOR_PULSE_DIR:-}" ] && [ -f "$dir/started-here" ]; then
      "$tools/pulse-server.sh" stop "$dir"
      rm -f "$dir/started-here"
    fi
    ;;
  run)
    server="${VINTOR_PULSE_DIR:-$dir}"
    while IFS= read -r line; do export "${line?}"; done < <("$tools/pulse-server.sh" env "$server")
    exec "$@"
    ;;
  *)
    echo "pulse-fixture.sh: unknown command $cmd" >&2
    exit 2
    ;;
esac
