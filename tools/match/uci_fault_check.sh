#!/bin/bash
# uci_fault_check.sh - checks that the UCI match report (velto_match.sh with
# UCI=1) catches each fault uci_fault_engine.py injects: one short game per
# fault against Fairy-Max, with a real UCI engine doing the thinking.  Takes
# about two minutes.  Prints one line per fault; exit status 0 when the clean
# run is clean and every faulty run fails for its own reason, else 1.
#
# usage: uci_fault_check.sh [OUTDIR]
#
# Environment (optional):
#   UCI_ENGINE="cmd"   the real UCI engine (default: glaurung)
#   UCI_OPTIONS="A=1"  passed on to velto_match.sh (default: Threads=1)
set -u
if [ $# -gt 1 ]; then
  sed -n '2,/^set -u/p' "$0" | sed 's/^# \{0,1\}//;/^set -u/d'
  exit 2
fi
outdir=${1:-$(mktemp -d)}
here=$(cd "$(dirname "$0")" && pwd)
engine=${UCI_ENGINE:-/usr/games/glaurung}
mkdir -p "$outdir" && outdir=$(cd "$outdir" && pwd) || exit 2

# fault, then the report line that must show it
checks=(
  "none|^match clean"
  "illegal|illegal engine move"
  "badponder|so it is not legal: bestmove"
  "garbage|not UCI: thinking about it"
  "badinfo|malformed score: .*banana"
  "crash|output ended before polyglot sent quit"
  "ponderbest|bestmove while pondering"
  "nostop|no bestmove within the clock"
  "noquit|wouldn't exit by itself"
)
status=0
for check in "${checks[@]}"; do
  fault=${check%%|*} expect=${check#*|}
  printf '#!/bin/bash\nexec python3 %s %s %s\n' "$here/uci_fault_engine.py" "$fault" "$engine" > "$outdir/$fault.sh"
  chmod +x "$outdir/$fault.sh"
  UCI=1 PONDER=1 UCI_OPTIONS=${UCI_OPTIONS:-Threads=1} DRAW_MOVES=20 MATCH_TIMEOUT=90 \
    bash "$here/velto_match.sh" "$outdir/$fault.sh" 1 sd:0:10 "$outdir/$fault" > /dev/null
  result=$? want=1
  [ "$fault" = none ] && want=0
  if [ $result = $want ] && grep -q -- "$expect" "$outdir/$fault/report.txt"; then
    echo "ok    $fault"
  else
    echo "MISSED $fault (exit $result, no line matching '$expect'): see $outdir/$fault/report.txt"
    status=1
  fi
done
exit $status
