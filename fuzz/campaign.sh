#!/usr/bin/env bash
# A fuzzing campaign: builds the harnesses like .ci/fuzz, runs each on every
# core for a given time and/or number of executions, growing a corpus of its
# own that is kept between campaigns (build-fuzz/campaign/<harness>), then
# adds to the committed seeds (fuzz/corpus/<harness>) the few inputs that
# reach an edge the seeds do not. Prints per harness the
# executions, their rate, the coverage (cov, ft) at the end, the seed and
# campaign corpus sizes before and after, and any crash artifact.
#
#   fuzz/campaign.sh [SECONDS] [-runs=N] [-merge-only] [HARNESS ...]
#
# SECONDS per harness (ZEL_FUZZ_SECONDS, 300 by default); -runs=N stops a
# harness after N executions (ZEL_FUZZ_RUNS), whichever comes first;
# ZEL_FUZZ_JOBS processes at once (every core by default); ZEL_FUZZ_BUILD
# names the build folder (build-fuzz by default), so that a second campaign
# can build and run beside one that is running. Without a
# harness named, all of them. -merge-only skips the fuzzing and merges
# what earlier campaigns left. Exits non-zero when a harness crashed; its
# input is left in build-fuzz/campaign/artifacts/ and nothing of that
# harness is merged.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${ZEL_FUZZ_SECONDS:-300}"
runs="${ZEL_FUZZ_RUNS:-}"
jobs="${ZEL_FUZZ_JOBS:-$(nproc)}"
merge_only=0
harnesses=()
for arg in "$@"; do
  case "$arg" in
    -runs=*) runs="${arg#-runs=}" ;;
    -merge-only) merge_only=1 ;;
    [0-9]*) seconds="$arg" ;;
    *) harnesses+=("$arg") ;;
  esac
done
if [ ${#harnesses[@]} -eq 0 ]; then
  harnesses=(free_format threshold_reply zel_reader result_pair analysis_files)
fi
# The readers of files must not allocate by what a file claims (.ci/fuzz).
declare -A extra=(
  [result_pair]="-malloc_limit_mb=64 -rss_limit_mb=512"
  [analysis_files]="-malloc_limit_mb=64 -rss_limit_mb=512"
)
# A committed seed stays small: the merge leaves out anything larger.
max_seed_bytes=65536

build="${ZEL_FUZZ_BUILD:-build-fuzz}"
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZEL_WERROR=ON -DZEL_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target zel_fuzz_harnesses -j "$jobs"

export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
campaign="$build/campaign"
artifacts="$campaign/artifacts"
mkdir -p "$artifacts"

files_in() { find "$1" -maxdepth 1 -type f | wc -l; }

# The value after "name:" in the last line of the log that has "cov:".
last_stat() {
  { grep 'cov:' "$1" || true; } | tail -n 1 |
    sed -n "s/.*[[:space:]]$2:[[:space:]]*\([0-9]*\).*/\1/p"
}

# Into the seeds goes, of the campaign's corpus, only what reaches an edge
# they do not: features without hit counts, so that it takes few inputs;
# the seeds stay as they are, and nothing over max_seed_bytes is added. The
# whole corpus, every hit count included, stays in the campaign's folder for
# the next campaign.
merge_into_seeds() {
  local harness=$1 seeds=$2 corpus=$3
  # shellcheck disable=SC2086
  "$build/fuzz_$harness" -merge=1 -use_counters=0 -use_value_profile=0 \
    ${extra[$harness]:-} "$seeds" "$corpus"
  find "$seeds" -maxdepth 1 -type f -size +"$max_seed_bytes"c -delete
}

summary=()
failed=0
for harness in "${harnesses[@]}"; do
  corpus="$campaign/$harness"
  seeds="fuzz/corpus/$harness"
  log="$campaign/$harness.log"
  merge_log="$campaign/$harness.merge.log"
  mkdir -p "$corpus" "$seeds"
  seeds_before=$(files_in "$seeds")
  corpus_before=$(files_in "$corpus")
  crashes_before=$(find "$artifacts" -name "$harness-*" | wc -l)
  if [ "$merge_only" -eq 1 ]; then
    echo "merging $harness"
  else
    echo "fuzzing $harness for ${seconds}s${runs:+ or $runs executions} on $jobs processes"
  fi
  start=$(date +%s)
  status=0
  if [ "$merge_only" -eq 1 ]; then
    log=/dev/null
  else
    # shellcheck disable=SC2086
    "$build/fuzz_$harness" -fork="$jobs" -max_total_time="$seconds" ${runs:+-runs=$runs} \
      -timeout=10 -print_final_stats=1 ${extra[$harness]:-} \
      -artifact_prefix="$artifacts/$harness-" "$corpus" "$seeds" >"$log" 2>&1 || status=$?
  fi
  elapsed=$(($(date +%s) - start))

  # Fork mode counts the executions in its "#N:" lines; a single process
  # prints them in its final stats.
  executions=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -n 1 |
    grep -o '[0-9]*$' || true)
  if [ -z "$executions" ]; then
    executions=$({ grep 'cov:' "$log" || true; } | tail -n 1 | sed -n 's/^#\([0-9]*\).*/\1/p')
  fi
  executions=${executions:-0}
  cov=$(last_stat "$log" cov)
  ft=$(last_stat "$log" ft)
  rate=$((executions / (elapsed > 0 ? elapsed : 1)))
  crashes=$(($(find "$artifacts" -name "$harness-*" | wc -l) - crashes_before))

  if [ "$status" -eq 0 ] && [ "$crashes" -eq 0 ]; then
    merge_into_seeds "$harness" "$seeds" "$corpus" >"$merge_log" 2>&1
  else
    failed=1
  fi
  seeds_after=$(files_in "$seeds")
  corpus_after=$(files_in "$corpus")
  line=$(printf '%-16s %12s exec %8s exec/s  cov %6s  ft %7s  seeds %5s -> %-5s  corpus %5s -> %-5s  crashes %s' \
    "$harness" "$executions" "$rate" "${cov:-?}" "${ft:-?}" "$seeds_before" "$seeds_after" \
    "$corpus_before" "$corpus_after" "$crashes")
  echo "$line"
  summary+=("$line")
  if [ "$crashes" -gt 0 ]; then
    find "$artifacts" -name "$harness-*" | sed 's/^/  /'
  fi
done

echo
if [ "$merge_only" -eq 1 ]; then
  echo "merged into the seeds:"
else
  echo "campaign of ${seconds}s${runs:+ or $runs executions} per harness on $jobs processes:"
fi
printf '%s\n' "${summary[@]}"
exit "$failed"
