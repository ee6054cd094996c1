#!/bin/bash
# cutechess_match.sh - a match of Velto against another engine (or another
# Velto) with cutechess-cli, headless: the start positions of an EPD file
# played with both colours, several games at once, optional SPRT stopping.
#
#   tools/match/cutechess_match.sh OUT_DIR
#
# Settings (environment):
#   CUTECHESS     cutechess-cli binary (default: cutechess-cli from PATH)
#   OPENINGS      EPD start positions (required unless VARIANT is set; for
#                 example the 8-ply positions of the named opening lines)
#   VARIANT       a cutechess variant, e.g. fischerandom: without OPENINGS
#                 cutechess draws each pair's start position itself
#   VELTO         Velto binary (default: build/velto of this tree)
#   VELTO_ARGS    command-line words for Velto, e.g. "searchtype modern"
#   VELTO_NAME    its name in the PGN (default: velto)
#   VELTO_PROTO   uci or xboard (default: uci)
#   OPPONENT      "velto" for a second Velto (OPP_ARGS its words, OPP_NAME
#                 its name), or a Debian engine: fairymax, hoichess, sjeng,
#                 phalanx, gnuchess, glaurung, toga2, stockfish
#   OPP_ARGS, OPP_NAME, OPP_BINARY (another Velto binary for OPPONENT=velto)
#   OPP_DEPTH     a depth limit in plies for the opponent (a weaker peer,
#                 e.g. Fairy-Max at 4 plies for the lower levels)
#   OPP_OPTIONS   the opponent's UCI options, ';'-separated NAME=VALUE, e.g.
#                 "Skill Level=5;Hash=16"
#   TC            time control as cutechess writes it (default 10+0.1;
#                 40/60 is 40 moves in one minute)
#   GAMES         number of game pairs at most (default 50)
#   CONCURRENCY   games at once (default: cores / 2, at least 1)
#   SPRT          "elo0 elo1" for SPRT stopping at alpha = beta = 0.05
#                 (default: none, all games are played)
#
# Writes OUT_DIR/games.pgn and OUT_DIR/match.txt; the last lines of match.txt
# give the score and the Elo difference with its error margin.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:?usage: $0 OUT_DIR}
mkdir -p "$out"
out=$(cd "$out" && pwd)
PATH="$PATH:/usr/games"
cutechess=${CUTECHESS:-$(command -v cutechess-cli || true)}
[ -x "$cutechess" ] || { echo "cutechess_match: set CUTECHESS to cutechess-cli" >&2; exit 2; }
variant=${VARIANT:-}
if [ -z "$variant" ]; then
  openings=${OPENINGS:?set OPENINGS to an EPD file of start positions}
else
  openings=${OPENINGS:-}
fi
velto=${VELTO:-$root/build/velto}
velto_dir=$(cd "$(dirname "$velto")" && pwd)

# engine_args NAME BINARY PROTO WORDS: cutechess's words for one engine.
engine_args() {
  local name=$1 binary=$2 proto=$3 words=$4
  local args=(-engine "name=$name" "cmd=$binary" "dir=$(dirname "$binary")" "proto=$proto")
  local w
  for w in $words; do args+=("arg=$w"); done
  printf '%s\n' "${args[@]}"
}

mapfile -t first < <(engine_args "${VELTO_NAME:-velto}" "$velto" "${VELTO_PROTO:-uci}" "${VELTO_ARGS:-}")
opponent=${OPPONENT:?set OPPONENT}
case $opponent in
  velto) mapfile -t second < <(engine_args "${OPP_NAME:-velto-b}" "${OPP_BINARY:-$velto}" uci "${OPP_ARGS:-}") ;;
  # Fairy-Max needs its address space unrandomised.
  fairymax) second=(-engine name=fairymax cmd=setarch arg=x86_64 arg=-R "arg=$(command -v fairymax)" proto=xboard) ;;
  hoichess) second=(-engine name=hoichess "cmd=$(command -v hoichess)" arg=-x proto=xboard) ;;
  sjeng) second=(-engine name=sjeng "cmd=$(command -v sjeng)" proto=xboard) ;;
  phalanx) second=(-engine name=phalanx "cmd=$(command -v phalanx)" proto=xboard) ;;
  gnuchess) second=(-engine name=gnuchess "cmd=$(command -v gnuchess)" arg=-u proto=uci) ;;
  # Glaurung searches with 7 threads unless told otherwise: one, as Velto.
  glaurung) second=(-engine name=glaurung "cmd=$(command -v glaurung)" proto=uci option.Threads=1) ;;
  toga2) second=(-engine name=toga2 "cmd=$(command -v toga2)" proto=uci) ;;
  stockfish) second=(-engine name=stockfish "cmd=$(command -v stockfish)" proto=uci) ;;
  *) echo "cutechess_match: unknown OPPONENT $opponent" >&2; exit 2 ;;
esac

[ -n "${OPP_DEPTH:-}" ] && second+=("depth=$OPP_DEPTH")
if [ -n "${OPP_OPTIONS:-}" ]; then
  IFS=';' read -ra opp_options <<< "$OPP_OPTIONS"
  for o in "${opp_options[@]}"; do second+=("option.$o"); done
fi
start=()
[ -n "$variant" ] && start+=(-variant "$variant")
[ -n "$openings" ] && start+=(-openings "file=$openings" format=epd order=random)

cores=$(nproc)
concurrency=${CONCURRENCY:-$(( cores / 2 > 0 ? cores / 2 : 1 ))}
sprt=()
if [ -n "${SPRT:-}" ]; then
  read -r elo0 elo1 <<< "$SPRT"
  sprt=(-sprt "elo0=$elo0" "elo1=$elo1" alpha=0.05 beta=0.05)
fi

cd "$velto_dir"
QT_QPA_PLATFORM=offscreen "$cutechess" "${first[@]}" "${second[@]}" \
  -each "tc=${TC:-10+0.1}" "${start[@]}" -repeat \
  -games 2 -rounds "${GAMES:-50}" -concurrency "$concurrency" "${sprt[@]}" \
  -draw movenumber=40 movecount=8 score=10 -resign movecount=4 score=1000 \
  -pgnout "$out/games.pgn" 2>&1 | tee "$out/match.txt"
