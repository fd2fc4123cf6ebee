#!/usr/bin/env bash
# Runs every fuzz target of a -DZEL_FUZZ=ON build folder for a bounded time, as many at once as
# there are cores. Usage: scripts/fuzz.sh <build folder> [seconds per target, default 20] [total]
# With a total (seconds), each target gets no more than its share of the total over the cores, and
# at least 3 seconds.
#
# A target starts from its seed corpus (fuzz/corpus/<target>/, only read) and from what it found in
# earlier runs (<build folder>/fuzz-corpus/<target>/). An input that crashes, leaks, hangs for 30 s
# or needs over 2 GB is kept in <build folder>/fuzz-crashes/ and fails the run; the target's log
# is in <build folder>/fuzz-logs/.
set -u
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?usage: $0 <build folder> [seconds]}" && pwd)" || exit 1
seconds="${2:-20}"
total="${3:-}"
mkdir -p "$build/fuzz-logs" "$build/fuzz-crashes"

run_one() {
  local target="$1" log="$build/fuzz-logs/$1.log"
  local args=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048
              -artifact_prefix="$build/fuzz-crashes/$target-")
  [ -f "$here/fuzz/$target.dict" ] && args+=(-dict="$here/fuzz/$target.dict")
  mkdir -p "$build/fuzz-corpus/$target"
  "$build/fuzz/$target" "${args[@]}" "$build/fuzz-corpus/$target" "$here/fuzz/corpus/$target" \
    >"$log" 2>&1
  echo $? >"$log.rc"
}

targets=()
for seeds in "$here"/fuzz/corpus/*/; do
  targets+=("$(basename "$seeds")")
done
if [ -n "$total" ]; then
  share=$(( total * $(nproc) / ${#targets[@]} ))
  [ "$share" -lt 3 ] && share=3
  [ "$share" -lt "$seconds" ] && seconds=$share
fi
echo "fuzzing ${#targets[@]} targets for $seconds s each, $(nproc) at once"
for target in "${targets[@]}"; do
  [ -x "$build/fuzz/$target" ] || { echo "fuzz target $target is not built in $build"; exit 1; }
  rm -f "$build/fuzz-logs/$target.log.rc"
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n; done
  run_one "$target" &
done
wait

failed=0
for target in "${targets[@]}"; do
  log="$build/fuzz-logs/$target.log"
  if [ "$(cat "$log.rc" 2>/dev/null)" = 0 ]; then
    echo "fuzz $target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log")"
  else
    echo "fuzz $target FAILED (log: $log)"
    # The finding with the top of its stack, then the input that caused it.
    grep -v '^#[0-9]' "$log" | sed -n '/ERROR\|runtime error\|==[0-9]*==/,$p' | head -n 20
    grep -E 'SUMMARY|Test unit written' "$log"
    failed=1
  fi
done
exit "$failed"
