#!/bin/bash
# Labels: threads
# perft and divide through the binary, and set-up texts that must be refused
# or cut without harm: absurd FENs, over-long lines, binary garbage.
# usage: bash board_perft_e2e.sh /path/to/velto
set -u
velto=${1:?usage: $0 /path/to/velto}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

# run NAME: feeds input.txt, expects exit status 0, leaves out.txt.
run() {
  timeout 60 "$velto" < input.txt > out.txt
  local status=$?
  if [ $status -ne 0 ]; then
    echo "FAIL: $1 (exit $status)"
    failures=$((failures + 1))
  fi
}

# expect NAME PATTERN: a line of out.txt matches the extended regex.
expect() {
  if ! grep -Eq -- "$2" out.txt; then
    echo "FAIL: $1: no line matching $2"
    failures=$((failures + 1))
  fi
}

kiwipete='r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -'
printf '%s\n' 'perft 4' 'divide 1' "setboard $kiwipete" 'perft 3' 'divide 2' \
  'setboard 8/8/8/8/k1pP3R/8/8/4K3 b - d3' 'perft 5' \
  'perft' 'perft x' 'perft -1' 'perft 2000' 'divide 0' \
  'setboard 4k3/8/8/8/8/8/4R3/4K3 w - -' 'perft 2' 'quit' > input.txt
run "perft and divide"
expect "perft 4" '^perft 4: 197281 nodes in [0-9]+\.[0-9]{3} s \([0-9]+\.[0-9]{2} M nodes/s\)$'
expect "divide first move" '^g1h3: 1$'
expect "divide total" '^total: 20$'
expect "kiwipete" '^perft 3: 97862 nodes in '
expect "kiwipete divide" '^e1g1: 43$'
expect "kiwipete divide total" '^total: 2039$'
expect "pinned en passant" '^perft 5: 66027 nodes in '
expect "usage" '^usage: perft N'
expect "divide usage" '^usage: divide N'
expect "king en prise" 'side not to move is in check'
if [ "$(grep -c '^usage: ' out.txt)" -ne 5 ]; then
  echo "FAIL: five bad depths, $(grep -c '^usage: ' out.txt) usage lines"
  failures=$((failures + 1))
fi

# Every refused or cut set-up leaves a position perft can walk.
long_rank=$(printf 'p%.0s' $(seq 1 300))
{
  echo "setboard $long_rank"
  echo 'setboard 9/9/9/9/9/9/9/9 w'
  echo 'setboard 88888888/8/8/8/8/8/8/8 w'
  echo 'setboard KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK w'
  echo 'setboard 4k3/8/8/8/8/8/8/4K3/8/8/8/8 w'
  echo 'setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9'
  echo 'setboard 4k3/8/8/8/8/8/8/4K3 w KQkq h3'
  echo 'setboard'
  # Fixed garbage: 3000 bytes of 1..255 without newlines, cut into lines.
  LC_ALL=C awk 'BEGIN { srand(1); for (i = 0; i < 3000; i++) { c = int(rand() * 254) + 1;
    if (c == 10) c = 32; printf "%c", c } print "" }'
  printf 'setboard \001\377\200/\033[31m\n'
  echo 'perft 3'
  echo 'quit'
} > input.txt
run "absurd set-ups"
expect "start position after refusals" '^perft 3: 8902 nodes in '

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all perft end-to-end cases passed"
