#!/bin/bash
# Labels: threads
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

# The game log switched on and off while analyses start and stop: the
# search thread opens the log as the input loop closes it (ThreadSanitizer
# watches this one).
rounds=()
for k in $(seq 200); do rounds+=(log analyze nolog exit); done
session "log, analyze, nolog" 0.3 "${rounds[@]}" "ping 7"
[ "$(count '^pong 7$')" = 1 ] || fail "log, analyze, nolog: not answering"
rm -f velto*.log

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

# The GUI's clock decides the move time.  timed_move NAME LOW HIGH LINES...:
# the lines, then go; the milliseconds from go to the engine's move.
timed_move() {
  local name=$1 low=$2 high=$3
  shift 3
  mkfifo timed.fifo
  timeout 30 "$velto" < timed.fifo > out.txt &
  local engine=$! waited=0
  exec 3> timed.fifo
  printf '%s\n' nobook "$@" "ping 1" >&3
  while [ "$(count '^pong 1$')" = 0 ] && [ $waited -lt 1000 ]; do sleep 0.01; waited=$((waited + 1)); done
  local start=$(date +%s%N)
  printf 'go\n' >&3
  while [ "$(count '^move ')" = 0 ] && [ $waited -lt 2000 ]; do sleep 0.005; waited=$((waited + 1)); done
  local elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
  printf 'quit\n' >&3
  exec 3>&-
  wait $engine
  rm -f timed.fifo
  if [ "$(count '^move ')" = 0 ]; then fail "$name: no move"
  elif [ $elapsed -lt "$low" ] || [ $elapsed -gt "$high" ]; then fail "$name: move after $elapsed ms, want $low..$high"
  fi
}
# The last move of a period (here each period is one move) may use most of
# the 3 s left, and keeps the safety margin.
timed_move "last move of a period" 1500 2950 "level 1 1 0" "time 300" "otim 300"
# 40 moves in 1 min, 30 moves to go with 39 s left: a share of about 1.25 s
# whose plan is seven tenths (the search may end an iteration before it), not
# the quarter second of a twentieth of the clock shrunk by the low-time rule.
timed_move "40/1, 30 to go" 500 5000 "level 40 1 0" time\ 3900{,,,,,,,,,} "otim 3900"
# From a position with Black to move, White's first move is the GUI's move
# 2: with two moves a period it is the last one, which may use most of the clock.
timed_move "Black began, White's last move of a period" 1500 2950 "level 2 1 0" \
    "setboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1" force e7e5 "time 300" "otim 300"
# Sudden death with half a second left: a thirtieth of what is left.
timed_move "sudden death, tiny clock" 0 300 "level 0 1 0" "time 50" "otim 50"
# An increment larger than the clock: half of what is left at most.
timed_move "increment larger than the clock" 200 800 "level 0 1 5" "time 100" "otim 100"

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
