#!/usr/bin/env python3
"""velto_match_report.py --debug XBOARD.DEBUG --games N [--status FILE] [--control TEXT]
                          [--ponder 0|1] [--polyglot POLYGLOT.LOG]

Reads xboard's debug log of a match in which Velto is the first engine and
prints: one line per game (colour, result, reason), the score, the time
Velto used per move against the time its clock showed, and every protocol
line that went wrong.  Exit status 0 when all N games ended in a chess
result with no forfeit, crash or protocol fault, else 1.

Debug-log lines look like "<ms> >first : TEXT" (sent to Velto) and
"<ms> <first : TEXT" (from Velto); the later lines of one write carry no
prefix and belong to the line above them.

With --polyglot, Velto spoke UCI behind polyglot, and polyglot's log is
checked too: polyglot's own complaints, every line Velto sent against the
UCI grammar, one bestmove per search and none while pondering, PV moves
that polyglot could not play, pondering as asked for, and how Velto ended.
"""
import argparse
import re
import sys

PREFIX = re.compile(r"^(\d+) ([<>])(first |second): ?(.*)$")
COORDINATE = re.compile(r"^[a-h][1-8][a-h][1-8][qrbn]?$")
FORFEIT = re.compile(r"on time|illegal|invalid|forfeit|crash|disconnect|exited|false", re.I)
# xboard's reason when an engine died mid-game; the game has no chess result.
DEAD_ENGINE = re.compile(r"Error (writing to|reading from) (first|second) chess program|chess program (exited|died)")
# Velto's answers that the GUI would take as a fault or a refusal
# (polyglot's own, in UCI mode, go the same way).
BAD_FROM_VELTO = re.compile(r"^(illegal move|Illegal move|Error|tellusererror|.*unknown command)")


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
                text = m.group(4)
                # "usermove" and its move go out in two writes, so the move's own
                # prefix lands mid-line: "usermove 1210 >first : d7d5".
                text = re.sub(r"^usermove \d+ >(?:first |second): ?", "usermove ", text)
                lines.append(last + (text,))
            elif last is not None and last[1] == ">" and not raw.startswith(("GameEnds", "GE(", "New game", "Reset(", "recognized", "shuffle", "Interrupting", "StartChild", "Version", "locale")):
                lines.append(last + (raw,))
            else:
                lines.append((None, "", "", raw))
    return lines


def analyse(lines, first="Velto"):
    """Games, Velto's (time used, clock) per move, and faults; `first` names
    the first engine in them (polyglot, when Velto speaks UCI behind it)."""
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
            elif text == "go" or COORDINATE.match(text) or text.startswith("usermove "):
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
                faults.append("%s told xboard: %s" % (first, text))
    return games, moves, faults


# ---- The clock: periods, shares and the hard stop ---------------------------
def parse_control(text):
    """(moves per period or 0, base ms, increment ms) of a CONTROL text; None for st."""
    def ms_of(t):
        if ":" in t:
            m, sec = t.split(":")
            return (int(m) * 60 + int(sec)) * 1000
        return int(t) * 60000
    try:
        if text.startswith("mps:"):
            moves, base = text[4:].split("/")
            return int(moves), ms_of(base), 0
        if text.startswith("sd:"):
            return 0, ms_of(text[3:]), 0
        if text.startswith("inc:"):
            base, inc = text[4:].split("+")
            return 0, ms_of(base), int(inc) * 1000
    except ValueError:
        pass
    return None


def margin_ms(remaining):
    """Velto's safety margin on the GUI's clock (ms)."""
    return 100 + min(max(remaining / 10, 0), 1000)


# Kept for the last move of a period by the moves before it (ms), and the
# most fair shares a hard stop takes.
LAST_MOVE_RESERVE = 250
HARD_SHARES = 3


def hard_stop_ms(remaining, to_go, increment):
    """The latest moment (ms after the GUI gave the move) by which Velto's
    rule has its move on the GUI's clock; the rule of src/driver/clock.cpp,
    written again here so that the report checks it independently."""
    usable = remaining - margin_ms(remaining) - (LAST_MOVE_RESERVE if to_go > 1 else 0)
    if usable < 11:
        return None  # a move at once: the clock was already within the margin
    moves = to_go if to_go > 0 else 30
    most = usable if moves == 1 else usable / 2
    share = min(max(usable / moves + max(increment, 0), min(1, most)), most)
    return min(usable, HARD_SHARES * share, share + (usable - share) / 2)


def clock_moves(lines):
    """Per game: (move number, clock before the move ms, used ms) of each of
    Velto's moves, numbered as the GUI counts them for its periods: by the
    time lines the GUI sent, one more for White when the start position had
    Black to move (XBoard numbers full moves from it)."""
    games, game = [], None
    clock = asked = None
    black_began = False
    for ms, way, engine, text in lines:
        if ms is None:
            m = re.match(r"^New game \(\d+\): .* \(([wb])\)", text)
            if m:
                game = []
                games.append(game)
                number = 1 if black_began and m.group(1) == "w" else 0
            continue
        if engine != "first":
            continue
        if way == ">" and text.startswith("setboard "):
            black_began = len(text.split()) > 2 and text.split()[2] == "b"
        elif way == ">" and text == "new":
            black_began = False
        if game is None:
            continue
        if way == ">":
            if text.startswith("time "):
                try:
                    clock = int(text.split()[1]) * 10
                    number += 1
                except (IndexError, ValueError):
                    pass
            elif text == "go" or COORDINATE.match(text) or text.startswith("usermove "):
                asked = ms
        elif text.startswith("move ") and asked is not None and clock is not None:
            game.append((number, clock, ms - asked))
            asked = None
    return games


def clock_report(lines, control):
    """Summary lines of how Velto used its clock, and its faults."""
    parsed = parse_control(control)
    if parsed is None:
        return [], []
    per_period, base, inc = parsed
    out, faults = [], []
    late, over_most, below_margin, checked, at_once = 0, 0.0, 0, 0, 0
    period_shares, move60, last_moves = [], [], []
    for g, moves in enumerate(clock_moves(lines), 1):
        for number, clock, used in moves:
            to_go = per_period - (number - 1) % per_period if per_period else 0
            hard = hard_stop_ms(clock, to_go, inc)
            if hard is None:
                at_once += 1
                continue
            checked += 1
            if to_go == 1 and clock > 0:
                last_moves.append((100.0 * hard / clock, 100.0 * used / clock, clock))
            if used > hard:
                late += 1
                over_most = max(over_most, used - hard)
            if clock - used < margin_ms(clock):
                below_margin += 1
        if per_period:
            shares = []
            for number, clock, used in moves:
                if number % per_period == 0:
                    # The first period after a start with Black to move is one move shorter for White.
                    start = [c for n, c, u in moves if n == max(number - per_period + 1, moves[0][0])]
                    if start:
                        # The period's time: what the clock showed at its first move.
                        shares.append(100.0 * (start[0] - (clock - used)) / start[0])
            if shares:
                period_shares.extend(shares)
                out.append("game %d: time used per period %s" % (g, " ".join("%.0f%%" % x for x in shares)))
        else:
            at60 = [(clock, used) for number, clock, used in moves if number == 60]
            if at60:
                clock, used = at60[0]
                left = clock - used + inc
                move60.append(100.0 * (base - left) / base)
                out.append("game %d: clock after move 60 %.1f s, %.0f%% of the base used" %
                           (g, left / 1000, move60[-1]))
    if period_shares:
        out.append("periods %d: time used by the last move of a period: least %.0f%%, mean %.0f%%" %
                   (len(period_shares), min(period_shares), sum(period_shares) / len(period_shares)))
    if move60:
        out.append("games reaching move 60: %d; base used by move 60: least %.0f%%, mean %.0f%%" %
                   (len(move60), min(move60), sum(move60) / len(move60)))
    if last_moves:
        half = [a for a, _, _ in last_moves if a >= 50]
        roomy = [a for a, _, c in last_moves if c >= 1000]
        out.append("last moves before a control %d: at least half of the clock available (hard stop) to %d; "
                   "least available %.0f%% (%.0f%% with 1 s or more on the clock, %d such moves); "
                   "used least %.0f%%, mean %.0f%% of the clock" %
                   (len(last_moves), len(half), min(a for a, _, _ in last_moves), min(roomy) if roomy else 0,
                    len(roomy), min(u for _, u, _ in last_moves),
                    sum(u for _, u, _ in last_moves) / len(last_moves)))
    out.append("moves checked against the hard stop: %d; later than it: %d%s; below the safety margin: %d; "
               "moves at once with the clock inside the margin: %d" %
               (checked, late, " (at most %.0f ms)" % over_most if late else "", below_margin, at_once))
    return out, faults


# ---- UCI: polyglot's log ---------------------------------------------------
# Lines look like "<epoch seconds> Engine->Adapter: TEXT" (from Velto),
# "Adapter->Engine: TEXT" (to Velto), "GUI->Adapter: ", "Adapter->GUI: " and
# "POLYGLOT TEXT" (polyglot's own notes).  polyglot ignores a line it cannot
# parse without a word, so Velto's lines are checked here against the grammar.
PG_LINE = re.compile(r"^(\d+\.\d+) (Engine->Adapter|Adapter->Engine|GUI->Adapter|Adapter->GUI): ?(.*)$|^(\d+\.\d+) POLYGLOT ?(.*)$")
UCI_MOVE = r"[a-h][1-8][a-h][1-8][qrbn]?"
BESTMOVE = re.compile(r"^bestmove (%s)(?: ponder (%s))?$" % (UCI_MOVE, UCI_MOVE))
OPTION = re.compile(r"^option name (.+?) type (check|spin|combo|button|string)"
                    r"(?: default ?(.*?))?(?: min (-?\d+))?(?: max (-?\d+))?((?: var .*?)*)$")
# info fields and how many numbers follow them; the move lists are checked apart.
INFO_NUMBERS = {"depth": 1, "seldepth": 1, "time": 1, "nodes": 1, "multipv": 1, "currmovenumber": 1,
                "hashfull": 1, "nps": 1, "tbhits": 1, "sbhits": 1, "cpuload": 1}
INFO_MOVES = ("pv", "refutation", "currline")
# polyglot's own notes that mean something went wrong.  Its error messages
# carry the function's name ("pipex_exit(): ...", "move_step(): ...").
PG_TROUBLE = re.compile(r"\w\(\): |ILLEGAL|Waited more than|wouldn't exit|terminated with signal|"
                        r"RECURSIVE ERROR|Received \*\*\*|Not a UCI engine|Unable to|Could not")
# Complaints Velto may put in "info string".
COMPLAINT = re.compile(r"unknown|unrecogni[sz]ed|error|illegal|invalid|unsupported|ignor", re.I)


def read_polyglot(path):
    """(seconds, channel, text) per line; channel "POLYGLOT" for polyglot's notes."""
    lines = []
    with open(path, errors="replace") as handle:
        for raw in handle:
            m = PG_LINE.match(raw.rstrip("\n"))
            if m and m.group(1):
                lines.append((float(m.group(1)), m.group(2), m.group(3)))
            elif m:
                lines.append((float(m.group(4)), "POLYGLOT", m.group(5)))
    return lines


def check_option(text, declared, faults):
    m = OPTION.match(text)
    if not m:
        faults.append("Velto sent a malformed option line: " + text)
        return
    name, kind, default, low, high, choices = m.groups()
    declared[name] = (kind, default)
    if kind == "spin":
        try:
            if not int(low) <= int(default) <= int(high):
                faults.append("spin option default outside min..max: " + text)
        except (TypeError, ValueError):
            faults.append("spin option without integer default, min and max: " + text)
    elif kind == "check" and default not in ("true", "false"):
        faults.append("check option default is not true/false: " + text)
    elif kind == "combo" and default not in [c.strip() for c in choices.split(" var ")[1:]]:
        faults.append("combo option default is not one of its vars: " + text)


def check_info(text, faults):
    """Checks an info line's fields; returns its pv (a list of moves) or None."""
    words = text.split()[1:]
    pv, i = None, 0
    while i < len(words):
        word = words[i]
        if word == "string":
            if COMPLAINT.search(" ".join(words[i + 1:])):
                faults.append("Velto complained: " + text)
            break
        if word in INFO_NUMBERS:
            if i + 1 >= len(words) or not re.match(r"^-?\d+$", words[i + 1]):
                faults.append("info field '%s' without a number: %s" % (word, text))
            i += 2
        elif word == "score":
            if i + 2 >= len(words) or words[i + 1] not in ("cp", "mate") or not re.match(r"^-?\d+$", words[i + 2]):
                faults.append("malformed score: " + text)
            i += 3
            if i < len(words) and words[i] in ("lowerbound", "upperbound"):
                i += 1
        elif word == "currmove":
            if i + 1 >= len(words) or not re.match("^%s$" % UCI_MOVE, words[i + 1]):
                faults.append("malformed currmove: " + text)
            i += 2
        elif word in INFO_MOVES:
            i += 1
            moves = []
            if word == "currline" and i < len(words) and words[i].isdigit():
                i += 1
            while i < len(words) and re.match("^%s$" % UCI_MOVE, words[i]):
                moves.append(words[i])
                i += 1
            if not moves:
                faults.append("info %s without moves: %s" % (word, text))
            if word == "pv":
                pv = moves
        else:
            faults.append("unknown info field '%s': %s" % (word, text))
            i += 1
            while i < len(words) and words[i] not in INFO_NUMBERS and words[i] not in INFO_MOVES \
                    and words[i] not in ("score", "currmove", "string"):
                i += 1
    return pv


def budget(go, side, fudge_ms):
    """Seconds a go command gives Velto before the GUI's clock runs out; None
    while pondering.  polyglot turns xboard's "st" into movetime minus its
    STFudge, so the GUI's limit is movetime plus that."""
    words = go.split()
    if "ponder" in words or "infinite" in words:
        return None
    key = "movetime" if "movetime" in words else "wtime" if side == "w" else "btime"
    if key not in words[:-1] or not words[words.index(key) + 1].isdigit():
        return None
    return (int(words[words.index(key) + 1]) + (fudge_ms if key == "movetime" else 0)) / 1000


def analyse_polyglot(lines, ponder):
    """Faults and summary lines from polyglot's log of one match."""
    faults, summary = [], []
    declared = {}        # option name -> (type, default) as Velto declared them
    set_options = {}     # option name -> the value polyglot set last
    searches = []        # searches Velto has not answered yet, oldest first
    counts = {"go": 0, "ponder": 0, "hit": 0, "miss": 0, "bestmove": 0, "no ponder move": 0}
    stop_waits, ready_waits = [], []
    isready_at = []
    uciok = quit_at = None
    ponder_on = False
    ended_early = False
    side = "w"           # side to move in the position polyglot set up last
    fudge_ms = 20        # polyglot's STFudge
    offered = None       # Velto's last bestmove with a ponder move, until polyglot acts on it
    unpondered = None    # such a bestmove polyglot did not ponder on, until the opponent's reply
    game_over = False
    pvs = []             # (nodes, pv, line) of Velto's latest info lines with a pv
    shown = []           # the SAN moves of polyglot's latest thinking line
    banner, banner_ids = [], []
    for t, channel, text in lines:
        word = text.split()[0] if text.split() else ""
        if channel == "POLYGLOT":
            if PG_TROUBLE.search(text):
                faults.append("polyglot: " + text)
            elif text.startswith("PONDER -> THINK"):
                counts["hit" if "HIT" in text else "miss"] += 1
            elif text.startswith('Setting PolyGlot option "STFudge='):
                fudge_ms = int(re.sub(r"\D", "", text) or 20)
            elif text.startswith("FEN "):
                side = text.split()[2] if len(text.split()) > 2 else "w"
            elif text.startswith("*** Mainloop has ended") and quit_at is None:
                ended_early = True
            elif text.startswith("THINK ->"):
                # polyglot does not ponder on a move it cannot play, and says nothing;
                # nor on a reply that mates or otherwise ends the game (a
                # repetition): the opponent playing it shows it was legal.
                mating_reply = len(shown) >= 2 and shown[1].endswith("#")
                if text == "THINK -> WAIT" and ponder and offered and not game_over and not mating_reply:
                    unpondered = offered
                offered = None
        elif channel == "GUI->Adapter":
            game_over = word == "result"
            if word == "usermove" and unpondered:
                if text.split()[1:2] != unpondered.split()[3:4]:
                    faults.append("polyglot did not ponder on the ponder move, so it is not legal: " + unpondered)
                unpondered = None
        elif channel == "Adapter->GUI":
            game_over = game_over or bool(re.match(r"^(1-0|0-1|1/2-1/2|resign)", text))
            # Thinking output "depth score time nodes [(pondered move)] SAN...":
            # polyglot turns Velto's pv into SAN and stops at the first move it
            # cannot play.  The nodes count tells which info line it came from.
            m = re.match(r"^-?\d+ [-+]?\d+ \d+ (\d+)(.*)$", text)
            if m:
                shown = [w for w in m.group(2).split() if not w.startswith(("(", "{"))]
                for nodes, pv, info in reversed(pvs):
                    if nodes == m.group(1):
                        if len(shown) < len(pv):
                            faults.append("pv move %d (%s) is not legal, polyglot cut the pv: %s"
                                          % (len(shown) + 1, pv[len(shown)], info))
                        break
        elif channel == "Adapter->Engine":
            if word == "go":
                if sum(1 for s in searches if s["stopped"]) > 1 or any(not s["stopped"] for s in searches):
                    faults.append("Velto owed a bestmove for an earlier search (%s) when polyglot sent: %s"
                                  % (searches[0]["text"], text))
                searches.append({"ponder": "ponder" in text.split(), "stopped": None, "hit": False,
                                 "at": t, "text": text, "side": side, "budget": budget(text, side, fudge_ms)})
                counts["go"] += 1
                counts["ponder"] += "ponder" in text.split()
            elif word == "stop":
                for s in searches:
                    s["stopped"] = s["stopped"] or t
            elif word == "ponderhit":
                # From here on the ponder search runs on the clock its go named.
                for s in searches:
                    if s["ponder"] and not s["hit"]:
                        s["hit"], s["at"] = True, t
                        s["budget"] = budget(s["text"].replace(" ponder", ""), s["side"], fudge_ms)
            elif word == "isready":
                isready_at.append(t)
            elif word == "quit":
                quit_at = t
            elif word == "setoption":
                m = re.match(r"^setoption name (.+?)(?: value (.*))?$", text)
                if m:
                    set_options[m.group(1)] = m.group(2)
                    if m.group(1) == "Ponder":
                        ponder_on = m.group(2) == "true"
        elif channel == "Engine->Adapter":
            if text == "EOF":
                if quit_at is None:
                    faults.append("Velto's output ended before polyglot sent quit (crash?)")
            elif word == "info":
                pv = check_info(text, faults)
                if pv:
                    m = re.search(r" nodes (\d+)", text)
                    pvs.append((m.group(1) if m else "0", pv, text))
                    del pvs[:-20]
            elif word == "bestmove":
                counts["bestmove"] += 1
                m = BESTMOVE.match(text)
                if not m:
                    faults.append("malformed bestmove: " + text)
                elif not m.group(2):
                    counts["no ponder move"] += 1
                if not searches:
                    faults.append("bestmove without a search: " + text)
                    continue
                s = searches.pop(0)
                if s["ponder"] and not s["stopped"] and not s["hit"]:
                    faults.append("bestmove while pondering, before ponderhit or stop: %s (after %s)"
                                  % (text, s["text"]))
                if s["budget"] is not None and not s["stopped"] and t - s["at"] > s["budget"]:
                    faults.append("bestmove %.0f ms after '%s'%s, more than the clock held"
                                  % (1000 * (t - s["at"]), s["text"], " and ponderhit" if s["hit"] else ""))
                offered = text if m and m.group(2) else None
                if s["stopped"]:
                    stop_waits.append(t - s["stopped"])
            elif word == "readyok":
                if isready_at:
                    ready_waits.append(t - isready_at.pop(0))
                else:
                    faults.append("readyok without isready")
            elif word == "uciok":
                uciok = t
            elif word == "option":
                check_option(text, declared, faults)
            elif word == "id":
                banner_ids.append(text)
                if not re.match(r"^id (name|author) \S", text):
                    faults.append("malformed id line: " + text)
            elif word in ("copyprotection", "registration"):
                pass
            elif not banner_ids and not declared and uciok is None:
                banner.append(text)   # printed at start-up, before the answer to uci
            else:
                faults.append("Velto sent a line that is not UCI: " + text)
    if not lines:
        faults.append("polyglot's log is empty")
        return faults, summary
    if uciok is None:
        faults.append("Velto never sent uciok")
    if isready_at:
        faults.append("%d isready without readyok" % len(isready_at))
    if ended_early:
        faults.append("polyglot's main loop ended before xboard sent quit")
    if not lines[-1][2].startswith("Calling exit"):
        faults.append("polyglot's log stops without 'Calling exit' (polyglot was killed or crashed)")
    for s in searches:
        # The last search may be stopped by the quit itself; its bestmove is then
        # moot, unless the search had already run past Velto's clock.
        ended = s["stopped"] or lines[-1][0]
        if s["budget"] is not None and ended - s["at"] > s["budget"]:
            faults.append("no bestmove within the clock (%.0f ms) for: %s" % (1000 * s["budget"], s["text"]))
        elif not (s["stopped"] and quit_at is not None and quit_at - s["stopped"] < 1.0):
            faults.append("no bestmove for: " + s["text"])
    if ponder:
        if "Ponder" not in declared:
            faults.append("Velto declares no Ponder option, so polyglot never lets it ponder")
        elif not (ponder_on or declared["Ponder"][1] == "true"):
            faults.append("polyglot never set Ponder to true")
        if counts["ponder"] == 0:
            faults.append("pondering was on, but polyglot never sent go ponder")
    elif counts["ponder"]:
        faults.append("pondering was off, but polyglot sent go ponder %d times" % counts["ponder"])
    summary.append("UCI: %d searches, %d bestmoves (%d without a ponder move); go ponder %d, hits %d, misses %d"
                   % (counts["go"], counts["bestmove"], counts["no ponder move"], counts["ponder"],
                      counts["hit"], counts["miss"]))
    if stop_waits:
        summary.append("UCI: bestmove after stop: max %.0f ms over %d stops"
                       % (1000 * max(stop_waits), len(stop_waits)))
    if ready_waits:
        summary.append("UCI: readyok after isready: max %.0f ms over %d" % (1000 * max(ready_waits), len(ready_waits)))
    if banner:
        # polyglot skips them; a UCI GUI may show them to the user.
        summary.append("UCI: %d lines before the answer to uci, not UCI, ignored by polyglot: %s"
                       % (len(banner), " | ".join(b for b in banner if b.strip())))
    if declared:
        names = list(declared)
        summary.append("UCI options declared: " + ", ".join("%s (%s %s)" % (k, declared[k][0], declared[k][1] or "-")
                                                         for k in names[:12])
                       + (" and %d more" % (len(names) - 12) if len(names) > 12 else ""))
    if set_options:
        summary.append("UCI options set by polyglot: " + ", ".join("%s=%s" % kv for kv in set_options.items()))
    return faults, summary


def condense(faults, shown=3):
    """Each distinct fault once with its count, at most `shown` of one kind."""
    counted = {}
    for f in faults:
        counted[f] = counted.get(f, 0) + 1
    kinds, lines = {}, []
    for f, n in counted.items():
        kind = f.split(":")[0]
        kinds[kind] = kinds.get(kind, 0) + 1
        if kinds[kind] <= shown:
            lines.append(f + (" (%d times)" % n if n > 1 else ""))
    for kind, n in kinds.items():
        if n > shown:
            lines.append("%s: %d more like these" % (kind, n - shown))
    return lines


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--debug", required=True)
    ap.add_argument("--games", type=int, required=True)
    ap.add_argument("--status")
    ap.add_argument("--control", default="")
    ap.add_argument("--ponder", default="0")
    ap.add_argument("--polyglot")
    a = ap.parse_args()
    try:
        lines = read_log(a.debug)
    except OSError as error:
        print("no debug log: %s" % error)
        return 1
    games, moves, faults = analyse(lines, "polyglot" if a.polyglot else "Velto")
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
        for line in clock_report(lines, a.control)[0]:
            print(line)
    if a.polyglot:
        try:
            pg_faults, pg_summary = analyse_polyglot(read_polyglot(a.polyglot), a.ponder == "1")
        except OSError as error:
            pg_faults, pg_summary = ["no polyglot log: %s" % error], []
        for line in pg_summary:
            print(line)
        faults.extend(pg_faults)
    if a.status:
        try:
            with open(a.status) as handle:
                for line in handle:
                    if line.strip() != "exit 0":
                        faults.append("Velto ended with " + line.strip())
        except OSError:
            faults.append("Velto's exit status was not recorded")
    for f in condense(faults):
        print("FAULT: " + f)
    ok = ok and not faults
    print("match %s" % ("clean" if ok else "FAILED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
