#!/bin/bash
# Builds the libFuzzer targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer: the engine's sources (without main.cpp) once
# as objects, then one program per fuzz/*_fuzz.cpp.
#
# usage: fuzz/build.sh [OUT_DIR]   (default: fuzz/build)
# Environment: WERROR=1 turns the warnings into errors.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${1:-$here/build}
CXX=${CXX:-clang++}
command -v "$CXX" >/dev/null || { echo "fuzz/build.sh: $CXX not found (apt-get install clang)" >&2; exit 2; }
mkdir -p "$out/obj"

# The project's warning flags, as CMakeLists.txt lists them; WERROR=1 makes
# them errors.
read -r -a warnings < <(sed -n 's/^set(VELTO_WARNINGS \(.*\))$/\1/p' "$root/CMakeLists.txt")
[ "${WERROR:-0}" = 1 ] && warnings+=(-Werror)
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -ffp-contract=off "${warnings[@]}" -I"$root/src"
       -fsanitize=address,undefined -fno-sanitize-recover=all)

# Objects, rebuilt when their source is newer (headers: a full rebuild with
# a fresh OUT_DIR, or touch the sources).
objects=()
pids=()
while IFS= read -r src; do
  rel=${src#"$root"/src/}
  obj=$out/obj/${rel//\//_}.o
  objects+=("$obj")
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ "$here/build.sh" -nt "$obj" ]; then
    # The checker is not fuzzed: no coverage feedback from its loops.
    cov=(-fsanitize=fuzzer-no-link)
    [ "$rel" = board/consistency.cpp ] && cov=()
    "$CXX" "${flags[@]}" "${cov[@]}" -c "$src" -o "$obj" &
    pids+=($!)
  fi
done < <(find "$root/src" -name '*.cpp' ! -name main.cpp | sort)

status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
[ $status = 0 ] || { echo "fuzz/build.sh: compiling failed" >&2; exit 1; }

pids=()
for target in "$here"/*_fuzz.cpp; do
  name=$(basename "$target" .cpp)
  extra=()
  # The interpreter and UCI targets catch the process's end (quit, exit, book full).
  case $name in interpreter_fuzz | uci_fuzz) extra=(-Wl,--wrap=exit) ;; esac
  "$CXX" "${flags[@]}" -fsanitize=fuzzer -I"$here" "$target" "${objects[@]}" -lpthread -lm \
      "${extra[@]}" -o "$out/$name" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
[ $status = 0 ] || { echo "fuzz/build.sh: linking failed" >&2; exit 1; }
