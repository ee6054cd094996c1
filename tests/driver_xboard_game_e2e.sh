#!/bin/bash
# Whole games of the engine against itself, read as a strict XBoard client
# reads them: every line that starts with "move" must be "move" and one move
# in coordinate notation (e2e4, e7e8q, castling as the king's step e1g1),
# nothing else, and the other engine must take it as a legal move.
# usage: bash driver_xboard_game_e2e.sh /path/to/velto
set -u
velto=${1:?usage: $0 /path/to/velto}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
cleanup() {
  exec 3>&- 4>&- 5<&- 6<&- 2>/dev/null
  [ -n "${pids:-}" ] && kill $pids 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
cp "$here/../openings.bin" .
failures=0
all_moves=""
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A game ends with no legal move for the side to move, or is adjudicated
# at this many plies (the engines claim no draws).
MAX_PLIES=240
COORDINATE='^move [a-h][1-8][a-h][1-8][qrbn]?$'

# next_move FD LOG: reads the engine's lines up to its move line and sets
# reply to the move; returns 1 when the game has ended instead (ended holds
# the reason) and 2 on a fault.
next_move() {
  local fd=$1 log=$2 line
  while IFS= read -r -t 30 line <&"$fd"; do
    printf '%s\n' "$line" >> "$log"
    case $line in
      move*)
        if [[ $line =~ $COORDINATE ]]; then
          reply=${line#move }
          return 0
        fi
        fail "not a coordinate move line: '$line'"
        return 2 ;;
      "illegal move: "*) fail "the engine refused its opponent's move: $line"; return 2 ;;
      "computer mates"|"1/2-1/2 {stalemate}") ended=$line; return 1 ;;
      "tellusererror"*) fail "$line"; return 2 ;;
    esac
  done
  fail "no move line within 30 s"
  return 2
}

# game NAME [FEN]: white.txt and black.txt log the two engines' lines.
game() {
  local name=$1 fen=${2:-} start
  rm -f w.in w.out b.in b.out
  mkfifo w.in w.out b.in b.out
  timeout 300 "$velto" < w.in > w.out &
  local white=$!
  timeout 300 "$velto" < b.in > b.out &
  local black=$!
  pids="$white $black"
  exec 3> w.in 4> b.in 5< w.out 6< b.out
  : > white.txt
  : > black.txt
  # The GUI's clock: sudden death with one second left before every move
  # keeps the moves quick.
  start=$'xboard\nprotover 2\nnew\nlevel 0 1 0\neasy\n'
  [ -n "$fen" ] && start+=$'setboard '"$fen"$'\n'
  printf '%s' "$start" >&3
  printf '%s' "$start" >&4
  local plies=0 mover=3 mover_in=5 mover_log=white.txt other=4 other_in=6 other_log=black.txt
  local status=0 moves=""
  reply="" ended=""
  # Whoever is on move in the FEN starts (go), the other waits for its move.
  if [[ $fen == *" b "* ]]; then
    mover=4 mover_in=6 mover_log=black.txt other=3 other_in=5 other_log=white.txt
  fi
  printf 'time 100\notim 100\ngo\n' >&$mover
  while :; do
    next_move $mover_in $mover_log
    status=$?
    [ $status -ne 0 ] && break
    moves+="$reply "
    all_moves+="$reply "
    plies=$((plies + 1))
    [ $plies -ge $MAX_PLIES ] && break
    printf 'time 100\notim 100\n%s\n' "$reply" >&$other
    local t=$mover t_in=$mover_in t_log=$mover_log
    mover=$other mover_in=$other_in mover_log=$other_log
    other=$t other_in=$t_in other_log=$t_log
  done
  printf 'quit\n' >&3
  printf 'quit\n' >&4
  exec 3>&- 4>&- 5<&- 6<&-
  wait $white $black
  pids=""
  [ $status -eq 2 ] && { echo "$name after $plies plies: $moves"; return; }
  [ $plies -ge 1 ] || fail "$name: no move"
  echo "$name: $plies plies, ${ended:-adjudicated}"
}

game "from the start"
# Castling rights on both wings and promotions at hand.
game "castling rights and promotions" "r3k2r/1P4pp/8/8/8/8/1p4PP/R3K2R w KQkq - 0 1"
game "black begins" "r3k2r/p1pp1ppp/8/8/8/8/P1PP1PPP/R3K2R b KQkq - 0 1"
# A won ending, played out to the mate.
game "to the mate" "8/8/8/4k3/8/8/8/3QK3 w - - 0 1"
grep -q 'computer mates' white.txt black.txt || fail "to the mate: no mate"

# The special forms as mates in one: castling (the only mate there) as the
# king's step, and a promotion (to a queen or a rook) with its lower-case
# letter.
for c in "8/8/8/8/4p1p1/2N1pk2/7P/4K2R w K - 0 1|e1g1" "k7/2P5/1K6/8/8/8/8/8 w - - 0 1|c7c8[qr]"; do
  all_moves=""
  want=${c#*|}
  game "mate by $want" "${c%|*}"
  [[ $all_moves =~ ^$want\ $ ]] || fail "mate by $want: the engine played '$all_moves'"
done

[ $failures -eq 0 ] && echo "every move line is a coordinate move"
exit $((failures > 0))
