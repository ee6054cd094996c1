#!/bin/bash
# soak.sh - long run of Velto in the real XBoard GUI (headless) against
# Fairy-Max: games at a bullet control with pondering on, and games at a
# fixed time per move, several matches at once.
#
# usage: tools/soak/soak.sh VELTO OUT_DIR [BULLET_GAMES [ST_GAMES [MATCHES]]]
#   VELTO         the engine binary (absolute or relative path)
#   OUT_DIR       one directory per match is made under it (PGN, debug log,
#                 the engine's working directory, memory samples)
#   BULLET_GAMES  games at 40 moves in 15 s, pondering on     (default 200)
#   ST_GAMES      games at 2 s per move (st), pondering on    (default 50)
#   MATCHES       matches run at the same time                (default 7)
#
# Prints per match the xmatch summary line, then the totals: results,
# illegal moves, time forfeits, crashes, hangs (matches killed or short of
# games), the longest thinking time against the time the engine had, and
# the engine's resident memory at the start and the end of every match.
# Exit status 0 when nothing went wrong, 1 otherwise.
#
# Environment: SOAK_OPPONENT (default "fairymax"), SOAK_BULLET_TC
# (default "40 0:15"), SOAK_ST (default 2), SOAK_EXTRA (extra xboard options).
# Needs: xboard, xvfb-run, python3, the opponent (Debian's fairymax).
set -u
if [ $# -lt 2 ]; then
    sed -n '2,/^set -u/p' "$0" | grep '^#' | sed 's/^# \{0,1\}//'
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
velto=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
out=$2
bullet=${3:-200}
st_games=${4:-50}
matches=${5:-7}
opponent=${SOAK_OPPONENT:-fairymax}
PATH="$PATH:/usr/games"
[ -x "$velto" ] || { echo "soak: no engine at $velto" >&2; exit 2; }
command -v "${opponent%% *}" >/dev/null || { echo "soak: opponent $opponent not found" >&2; exit 2; }
mkdir -p "$out" && out=$(cd "$out" && pwd)

# Split the games over the matches: bullet matches first, in proportion.
total=$((bullet + st_games))
[ "$total" -gt 0 ] || exit 2
[ "$matches" -gt "$total" ] && matches=$total
st_matches=0
if [ "$st_games" -gt 0 ]; then
    st_matches=$(( (matches * st_games + total - 1) / total ))
    [ "$st_matches" -lt 1 ] && st_matches=1
fi
bullet_matches=$((matches - st_matches))
if [ "$bullet" -gt 0 ] && [ "$bullet_matches" -lt 1 ]; then bullet_matches=1; st_matches=$((matches - 1)); fi
[ "$st_games" -gt 0 ] && [ "$st_matches" -lt 1 ] && st_matches=1

# The engine's resident memory (kB) every 5 s: first and last sample per
# match.  Found as the process running VELTO with the match's directory as
# its working directory.
sample_memory() {  # dir file
    local dir=$1 file=$2 pid
    while :; do
        for pid in $(ls /proc | grep -E '^[0-9]+$'); do
            [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$velto" ] || continue
            [ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" = "$dir" ] || continue
            echo "$(date +%s) $pid $(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null)" >> "$file"
        done
        sleep 5
    done
}

run_match() {  # name games tc
    local name=$1 games=$2 tc=$3 dir=$out/$1
    mkdir -p "$dir/engine"
    sample_memory "$dir/engine" "$dir/memory.txt" &
    local sampler=$!
    XMATCH_PAUSE=500 XMATCH_EXTRA="-ponderNextMove true ${SOAK_EXTRA:-}" \
        "$here/../match/xmatch.sh" "$velto" "$dir/engine" "$opponent" "$games" "$tc" "$dir/games.pgn" \
        > "$dir/summary.txt" 2> "$dir/xmatch.err"
    echo $? > "$dir/status.txt"
    kill "$sampler" 2>/dev/null
    wait "$sampler" 2>/dev/null
}

start=$SECONDS
pids=()
launch() {  # kind matches games tc
    local kind=$1 n=$2 games=$3 tc=$4 i share
    for ((i = 0; i < n; i++)); do
        share=$(( games / n + (i < games % n ? 1 : 0) ))
        [ "$share" -gt 0 ] || continue
        run_match "$kind$i" "$share" "$tc" &
        pids+=($!)
    done
}
[ "$bullet" -gt 0 ] && launch bullet "$bullet_matches" "$bullet" "${SOAK_BULLET_TC:-40 0:15}"
[ "$st_games" -gt 0 ] && launch st "$st_matches" "$st_games" "${SOAK_ST:-2}"
for p in "${pids[@]}"; do wait "$p"; done

python3 "$here/soak_report.py" "$out" "$((SECONDS - start))"
