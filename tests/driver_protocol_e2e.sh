#!/bin/bash
# Labels: threads
# Protocol transcripts: each case feeds lines to the engine's standard input
# and compares everything it prints after the banner, byte for byte.
# usage: bash driver_protocol_e2e.sh /path/to/velto
set -u
velto=${1:?usage: $0 /path/to/velto}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

banner=$'\nVelto 0.4.9 QM by Tavelor [08-11-06]\nWindows/Linux build  - Quenmar [15-01-10]\n\nThis program only works in a Xboard compatible\nchess gui. Enter \'help\' to show command line options\nor \'quit\' | \'exit\' to terminate.\n\n'
failures=0

# check NAME INPUT EXPECTED [ARGS...]: EXPECTED follows the banner and the
# newline of the (empty) command line.
check() {
  local name=$1 input=$2 expected=$3
  shift 3
  printf '%s' "$input" | timeout 20 "$velto" "$@" > out.txt
  local status=$?
  printf '%s\n%s' "$banner" "$expected" > want.txt
  if [ $status -ne 0 ] || ! cmp -s out.txt want.txt; then
    echo "FAIL: $name (exit $status)"
    diff <(od -c want.txt) <(od -c out.txt) | head -20
    failures=$((failures + 1))
  fi
}

features=$'\nfeature ping=1\nfeature setboard=1\nfeature playother=0\nfeature time=1\nfeature draw=0\nfeature sigint=0\nfeature sigterm=0\nfeature reuse=1\nfeature analyze=1\nfeature colors=1\nfeature ics=0\nfeature myname="Velto 0.4.9 QM by Tavelor [15-01-10]"\nfeature variants="normal,fischerandom"\nfeature name=1\nfeature smp=1\nfeature memory=1\nfeature option="MultiPV -spin 1 1 32"\nfeature option="Search -combo *Classic /// Modern"\nfeature option="BookFile -file "\nfeature option="BestBookMove -check 0"\nfeature option="LimitStrength -check 0"\nfeature option="Strength -slider 2400 1000 2400"\nfeature exclude=1\nfeature done=1\n\n'

help=$'\n\nnew                 reset board to start position, set computer to black
setboard <position> set board to a specific position, set computer to black
                    position must be given in fen notation
stat                printf some more or less useful statistics in html format
log                 log the game in a file velto000.log
nolog               disable logging
test <match>        load the position from a file testsuite.epd, where
                    the id or c0 tag contains <match>
book                use opening book
nobook              don\'t use opening book
quit                end program
hash <float>        set main transposition table to <float> MBytes
hashp <float>       set pawn position cache to <float> MByte
hasha <float>       set piece position cache to <float> MByte
level <moves> <time> <increment> set time control to <moves> moves in <time>,
                    with additional <increment> seconds per move. time in
                    seconds or in minutes:seconds
easy                don\'t use the opponent thinking time
hard                use it
post                printf main variations during search
nopost              dont\'t do so
analyze             analyze position, don\'t move
move/go             set computer on turn and begin thinking
bench               do a short benchmark\n\n'

force=$'\n\nforce mode on\n\n'
long=$(printf 'a%.0s' $(seq 254))

# name | input | expected output
check "empty line"        $'\n'                      $'\n'
check "xboard"            $'xboard\n'                $'\n\nfeature done=0\n\n'
check "protover"          $'protover 2\n'            "$features"
check "word splitting"    $'   ping    3\nping\t3\nxboard \n' \
  $'\n\npong 3\n\n\nillegal move: ping\t3\n\n\nfeature done=0\n\n'
check "leading dashes"    $'--xboard\n-ping 3\n'     $'\n\nfeature done=0\n\n\n\npong 3\n'
check "ping"              $'ping 12\nping\n'         $'\n\npong 12\n\n\npong \n'
check "variant"           $'variant normal\nvariant suicide\nvariant\nvariant fischerandom\n' \
  $'\n\nError: (unsupported variant)\n\n\nError: (unsupported variant)\n\n\n'
check "name"              $'name Fairy-Max 5.0b\n'   $'\n\nopponent\'s name is Fairy-Max\n\n'
check "switches"          $'easy\nhard\npost\nnopost\n' \
  $'\n\nponder off\n\n\n\nponder on\n\n\n\npost on\n\n\n\npost off\n\n'
check "sd"                $'sd 6\nsd x\n'            $'\n\ndepth set to 6\n\n\n\nusage: sd <plies>\n\n'
check "options and root moves" $'option MultiPV=0\noption MultiPV=33\noption MultiPV=2x\noption Hash=4\noption\nexclude\ninclude zz\nexclude e2e5\ninclude all\nexclude all\nping 1\n' \
  $'\n\n\n\n\n\n\n\n\n\n\n\npong 1\n'
check "ignored words"     $'random computer . accepted ping ping 4\n' $'\n\npong 4\n'
check "help"              $'help\n'                  "$help"
check "help short"        $'h\n'                     "$help"
check "log and book"      $'log\nnolog\nbook\nnobook\n' \
  $'\n\nlogging printf on\n\n\n\nlogging printf off\n\n\n\nusing opening book\n\n\n\nnot using opening book\n\n'
check "debug"             $'debug\ndebug x\ndebug 3\n' \
  $'\n\ndebug takes one parameter\n\n\n\ndebug: wrong parameter\n\n\n'
check "hash 64"           $'hash 64\n'  $'\n\nmain hashtable set to 48 MBytes, 4096 k Entrys\n\n'
check "hash small"        $'hash 0.5\nhashp 8\nhasha 8\n' \
  $'\n\nmain hashtable set to 0 MBytes, 32 k Entrys\n\n\n\npawn hashtable set to 6 MBytes, 512 k Entrys\n\n\n\npiece hashtables set to 8 MBytes, 1024 k Entrys each\n\n'
usage6=$(printf '\n\nusage: hash <hashsize in MByte>\n\n%.0s' 1 2 3 4 5 6; printf x)
check "hash refused"      $'hash\nhash -1\nhash nan\nhash inf\nhash 2048\nhash 12abc\nhashp\nhasha x\n' \
  "${usage6%x}"$'\n\nusage: hashp <hashsize in MByte>\n\n\n\nusage: hasha <hashsize in MByte>\n\n'
# memory N: N MB for all the tables; the main table takes what it can of
# three quarters, the caches share the rest.
memory_usage=$'\n\nusage: memory <MBytes for all tables>\n\n'
check "memory"            $'memory 64\nmemory 128\nmemory\nmemory 0\nmemory 8x\nmemory -3\n' \
  $'\n# memory 64 MBytes: main hashtable 48.00, pawn hashtable 3.00, piece hashtables 4.00 MBytes each\n\n# memory 128 MBytes: main hashtable 96.00, pawn hashtable 6.00, piece hashtables 8.00 MBytes each\n'"$memory_usage$memory_usage$memory_usage$memory_usage"
check "level usage"       $'level 40\n'              $'\n\nusage: level <moves> <time> <increment>\n\n'
check "time usage"        $'time\nst x\n'            $'\n\nusage: time <centiseconds>\n\n\n\nusage: st <seconds per move>\n\n'
check "setboard usage"    $'setboard\n'              $'\n\nusage: setboard <fen-board-position>\n\n'
check "unknown command"   $'abcdefgh ping 2\n'       $'\n\nabcdefgh: unknown command\n\n\npong 2\n'
# Line ends and line lengths: CR LF and a lone CR end a line as LF does; a
# line of 254 characters runs whole, a longer one runs its first 254 and
# drops the rest (a "# " line says so, which XBoard ignores), even where
# the rest looks like commands.
dropped=$'\n# input line longer than 254 characters: the rest of it is dropped\n'
comment="result 1-0 {$(printf 'x%.0s' $(seq 241)) go }"
check "CR LF"             $'xboard\r\nforce\r\ne2e4\r\nping 1\r\n\r\nquit\r\nping 2\n' \
  $'\n\nfeature done=0\n\n'"$force"$'\n\n\npong 1\n\n\n'
check "lone CR"           $'ping 1\rping 2\r\rquit\rping 3\r' $'\n\npong 1\n\n\npong 2\n\n\n'
check "byte-order mark"   $'\xEF\xBB\xBFping 1\n'    $'\n\npong 1\n'
check "254 characters"    "${long}"$'\nping 9\n'    $'\n\n'"$long"$': unknown command\n\n\n\npong 9\n'
check "long line cut"     "${long}ping 9"$'\nping 10\n' "$dropped"$'\n\n'"$long"$': unknown command\n\n\n\npong 10\n'
check "long comment"      $'force\n'"$comment"$'\nping 3\nquit\n' "$force$dropped"$'\n\n\npong 3\n\n'
check "force two moves"   $'force\ne2e4 e7e5\ne7e6\nd2d4\n' "$force"$'\n\n\nillegal move: e7e6\n\n'
check "usermove word"     $'force\nusermove e2e4\ne2e4\n' \
  "$force"$'\n\nusermove: unknown command\n\n\n\nillegal move: e2e4\n'
check "nothing to take back" $'force\nundo\nremove\nhint\ne2e4\nremove\n' \
  "$force"$'\nError (no moves to take back): undo\n\nError (no moves to take back): remove\n\n\n\nError (no moves to take back): remove\n'
rule='       +---+---+---+---+---+---+---+---+'
after_e4="
$rule
    8  | r | n | b | q | k | b | n | r |
$rule
    7  | p | p | p | p | p | p | p | p |
$rule$(printf '\n    %d  |   |   |   |   |   |   |   |   |\n%s' 6 "$rule" 5 "$rule")
    4  |   |   |   |   | P |   |   |   |
$rule
    3  |   |   |   |   |   |   |   |   |
$rule
    2  | P | P | P | P |   | P | P | P |
$rule
    1  | R | N | B | Q | K | B | N | R |
$rule
         a   b   c   d   e   f   g   h

rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e4

"
check "take-backs and board" $'force\ne2e4 e7e5 g1f3\nremove\nboard\nundo\nundo\n' \
  "$force"$'\n\n\n'"$after_e4"$'\n\nError (no moves to take back): undo\n'
check "setboard refused"  $'setboard 8/8/8/8/8/8/8/8 w - -\nsetboard 4k3/8/8/8/8/8/8/4K3 w - -\nsetboard 4k3/8/8/8/8/8/4R3/4K3 w - -\n' \
  $'\ntellusererror Illegal position\n\n\ntellusererror Illegal position\n'
check "other side's move" $'force\ne2e4\nwhite\ne7e5\nd2d4\n' \
  "$force"$'\n\n\n\nillegal move: e7e5\n\n\nillegal move: d2d4\n'
check "king left in check" $'setboard 4k3/4r3/8/8/8/8/4B3/4K3 w - -\nforce\ne2d3\ne1e2\ne1d1\n' \
  $'\n'"$force"$'\n\nillegal move: e2d3\n\n\nillegal move: e1e2\n\n'
check "en passant by GUI" $'setboard rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\nforce\nd4e3\nd2e3\n' \
  $'\n'"$force"$'\n\n'
check "castling"          $'setboard r3k2r/8/8/8/8/8/8/R3K2R w KQkq -\nforce\ne1g1\ne8c8\n' $'\n'"$force"$'\n\n'
check "promotion"         $'setboard 8/4P1k1/8/8/8/8/8/4K3 w - -\nforce\ne7e8\ne7e8q\n' \
  $'\n'"$force"$'\n\nillegal move: e7e8\n\n'
check "search, no move"   $'setboard 7k/6Q1/6K1/8/8/8/8/8 b - -\nsearch 2\nsearch x\n' \
  $'\n\nsearch found no move\n\n\nusage: search [plies]\n\n'
check "quit in normal"    $'quit\nping 1\n'          $'\n'
check "quit after result" $'result 1-0 {x}\nquit\nping 1\n' $'\n\n'
check "exit leaves force" $'force\nexit\nping 3\nexit\nping 4\n' \
  "$force"$'\n\nanalysis mode off \n\n\n\npong 3\n\n'
check "end of input"      $'ping 5'                  $''
check "command line hash" $'ping 1\n' $'\nmain hashtable set to 48 MBytes, 4096 k Entrys\n\n\n\npong 1\n' hash 64
# searchtype and strength take one word and let the rest of the line run.
check "command line chain" $'ping 2\n' $'\nsearch type modern\n\n\nstrength 1500\n\n\nmodern parts left out: lmr\n\n\n\npong 2\n' \
  searchtype modern strength 1500 modernoff lmr

# The command-line "log" has no lasting effect: a search writes no log.
(printf 'st 1\ngo\n'; sleep 2) | timeout 20 "$velto" log > out.txt
if ls velto*.log >/dev/null 2>&1; then echo "FAIL: command-line log left a log file"; failures=$((failures + 1)); fi

# A log is created under a free name; an existing file or link is kept.
echo keep > velto0000.log
ln -s /nonexistent/target velto0001.log
(printf 'log\nst 1\ngo\n'; sleep 2) | timeout 20 "$velto" > out.txt
if [ "$(cat velto0000.log)" != keep ] || [ ! -L velto0001.log ] || ! grep -q 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -' velto0002.log; then
  echo "FAIL: game log names"; failures=$((failures + 1))
fi
rm -f velto*.log

# A working folder the engine may not write to: no eval.csv and no log, not
# a word about them on the protocol channel, and the game goes on.  Needs a
# user without rights there (root can write anywhere).
if [ "$(id -u)" = 0 ] && command -v runuser >/dev/null && runuser -u nobody -- test -x "$velto"; then
  locked=$(mktemp -d /tmp/velto_locked_XXXXXX)
  chmod 555 "$locked"
  (cd "$locked" && (printf 'xboard\nlog\nst 0.2\ngo\n'; sleep 1.5; printf 'ping 3\n') |
     timeout 20 runuser -u nobody -- "$velto") > out.txt
  if [ -n "$(ls -A "$locked")" ] || ! grep -q '^move ' out.txt || ! grep -q '^pong 3$' out.txt ||
     grep -v -e '^$' -e '^move ' -e '^pong ' -e '^logging printf on$' -e '^normal mode on$' out.txt |
       tail -n +7 | grep -q .; then
    echo "FAIL: unwritable working folder"; cat out.txt; ls -A "$locked"; failures=$((failures + 1))
  fi
  rm -rf "$locked"
fi
# Whatever the size, the tables together never take more than it.
# (Sizes a sanitizer build still allocates quickly.)
for n in $(seq 1 11 200) 256 333; do printf 'memory %s\n' "$n"; done | timeout 60 "$velto" > out.txt
# (fields: 3 the total, 7 the main table, 10 the pawn cache, 13 each piece
# cache)
over=$(awk -F '[ ,]+' '/^# memory / { if ($7 + $10 + 2 * $13 > $3 + 0.0001 || $7 < $3 * 3 / 8) print }' out.txt)
[ "$(grep -c '^# memory ' out.txt)" = 21 ] && [ -z "$over" ] || { echo "FAIL: memory sizes: $over"; failures=$((failures + 1)); }

# The settings dialog's options: each is taken, and the feature list shows
# the values set; a value out of range or unknown is ignored.
printf 'xboard\noption Search=Modern\noption Strength=1300\noption LimitStrength=1\noption BestBookMove=1\noption Strength=99\noption Search=Fast\nprotover 2\nquit\n' |
  timeout 20 "$velto" > out.txt
grep -q '^feature option="Search -combo Classic /// \*Modern"$' out.txt &&
  grep -q '^feature option="LimitStrength -check 1"$' out.txt && grep -q '^feature option="Strength -slider 1300 1000 2400"$' out.txt &&
  grep -q '^feature option="BestBookMove -check 1"$' out.txt || { echo "FAIL: XBoard options"; grep option out.txt; failures=$((failures + 1)); }

# eval: the first figure is the sum of the other two; nothing changes.
printf 'eval\nforce\ne2e4\neval\n' | timeout 20 "$velto" > out.txt
lines=$(grep -E '^eval [-+][0-9]+\.[0-9]{6} positional [-+][0-9]+\.[0-9]{6} running [-+][0-9]+\.[0-9]{6}$' out.txt |
        awk '{ d = $2 - ($4 + $6); if (d < 0) d = -d; if (d < 0.0000015) n++ } END { print n + 0 }')
[ "$lines" = 2 ] || { echo "FAIL: eval lines"; cat out.txt; failures=$((failures + 1)); }

# Garbage never crashes the engine, and it still answers afterwards.
head -c 4000 /dev/urandom | tr -d '\n' > garbage.bin
{ cat garbage.bin; printf '\nping 77\n'; } | timeout 20 "$velto" > out.txt
status=$?
if [ $status -ne 0 ] || ! grep -q 'pong 77' out.txt; then
  echo "FAIL: garbage input (exit $status)"; failures=$((failures + 1))
fi

[ $failures -eq 0 ] && echo "all transcripts match"
exit $((failures > 0))
