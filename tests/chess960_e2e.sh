#!/bin/bash
# Chess960 through the binary: XBoard's variant fischerandom (setboard in
# each FEN form, castling read as O-O or king-takes-rook and written as
# O-O/O-O-O in move lines, perft and divide at the console) and UCI's
# UCI_Chess960 (castling sent and read as king-takes-rook).
# usage: bash chess960_e2e.sh /path/to/velto
set -u
velto=${1:?usage: $0 /path/to/velto}
velto=$(cd "$(dirname "$velto")" && pwd)/$(basename "$velto")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# xb INPUT: the engine's output for the lines (a pause for a search, then quit).
xb() { { printf '%s\n' "$1"; sleep 1; printf 'quit\n'; } | timeout 30 "$velto" 2>&1; }
# uci LINES...: each line sent after "uci", a pause for the searches, quit.
uci() {
  { printf 'uci\n'; for line in "$@"; do printf '%s\n' "$line"; done; sleep 1.5; printf 'quit\n'; } |
    timeout 30 "$velto" 2>&1
}

# The same Chess960 position in its three FEN forms: same tree.
shredder="r2k3r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w AHah - 0 1"
xfen="r2k3r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQkq - 0 1"
for fen in "$shredder" "$xfen"; do
  out=$(xb "variant fischerandom
setboard $fen
perft 3")
  grep -q '^perft 3: 14081 nodes' <<< "$out" || fail "perft 3 of $fen: $(grep perft <<< "$out")"
done
# divide names castling as the king taking its rook, as Stockfish's does.
out=$(xb "variant fischerandom
setboard $shredder
divide 1")
grep -q '^b1a1: 1$' <<< "$out" || fail "divide lists no b1a1"
grep -q '^total: 24$' <<< "$out" || fail "divide total: $(grep total <<< "$out")"
# Without variant fischerandom the rights of a king off e1 are dropped.
out=$(xb "setboard $shredder
perft 1")
grep -q '^perft 1: 22 nodes' <<< "$out" || fail "standard game castled: $(grep perft <<< "$out")"

# The GUI's castling in either form, and the FEN written back in the GUI's
# form (Shredder-FEN's files, king side first).
for move in O-O-O b1a1; do
  out=$(xb "variant fischerandom
setboard $shredder
force
$move
board")
  grep -q '^r2k3r/pppppppp/8/8/8/8/PPPPPPPP/2KR3R b ha -$' <<< "$out" || fail "$move not played: $(grep ' b ' <<< "$out")"
done
out=$(xb "variant fischerandom
setboard $xfen
force
O-O
board")
grep -q '^r2k3r/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 b kq -$' <<< "$out" || fail "O-O from X-FEN: $(grep ' b ' <<< "$out")"

# Castling is the only mate: the engine's move line writes it O-O.
mate_white="4rkr1/4p1p1/8/8/8/8/8/6KR w H - 0 1"
mate_black="6kr/8/8/8/8/8/4P1P1/4RKR1 b h - 0 1"
for fen in "$mate_white" "$mate_black"; do
  out=$(xb "variant fischerandom
setboard $fen
sd 3
go")
  grep -q '^move O-O$' <<< "$out" || fail "no move O-O in $fen: $(grep '^move' <<< "$out")"
done
# new goes back to the standard game.
out=$(xb "variant fischerandom
new
setboard $mate_white
sd 3
go")
grep -q '^move O-O' <<< "$out" && fail "castled after new"

# A file letter naming no rook refuses the position.
out=$(xb "variant fischerandom
setboard 4k3/8/8/8/8/8/8/4K3 w H - 0 1")
grep -q '^tellusererror Illegal position$' <<< "$out" || fail "setboard with no rook on h1 taken"

# UCI: castling out and in as the king taking its rook.
out=$(uci "setoption name UCI_Chess960 value true" "position fen $mate_white" "go depth 3")
grep -q '^bestmove g1h1' <<< "$out" || fail "UCI 960 bestmove: $(grep bestmove <<< "$out")"
out=$(uci "setoption name UCI_Chess960 value true" "position fen $mate_black" "go depth 3")
grep -q '^bestmove g8h8' <<< "$out" || fail "UCI 960 bestmove (black): $(grep bestmove <<< "$out")"
out=$(uci "setoption name UCI_Chess960 value true" "position fen $mate_white moves g1h1" "go depth 3")
grep -q '^bestmove 0000' <<< "$out" || fail "UCI 960 castling not read: $(grep bestmove <<< "$out")"
out=$(uci "setoption name UCI_Chess960 value true" "position fen $shredder moves b1a1 d8h8" "go depth 2")
grep -q '^info string' <<< "$out" && fail "UCI 960 moves refused: $(grep 'info string' <<< "$out")"
# The standard game keeps e1g1.
out=$(uci "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8" "go depth 1")
grep -q '^bestmove' <<< "$out" || fail "no bestmove after standard castling"
grep -q '^info string' <<< "$out" && fail "standard castling refused"
# Off, the Chess960 rights are dropped: no castling.
out=$(uci "position fen $mate_white" "go depth 3")
grep -q '^bestmove g1h1' <<< "$out" && fail "castled with UCI_Chess960 off"

[ $failures -eq 0 ] && echo "Chess960 sessions behave"
exit $((failures > 0))
