#!/bin/bash
# velto_match.sh - Velto against another engine under the XBoard GUI, run
# headless, with the GUI's flag calling on; then a report of the games, the
# time Velto used per move against the time it had, and every protocol line
# that went wrong.
#
# usage: velto_match.sh VELTO GAMES CONTROL OUTDIR
#   VELTO    path to the velto binary
#   GAMES    number of games (colours alternate, Velto White in game 1)
#   CONTROL  mps:MOVES/BASE   MOVES moves in BASE (M or M:SS), repeating
#            sd:BASE          the whole game in BASE
#            inc:BASE+SECONDS BASE plus SECONDS per move
#            st:SECONDS       fixed seconds per move
#   OUTDIR   created; receives match.pgn, xboard.debug, report.txt and the
#            engines' working directories
#
# Environment (optional):
#   PONDER=1          let both engines think on the opponent's time (default 0)
#   OPPONENT="cmd"    the other engine (default: fairymax, run by setarch -R)
#   DRAW_MOVES=N      the GUI scores a draw after N moves (default 120)
#   MATCH_TIMEOUT=S   seconds before the whole match is killed
#   UCI=1             Velto speaks UCI and runs behind polyglot (its settings
#                     in OUTDIR/velto/polyglot.ini), which talks XBoard to the
#                     GUI; polyglot's log OUTDIR/polyglot.log, every line both
#                     ways, is checked as well (default 0: Velto speaks XBoard)
#   UCI_OPTIONS="A=1;B=2"  UCI options polyglot sets at start-up, ';'-separated
#                     (e.g. "Threads=1" for a stand-in engine)
#   CORES=N           xboard's -smpCores N: the "cores N" both engines get
#                     (Velto's threads); velto_cores.sh pins one engine's own
#   LOSS_CP=N         the GUI scores a loss once both engines see the side to
#                     lose N centipawns or more behind (default 0: off)
#   OPENINGS=FILE     positions (one FEN a line) to start the games from, each
#                     played twice with the colours exchanged, in file order
#                     (xboard's -lpf FILE -lpi -2); the same file gives two
#                     matches the same openings
#
# Needs: xboard, xvfb (xvfb-run, xauth), fairymax, python3; polyglot for UCI=1.
#
# Exit status: 0 when every game ended in a chess result with no forfeit,
# crash or protocol fault; 1 otherwise; 2 for bad usage or missing tools.
set -u
if [ $# -ne 4 ]; then
  sed -n '2,/^set -u/p' "$0" | sed 's/^# \{0,1\}//;/^set -u/d'
  exit 2
fi
velto=$1 games=$2 control=$3 outdir=$4
here=$(cd "$(dirname "$0")" && pwd)
PATH="$PATH:/usr/games"
fail() { echo "velto_match: $*" >&2; exit 2; }
command -v xboard >/dev/null || fail "xboard is missing (apt-get install xboard)"
command -v xvfb-run >/dev/null || fail "xvfb-run is missing (apt-get install xvfb xauth)"
command -v python3 >/dev/null || fail "python3 is missing"
[ -x "$velto" ] || fail "not an executable: $velto"
[[ "$games" =~ ^[1-9][0-9]*$ ]] || fail "GAMES must be a positive number"
# Fairy-Max 5.0b crashes on about half of the unknown commands it gets (xboard
# sends it "computer" before every game) unless address-space randomisation is off.
opponent=${OPPONENT:-fairymax}
[ -z "${OPPONENT:-}" ] && setarch -R true 2>/dev/null && opponent="setarch -R fairymax"

seconds_of() {  # M or M:SS -> seconds
  if [[ "$1" =~ ^([0-9]+):([0-5][0-9])$ ]]; then echo $((10#${BASH_REMATCH[1]} * 60 + 10#${BASH_REMATCH[2]}))
  elif [[ "$1" =~ ^[0-9]+$ ]]; then echo $((10#$1 * 60))
  else fail "bad time '$1' (M or M:SS)"; fi
}
case "$control" in
  mps:*/*) value=${control#mps:}; moves=${value%%/*}; base=${value#*/}
           [[ "$moves" =~ ^[1-9][0-9]*$ ]] || fail "bad moves per period '$moves'"
           secs=$(seconds_of "$base"); clock=(-mps "$moves" -tc "$base")
           periods=$(( (${DRAW_MOVES:-120} + moves - 1) / moves ))
           game_bound=$((2 * secs * periods + 30)) ;;
  sd:*)    base=${control#sd:}; secs=$(seconds_of "$base"); clock=(-tc "$base" -inc 0)
           game_bound=$((2 * secs + 30)) ;;
  inc:*+*) value=${control#inc:}; base=${value%%+*}; inc=${value#*+}
           [[ "$inc" =~ ^[0-9]+$ ]] || fail "bad increment '$inc'"
           secs=$(seconds_of "$base"); clock=(-tc "$base" -inc "$inc")
           game_bound=$((2 * (secs + ${DRAW_MOVES:-120} * inc) + 30)) ;;
  st:*)    st=${control#st:}; [[ "$st" =~ ^[1-9][0-9]*$ ]] || fail "bad seconds per move '$st'"
           clock=(-st "$((st / 60)):$(printf %02d $((st % 60)))")
           game_bound=$((2 * ${DRAW_MOVES:-120} * st + 30)) ;;
  *) fail "bad CONTROL '$control'" ;;
esac
timeout_s=${MATCH_TIMEOUT:-$((games * game_bound + 60))}

mkdir -p "$outdir" || fail "cannot create $outdir"
outdir=$(cd "$outdir" && pwd)
case "$outdir" in *" "*) fail "OUTDIR must not contain blanks (xboard splits engine commands)";; esac
velto=$(cd "$(dirname "$velto")" && pwd)/$(basename "$velto")
rm -rf "$outdir/velto" "$outdir/opponent"
mkdir -p "$outdir/velto" "$outdir/opponent"
rm -f "$outdir/match.pgn" "$outdir/xboard.debug" "$outdir/velto.status" "$outdir/polyglot.log"

# The wrapper records how Velto ended (xboard does not notice a crash).
cat > "$outdir/velto/run.sh" <<EOF
#!/bin/bash
"$velto" "\$@"
status=\$?
echo "exit \$status" >> "$outdir/velto.status"
exit \$status
EOF
chmod +x "$outdir/velto/run.sh"

first=$outdir/velto/run.sh
report_args=()
if [ "${UCI:-0}" = 1 ]; then
  command -v polyglot >/dev/null || fail "polyglot is missing (apt-get install polyglot)"
  # polyglot's ini format gives these characters a meaning.
  case "$outdir" in *[\;\#\[\]=\\]*) fail "OUTDIR must not contain any of ;#[]=\\ (polyglot's ini syntax)";; esac
  # polyglot turns xboard's hard/easy into the Ponder option and "memory" into
  # Hash itself; its log holds every line both ways, so the report can judge
  # the UCI side.
  {
    echo "[PolyGlot]"
    echo "EngineDir = $outdir/velto"
    echo "EngineCommand = $outdir/velto/run.sh"
    echo "Resign = false"
    # xboard's "st 1" becomes "go movetime 1000-STFudge"; polyglot's default
    # 20 ms leaves too little for the pipes on a busy machine.
    echo "STFudge = 100"
    echo "[Engine]"
    IFS=';' read -ra uci_options <<< "${UCI_OPTIONS:-}"
    for option in "${uci_options[@]}"; do
      [ -n "$option" ] || continue
      [[ "$option" == *=* ]] || fail "UCI_OPTIONS entry '$option' is not NAME=VALUE"
      echo "${option%%=*} = ${option#*=}"
    done
  } > "$outdir/velto/polyglot.ini" || exit 2
  # The log is named on the command line: "Log = true" in the ini opens a
  # stray polyglot.log in the working directory first.
  first="polyglot $outdir/velto/polyglot.ini -lf $outdir/polyglot.log -log true"
  report_args=(--polyglot "$outdir/polyglot.log")
fi

ponder=false
[ "${PONDER:-0}" = 1 ] && ponder=true
openings=()
if [ -n "${OPENINGS:-}" ]; then
  [ -r "$OPENINGS" ] || fail "cannot read OPENINGS file $OPENINGS"
  openings=(-lpf "$(cd "$(dirname "$OPENINGS")" && pwd)/$(basename "$OPENINGS")" -lpi -2)
fi
smp=()
if [ -n "${CORES:-}" ]; then
  [[ "$CORES" =~ ^[1-9][0-9]*$ ]] || fail "CORES must be a positive number"
  smp=(-smpCores "$CORES")
fi
loss=()
if [ -n "${LOSS_CP:-}" ]; then
  [[ "$LOSS_CP" =~ ^[0-9]+$ ]] || fail "LOSS_CP must be a number of centipawns"
  loss=(-adjudicateLossThreshold "-$LOSS_CP")
fi
args=(-noGUI -xexit -matchGames "$games" "${clock[@]}" "${openings[@]}" "${smp[@]}" "${loss[@]}"
      -fcp "$first" -fd "$outdir/velto" -scp "$opponent" -sd "$outdir/opponent"
      -saveGameFile "$outdir/match.pgn" -debug -nameOfDebugFile "$outdir/xboard.debug"
      -engineDebugOutput 1 -autoCallFlag true -ponderNextMove "$ponder" -testLegality true
      -adjudicateDrawMoves "${DRAW_MOVES:-120}" -matchPause 300 -saveSettingsOnExit false)

setsid xvfb-run -a xboard "${args[@]}" > "$outdir/xboard.out" 2>&1 < /dev/null &
pid=$!
killed=0
deadline=$((SECONDS + timeout_s))
while kill -0 "$pid" 2>/dev/null; do
  if [ $SECONDS -ge $deadline ]; then
    killed=1
    kill -TERM -- "-$pid" 2>/dev/null
    sleep 2
    break
  fi
  sleep 0.5
done
kill -KILL -- "-$pid" 2>/dev/null
wait "$pid" 2>/dev/null

python3 "$here/velto_match_report.py" --debug "$outdir/xboard.debug" --games "$games" \
  --status "$outdir/velto.status" --control "$control" --ponder "${PONDER:-0}" \
  "${report_args[@]}" > "$outdir/report.txt"
status=$?
[ $killed = 1 ] && { echo "match killed after ${timeout_s}s" >> "$outdir/report.txt"; status=1; }
cat "$outdir/report.txt"
exit $status
