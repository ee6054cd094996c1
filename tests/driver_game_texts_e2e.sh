#!/bin/bash
# Labels: threads
# Game transcripts through both protocols: a mate on the hundredth half-move
# of the fifty-move count, check marks on the engine's move lines, draw
# scores without a minus sign, and typed moves that name no square.
# usage: bash driver_game_texts_e2e.sh /path/to/velto
set -u
velto=${1:?usage: $0 /path/to/velto}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

banner=$'\nVelto 0.4.9 QM by Tavelor [08-11-06]\nWindows/Linux build  - Quenmar [15-01-10]\n\nThis program only works in a Xboard compatible\nchess gui. Enter \'help\' to show command line options\nor \'quit\' | \'exit\' to terminate.\n\n'

# session INPUT [SECONDS]: the lines go to the engine, which gets SECONDS
# (default 0: console commands answer at once) before quit; out.txt
# receives everything after the banner.
session() {
  { printf '%s' "$1"; sleep "${2:-0}"; printf 'quit\n'; } | timeout 30 "$velto" > raw.txt
  local status=$?
  [ $status -eq 0 ] || fail "exit status $status for: ${1:0:60}"
  tail -c +$((${#banner} + 1)) raw.txt > out.txt
}
# exact NAME INPUT EXPECTED [SECONDS]: the whole answer, byte for byte (after the
# newline of the empty command line and before quit's own newline).
exact() {
  session "$2" "${4:-0}"
  printf '\n%s\n' "$3" > want.txt
  cmp -s out.txt want.txt || { fail "$1"; diff <(od -c want.txt) <(od -c out.txt) | head -20; }
}

# Black to move, kings shuffling: 99 half-moves without a capture or a pawn
# move bring back the back-rank position with White to move and the count
# at 99.  Ra1-a8 mates on the hundredth half-move, which wins: every other
# move lets the fifty-move rule draw.
shuffle=""
for _ in $(seq 24); do shuffle+="g8h8 g1h1 h8g8 h1g1 "; done
shuffle+="g8h8 g1h1 h8g8"
back_rank="6k1/5ppp/8/8/8/8/8/R5K1 b - -"
moves_nl=${shuffle// /$'\n'}$'\n'
printf -v quiet '\n%.0s' $shuffle  # one newline per move taken in force mode
force=$'\n\nforce mode on\n\n'
normal=$'\n\nnormal mode on\n\n'
# The GUI's move line is in coordinate notation; the console's search keeps
# long algebraic with its check mark.
exact "mate on the hundredth half-move" \
  "setboard $back_rank"$'\nforce\n'"$moves_nl"$'sd 3\ngo\n' \
  $'\n'"$force$quiet"$'\n\ndepth set to 3\n\n'"$normal"$'\nmove a1a8\n\n' 2
exact "mate on the hundredth half-move, console search" \
  "setboard $back_rank"$'\nforce\n'"$moves_nl"$'search 3\n' \
  $'\n'"$force$quiet"$'\nmove Ra1-a8+\n'

# Check marks on the searched moves, found from the move itself: a rook, a
# discovered check by an en-passant capture, castling, a promotion, a
# knight's move that is no check (console searches of three plies).
check_cases=(
  "r5k1/8/8/8/8/8/5PPP/6K1 b - -|move Ra8-a1+"
  "8/5N2/8/R4Ppk/4B3/5K2/5B2/8 w - g5|move f5xg6+"
  "8/8/8/8/5pp1/2N1pkp1/8/4K2R w K -|move 0-0+"
  "k7/2P5/1K6/8/8/8/8/8 w - -|move c7-c8Q+"
  "7k/8/8/8/8/8/8/N5K1 w - -|move Na1-b3"
)
for c in "${check_cases[@]}"; do
  fen=${c%%|*} want=${c#*|}
  session "setboard $fen"$'\nsearch 3\n'
  got=$(grep '^move ' out.txt)
  [ "$got" = "$want" ] || fail "check mark in $fen: '$got', want '$want'"
done

# A draw scores 0 in the thinking line and +0.00 in the log, never with a
# minus sign (the negated draw score is -0.0).
session $'setboard 8/8/8/4k3/8/8/8/4K3 w - -\nlog\npost\nsearch 3\n'
lines=$(grep -Ec '^ [23]     0 +[0-9]+ +[0-9]+ ' out.txt)
[ "$lines" -ge 2 ] || { fail "draw thinking lines"; cat out.txt; }
grep -E '^ *[0-9]+ +-0 ' out.txt && fail "a draw thinking line reads -0"
log=$(ls velto*.log 2>/dev/null | head -1)
if [ -z "$log" ]; then
  fail "draw: no game log"
else
  [ "$(grep -Ec '^ [23]\.0 \+0\.00 ' "$log")" -ge 2 ] || { fail "draw log lines"; cat "$log"; }
  grep -q -- '-0\.00' "$log" && fail "a draw log line reads -0.00"
fi
rm -f velto*.log

# The engine with no legal move after the opponent's: its last thinking line
# scores a stalemate 0, not the -512 of a mate, and a mate as the protocol
# writes being mated (-100000).
for c in "k7/8/1K6/8/8/8/8/2Q5 w - - 0 1|c1c7|0|1/2-1/2 {stalemate}" \
         "k7/7Q/1K6/8/8/8/8/8 w - - 0 1|h7b7|-100000|computer mates"; do
  IFS='|' read -r fen move score result <<< "$c"
  session $'xboard\nprotover 2\npost\nsetboard '"$fen"$'\n'"$move"$'\n' 1
  last=$(grep -E '^ *[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+' out.txt | tail -1)
  [[ $last =~ ^\ 2\ +$score\  ]] || fail "no legal move after $move: last thinking line '$last'"
  grep -qxF "$result" out.txt || fail "no legal move after $move: no '$result'"
done

# Typed moves whose destination is no square are refused and change nothing:
# NF3 is no Nd2-f1, so f1 is still free for the knight afterwards.
exact "destination off the board" \
  $'setboard 4k3/8/8/8/8/8/3N4/4K3 w - -\nforce\nNF3\nNd2F3\nNi3\nd2d9\nNf1\nKe7\n' \
  $'\n'"$force"$'\n\nillegal move: NF3\n\n\nillegal move: Nd2F3\n\n\nillegal move: Ni3\n\n\nillegal move: d2d9\n\n\n'

# UCI: the same mate and the same draw.
uci() {
  { printf 'uci\n%s' "$1"; sleep 2; printf 'quit\n'; } | timeout 30 "$velto" > out.txt
  [ $? -eq 0 ] || fail "UCI exit status for: ${1:0:60}"
}
uci $'setoption name OwnBook value false\nposition fen '"$back_rank"' 0 1 moves '"$shuffle"$'\ngo depth 3\n'
grep -q '^bestmove a1a8' out.txt || fail "UCI mate on the hundredth half-move: $(grep '^bestmove' out.txt)"
grep -q '^info depth [0-9]* seldepth [0-9]* score mate 1 .* pv a1a8$' out.txt || fail "UCI mate on the hundredth half-move: no mate 1"
uci $'position fen 8/8/8/4k3/8/8/8/4K3 w - - 0 1\ngo depth 3\n'
[ "$(grep -c '^info depth [0-9]* seldepth [0-9]* score cp 0 ' out.txt)" -ge 2 ] || { fail "UCI draw: cp 0"; cat out.txt; }
grep -q 'score cp -0' out.txt && fail "UCI draw reads cp -0"

[ $failures -eq 0 ] && echo "all game transcripts match"
exit $((failures > 0))
