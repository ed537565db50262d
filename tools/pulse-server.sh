#!/usr/bin/env bash
# A private PulseAudio sound server for the sound-card tests: its own runtime folder (mode 700),
# a null sink "S" and a source "M" remapped from the sink's monitor (Qt lists no monitor
# sources). What is played into S (paplay -d S) can be recorded from M. It never touches another
# server: every command below talks to the socket in DIR only, and autospawn is off.
#
#   pulse-server.sh start DIR   start a server in DIR (made if missing); prints its environment
#   pulse-server.sh env DIR     the environment lines a client needs (export them)
#   pulse-server.sh stop DIR    stop the server of DIR (the pid in DIR/pulse/pid), if it runs
#
# The environment: XDG_RUNTIME_DIR=DIR, PULSE_SERVER=unix:DIR/pulse/native and
# PULSE_CLIENTCONFIG=DIR/client.conf (autospawn = no), so a client that loses the server never
# starts one of its own, and PULSE_COOKIE, the server's own cookie in DIR.
set -euo pipefail
cmd="${1:-}"
dir="${2:-}"
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: pulse-server.sh start|env|stop DIR" >&2
  exit 2
fi
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"

env_lines() {
  echo "XDG_RUNTIME_DIR=$dir"
  echo "PULSE_SERVER=unix:$dir/pulse/native"
  echo "PULSE_CLIENTCONFIG=$dir/client.conf"
  echo "PULSE_COOKIE=$dir/.config/pulse/cookie"
}

use_env() {
  export XDG_RUNTIME_DIR="$dir" PULSE_SERVER="unix:$dir/pulse/native"
  export PULSE_CLIENTCONFIG="$dir/client.conf" PULSE_COOKIE="$dir/.config/pulse/cookie"
  # Its own cookie and state, away from any user's.
  export HOME="$dir" PULSE_STATE_PATH="$dir/state" PULSE_RUNTIME_PATH="$dir/pulse"
}

running() { [ -f "$dir/pulse/pid" ] && kill -0 "$(cat "$dir/pulse/pid")" 2>/dev/null; }

case "$cmd" in
  start)
    chmod 700 "$dir"
    printf 'autospawn = no\n' > "$dir/client.conf"
    use_env
    if ! running; then
      pulseaudio -D --exit-idle-time=-1 -n --use-pid-file=yes --disallow-module-loading=no \
        --load=module-native-protocol-unix \
        --load="module-null-sink sink_name=S rate=48000 channels=2" 2> "$dir/server.log" || {
        cat "$dir/server.log" >&2
        exit 1
      }
      for _ in $(seq 50); do pactl info > /dev/null 2>&1 && break; sleep 0.1; done
      pactl load-module module-remap-source master=S.monitor source_name=M > /dev/null
    fi
    env_lines
    ;;
  env)
    env_lines
    ;;
  stop)
    if running; then
      pid="$(cat "$dir/pulse/pid")"
      kill "$pid"
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
    ;;
  *)
    echo "pulse-server.sh: unknown command $cmd" >&2
    exit 2
    ;;
esac
