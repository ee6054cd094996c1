#!/bin/bash
# Labels: threads
# The engine searching with several threads, seen from outside over both
# protocols: every way a search ends or its position changes (stop, move
# now, quit, ponder hit and miss, leaving analysis, the position commands)
# finds the engine answering at once with a legal move of the right
# position.
# usage: bash search_threads_e2e.sh /path/to/velto
set -u
velto=${1:?usage: $0 /path/to/velto}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
source "$here/pipe_session.sh"
count() { grep -c -- "$1" out.txt; }
THREADS=3

# XBoard.  Each case: the lines (after "cores 3"), then a ping that must be
# answered; the engine must have played exactly MOVES moves.
xboard_case() {
  local name=$1 moves=$2
  shift 2
  run "$name" "cores $THREADS" "$@" "ping 7" "?^pong 7$" quit
  [ "$(count '^pong 7$')" = 1 ] || fail "$name: no pong"
  [ "$(count '^move ')" = "$moves" ] || fail "$name: $(count '^move ') moves, want $moves"
  grep -q -- 'Illegal\|illegal\|Error' out.txt && fail "$name: $(grep -m1 -- 'Illegal\|illegal\|Error' out.txt)"
}
xboard_case "move now" 1 nobook post "st 30" go @0.5 "?" "?^move "
xboard_case "force while thinking" 0 nobook "st 30" go @0.3 force
xboard_case "new while thinking" 0 nobook "st 30" go @0.3 new
xboard_case "setboard while thinking" 0 nobook "st 30" go @0.3 "setboard 4k3/8/8/8/8/8/4P3/4K3 w - -"
xboard_case "hash while thinking" 1 nobook "st 30" go @0.3 "hash 1" "?^move "
xboard_case "cores while thinking" 1 nobook "st 1" go "cores 2" "?^move "
# Analysis: moves, take-backs and setboard change the analysed position.
xboard_case "analysis commands" 0 post analyze @0.3 e2e4 @0.3 e7e5 @0.3 g1f3 @0.3 undo @0.3 remove @0.3 \
    "setboard 4k3/8/8/8/8/8/4P3/4K3 w - -" @0.3 exit
grep -q 'analysis mode off' out.txt || fail "analysis exit: not left"
# Pondering: each reply is a hit (the search goes on) or a miss (taken
# back); either way the answer is a legal move of the real position.
run "ponder moves" "cores $THREADS" nobook hard post "st 1" e2e4 "?^move " @0.5 a2a3 "?2:^move " @0.5 \
    h2h3 "?3:^move " "ping 8" "?^pong 8$" quit
[ "$(count '^move ')" = 3 ] || fail "ponder moves: $(count '^move ') moves, want 3"
grep -q -- 'Illegal\|illegal\|Error' out.txt && fail "ponder moves: $(grep -m1 -- 'Illegal\|illegal\|Error' out.txt)"

# quit while every thread searches ends the process at once.
start=$(date +%s%N)
run "quit while thinking" "cores $THREADS" nobook "st 30" go @0.3 quit
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
[ $elapsed -lt 3000 ] || fail "quit while thinking took $elapsed ms"

# UCI: the same events, with the option set as a GUI sets it.
uci_case() {
  local name=$1 bestmoves=$2
  shift 2
  run "$name" uci "setoption name Threads value $THREADS" isready "?^readyok" "$@" isready \
      "?2:^readyok" quit
  [ "$(count '^bestmove ')" = "$bestmoves" ] || fail "UCI $name: $(count '^bestmove ') bestmoves, want $bestmoves"
  [ "$(count '^readyok')" = 2 ] || fail "UCI $name: not ready"
}
uci_case "go infinite, stop" 1 "position startpos moves e2e4" "go infinite" @0.5 stop "?^bestmove "
uci_case "ponderhit" 1 "position startpos moves e2e4 e7e5" "go ponder wtime 2000 btime 2000" @0.3 \
    ponderhit "?^bestmove "
uci_case "ponder miss" 2 "position startpos moves e2e4 e7e5" "go ponder wtime 2000 btime 2000" @0.3 \
    stop "?^bestmove " "position startpos moves e2e4 c7c5" "go wtime 2000 btime 2000" "?2:^bestmove "
# A new game and a new position sent while the threads search (a GUI should
# stop first; the engine stops the search itself and answers its go).
uci_case "position commands while searching" 3 "position startpos" "go infinite" @0.3 ucinewgame \
    "position startpos moves d2d4" "go movetime 300" "?2:^bestmove " @0.2 \
    "position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1" "go depth 3" "?3:^bestmove "
uci_case "movetime" 1 "position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1" "go movetime 300" "?^bestmove "
grep -q '^bestmove e1\|^bestmove e2' out.txt || fail "UCI movetime: $(grep '^bestmove' out.txt)"
start=$(date +%s%N)
run "UCI quit while searching" uci "setoption name Threads value $THREADS" "go infinite" @0.3 quit
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
[ $elapsed -lt 3000 ] || fail "UCI quit while searching took $elapsed ms"

[ $failures -eq 0 ] && echo "all threaded sessions behave"
exit $((failures > 0))
