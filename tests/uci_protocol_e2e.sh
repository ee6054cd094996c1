#!/bin/bash
# Labels: threads
# UCI transcripts: the binary is driven as a UCI GUI drives it, with pauses
# between the lines where a search must be running, and its answers are
# checked for content, order and timing.
# usage: bash uci_protocol_e2e.sh /path/to/velto
set -u
velto=${1:?usage: $0 /path/to/velto}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

banner=$'\nVelto 0.4.9 QM by Tavelor [08-11-06]\nWindows/Linux build  - Quenmar [15-01-10]\n\nThis program only works in a Xboard compatible\nchess gui. Enter \'help\' to show command line options\nor \'quit\' | \'exit\' to terminate.\n\n'
identity=$'id name Velto 0.4.9 QM\nid author Tavelor\noption name Hash type spin default 32 min 1 max 2047\noption name Ponder type check default false\noption name OwnBook type check default true\noption name PawnHash type spin default 8 min 1 max 2047\noption name PieceHash type spin default 8 min 1 max 2047\noption name MultiPV type spin default 1 min 1 max 32\noption name Threads type spin default 1 min 1 max 64\noption name Move Overhead type spin default 10 min 0 max 5000\noption name Clear Hash type button\noption name Search type type combo default Classic var Classic var Modern\noption name BookFile type string default <empty>\noption name BestBookMove type check default false\noption name UCI_LimitStrength type check default false\noption name UCI_Elo type spin default 2400 min 1000 max 2400\noption name UCI_Chess960 type check default false\nuciok\n'

# run NAME LINE...: "uci" and the lines go to the engine; a line "@S" waits S
# seconds instead, and a line "?PATTERN" waits until the engine has printed
# a line matching it; "!LINE" sends LINE and starts a stopwatch that the
# next wait reads into waited_ms.  Input ends after the last line.  uci.txt
# receives what the engine printed from its identity on.
run() {
  local name=$1
  shift
  rm -f in.fifo
  mkfifo in.fifo
  timeout 60 "$velto" < in.fifo > out.txt &
  local engine=$!
  exec 3> in.fifo
  printf 'uci\n' >&3
  local mark=""
  for line in "$@"; do
    case $line in
      @*) sleep "${line#@}" ;;
      \!*) printf '%s\n' "${line#!}" >&3; mark=$(date +%s%N) ;;
      \?*)
        wait_output "${line#?}"
        [ -n "$mark" ] && waited_ms=$(( ($(date +%s%N) - mark) / 1000000 )) && mark="" ;;
      *) printf '%s\n' "$line" >&3 ;;
    esac
  done
  exec 3>&-
  wait $engine
  local status=$?
  [ $status -eq 0 ] || fail "$name: exit status $status"
  sed -n '/^id name/,$p' out.txt > uci.txt
}
# wait_output [N:]PATTERN: until N lines (default 1) match, at most 30 s.
wait_output() {
  local want=1 pattern=$1
  [[ $pattern =~ ^([0-9]+):(.*)$ ]] && want=${BASH_REMATCH[1]} pattern=${BASH_REMATCH[2]}
  for _ in $(seq 3000); do
    [ "$(grep -c -- "$pattern" out.txt)" -ge "$want" ] && return
    sleep 0.01
  done
}
count() { grep -c -- "$1" uci.txt; }
# first_line PATTERN: number of the first line of uci.txt matching it (0: none).
first_line() { grep -n -m1 -- "$1" uci.txt | cut -d: -f1 || true; }
# before A B: the first line matching A comes before the first matching B.
before() {
  local a b
  a=$(first_line "$1") b=$(first_line "$2")
  [ -n "$a" ] && [ -n "$b" ] && [ "$a" -lt "$b" ]
}
bestmove() { grep -m1 '^bestmove' uci.txt; }

# The search type, a Polyglot book and a level, as a GUI sets them.  The
# book (one record: a2a3 in the start position) is written here, big-endian.
printf '\x46\x3b\x96\x18\x16\x91\xfc\x9c\x02\x10\x00\x01\x00\x00\x00\x00' > odd.bin
printf '12345' > cut.bin
run "options" "setoption name Search type value Modern" "position startpos moves e2e4" "go depth 8" "?^bestmove" \
    "setoption name Search type value Fast" \
    "setoption name BookFile value odd.bin" "setoption name BestBookMove value true" "position startpos" \
    "go wtime 10000 btime 10000" "?2:^bestmove" "setoption name BookFile value cut.bin" \
    "setoption name BookFile value <empty>" \
    "setoption name UCI_LimitStrength value true" "setoption name UCI_Elo value 1000" \
    "position startpos moves e2e4 e7e5" "go wtime 10000 btime 10000" "?3:^bestmove" isready "?readyok"
grep -q '^info depth 8 seldepth' uci.txt && grep -q "^info string Search type is Classic or Modern, not 'Fast'$" uci.txt &&
  [ "$(grep '^bestmove' uci.txt | sed -n 2p | cut -d' ' -f2)" = a2a3 ] &&
  grep -q "^info string cut.bin is not a whole number of 16-byte records: Velto's own book is used$" uci.txt &&
  [ "$(grep -c '^bestmove [a-h][1-8][a-h][1-8]' uci.txt)" = 3 ] || fail "options: $(grep -v '^option' uci.txt | head -20)"

# The handshake, and nothing of the XBoard side afterwards: no empty lines,
# no reports, commands of the other protocol refused with a note.
run "handshake" isready "xboard" "protover 2" "new" "perft 2" "help" "foo bar" \
    "setoption name Hash value 16" "setoption name PawnHash value 2" "setoption name PieceHash value 2" \
    "setoption name Ponder value false" "setoption name OwnBook value false" "ucinewgame" \
    "$(printf 'x%.0s' {1..5000})" isready "uci" "?2:^uciok$"
unknown=""
for c in xboard protover new perft help foo "$(printf 'x%.0s' {1..64})"; do unknown+="info string unknown command '$c'"$'\n'; done
printf '%s\n%sreadyok\n%sreadyok\n%s' "$banner" "$identity" "$unknown" "$identity" > want.txt
cmp -s out.txt want.txt || { fail "handshake transcript"; diff want.txt out.txt | head; }

# uci is a command of the first line only; later the XBoard side keeps it.
{ printf 'xboard\nuci\n'; } | timeout 20 "$velto" > out.txt
grep -q 'uciok' out.txt && fail "uci after the first line switched protocols"
grep -q '^illegal move: uci$' out.txt || fail "uci after the first line: no XBoard answer"

# Thinking lines and the bestmove are well formed; the PV is coordinates.
run "go depth" "setoption name OwnBook value false" "position startpos" "go depth 4" "?^bestmove"
info_re='^info depth [0-9]+ seldepth [0-9]+ score (cp -?[0-9]+|mate -?[0-9]+)( lowerbound| upperbound)? time [0-9]+ nodes [0-9]+ nps [0-9]+ hashfull [0-9]+( pv( [a-h][1-8][a-h][1-8][qrbn]?)+)?$'
move_re='[a-h][1-8][a-h][1-8][qrbn]?'
[ "$(grep -c '^info' uci.txt)" -gt 0 ] || fail "go depth: no info lines"
bad=$(grep '^info' uci.txt | grep -Ev "$info_re" | head -1)
[ -z "$bad" ] || fail "go depth: malformed info line: $bad"
[ "$(count '^bestmove')" = 1 ] || fail "go depth: $(count '^bestmove') bestmoves"
bestmove | grep -Eq "^bestmove $move_re( ponder $move_re)?$" || fail "go depth: $(bestmove)"
deepest=$(grep '^info' uci.txt | sed 's/^info depth \([0-9]*\).*/\1/' | sort -n | tail -1)
[ "$deepest" = 4 ] || fail "go depth 4: deepest info depth $deepest"
[ "$(count '^$')" = 0 ] || fail "go depth: empty lines"

# A long search is never silent for a second: the counts come at least once
# a second, and after the first second the root move being searched.
run "long search" "setoption name OwnBook value false" "position startpos" "go infinite" "@4" stop "?^bestmove"
times=$(grep '^info' uci.txt | grep -o ' time [0-9]*' | cut -d' ' -f3)
gap=$(printf '0\n%s\n' "$times" | awk 'NR > 1 && $1 - last > most { most = $1 - last } { last = $1 } END { print most + 0 }')
[ "$gap" -le 1300 ] && [ "$(grep -c '^info depth [0-9]* seldepth [0-9]* time [0-9]* nodes [0-9]* nps [0-9]* hashfull [0-9]*$' uci.txt)" -ge 2 ] &&
  grep -q '^info depth [0-9]* currmove [a-h][1-8][a-h][1-8] currmovenumber [0-9]*$' uci.txt ||
  fail "long search: $gap ms without a line; $(grep -c currmove uci.txt) currmove lines"

# Positions: a line is applied in full, however long, and stops at its first
# illegal move.  Each case is a
# position where Black mates at once with d8h4 (White to move would have no
# legal move: bestmove 0000).
dance=""
for _ in $(seq 74); do dance+=" g1f3 g8f6 f3g1 f6g8"; done
long="position startpos moves$dance f2f3 e7e5 g2g4"
[ ${#long} -gt 1400 ] || fail "the long position line is only ${#long} characters"
fool="rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2"
cases=("$long"
       "position startpos moves f2f3 e7e5 g2g4 e1e3 d8h4"
       "position startpos moves f2f3 e7e5 g2g4 d8h4 ||isready"
       "position fen nonsense||position startpos moves f2f3 e7e5 g2g4"
       "position fen $fool"
       "position fen rnbqkbnr/pppp1ppp/8/4p3/8/5P2/PPPPP1PP/RNBQKBNR w KQkq e6 0 2 moves g2g4"
       "position   startpos   moves  f2f3  e7e5  g2g4")
for c in "${cases[@]}"; do
  IFS='|' read -r -a lines <<< "${c//||/|}"
  run "position" "setoption name OwnBook value false" "${lines[@]}" "go depth 3" "?^bestmove"
  want="bestmove d8h4"
  [[ $c == *"d8h4 ||"* ]] && want="bestmove 0000"
  [ "$(bestmove)" = "$want" ] || fail "${c:0:90}: $(bestmove), want $want"
done
run "mate score" "position fen $fool" "go depth 3" "?^bestmove"
grep -q '^info depth [0-9]* seldepth [0-9]* score mate 1 .* pv d8h4$' uci.txt || fail "mate in one: no 'score mate 1' line"
# The FEN's half-move count: at 99 the fifty-move rule draws the next move.
run "fifty moves" "position fen 8/8/8/4k3/8/8/3QK3/8 w - - 99 80" "go depth 6" "?^bestmove"
grep '^info' uci.txt | tail -1 | grep -q ' score cp 0 ' || fail "fifty moves: $(grep '^info' uci.txt | tail -1)"
# A single legal move is searched to the depth asked, and a FEN that cannot
# be read is named and leaves the start position.
run "single move" "position fen 7k/8/8/8/8/8/8/K5R1 b - - 0 1" "go depth 6" "?^bestmove"
grep -q '^info depth 6 .* pv h8h7' uci.txt && [ "$(bestmove | cut -d' ' -f2)" = h8h7 ] ||
  fail "single move, go depth 6: $(grep '^info' uci.txt | tail -1)"
run "seven ranks" "position fen 8/8/4k3/8/8/3QK3/8 w - - 0 1" "go depth 2" "?^bestmove"
[ "$(count '^info string fewer than 8 ranks: the start position is set$')" = 1 ] &&
  bestmove | grep -Eq '^bestmove [a-h][12][a-h][34]' || fail "seven ranks: $(head -c 300 uci.txt | tail -c 200)"

# ucinewgame forgets the position: White is to move in the starting one.
run "ucinewgame" "setoption name OwnBook value false" "position fen $fool" ucinewgame "go depth 2" "?^bestmove"
bestmove | grep -Eq '^bestmove [a-h][12][a-h][34]' || fail "ucinewgame: $(bestmove)"

# No legal move: bestmove 0000 at once, or at stop for an infinite search.
run "stalemate" "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1" "go wtime 1000 btime 1000" "?^bestmove"
[ "$(bestmove)" = "bestmove 0000" ] || fail "stalemate: $(bestmove)"
run "mated, infinite" "position startpos moves f2f3 e7e5 g2g4 d8h4" "go infinite" "@0.5" isready stop "?^bestmove"
before '^readyok' '^bestmove 0000$' || fail "mated, infinite: bestmove before stop"

# isready is answered while a search runs; stop ends it with one bestmove.
run "isready while thinking" "position startpos moves e2e4" "go infinite" "?^info" isready "@0.3" stop "?^bestmove"
before '^readyok' '^bestmove' || fail "isready while thinking: order"
[ "$(count '^bestmove')" = 1 ] || fail "stop: $(count '^bestmove') bestmoves"

# Infinite and ponder searches that end early keep their bestmove for stop.
for go in "go infinite" "go ponder wtime 100000 btime 100000" "go depth 3 infinite"; do
  run "$go, early end" "position fen $fool" "$go" "?score mate 1 " "@0.3" isready stop "?^bestmove"
  before '^readyok' '^bestmove d8h4' || fail "$go: bestmove before stop"
  [ "$(count '^bestmove')" = 1 ] || fail "$go: $(count '^bestmove') bestmoves"
done

# stop during ponder; ponderhit turns pondering into the engine's own search,
# which then keeps to its clock; a ponder search already ended answers at once.
run "stop during ponder" "position startpos moves e2e4 e7e5" "go ponder wtime 1000 btime 1000" "@0.5" \
    isready stop "?^bestmove"
before '^readyok' '^bestmove' && [ "$(count '^bestmove')" = 1 ] || fail "stop during ponder"
run "ponderhit" "position startpos moves e2e4" "go ponder wtime 2000 btime 2000" "@0.5" ponderhit "@2" isready "?^readyok"
before '^bestmove' '^readyok' || fail "ponderhit: no bestmove within the clock"
run "ponderhit after the end" "position fen $fool" "go ponder wtime 60000 btime 60000" "?score mate 1 " "@0.3" \
    ponderhit isready "?^readyok"
before '^bestmove d8h4' '^readyok' || fail "ponderhit after the end: no bestmove at once"

# go with each limit.  timed CASE GO MIN_MS MAX_MS [POSITION]: from go to
# bestmove, Black to move unless POSITION says otherwise.
timed() {
  local name=$1 go=$2 low=$3 high=$4 position=${5:-position startpos moves e2e4}
  run "$name" "setoption name OwnBook value false" "$position" isready "?^readyok" \
      "!$go" "?^bestmove" quit
  if [ "$(count '^bestmove')" = 0 ]; then fail "$name: no bestmove"
  elif [ "$waited_ms" -lt "$low" ] || [ "$waited_ms" -gt "$high" ]; then
    fail "$name: bestmove after $waited_ms ms, want $low..$high"
  fi
}
# Black to move: its own clock (btime) rules, never White's.
timed "btime short" "go wtime 100000 btime 1000" 0 1500
timed "btime long" "go wtime 1000 btime 30000" 300 5000
timed "binc" "go wtime 1000 btime 1000 winc 0 binc 3000" 0 4000
# White's increment lets it think longer than the bare sudden-death share.
timed "no winc" "go wtime 10000 btime 10000" 0 1500 "position startpos"
timed "winc" "go wtime 10000 btime 10000 winc 10000 binc 0" 500 8000 "position startpos"
# The last move before a control may use most of what is left.
timed "movestogo" "go wtime 30000 btime 3000 movestogo 1" 1500 3000
timed "movetime" "go movetime 800" 300 2500
# movetime is all of it but the move overhead of 10 ms.
timed "movetime 500" "go movetime 500" 450 900
# Only the opponent's clock, or none left: a move at once.
timed "opponent's clock only" "go wtime 5000" 0 500
timed "no time left" "go wtime 5000 btime 0" 0 500
# A fixed time of 0 is a move at once, not a search without limit.
timed "movetime 0" "go movetime 0" 0 500
timed "depth" "go depth 3" 0 5000
timed "nodes" "go nodes 20000" 0 5000
last_nodes=$(grep '^info' uci.txt | tail -1 | sed 's/.* nodes \([0-9]*\) .*/\1/')
[ -n "$last_nodes" ] && [ "$last_nodes" -le 25000 ] || fail "nodes 20000: searched ${last_nodes:-?} nodes"

# A clock of a tenth of a second still gets a search, not the first capture
# of a move list cut short.
run "tiny clock" "setoption name OwnBook value false" "position startpos moves e2e4 e7e5 g1f3 b8c6" \
    "go wtime 100 btime 100" "?^bestmove"
# The knight takes on e5 only in a search too shallow to see ...Nxe5, so the
# move is judged after a third ply.  A sanitizer build (run_tests sets its
# options) is ten times slower: it must only answer.
tiny_nodes=$(grep '^info' uci.txt | tail -1 | sed 's/.* nodes \([0-9]*\) .*/\1/')
tiny_depth=$(grep '^info depth' uci.txt | tail -1 | cut -d' ' -f3)
if [ -n "${ASAN_OPTIONS:-}${TSAN_OPTIONS:-}" ]; then
  bestmove | grep -q '^bestmove [a-h][1-8][a-h][1-8]' || fail "tiny clock: $(bestmove)"
else
  [ "${tiny_nodes:-0}" -gt 100 ] && { [ "${tiny_depth:-0}" -lt 3 ] || [ "$(bestmove | cut -d' ' -f2)" != f3e5 ]; } ||
    fail "tiny clock: $(bestmove) after ${tiny_nodes:-no} nodes, depth ${tiny_depth:-?}"
fi

# Malformed go and setoption lines are ignored: no search starts.
run "malformed" "go wtime soon" "go depth" "setoption name Hash value lots" "setoption name Hash value 0" \
    "setoption" "@0.3" isready "?^readyok" "@0.2"
[ "$(count '^bestmove')" = 0 ] && [ "$(count '^info depth')" = 0 ] || fail "malformed go started a search"
[ "$(count '^info string')" = 5 ] || fail "malformed: $(count '^info string') notes, want 5"

# OwnBook: the book answers at once and without thinking lines; off, the
# engine searches.  Option names and check values are case-insensitive.
# A GUI on Windows ends its lines with CR LF: every reply is the one to the
# same session sent with LF alone (times and speeds aside).
crlf_session=("setoption name Ponder value false" "setoption name Hash value 4" "ucinewgame" "isready"
              "position startpos moves e2e4 e7e5" "go depth 4" "?^bestmove"
              "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1 moves a1b1" "go depth 3" "?2:^bestmove")
timeless() { sed -E 's/ time [0-9]+//; s/ nps [0-9]+//' uci.txt; }
run "LF session" "${crlf_session[@]}"
lf_replies=$(timeless)
crlf_lines=()
for line in "${crlf_session[@]}"; do
  case $line in \?*) crlf_lines+=("$line") ;; *) crlf_lines+=("$line"$'\r') ;; esac
done
run "CRLF session" "${crlf_lines[@]}"
[ "$(timeless)" = "$lf_replies" ] && [ "$(count '^bestmove')" = 2 ] ||
  fail "CR LF line ends: the replies differ from those to LF: $(diff <(echo "$lf_replies") <(timeless) | head -5)"

# A lone CR ends a line too; empty lines and a byte-order mark before the
# first line leave it to decide the protocol.
for first in $'uci\risready\r' $'\n\r\n\xEF\xBB\xBFuci\nisready\n'; do
  printf '%s' "$first" | timeout 20 "$velto" > out.txt
  [ "$(tail -n 2 out.txt)" = $'uciok\nreadyok' ] || fail "first line $(printf '%q' "$first"): $(tail -c 60 out.txt)"
done
# A line of at most 1 MB is read; a longer one is refused whole with a
# note, and the engine stays responsive.
pad=$(printf '%*s' $((1048576 - 28)) '')
under="position startpos moves e2e4$pad"
run "long lines" "$under" "go depth 2" "?^bestmove" "${under} e7e5" isready "?^readyok" "go depth 2" "?2:^bestmove"
[ ${#under} = 1048576 ] && [ "$(grep -c '^bestmove [a-h][78]' uci.txt)" = 2 ] &&
  [ "$(count '^info string input line longer than 1048576 bytes ignored$')" = 1 ] &&
  before '^info string input line' '^readyok' || fail "long lines: $(grep -v '^info depth' uci.txt | tail -c 300)"

# A search thread that cannot be created (too little address space for its
# stack) is reported as an info string, and the search still answers.  A
# sanitizer build does not start at all under the limit: nothing to check.
(ulimit -v 400000; timeout 20 "$velto" < /dev/null > out.txt 2>&1) 2> /dev/null
if grep -q '^Velto' out.txt; then
  (ulimit -v 400000; run "threads" "setoption name Threads value 64" "position startpos" "go depth 3" "?^bestmove")
  [ "$(count '^info string cannot create search thread [0-9]*: using [0-9]*$')" = 1 ] &&
    [ "$(count '^cannot create')" = 0 ] && [ "$(count '^bestmove')" = 1 ] ||
    fail "thread failure: $(grep -a 'cannot\|bestmove' uci.txt | head -3)"
fi

cp "$here/../openings.bin" .
# A move on the clock comes from the book; a search the GUI shapes is searched
# (BOOK: the book answers, no info lines; else a search with its lines).
book_cases=("BOOK|go wtime 60000 btime 60000" "BOOK|go movetime 5000" "BOOK|go"
            "a2a3|go depth 5 searchmoves a2a3" "a2a3|go wtime 60000 btime 60000 searchmoves a2a3"
            "|go depth 3" "|go nodes 5000" "|go mate 1" "MULTI|go wtime 60000 btime 60000")
for c in "${book_cases[@]}"; do
  want=${c%%|*} go=${c#*|} multi="setoption name MultiPV value 1"
  [ "$want" = MULTI ] && multi="setoption name MultiPV value 2" want=""
  run "book: $go" "$multi" "position startpos" "$go" "?^bestmove"
  if [ "$want" = BOOK ]; then
    [ "$(count '^info depth')" = 0 ] && [ "$(count '^bestmove')" = 1 ] || fail "$c: the book did not answer"
  else
    [ "$(count '^info depth')" -gt 0 ] || fail "$c: answered from the book"
    [ -z "$want" ] || [ "$(bestmove | cut -d' ' -f2)" = "$want" ] || fail "$c: $(bestmove)"
  fi
done
run "no book" "setoption name ownbook value FALSE" "position startpos" "go wtime 2000 btime 2000" "?^bestmove"
[ "$(count '^info')" -gt 0 ] || fail "OwnBook off: no search"
# Analysis (go infinite) always searches, also where the book knows a move.
run "infinite in the book" "position startpos" "go infinite" "?^info" "@0.2" stop "?^bestmove"
[ "$(count '^info')" -gt 0 ] && [ "$(count '^bestmove')" = 1 ] || fail "go infinite took a book move"

# quit and the end of input while thinking end the process at once.
for how in quit eof; do
  start=$(date +%s%N)
  if [ $how = quit ]; then run "quit while thinking" "go infinite" "@0.3" quit
  else run "end of input while thinking" "go infinite" "@0.3"; fi
  elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
  [ $elapsed -lt 3000 ] || fail "$how while thinking took $elapsed ms"
done

[ $failures -eq 0 ] && echo "all UCI sessions behave"
exit $((failures > 0))
