#!/usr/bin/env python3
"""Perft speed of Velto beside stockfish and sjeng, in rounds, each engine
in turn: perft 6 of the start position and perft 5 of Kiwipete.

  benchmarks/perft_compare.py build/perft_bench [--rounds N] [--baseline B]

Velto: perft_bench's own timing of perft() (lines 1 and 2 of
tests/data/perft.epd).  stockfish: "go perft N", sjeng: "perft N", each timed
from the command to its total line, so that start-up is not counted.
--baseline runs an older perft_bench in turn as well.  Prints seconds and
millions of leaves per second per run, then the median time of each engine.
"""
import argparse
import os
import re
import statistics
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))
EPD = os.path.join(HERE, '..', 'tests', 'data', 'perft.epd')
CASES = [  # (name, EPD line, FEN, depth, leaves)
    ('start perft 6', 1, 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1', 6, 119060324),
    ('Kiwipete perft 5', 2, 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1',
     5, 193690690),
]


def velto(bench, line, fen, depth):
    text = subprocess.run([bench, EPD, str(line), str(depth)], capture_output=True,
                          text=True).stdout
    m = re.search(r':\s+(\d+) nodes\s+([\d.]+) s', text)
    return int(m.group(1)), float(m.group(2))


def timed_session(command, setup, request, total_pattern):
    """Starts the engine, sends setup, then times request up to total_pattern."""
    p = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    p.stdin.write(setup)
    p.stdin.flush()
    start = time.monotonic()
    p.stdin.write(request)
    p.stdin.flush()
    leaves = 0
    for line in p.stdout:
        m = re.search(total_pattern, line)
        if m:
            leaves = int(m.group(1))
            break
    elapsed = time.monotonic() - start
    p.stdin.write('quit\n')
    p.stdin.flush()
    p.communicate()
    return leaves, elapsed


def stockfish(bench, line, fen, depth):
    return timed_session(['/usr/games/stockfish'], f'uci\nposition fen {fen}\nisready\n',
                         f'go perft {depth}\n', r'Nodes searched: (\d+)')


def sjeng(bench, line, fen, depth):
    return timed_session(['/usr/games/sjeng'], f'setboard {" ".join(fen.split()[:4])}\n',
                         f'perft {depth}\n', r'Raw nodes for depth \d+: (\d+)')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('bench')
    parser.add_argument('--rounds', type=int, default=3)
    parser.add_argument('--baseline')
    args = parser.parse_args()
    engines = [('velto', lambda l, f, d: velto(args.bench, l, f, d)),
               ('stockfish', lambda l, f, d: stockfish(None, l, f, d)),
               ('sjeng', lambda l, f, d: sjeng(None, l, f, d))]
    if args.baseline:
        engines.append(('baseline', lambda l, f, d: velto(args.baseline, l, f, d)))
    times = {(n, c[0]): [] for n, _ in engines for c in CASES}
    for r in range(args.rounds):
        order = engines[r % len(engines):] + engines[:r % len(engines)]
        for name, line, fen, depth, expected in CASES:
            for engine, run in order:
                leaves, seconds = run(line, fen, depth)
                mark = '' if leaves == expected else f'  WRONG (expected {expected})'
                print(f'round {r + 1} {name}: {engine:9s} {leaves} leaves {seconds:7.3f} s '
                      f'{leaves / seconds / 1e6:7.2f} M/s{mark}', flush=True)
                times[(engine, name)].append(seconds)
    for name, *_ in CASES:
        print(f'median {name}: ' + ', '.join(
            f'{e} {statistics.median(times[(e, name)]):.3f} s' for e, _ in engines))


main()
