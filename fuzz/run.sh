#!/bin/bash
# Builds the libFuzzer targets (CMake's VELTO_FUZZ: clang, AddressSanitizer
# + UndefinedBehaviorSanitizer), replays every seed and regression input of
# each, then fuzzes each target for SECONDS (default 15).  New inputs go to a
# scratch corpus, so the corpora in the repo only grow by hand.
#
# usage: fuzz/run.sh [SECONDS] [TARGET...]     TARGET: position, notation, ...
# Environment: FUZZ_OUT  build directory (default fuzz/build)
#              FUZZ_KEEP scratch directory to keep (default: a removed temp dir)
#              WERROR=1  warnings are errors
#              CXX       the clang++ to build with (default clang++)
#              JOBS=N    parallel build jobs (default: every core)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
seconds=${1:-15}
shift || true
out=${FUZZ_OUT:-$here/build}
cxx=${CXX:-clang++}
command -v "$cxx" >/dev/null || { echo "fuzz/run.sh: $cxx not found (apt-get install clang)" >&2; exit 2; }
werror=OFF
[ "${WERROR:-0}" = 1 ] && werror=ON
cmake -S "$root" -B "$out" -DCMAKE_CXX_COMPILER="$(command -v "$cxx")" -DCMAKE_BUILD_TYPE=Fuzz \
    -DVELTO_FUZZ=ON -DVELTO_TESTS=OFF -DVELTO_WERROR="$werror" >/dev/null || exit 1
cmake --build "$out" -j"${JOBS:-$(nproc)}" --target fuzz_targets >/dev/null ||
  { echo "fuzz/run.sh: building the fuzz targets failed" >&2; exit 1; }

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$here"/*_fuzz.cpp; do n=$(basename "$f" _fuzz.cpp); targets+=("$n"); done
fi
scratch=${FUZZ_KEEP:-$(mktemp -d /tmp/velto_fuzz_run.XXXXXX)}
mkdir -p "$scratch"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for t in "${targets[@]}"; do
  mkdir -p "$scratch/$t/new"
  log=$scratch/$t/log.txt
  # libFuzzer runs every file of the corpus directories before fuzzing.
  dict=()
  [ -f "$here/$t.dict" ] && dict=(-dict="$here/$t.dict")
  "$out/${t}_fuzz" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 "${dict[@]}" \
      -artifact_prefix="$scratch/$t/" -print_final_stats=1 \
      "$scratch/$t/new" "$here/corpus/$t" > "$log" 2>&1
  rc=$?
  stats=$(grep -E '^stat::number_of_executed_units|^stat::average_exec_per_sec' "$log" |
          awk '{printf "%s ", $2}')
  if [ $rc -eq 0 ]; then
    echo "fuzz $t: ok (executions, per second: $stats)"
  else
    echo "fuzz $t: FAILED (exit $rc), log $log"
    grep -E 'ERROR|FUZZ FAULT|SUMMARY|Test unit written' "$log" | head -5
    failed+=("$t")
  fi
done
[ -z "${FUZZ_KEEP:-}" ] && [ ${#failed[@]} -eq 0 ] && rm -rf "$scratch"
[ ${#failed[@]} -eq 0 ]
