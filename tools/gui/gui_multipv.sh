#!/bin/bash
# gui_multipv.sh - several lines in the real XBoard GUI: XBoard runs Velto
# headless under Xvfb on a position where the queen can be taken three ways;
# a person sets MultiPV to 3 in Engine > Engine #1 Settings, starts Analysis
# Mode (Ctrl-A), and later right-clicks "more" in the engine output window.
# The debug log must show the option sent (option MultiPV=3, then 4) and
# the analysis lines received: three, then four lines per depth with
# different first moves.  Screenshots of the analysis are taken.  Window
# places are clicked by their coordinates (no window manager runs).
#
# usage: gui_multipv.sh VELTO [OUTDIR]
#   OUTDIR receives xboard.debug, lines3.png, lines4.png (default: a new
#   temporary directory).
# Needs: xboard, xvfb-run, xdotool, imagemagick (import).
# Exit status: 0 when every check passed, 1 when one failed, 2 for bad usage.
set -u
if [ "${GUI_MULTIPV_INNER:-}" != 1 ]; then
  [ $# -ge 1 ] && [ $# -le 2 ] || { sed -n '2,/^set -u/p' "$0" | sed 's/^# \{0,1\}//;/^set -u/d'; exit 2; }
  PATH="$PATH:/usr/games"
  for tool in xboard xvfb-run xdotool import; do
    command -v $tool >/dev/null || { echo "gui_multipv: $tool is missing" >&2; exit 2; }
  done
  velto=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  [ -x "$velto" ] || { echo "gui_multipv: not an executable: $1" >&2; exit 2; }
  outdir=${2:-$(mktemp -d)}
  mkdir -p "$outdir/velto" && outdir=$(cd "$outdir" && pwd)
  GUI_MULTIPV_INNER=1 timeout 120 setsid xvfb-run -a -s "-screen 0 1280x900x24" bash "$0" "$velto" "$outdir"
  status=$?
  echo "gui_multipv: log $outdir/xboard.debug, screenshots $outdir/lines3.png $outdir/lines4.png"
  exit $status
fi

velto=$1 outdir=$2
cd "$outdir" || exit 2
rm -f xboard.debug lines3.png lines4.png
echo 'r5k1/5ppp/8/3q4/4P3/2N5/5PPP/3R2K1 w - - 0 1' > queen.fen
failures=0
fail() { echo "gui_multipv: FAIL: $*"; failures=$((failures + 1)); }
say() { echo "gui_multipv: $*"; }

xboard -fcp "$velto" -fd "$outdir/velto" -debug -nameOfDebugFile "$outdir/xboard.debug" -engineDebugOutput 1 \
  -saveSettingsOnExit false -popupExitMessage false -lpf "$outdir/queen.fen" -lpi 1 > xboard.out 2>&1 &
xboard_pid=$!
# window NAME: the visible window of that title, waited for.
window() {
  for _ in $(seq 100); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return; }
    sleep 0.1
  done
}
# sent_after N TEXT: XBoard sent TEXT to Velto after log line N (waits 5 s).
sent_after() {
  for _ in $(seq 50); do
    tail -n +"$1" xboard.debug | grep -q "^[0-9]* >first : $2\$" && return 0
    sleep 0.1
  done
  return 1
}
# most_lines N: the most thinking lines of one depth, with different first
# moves, that Velto sent after log line N.
most_lines() {
  tail -n +"$1" xboard.debug | sed -nE 's/^[0-9]+ <first : +([0-9]+) +-?[0-9]+ +[0-9]+ +[0-9]+ +1\. ([^ ]+).*/\1 \2/p' |
    sort -u | awk '{ n[$1]++ } END { m = 0; for (d in n) if (n[d] > m) m = n[d]; print m }'
}

board=$(window queen.fen)
[ -n "$board" ] || { fail "no board window"; kill $xboard_pid; exit 1; }
for _ in $(seq 100); do grep -q '<first : pong' xboard.debug 2>/dev/null && break; sleep 0.1; done
sleep 1

# Engine > Engine #1 Settings: the dialog holds Velto's MultiPV spin box.
mark=$(wc -l < xboard.debug)
xdotool mousemove 270 14 click 1; sleep 0.7
xdotool mousemove 338 118 click 1
settings=$(window "Engine Settings")
if [ -z "$settings" ]; then
  fail "Engine #1 Settings did not open"
else
  say "settings dialog: $(xdotool getwindowgeometry "$settings" | tr '\n' ' ')"
  xdotool mousemove 120 15 click 1; sleep 0.2
  xdotool key ctrl+a End BackSpace BackSpace BackSpace; xdotool type 3; sleep 0.3
  xdotool mousemove 50 49 click 1; sleep 0.5
fi
sent_after "$mark" "option MultiPV=3" || fail "no 'option MultiPV=3' sent"

# Analysis Mode; the engine output window opens beside the board.
mark=$(wc -l < xboard.debug)
xdotool windowfocus --sync "$board"; xdotool key ctrl+a
sent_after "$mark" analyze || fail "Analysis Mode sent no analyze"
output=$(window "Engine output")
[ -n "$output" ] || fail "no engine output window"
xdotool windowmove "$output" 430 0; xdotool windowsize "$output" 800 500
sleep 4
import -window root lines3.png
lines=$(most_lines "$mark")
say "analysis with MultiPV 3: at most $lines lines per depth"
[ "$lines" = 3 ] || fail "MultiPV 3: $lines lines per depth"

# "more" in the output window's header raises MultiPV by one.
mark=$(wc -l < xboard.debug)
xdotool windowfocus --sync "$output"; xdotool mousemove 851 30 sleep 0.2 click 3
sent_after "$mark" "option MultiPV=4" || fail "'more' sent no 'option MultiPV=4'"
sleep 3
import -window root lines4.png
lines=$(most_lines "$mark")
say "analysis with MultiPV 4: at most $lines lines per depth"
[ "$lines" = 4 ] || fail "MultiPV 4: $lines lines per depth"

kill $xboard_pid 2>/dev/null
wait $xboard_pid 2>/dev/null
[ $failures -eq 0 ] && say "all checks passed"
exit $((failures > 0))
