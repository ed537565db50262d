#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, clang with AddressSanitizer and UndefinedBehaviorSanitizer,
# only the headless libraries they need) and runs every target for SECONDS each (default 600),
# as many at a time as there are cores. Exits non-zero when any target finds a crash, a leak, a
# hang or a broken check.
#   tools/fuzz.sh [SECONDS] [TARGET ...]
# The committed seeds (fuzz/corpus/TARGET) are only read; what the run adds goes to
# build/fuzz/corpus/TARGET, the inputs of findings to build/fuzz/findings, each target's log to
# build/fuzz/logs. Add a finding to fuzz/corpus/TARGET once it is mended.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-600}"
shift || true
build="$root/build/fuzz"
"$root/tools/deps.sh"
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DVINTOR_FUZZ=ON -DVINTOR_WERROR=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" > /dev/null
cmake --build "$build" -j "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(cd "$root/fuzz" && ls fuzz_*.cpp | sed 's/\.cpp$//')
fi
mkdir -p "$build/findings" "$build/logs"

run_one() {  # target
  local t="$1"
  mkdir -p "$build/corpus/$t"
  # The seeds' folder is named after the target without its prefix.
  local seeds="$root/fuzz/corpus/${t#fuzz_}"
  # stdout and stderr of the code under test are closed: the commands print, Qt warns.
  if "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=16384 -close_fd_mask=3 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$t-" "$build/corpus/$t" "$seeds" \
    > "$build/logs/$t.log" 2>&1; then
    echo "$t: $(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$t.log") runs, no finding"
  else
    echo "$t: FINDING, see $build/logs/$t.log"
    tail -n 40 "$build/logs/$t.log"
    return 1
  fi
}
export -f run_one
export build root seconds

printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_one {}'
