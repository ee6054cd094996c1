#!/bin/bash
# Writes tests/data/eval_table.txt, the expected evaluations of
# EvalTable.MatchesTheConsole: for every position, the console's own answer
# (a fresh process: setboard, then eval) and the POSIX cksum of the eval.csv
# that set-up wrote.  The test computes the same in its own process and
# checksums the file itself.  Rerun it only with a change that is meant to
# alter the evaluation, and say why in the commit.
# usage: tests/make_eval_table.sh build/velto > tests/data/eval_table.txt
set -euo pipefail
velto=$(realpath "${1:?usage: $0 VELTO}")
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The 24 BK positions, the 15 perft positions, and 11 bench positions: the
# four fields of each.
{
  cut -d' ' -f1-4 "$root/tests/data/bk.epd"
  cut -d' ' -f1-4 "$root/tests/data/perft.epd"
  sed -n 's/^    "\([^"]*\)",$/\1/p' "$root/src/driver/bench.cpp" | sed -n '1,3p;5,12p'
} > "$work/fens.txt"
echo "# FEN | eval TOTAL positional P running R | cksum of eval.csv"
while IFS= read -r fen; do
  (cd "$work" && rm -f eval.csv &&
   printf 'setboard %s\neval\nquit\n' "$fen" | "$velto" > out.txt)
  grep -q "Illegal position" "$work/out.txt" && { echo "refused: $fen" >&2; exit 1; }
  line=$(grep '^eval ' "$work/out.txt")
  sum=$(cksum < "$work/eval.csv" | cut -d' ' -f1,2)
  echo "$fen | $line | $sum"
done < "$work/fens.txt"
