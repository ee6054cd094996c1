#!/bin/bash
# ci_match.sh - the short twin of velto_match.sh for every CI run (about 80
# seconds), each match against Fairy-Max under the headless XBoard GUI:
# Velto speaking XBoard, two sudden-death games with pondering on, then one
# game at one second per move; then the same two matches with Velto speaking
# UCI behind polyglot.
# usage: ci_match.sh VELTO [OUTDIR]
# Needs: xboard, xvfb (xvfb-run, xauth), fairymax, polyglot, python3.
set -u
velto=${1:?usage: $0 VELTO [OUTDIR]}
outdir=${2:-$(mktemp -d)}
here=$(cd "$(dirname "$0")" && pwd)
status=0
PONDER=1 DRAW_MOVES=50 bash "$here/velto_match.sh" "$velto" 2 sd:0:10 "$outdir/sudden-death" || status=1
PONDER=0 DRAW_MOVES=12 bash "$here/velto_match.sh" "$velto" 1 st:1 "$outdir/seconds-per-move" || status=1
UCI=1 PONDER=1 DRAW_MOVES=50 bash "$here/velto_match.sh" "$velto" 2 sd:0:10 "$outdir/uci-sudden-death" || status=1
UCI=1 PONDER=0 DRAW_MOVES=12 bash "$here/velto_match.sh" "$velto" 1 st:1 "$outdir/uci-seconds-per-move" || status=1
[ $status -eq 0 ] || echo "ci_match: see $outdir" >&2
exit $status
