#!/usr/bin/env python3
"""velto_match_report.py --debug XBOARD.DEBUG --games N [--status FILE] [--control TEXT]

Reads xboard's debug log of a match in which Velto is the first engine and
prints: one line per game (colour, result, reason), the score, the time
Velto used per move against the time its clock showed, and every protocol
line that went wrong.  Exit status 0 when all N games ended in a chess
result with no forfeit, crash or protocol fault, else 1.

Debug-log lines look like "<ms> >first : TEXT" (sent to Velto) and
"<ms> <first : TEXT" (from Velto); the later lines of one write carry no
prefix and belong to the line above them.
"""
import argparse
import re
import sys

PREFIX = re.compile(r"^(\d+) ([<>])(first |second): ?(.*)$")
COORDINATE = re.compile(r"^[a-h][1-8][a-h][1-8][qrbn]?$")
FORFEIT = re.compile(r"on time|illegal|invalid|forfeit|crash|disconnect|exited|false", re.I)
# xboard's reason when an engine died mid-game; the game has no chess result.
DEAD_ENGINE = re.compile(r"Error (writing to|reading from) (first|second) chess program|chess program (exited|died)")
# Velto's answers that the GUI would take as a fault or a refusal.
BAD_FROM_VELTO = re.compile(r"^(illegal move|Illegal move|Error|.*unknown command)")


def read_log(path):
    """(ms, direction, engine, text) for every protocol line; xboard lines as (None, ...)."""
    lines = []
    last = None
    with open(path, errors="replace") as handle:
        for raw in handle:
            raw = raw.rstrip("\n")
            m = PREFIX.match(raw)
            if m:
                last = (int(m.group(1)), m.group(2), m.group(3).strip())
                lines.append(last + (m.group(4),))
            elif last is not None and last[1] == ">" and not raw.startswith(("GameEnds", "GE(", "New game", "Reset(", "recognized", "shuffle", "Interrupting", "StartChild", "Version", "locale")):
                lines.append(last + (raw,))
            else:
                lines.append((None, "", "", raw))
    return lines


def analyse(lines):
    games, moves, faults = [], [], []
    game = None
    clock_cs = None   # Velto's clock as the GUI last sent it (centiseconds)
    asked_at = None   # when Velto was last given the move (ms)
    for ms, way, engine, text in lines:
        if ms is None:
            m = re.match(r"^New game \((\d+)\): .* \(([wb])\)", text)
            if m:
                game = {"n": int(m.group(1)), "white": m.group(2) == "w", "result": None, "reason": ""}
                games.append(game)
            continue
        if engine != "first":
            continue
        if way == ">":
            if text.startswith("time "):
                try:
                    clock_cs = int(text.split()[1])
                except (IndexError, ValueError):
                    faults.append("unreadable time line: " + text)
            elif text == "go" or COORDINATE.match(text):
                asked_at = ms
            elif text.startswith("rejected "):
                faults.append("GUI rejected: " + text)
            m = re.match(r"^result (\S+)\s*(?:\{(.*)\})?", text)
            if m and game is not None and game["result"] is None:
                game["result"], game["reason"] = m.group(1), (m.group(2) or "").strip()
        else:
            if text.startswith("move "):
                if asked_at is not None and clock_cs is not None:
                    moves.append((ms - asked_at, clock_cs * 10))
                asked_at = None
            elif BAD_FROM_VELTO.match(text):
                faults.append("Velto said: " + text)
    return games, moves, faults


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--debug", required=True)
    ap.add_argument("--games", type=int, required=True)
    ap.add_argument("--status")
    ap.add_argument("--control", default="")
    a = ap.parse_args()
    try:
        lines = read_log(a.debug)
    except OSError as error:
        print("no debug log: %s" % error)
        return 1
    games, moves, faults = analyse(lines)
    ok = True
    won = drawn = lost = 0
    for g in games:
        res, reason = g["result"], g["reason"]
        colour = "White" if g["white"] else "Black"
        if res in ("1-0", "0-1"):
            velto_won = (res == "1-0") == g["white"]
            won += velto_won
            lost += not velto_won
        elif res == "1/2-1/2":
            drawn += 1
        else:
            ok = False
        # A forfeit counts against Velto when Velto lost it; the opponent's
        # own forfeits are listed but do not fail the match.
        forfeit = bool(FORFEIT.search(reason))
        velto_lost = res in ("1-0", "0-1") and (res == "1-0") != g["white"]
        dead = bool(DEAD_ENGINE.search(reason))
        bad = res is None or res == "*" or dead or (forfeit and (velto_lost or res == "1/2-1/2"))
        ok = ok and not bad
        note = ("  <-- FAULT (an engine died)" if dead else "  <-- FAULT" if bad
                else "  (opponent's forfeit)" if forfeit else "")
        print("game %d: Velto %s, %s {%s}%s" % (g["n"], colour, res, reason, note))
    if len(games) != a.games:
        print("expected %d games, the log holds %d" % (a.games, len(games)))
        ok = False
    print("Velto +%d =%d -%d (%.1f/%d) %s" % (won, drawn, lost, won + 0.5 * drawn, len(games), a.control))
    if moves:
        used = [u for u, _ in moves]
        share = [u / c for u, c in moves if c > 0]
        slack = min(c - u for u, c in moves)
        print("moves %d: used per move mean %.0f ms, max %.0f ms; largest share of the clock %.0f%%; "
              "least time left after a move %.0f ms" % (len(moves), sum(used) / len(used), max(used),
                                                        100 * max(share) if share else 0, slack))
        if slack <= 0:
            ok = False
    if a.status:
        try:
            with open(a.status) as handle:
                for line in handle:
                    if line.strip() != "exit 0":
                        faults.append("Velto ended with " + line.strip())
        except OSError:
            faults.append("Velto's exit status was not recorded")
    for f in faults:
        print("FAULT: " + f)
    ok = ok and not faults
    print("match %s" % ("clean" if ok else "FAILED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
