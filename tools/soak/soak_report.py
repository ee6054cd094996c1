#!/usr/bin/env python3
"""soak_report.py OUT_DIR [SECONDS]

Totals of the matches that tools/soak/soak.sh ran under OUT_DIR: results and
forfeits (from each match's xmatch summary line), hangs (matches killed or
short of games), the engine's longest thinking time against the time it had
(from xboard's debug logs), and its resident memory at the start and the end
of each match.  Exit status 0 when no game was lost by an illegal move, on
time or by a crash, no match hung, and no match's memory grew by more than
1 MiB.
"""
import os
import re
import sys

SUMMARY_RE = re.compile(
    r"(\d+) games: first \+(\d+) =(\d+) -(\d+).*first lost on time (\d+), illegal move (\d+), "
    r"crash (\d+); second lost on time (\d+), illegal move (\d+), crash (\d+); unfinished (\d+)")
LINE_RE = re.compile(r"^(\d+) ([<>])(first |second): ?(.*)$")


def think_times(path):
    """(think ms, own clock ms) for every move of the first engine."""
    out = []
    last_sent = None
    clock = None
    prefix_ms = None
    prefix_dir = None
    try:
        lines = open(path, errors="replace").read().splitlines()
    except FileNotFoundError:
        return out
    for line in lines:
        m = LINE_RE.match(line)
        if m:
            prefix_ms, prefix_dir = int(m.group(1)), (m.group(2), m.group(3).strip())
            text = m.group(4)
        elif prefix_dir == (">", "first") and line and not line[0].isdigit():
            text = line  # later lines of the same write to the engine
        else:
            if line.startswith("New game"):
                last_sent = clock = None
            prefix_dir = None
            continue
        if prefix_dir == (">", "first"):
            last_sent = prefix_ms
            t = re.match(r"time (-?\d+)", text)
            if t:
                clock = int(t.group(1)) * 10
        elif prefix_dir == ("<", "first") and text.startswith("move ") and last_sent is not None:
            out.append((prefix_ms - last_sent, clock))
            last_sent = None
    return out


def memory(path):
    try:
        rows = [l.split() for l in open(path) if len(l.split()) == 3]
    except FileNotFoundError:
        return None
    if not rows:
        return None
    kb = [int(r[2]) for r in rows]
    return kb[0], kb[-1], max(kb), len({r[1] for r in rows})


def main():
    out_dir = sys.argv[1]
    seconds = sys.argv[2] if len(sys.argv) > 2 else "?"
    totals = {k: 0 for k in ("games", "w", "d", "l", "time", "illegal", "crash",
                             "o_time", "o_illegal", "o_crash", "unfinished")}
    hangs, grew, ok = [], [], True
    worst = {}
    for name in sorted(os.listdir(out_dir)):
        d = os.path.join(out_dir, name)
        if not os.path.isdir(d) or not os.path.exists(os.path.join(d, "summary.txt")):
            continue
        kind = re.sub(r"\d+$", "", name)
        summary = open(os.path.join(d, "summary.txt")).read().strip()
        status = open(os.path.join(d, "status.txt")).read().strip() if os.path.exists(
            os.path.join(d, "status.txt")) else "?"
        print("%s: %s (xmatch exit %s)" % (name, summary, status))
        m = SUMMARY_RE.search(summary)
        if m:
            vals = [int(x) for x in m.groups()]
            for key, v in zip(("games", "w", "d", "l", "time", "illegal", "crash",
                               "o_time", "o_illegal", "o_crash", "unfinished"), vals):
                totals[key] += v
        if status != "0" or "KILLED" in summary or "EXPECTED" in summary or not m:
            hangs.append(name)
        moves = think_times(os.path.join(d, "games.debug"))
        if moves:
            longest = max(moves, key=lambda x: x[0])
            ratio = max((t / c for t, c in moves if c and c > 0), default=0.0)
            w = worst.setdefault(kind, {"moves": 0, "longest": (0, None), "ratio": 0.0})
            w["moves"] += len(moves)
            if longest[0] > w["longest"][0]:
                w["longest"] = longest
            w["ratio"] = max(w["ratio"], ratio)
        mem = memory(os.path.join(d, "memory.txt"))
        if mem:
            first, last, top, procs = mem
            print("  memory: start %d kB, end %d kB, most %d kB, %d engine process(es)"
                  % (first, last, top, procs))
            if last - first > 1024:
                grew.append(name)
    t = totals
    print("TOTAL: %d games in %s s: Velto +%d =%d -%d; Velto lost on time %d, by illegal move %d, "
          "by crash %d; opponent lost on time %d, by illegal move %d, by crash %d; unfinished %d"
          % (t["games"], seconds, t["w"], t["d"], t["l"], t["time"], t["illegal"], t["crash"],
             t["o_time"], t["o_illegal"], t["o_crash"], t["unfinished"]))
    for kind, w in sorted(worst.items()):
        think, clock = w["longest"]
        print("THINK %s: %d moves; longest %.3f s with %s on the clock; largest share of the "
              "clock used by one move %.1f %%" % (kind, w["moves"], think / 1000.0,
                                                  "%.2f s" % (clock / 1000.0) if clock else "?",
                                                  100 * w["ratio"]))
    print("HANGS: %s" % (", ".join(hangs) if hangs else "none"))
    print("MEMORY GREW: %s" % (", ".join(grew) if grew else "no match"))
    if t["time"] or t["illegal"] or t["crash"] or t["unfinished"] or hangs or grew:
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
