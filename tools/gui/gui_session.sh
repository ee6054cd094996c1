#!/bin/bash
# gui_session.sh - a person's game against Velto in the real XBoard GUI, run
# headless under Xvfb and driven by xdotool through XBoard's own keys and
# menus: moves typed on the board, a hint (Engine > Hint), two plies taken
# back (Retract Move, Ctrl-X), Analysis Mode (Ctrl-A) in an opening position,
# one ply taken back (Edit Game, Ctrl-E, then Backward, Alt-Left), Move Now
# (Ctrl-M) while Velto thinks, and the game played on to its end.  XBoard's
# debug log (every line both ways) must then show undo, remove, hint, ? and
# analyze, Velto's answers, no "illegal move" or error reply, thinking lines
# in the analysis and the game's result; a screenshot of the board is taken
# at the end.
#
# usage: gui_session.sh VELTO [OUTDIR]
#   OUTDIR receives xboard.debug, board.png, session.txt and the engines'
#   working directories (default: a new temporary directory).
#
# Environment (optional):
#   SHORT=1        the CI form: after the take-backs, hint, analysis and
#                  Move Now the person plays two more moves and resigns
#                  (about 40 s); otherwise the game is played out, Velto
#                  being told to move now after 1 s of thinking
#   BRAIN="cmd"    the UCI engine that chooses the person's moves (default:
#                  stockfish when installed, else Velto itself)
#   SESSION_TIMEOUT=S  seconds before the whole session is killed
#
# Needs: xboard, xvfb (xvfb-run, xauth), xdotool, imagemagick (import) or
# xwd + convert, python3.
# Exit status: 0 when every check passed, 1 when one failed, 2 for bad usage
# or a missing tool.
set -u
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  sed -n '2,/^set -u/p' "$0" | sed 's/^# \{0,1\}//;/^set -u/d'
  exit 2
fi
velto=$1
outdir=${2:-$(mktemp -d)}
here=$(cd "$(dirname "$0")" && pwd)
PATH="$PATH:/usr/games"
fail() { echo "gui_session: $*" >&2; exit 2; }
for tool in xboard xvfb-run xdotool python3; do
  command -v $tool >/dev/null || fail "$tool is missing"
done
command -v import >/dev/null || { command -v xwd >/dev/null && command -v convert >/dev/null; } ||
  fail "neither import nor xwd + convert is installed (imagemagick, x11-apps)"
[ -x "$velto" ] || fail "not an executable: $velto"
velto=$(cd "$(dirname "$velto")" && pwd)/$(basename "$velto")
mkdir -p "$outdir" || fail "cannot create $outdir"
outdir=$(cd "$outdir" && pwd)
case "$outdir" in *" "*) fail "OUTDIR must not contain blanks (xboard splits engine commands)";; esac
rm -rf "$outdir/velto" "$outdir/brain"
mkdir -p "$outdir/velto" "$outdir/brain"
rm -f "$outdir/xboard.debug" "$outdir/board.png"
# Velto's own book, so that the analysis runs in a position the book knows.
[ -f "$here/../../openings.bin" ] && cp "$here/../../openings.bin" "$outdir/velto/"

brain=${BRAIN:-}
if [ -z "$brain" ]; then
  if command -v stockfish >/dev/null; then brain=$(command -v stockfish); else brain=$velto; fi
fi
short=()
[ "${SHORT:-0}" = 1 ] && short=(--short)

# Ten minutes each for the game: Velto plans about 15 s a move, and the
# person presses Move Now after 1 s.  Pondering on, as XBoard has it.  Its
# sounds go to a player that plays nothing: a machine without a sound card
# would fill the session's record with the player's errors.
xboard_args=(-fcp "$velto" -fd "$outdir/velto" -tc 10 -inc 0 -mps 0
             -ponderNextMove true -debug -nameOfDebugFile "$outdir/xboard.debug" -engineDebugOutput 1
             -saveSettingsOnExit false -popupExitMessage false -autoCallFlag true
             -soundProgram true)

setsid xvfb-run -a -s "-screen 0 1024x768x24" python3 "$here/gui_session.py" \
  --debug "$outdir/xboard.debug" --screenshot "$outdir/board.png" --brain "$brain" \
  --brain-dir "$outdir/brain" "${short[@]}" -- xboard "${xboard_args[@]}" \
  > "$outdir/session.txt" 2>&1 < /dev/null &
pid=$!
deadline=$((SECONDS + ${SESSION_TIMEOUT:-600}))
killed=0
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
status=$?
[ $killed = 1 ] && { echo "gui_session: killed after ${SESSION_TIMEOUT:-600} s" >> "$outdir/session.txt"; status=1; }
cat "$outdir/session.txt"
echo "gui_session: log $outdir/xboard.debug, screenshot $outdir/board.png"
[ $status -eq 0 ] || exit 1
exit 0
