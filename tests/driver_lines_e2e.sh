#!/bin/bash
# Labels: threads
# Several lines and chosen root moves, as analysts use them: UCI MultiPV and
# go searchmoves, XBoard's MultiPV option and exclude/include in analysis.
# usage: bash driver_lines_e2e.sh /path/to/velto
set -u
velto=${1:?usage: $0 /path/to/velto}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

source "$here/pipe_session.sh"
# UCI lines as "depth rank score first-move" (rank 0: a line without multipv).
uci_lines() {
  sed -nE 's/^info depth ([0-9]+) seldepth [0-9]+ (multipv ([0-9]+) )?score (cp|mate) (-?[0-9]+) .* pv ([a-h1-8qrbn]+).*/\1 \3 \4\5 \6/p' "$1" |
    awk '{ if (NF == 3) print $1, 0, $2, $3; else print }'
}
bestmove() { grep -m1 '^bestmove' "$1" | cut -d' ' -f2; }

# The queen on d5 can be taken three ways; every other move loses it.
queen="r5k1/5ppp/8/3q4/4P3/2N5/5PPP/3R2K1 w - - 0 1"
captures="c3d5 d1d5 e4d5"
uci() { run "$1" uci "setoption name OwnBook value false" "${@:2}" isready "?^readyok" quit; }

# MultiPV 3: three lines at every depth, ranked 1 to 3 by falling score,
# the three captures at the end, and bestmove the first line's move.  Each
# score is the exact value: a single-line search of that move alone to the
# same depth gives it (both searches start from an empty main table).
uci "MultiPV 3" "setoption name MultiPV value 3" "position fen $queen" "go depth 6" "?^bestmove"
uci_lines out.txt > lines.txt
cp out.txt multi.txt
for d in 2 3 4 5 6; do
  ranks=$(awk -v d=$d '$1 == d { printf "%s", $2 }' lines.txt)
  [ "$ranks" = 123 ] || fail "MultiPV 3, depth $d: ranks '$ranks'"
  awk -v d=$d '$1 == d { s = substr($3, 3) + 0; if (n++ && s > last) bad = 1; last = s } END { exit bad }' lines.txt ||
    fail "MultiPV 3, depth $d: scores not falling"
done
[ "$(awk '$1 == 6 { print $4 }' lines.txt | sort | tr '\n' ' ')" = "$captures " ] ||
  fail "MultiPV 3: depth 6 lines are not the three captures"
[ "$(bestmove multi.txt)" = "$(awk '$1 == 6 && $2 == 1 { print $4 }' lines.txt)" ] || fail "MultiPV 3: bestmove is not line 1"
for move in $captures; do
  uci "single $move" "position fen $queen" "go depth 6 searchmoves $move" "?^bestmove"
  uci_lines out.txt | awk '!seen[$1]++ { print $1, $3 }' > single.txt
  awk -v m=$move '$4 == m { print $1, $3 }' lines.txt > wanted.txt
  [ "$(wc -l < wanted.txt)" -ge 1 ] && grep -qxFf wanted.txt single.txt && [ -z "$(grep -vxFf single.txt wanted.txt)" ] ||
    { fail "MultiPV 3: $move's scores differ from its own search"; paste wanted.txt single.txt; }
done

# More lines than legal moves: as many lines as there are (two: the king's
# other three steps stay on the rook's rank).
uci "MultiPV 32" "setoption name MultiPV value 32" "position fen 7k/8/8/8/8/8/r7/3K4 w - - 0 1" "go depth 4" "?^bestmove"
uci_lines out.txt > lines.txt
for d in 2 3 4; do
  [ "$(awk -v d=$d '$1 == d { printf "%s", $2 }' lines.txt)" = 12 ] &&
    [ "$(awk -v d=$d '$1 == d { print $4 }' lines.txt | sort | tr '\n' ' ')" = "d1c1 d1e1 " ] ||
    fail "MultiPV 32, depth $d: $(awk -v d=$d '$1 == d' lines.txt | tr '\n' ';')"
done

# searchmoves: one move is searched to the full depth, two give two lines,
# illegal and unknown texts are ignored (all of them: every move), and
# searchmoves may stand before other go words.  The next go searches all.
# case: name | MultiPV | go | the first moves allowed | bestmove
cases=("one|1|go depth 5 searchmoves c3d5|c3d5|c3d5"
       "two|3|go depth 4 searchmoves d1d5 c3d5|c3d5 d1d5|c3d5"
       "illegal|1|go depth 4 searchmoves d1d5 a1a8 e4e6 zz99|d1d5|d1d5"
       "only illegal|1|go depth 4 searchmoves e4e6|*|"
       "before depth|1|go searchmoves d1d5 depth 3|d1d5|d1d5")
for c in "${cases[@]}"; do
  IFS='|' read -r name lines go allowed best <<< "$c"
  uci "searchmoves $name" "setoption name MultiPV value $lines" "position fen $queen" "$go" "?^bestmove"
  depth=${go#*depth }
  depth=${depth%% *}
  got=$(uci_lines out.txt | awk '{ print $4 }' | sort -u | tr '\n' ' ')
  [ "$allowed" = "*" ] || [ "$got" = "$allowed " ] || fail "searchmoves $name: lines start with $got"
  [ "$(uci_lines out.txt | awk '{ print $1 }' | sort -n | tail -1)" = "$depth" ] || fail "searchmoves $name: not depth $depth"
  [ -z "$best" ] || [ "$(bestmove out.txt)" = "$best" ] || fail "searchmoves $name: bestmove $(bestmove out.txt)"
  [ "$lines" = 1 ] || [ "$(uci_lines out.txt | awk -v d="$depth" '$1 == d' | wc -l)" = 2 ] ||
    fail "searchmoves $name: not two lines at depth $depth"
done
uci "searchmoves forgotten" "position fen $queen" "go depth 4 searchmoves d1d5" "?^bestmove" "go depth 4" "?2:^bestmove"
[ "$(grep '^bestmove' out.txt | tail -1 | cut -d' ' -f2)" != d1d5 ] || fail "searchmoves of one go kept for the next"

# XBoard: MultiPV through the option command; exclude and include restart
# the analysis with the new set of moves.  Each restart begins again at two
# plies, so a fall of the depth starts the next search's lines; each step
# waits for its search to reach six plies before the next one.
# search N: its thinking lines as "depth score first-move", N from 1.
search() {
  awk -v n="$1" '/^ *[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+ / { if ($1 + 0 < last) s++; last = $1 + 0; if (s + 1 == n) print $1, $2, $6 }' out.txt
}
firsts() { search "$1" | awk '{ print $3 }' | sort -u | tr '\n' ' '; }
# The lines of a depth come worst first: XBoard shows the last on top and
# takes it for the principal variation.
best_last() { search "$1" | awk '$1 == d && $2 < s { bad = 1 } { d = $1; s = $2 } END { exit bad }'; }
# Lines per completed depth (the deepest may be cut short by the restart).
per_depth() { search "$1" | awk '{ n[$1]++; if ($1 > top) top = $1 } END { for (d in n) if (d != top) print n[d] }' | sort -u | tr '\n' ' '; }
run "exclude" post "setboard ${queen% 0 1}" "option MultiPV=2" analyze "?2:^ 6 " \
    "exclude e4d5" "?4:^ 6 " "exclude all" "@0.3" "include d1d5" "?5:^ 6 " "include all" "?7:^ 6 " \
    "option MultiPV=3" "?10:^ 6 " "exclude d1d5" "?12:^ 6 " "c3d5" "?15:^ 6 " "undo" "?18:^ 6 " exit quit
# case: search | its lines start with all of these | and none of these | lines per depth
xcases=("1|Nxd5 exd5||2 " "2|Nxd5 Rxd5|exd5|2 " "3|Rxd5|Nxd5 exd5|1 " "4|Nxd5 exd5||2 "
        "5|Nxd5 Rxd5 exd5||3 " "6|Nxd5 exd5|Rxd5|3 " "8|Nxd5 Rxd5 exd5||3 ")
for c in "${xcases[@]}"; do
  IFS='|' read -r n with without per <<< "$c"
  got=" $(firsts "$n")"
  for m in $with; do [[ $got == *" $m "* ]] || fail "exclude, search $n: no line starts with $m:$got"; done
  for m in $without; do [[ $got == *" $m "* ]] && fail "exclude, search $n: a line starts with $m"; done
  [ "$(per_depth "$n")" = "$per" ] || fail "exclude, search $n: '$(per_depth "$n")' lines per depth, want '$per'"
  best_last "$n" || fail "exclude, search $n: the lines of a depth do not end with the best"
done
[ -z "$(search 9)" ] || fail "exclude: more searches than expected"

# Outside analysis the left-out moves do not bind a game move: with every
# move excluded the engine still plays.
run "exclude in a game" "setboard ${queen% 0 1}" "exclude all" "st 1" go "?^move " quit
grep -q '^move ' out.txt || fail "exclude all in a game: no move"

[ $failures -eq 0 ] && echo "all line and root-move sessions behave"
exit $((failures > 0))
