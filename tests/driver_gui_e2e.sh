#!/bin/bash
# Labels: threads
# What a person playing or analysing in XBoard (or at the console) does:
# move now, take-backs, hints, analysis of book positions, game ends,
# stopping a long perft.  The engine is driven through a pipe with pauses
# where a search must be running.
# usage: bash driver_gui_e2e.sh /path/to/velto
set -u
velto=${1:?usage: $0 /path/to/velto}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

banner=$'\nVelto 0.4.9 QM by Tavelor [08-11-06]\nWindows/Linux build  - Quenmar [15-01-10]\n\nThis program only works in a Xboard compatible\nchess gui. Enter \'help\' to show command line options\nor \'quit\' | \'exit\' to terminate.\n\n'

source "$here/pipe_session.sh"
count() { grep -c -- "$1" out.txt; }
# exact NAME EXPECTED: out.txt is the banner, the command line's newline and
# EXPECTED, byte for byte.
exact() {
  printf '%s\n%s' "$banner" "$2" > want.txt
  if ! cmp -s out.txt want.txt; then
    fail "$1"
    diff <(od -c want.txt) <(od -c out.txt) | head -20
  fi
}

# Game ends: a stalemate is a draw by the protocol's result line; a mate
# keeps its old line; a position with the other king in check is refused.
run "stalemate" "setboard 7k/5Q2/6K1/8/8/8/8/8 b - -" go "?^1/2-1/2" "@0.1"
exact "stalemate" $'\n\n\nnormal mode on\n\n\ngame has ended.\n\n1/2-1/2 {stalemate}\n'
run "mate" "setboard 7k/6Q1/6K1/8/8/8/8/8 b - -" go "?computer mates" "@0.1"
exact "mate" $'\n\n\nnormal mode on\n\n\ngame has ended.\n\ncomputer mates\n'
run "illegal position" "setboard 4k3/8/8/8/8/8/4R3/4K3 w - -" go "?2:^tellusererror" "@0.1"
exact "illegal position" $'\ntellusererror Illegal position\n\n\nnormal mode on\n\n\ngame has ended.\n\ntellusererror Illegal position\n'

# A refused setboard leaves the engine waiting, as a position with the
# other king in check does: the starting position it fell back to is not
# the GUI's board, so it plays no move, analyses nothing and takes no move
# there, until a setboard it accepts (or new).
thinking='^ *[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+ '
run "refused setboard" post "setboard 8/8/8/8/8/8/8/8 w - -" go "?^game has ended\|^move " analyze "@0.4" e2e4 "@0.2" \
    exit force e2e4 "setboard 4k3/8/8/8/8/8/4P3/4K3 w - -" analyze "? 1\. K" exit \
    "setboard 8/8/8/8/8/8/8/8 w - -" force e2e4 new force e2e4 "ping 1" "?^pong 1"
[ "$(count '^move ')" = 0 ] || fail "refused setboard: the engine moved"
[ "$(count '^game has ended')" = 1 ] || fail "refused setboard: go did not end at once"
[ "$(count '^tellusererror Illegal position')" = 3 ] || fail "refused setboard: $(count '^tellusererror') tellusererror lines"
[ "$(count '^illegal move: e2e4')" = 3 ] || fail "refused setboard: e2e4 taken $((4 - $(count '^illegal move: e2e4'))) times"
before=$(sed -n '1,/^setboard\|analysis mode off/p' out.txt | grep -cE "$thinking")
[ "$before" = 0 ] || fail "refused setboard: $before thinking lines in the fallback position"
[ "$(grep -cE "$thinking" out.txt)" -gt 0 ] || fail "refused setboard: no analysis after a valid setboard"

# A refused setboard on the command line does not bind a UCI session, whose
# GUI sets every position itself.
{ printf 'uci\nposition startpos\ngo depth 3\n'; sleep 1; printf 'quit\n'; } |
  timeout 20 "$velto" setboard 8/8/8/8/8/8/8/8 w - - > out.txt
grep -Eq '^bestmove [a-h][1-8][a-h][1-8]' out.txt || fail "UCI after a refused setboard: $(grep '^bestmove' out.txt)"

# ? during the engine's own search: the move comes at once, not at the
# planned time (st 30).  Right after the engine's move, while it ponders,
# and in force mode, ? does nothing.
# XBoard may send ping right after ?: the move comes first.
run "move now" nobook hard "st 30" go "@0.5" "!?" "ping 1" "?^move " "@0.5" "?" "@0.3" force "?" \
    "@0.3" "ping 2" "?^pong 2"
[ "$(count '^move ')" = 1 ] || fail "move now: $(count '^move ') moves"
[ "$(grep -n -m1 '^move ' out.txt | cut -d: -f1)" -lt "$(grep -n -m1 '^pong 1$' out.txt | cut -d: -f1)" ] ||
  fail "move now: pong before the move"
[ "${waited_ms:-99999}" -lt 2000 ] || fail "move now: the move came ${waited_ms:-never} ms after ?"
echo "move now: the move came $waited_ms ms after ?"

# ? in analysis changes nothing: thinking goes on, no move.
# The search's last thinking line, printed when exit stops it, tells how
# long it ran.  (The pongs first wait for the engine's start-up.)
run "move now in analysis" "ping 1" "?^pong 1" nobook post analyze "@0.3" "?" "@0.5" exit "ping 2" \
    "?^pong 2"
[ "$(count '^move ')" = 0 ] || fail "? in analysis played a move"
last=$(grep -E '^ *[0-9]+ +-?[0-9]+ +[0-9]+ ' out.txt | tail -1 | awk '{ print $3 }')
[ "${last:-0}" -ge 60 ] || fail "? in analysis stopped it after ${last:-?} cs"

# hint: the reply the engine expects after its move, in the coordinate
# notation of its move lines,
# as long as the position is the one after that move (also in force mode);
# nothing before any search and after another move.
run "hint" hint easy "st 1" e2e4 "?^move " "@0.2" hint "@0.2" force hint a2a3 hint "ping 3" "?^pong 3"
[ "$(count '^Hint: ')" = 2 ] || fail "hint: $(count '^Hint: ') hint lines"
grep -Eq '^Hint: [a-h][1-8][a-h][1-8][qrbn]?$' out.txt ||
  fail "hint: $(grep '^Hint' out.txt)"

# remove while the engine ponders: both moves are gone, the same side moves
# again and the engine answers its new move.
run "remove while pondering" hard "st 1" e2e4 "?^move " "@0.3" remove board d2d4 "?2:^move " \
    "ping 4" "?^pong 4"
grep -q '^rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -$' out.txt ||
  fail "remove while pondering: not back at the start"
[ "$(count '^move ')" = 2 ] || fail "remove while pondering: $(count '^move ') engine moves"
[ "$(count 'illegal move\|Error')" = 0 ] || fail "remove while pondering: $(grep 'illegal\|Error' out.txt)"

# undo in analysis: the previous position is analysed.
run "undo in analysis" post analyze e2e4 "@0.3" undo "@0.3" board exit "ping 5" "?^pong 5"
grep -q '^rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -$' out.txt || fail "undo in analysis"
# The last thinking lines are White's: a principal variation starting "1. ".
[[ $(grep -E '^ *[0-9]+ +-?[0-9]+ ' out.txt | tail -1) =~ \ 1\.\ [^.] ]] ||
  fail "undo in analysis: $(grep -E '^ *[0-9]+ ' out.txt | tail -1)"

# setboard in analysis: the new position is analysed (Black to move here).
run "setboard in analysis" post analyze "@0.2" "setboard 4k3/8/8/8/8/8/3PP3/4K3 b - -" "@0.5" exit \
    "ping 5" "?^pong 5"
[[ $(grep -E '^ *[0-9]+ +-?[0-9]+ ' out.txt | tail -1) =~ \ \.\.\.K ]] ||
  fail "setboard in analysis: $(grep -E '^ *[0-9]+ ' out.txt | tail -1)"

# Analysis of a position the book knows searches; the game takes the book
# move (no thinking line).
cp "$here/../openings.bin" .
run "book in a game" post go "?^move " "ping 6" "?^pong 6"
[ "$(grep -cE '^ *[0-9]+ +-?[0-9]+ ' out.txt)" = 0 ] || fail "the game did not take a book move"
# Hint answers after a book move too: with the book's expected reply, or,
# where the book has none (switched off here), a short search's.
for book in book nobook; do
  run "hint after a book move, $book" easy post go "?^move " "ping 6" "?^pong 6" "$book" hint "ping 7" "?^pong 7"
  [ "$(grep -cE '^ *[0-9]+ +-?[0-9]+ ' out.txt)" = 0 ] || fail "hint after a book move ($book): a thinking line (no book move, or the hint's search shown)"
  grep -Eq '^Hint: [a-h][1-8][a-h][1-8][qrbn]?$' out.txt || fail "hint after a book move ($book): '$(grep '^Hint' out.txt)'"
done
run "book in analysis" post analyze "@0.5" exit "ping 7" "?^pong 7"
[ "$(grep -cE '^ *[0-9]+ +-?[0-9]+ ' out.txt)" -gt 0 ] || fail "analysis of a book position: no thinking"

# analyze while the engine thinks on its own move: analysis goes on past
# that move's deadline (under a second at st 1) until exit.
run "analyze after go" "ping 1" "?^pong 1" nobook post "st 1" go "@0.2" analyze "@2.5" exit "ping 8" "?^pong 8"
[ "$(count '^move ')" = 0 ] || fail "analyze after go played a move"
last=$(grep -E '^ *[0-9]+ +-?[0-9]+ +[0-9]+ ' out.txt | tail -1 | awk '{ print $3 }')
[ "${last:-0}" -ge 150 ] || fail "analyze after go stopped after ${last:-?} cs"
rm -f openings.bin

# A long perft or divide ends on the next input line, which then runs.  The
# engine's start-up is waited for first: a slow start would find both lines
# read at once, the second before the command began.
for command in "perft 15" "divide 12"; do
  run "$command" "ping 8" "?^pong 8" "$command" "@0.5" "ping 9" "?^pong 9"
  grep -Eq "^${command} stopped by input after [0-9]+\.[0-9]{3} s$" out.txt || fail "$command not stopped"
done

# A console command that stops an analysis or the engine's own search says
# so in a "# " line (which XBoard ignores); with nothing running it says
# nothing.
for case in "analyze:hash 8:analysis:^main hashtable" "go:eval:search:^eval " "analyze:perft 1:analysis:^perft 1:" \
            "go:search 1:search:^move " "force:eval::^eval "; do
  IFS=: read -r start command stopped answer <<< "$case"
  run "$command after $start" "ping 1" "?^pong 1" nobook "st 5" "$start" "@0.3" "$command" "?$answer" "ping 2" "?^pong 2"
  if [ -n "$stopped" ]; then
    [ "$(grep -c "^# ${command%% *} stopped the $stopped$" out.txt)" = 1 ] || fail "$command after $start: no stop line"
  else
    [ "$(grep -c '^# .*stopped' out.txt)" = 0 ] || fail "$command with nothing running: a stop line"
  fi
done

# So does makebook of an endless file (a sparse one of zeros here), and a
# file that is no regular one is refused without being read.
truncate -s 64G endless.pgn
mkfifo lines.fifo
run "makebook" "ping 8" "?^pong 8" "makebook endless.pgn" "@0.5" "ping 9" "?^pong 9" \
  "makebook /dev/zero" "makebook lines.fifo" "makebook ." "ping 10" "?^pong 10"
grep -q '^makebook stopped by input at line 1 of endless.pgn, nothing written$' out.txt || fail "makebook not stopped"
[ "$(grep -c '^makebook: .* is not a regular file, nothing read$' out.txt)" = 3 ] || fail "makebook read a non-file"
rm -f endless.pgn lines.fifo

[ $failures -eq 0 ] && echo "all GUI sessions behave"
exit $((failures > 0))
