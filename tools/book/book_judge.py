#!/usr/bin/env python3
"""Judges Velto's opening book with stockfish as an independent referee.

    tools/book/book_judge.py TREE BOOK OUT_DIR [--depth 16] [--threads 3]
                             [--stockfish /usr/games/stockfish] [--any-reply]
                             [--traps [--playouts N]]

TREE is a Velto source tree built in TREE/build (its tools/book/book_walk.cpp
is built there with -DVELTO_TOOLS=ON, so the tree's own root choice is judged);
BOOK the book file.  The walk covers every book position Velto can reach with
its own choice against any book reply; at each, every move Velto may choose
is compared with stockfish's best at a fixed depth: the loss is stockfish's
score of its best move less its score of the chosen move (searchmoves), in
pawns, from the mover's side.  --any-reply also follows every opponent move
out of the book after which Velto has book moves (book_walk's "any").  --traps also plays out the two trap positions
of the opening lines against stockfish, N times each (default 1; stockfish on
several threads and Velto on a clock vary from game to game).  Results go to OUT_DIR (walk.txt,
judged.txt, summary.txt).  Stockfish is an optional tool here, never a CI
dependency; only its evaluations are used.  On several threads stockfish's
scores vary from run to run (by 0.2 pawn or so at depth 16); --threads 1 gives
repeatable figures.
"""
import argparse
import os
import shutil
import subprocess
import sys

MATE = 1000.0  # pawns given to a mate score, less the moves to it
# Long enough for the traps' mates (the longest takes 8 plies), short enough
# that the result is about the trap and not about the rest of the game.
PLAYOUT_PLIES = 24

TRAPS = [
    # Velto White: the book offered only 4. Nxe5 and then the mating line.
    "e2e4 b8c6 g1f3 e7e5 f1c4 c6d4",
    # Velto Black: the book offered only Bg4, Ne5, Bxd1 into the mate.
    "e2e4 b8c6 g1f3 e7e5 d2d4 e5d4 c2c3 d4c3 b1c3 d7d6 f1c4",
]


class Engine:
    def __init__(self, command, options, cwd=None):
        self.p = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  text=True, bufsize=1, cwd=cwd)
        self.send("uci")
        self.wait("uciok")
        for name, value in options.items():
            self.send(f"setoption name {name} value {value}")
        self.ready()

    def send(self, line):
        self.p.stdin.write(line + "\n")

    def wait(self, word):
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("engine ended")
            lines.append(line.strip())
            if line.startswith(word):
                return lines

    def ready(self):
        self.send("isready")
        self.wait("readyok")

    def go(self, moves, go_args):
        """(bestmove, score in pawns for the side to move) after a search."""
        self.send("position startpos" + (" moves " + moves if moves else ""))
        self.send("go " + go_args)
        score = None
        for line in self.wait("bestmove"):
            words = line.split()
            if words[0] == "info" and "score" in words and not (
                    "lowerbound" in words or "upperbound" in words):
                k = words.index("score")
                kind, value = words[k + 1], int(words[k + 2])
                if kind == "cp":
                    score = value / 100.0
                else:
                    score = (MATE - abs(value)) * (1 if value > 0 else -1)
                    if value == 0:
                        score = -MATE
            if words[0] == "bestmove":
                best = words[1] if len(words) > 1 else "(none)"
        return best, score

    def close(self):
        try:
            self.send("quit")
            self.p.wait(timeout=10)
        except Exception:
            self.p.kill()


def build_walker(tree):
    """TREE's book walk, built by CMake in TREE/build with VELTO_TOOLS on."""
    build = os.path.join(tree, "build")
    subprocess.run(["cmake", "-S", tree, "-B", build, "-DVELTO_TOOLS=ON"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "book_walk"],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(build, "book_walk")


def parse_walk_line(line):
    head, _, tail = line.partition(" : ")
    kind, side, moves = head.split(" ", 2)
    moves = "" if moves == "-" else moves
    choices = []
    for word in tail.split():
        move, _, value = word.partition("=")
        choices.append((move, float(value) if value else None))
    return kind, side, moves, choices


def is_mate_loss(score):
    return score is not None and score <= -MATE + 200


def playout(sf, velto_cmd, book_dir, moves, plies, sf_depth):
    """Velto (the side to move at the start) against stockfish; the result."""
    velto = Engine(velto_cmd, {}, cwd=book_dir)
    velto_side = len(moves.split()) % 2
    line = moves.split()
    try:
        for _ in range(plies):
            mover_is_velto = len(line) % 2 == velto_side
            engine = velto if mover_is_velto else sf
            go = "movetime 1000" if mover_is_velto else f"depth {sf_depth}"
            best, _ = engine.go(" ".join(line), go)
            if best in ("(none)", "0000"):
                _, score = sf.go(" ".join(line), "depth 1")
                mated = score is not None and score <= -MATE + 1
                who = "Velto" if mover_is_velto else "stockfish"
                return f"{who} to move has no move ({'mated' if mated else 'stalemate'})", line
            line.append(best)
        _, score = sf.go(" ".join(line), f"depth {sf_depth}")
        velto_to_move = len(line) % 2 == velto_side
        velto_score = score if velto_to_move else -score
        return f"after {plies} plies stockfish gives Velto {velto_score:+.2f}", line
    finally:
        velto.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tree")
    ap.add_argument("book")
    ap.add_argument("out_dir")
    ap.add_argument("--depth", type=int, default=16)
    ap.add_argument("--threads", type=int, default=3)
    ap.add_argument("--stockfish", default="/usr/games/stockfish")
    ap.add_argument("--any-reply", action="store_true")
    ap.add_argument("--traps", action="store_true")
    ap.add_argument("--playouts", type=int, default=1)
    args = ap.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    walker = build_walker(args.tree)
    walk_args = [walker, args.book] + (["any"] if args.any_reply else [])
    walk = subprocess.run(walk_args, check=True, capture_output=True, text=True).stdout
    with open(os.path.join(args.out_dir, "walk.txt"), "w") as f:
        f.write(walk)

    sf = Engine([args.stockfish], {"Threads": args.threads, "Hash": 256})
    judged = []
    positions = 0
    searched = 0
    for line in walk.splitlines():
        kind, side, moves, choices = parse_walk_line(line)
        if kind == "S":
            searched += 1
            continue
        positions += 1
        sf.send("ucinewgame")
        sf.ready()
        best, best_score = sf.go(moves, f"depth {args.depth}")
        for move, value in choices:
            if move == best:
                score = best_score
            else:
                _, score = sf.go(moves, f"depth {args.depth} searchmoves {move}")
            loss = best_score - score
            judged.append((loss, side, moves, move, value, best, best_score, score))
        if positions % 100 == 0:
            sys.stderr.write(f"{positions} positions judged\n")

    judged.sort(key=lambda j: -j[0])
    with open(os.path.join(args.out_dir, "judged.txt"), "w") as f:
        for loss, side, moves, move, value, best, best_score, score in judged:
            f.write(f"{loss:8.2f} {side} {moves or '-'} : {move} book {value:+.3f} "
                    f"stockfish {score:+.2f}, best {best} {best_score:+.2f}\n")
    worst = judged[0] if judged else None
    summary = [
        f"book {args.book}, tree {args.tree}, stockfish depth {args.depth}, {args.threads} threads"
        + (", opponent: any move into a book position" if args.any_reply else ", opponent: book moves"),
        f"Velto-to-move book positions judged: {positions}; left to the search: {searched}",
        f"moves Velto may choose there: {len(judged)}",
        f"above 0.5 pawn: {sum(1 for j in judged if j[0] > 0.5)}",
        f"above 1 pawn: {sum(1 for j in judged if j[0] > 1.0)}",
        f"into a forced mate: {sum(1 for j in judged if is_mate_loss(j[7]))}",
    ]
    if worst:
        summary.append(f"worst loss {worst[0]:.2f} pawns: {worst[1]} {worst[2] or '-'} : {worst[3]} "
                       f"(stockfish {worst[7]:+.2f}, best {worst[5]} {worst[6]:+.2f})")
    after_e4 = [parse_walk_line(l) for l in walk.splitlines() if l.startswith(("B black e2e4 :",
                                                                              "S black e2e4 :"))]
    if after_e4:
        kind, _, _, choices = after_e4[0]
        summary.append(f"after 1. e4 Velto {'plays from the book' if kind == 'B' else 'searches'}: "
                       + " ".join(m for m, _ in choices))

    if args.traps:
        velto_cmd = [os.path.abspath(os.path.join(args.tree, "build", "velto"))]
        # Velto reads its book as "openings.bin" in its working directory.
        book_dir = os.path.abspath(os.path.join(args.out_dir, "play"))
        os.makedirs(book_dir, exist_ok=True)
        shutil.copyfile(args.book, os.path.join(book_dir, "openings.bin"))
        for moves in TRAPS:
            probe = subprocess.run([walker, args.book, "at"] + moves.split(), check=True,
                                   capture_output=True, text=True).stdout.strip()
            summary.append(f"trap {moves}: {probe}")
            for _ in range(args.playouts):
                sf.send("ucinewgame")
                sf.ready()
                result, line = playout(sf, velto_cmd, book_dir, moves, PLAYOUT_PLIES, 12)
                summary.append(f"  played out against stockfish (depth 12), Velto 1 s a move, "
                               f"{PLAYOUT_PLIES} plies: {result}")
                summary.append(f"  {' '.join(line[len(moves.split()):])}")
    sf.close()
    text = "\n".join(summary) + "\n"
    with open(os.path.join(args.out_dir, "summary.txt"), "w") as f:
        f.write(text)
    print(text, end="")


if __name__ == "__main__":
    main()
