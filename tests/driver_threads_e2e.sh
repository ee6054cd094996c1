#!/bin/bash
# The binary's search thread seen from outside: searches started, stopped
# and restarted in quick succession leave the engine answering at once, a
# finished search is played once, and thinking keeps to its time.
# usage: bash driver_threads_e2e.sh /path/to/velto
set -u
velto=${1:?usage: $0 /path/to/velto}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# session NAME SECONDS LINES...: feeds the lines, keeps input open for
# SECONDS, then closes it; the output is in out.txt.
session() {
  local name=$1 hold=$2
  shift 2
  { printf '%s\n' "$@"; sleep "$hold"; } | timeout 30 "$velto" > out.txt
  local status=$?
  [ $status -eq 0 ] || fail "$name: exit status $status"
}
count() { grep -c -- "$1" out.txt; }

# Each stop sequence is followed by a ping that must be answered.
i=0
for sequence in "analyze|exit" "analyze|force" "analyze|new" "st 30|go|new" \
                "st 30|go|setboard 4k3/8/8/8/8/8/8/4K2R w K -" "st 30|go|force" \
                "st 30|go|hash 1" "analyze|e2e4|e7e5|exit" "auto|force"; do
  i=$((i + 1))
  IFS='|' read -r -a lines <<< "$sequence"
  session "$sequence" 0.5 "${lines[@]}" "ping $i"
  [ "$(count "^pong $i\$")" = 1 ] || fail "$sequence: no prompt pong"
done

# Analysis never plays its result as a move.
session "analyze, exit" 1 analyze exit
[ "$(count '^move ')" = 0 ] || fail "analysis result played as a move"

# go while thinking starts no second search: one move only.
session "go twice" 2.5 "st 1" go go
[ "$(count '^move ')" = 1 ] || fail "go while thinking: $(count '^move ') moves"

# hash while thinking stops the search; the best move so far is played at
# once, then the table is resized.
start=$(date +%s%N)
session "hash while thinking" 1 "st 30" go "hash 1"
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$(count '^move ')" = 1 ] || fail "hash while thinking: no move"
grep -q 'main hashtable set to 0 MBytes, 64 k Entrys' out.txt || fail "hash while thinking: no report"
[ $elapsed -lt 5000 ] || fail "hash while thinking took $elapsed ms"

# quit and end of input while thinking end the process at once.
for how in quit eof; do
  start=$(date +%s%N)
  if [ $how = quit ]; then session "quit while thinking" 0.3 "st 30" go quit
  else session "end of input while thinking" 0.3 "st 30" go; fi
  elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
  [ $elapsed -lt 3000 ] || fail "$how while thinking took $elapsed ms"
done

# A game at one second per move: each reply comes within the second, and
# the opponent's moves after it are answered in turn.
{
  printf 'new\nst 1\neasy\ne2e4\n'
  sleep 1.5
  printf 'd2d4\n'
  sleep 1.5
} | timeout 30 "$velto" > out.txt
[ "$(count '^move ')" = 2 ] || fail "game: expected 2 replies, got $(count '^move ')"

# With pondering on, a reply arrives even when the opponent answers at once
# (the ponder search is taken back or continued, never lost).
{
  printf 'new\nst 1\nhard\ne2e4\n'
  sleep 1.3
  printf 'g1f3\n'
  sleep 1.3
  printf 'b1c3\n'
  sleep 1.3
  printf 'force\nping 9\n'
  sleep 0.3
} | timeout 30 "$velto" > out.txt
[ "$(count '^pong 9$')" = 1 ] || fail "ponder game: not answering"
[ "$(count '^move ')" -ge 2 ] || fail "ponder game: expected replies, got $(count '^move ')"

# SIGINT is ignored, also while the input loop waits in select or read.
mkfifo in.fifo
timeout 30 "$velto" < in.fifo > out.txt &
engine=$!
exec 3> in.fifo
sleep 0.5
kill -INT $engine 2>/dev/null
sleep 0.2
printf 'st 1\ngo\n' >&3
sleep 0.3
kill -INT $engine 2>/dev/null
sleep 1.5
printf 'ping 5\n' >&3
sleep 0.3
exec 3>&-
wait $engine
status=$?
[ $status -eq 0 ] || fail "SIGINT: exit status $status"
[ "$(count '^pong 5$')" = 1 ] && [ "$(count '^move ')" = 1 ] || fail "SIGINT disturbed the engine"

[ $failures -eq 0 ] && echo "all thread sessions behave"
exit $((failures > 0))
