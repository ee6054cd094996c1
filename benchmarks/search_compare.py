#!/usr/bin/env python3
"""Nodes per second of Velto beside gnuchess and hoichess on the benchmark
positions, the engines taking turns on each position, in rounds.

  benchmarks/search_compare.py build/search_bench [options]

  --seconds S      search time per position and engine (default 5)
  --rounds N       rounds (default 3); each round runs every position once per
                   engine, the engines' order turning by one from round to round
  --positions L    comma-separated indices into BENCH_POSITIONS (default the
                   four middle-game positions 1,13,16,27); "all" for all 33
  --baseline B     a second search_bench (an older build) run in turn as well

Velto: search_bench S i i (nodes_made + qnodes_made over the search time).
gnuchess -u: the last UCI "info ... nps X" line of the search.
hoichess -x -v: its closing "Info: searchtime=... nps=X" line; without it the
nodes / time of the last thinking line (time in centiseconds).

Per round and overall: the geometric mean of each engine's nodes per second
and Velto's ratio to the faster of gnuchess and hoichess.
"""
import argparse
import math
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
BENCH_SOURCE = os.path.join(HERE, '..', 'src', 'driver', 'bench.cpp')
MIDDLE_GAME = [1, 13, 16, 27]


def read_positions():
    """The FEN texts of BENCH_POSITIONS, in order."""
    text = open(BENCH_SOURCE).read()
    table = re.search(r'BENCH_POSITIONS\[[^\]]*\]\s*=\s*\{(.*?)\};', text, re.S)
    if table is None:
        sys.exit(f'no BENCH_POSITIONS table in {BENCH_SOURCE}')
    return re.findall(r'"([^"]+)"', table.group(1))


def velto(bench, seconds, index, fen):
    text = subprocess.run([bench, str(seconds), str(index), str(index)], capture_output=True,
                          text=True).stdout
    m = re.search(r'nps\s+(\d+)\s+depth\s+(\d+)', text)
    return (float(m.group(1)), int(m.group(2))) if m else (float('nan'), 0)


def gnuchess(bench, seconds, index, fen):
    commands = f'uci\nucinewgame\nposition fen {fen} 0 1\ngo movetime {int(seconds * 1000)}\n'
    p = subprocess.Popen(['/usr/games/gnuchess', '-u'], stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, text=True)
    p.stdin.write(commands)
    p.stdin.flush()
    nps, depth = float('nan'), 0
    for line in p.stdout:
        m = re.search(r'\bnps (\d+)', line)
        if m:
            nps = float(m.group(1))
        m = re.match(r'info depth (\d+)', line)
        if m:
            depth = int(m.group(1))
        if line.startswith('bestmove'):
            break
    p.stdin.write('quit\n')
    p.stdin.flush()
    p.wait()
    return nps, depth


def hoichess(bench, seconds, index, fen):
    commands = (f'xboard\nprotover 2\nnew\nforce\nbook off\nsetboard {fen} 0 1\n'
                f'st {int(seconds)}\npost\ngo\n')
    p = subprocess.Popen(['/usr/games/hoichess', '-x', '-v'], stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, text=True)
    p.stdin.write(commands)
    p.stdin.flush()
    nps, depth, total = float('nan'), 0, None
    for line in p.stdout:
        m = re.match(r'\s*(\d+)\s+(-?\d+)\s+(\d+)\s+(\d+)\s', line)
        if m and int(m.group(3)) > 0:
            depth = int(m.group(1))
            nps = int(m.group(4)) / (int(m.group(3)) / 100.0)
        m = re.match(r'Info: searchtime=\S+ nps=(\d+)', line)
        if m:
            total = float(m.group(1))
        if line.startswith('move '):
            break
    p.stdin.write('quit\n')
    p.stdin.flush()
    p.wait()
    return (total if total is not None else nps), depth


def geometric_mean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values))


def summary(label, logs, names):
    means = {n: geometric_mean([v[0] for v in logs[n]]) for n in names}
    peer = max(means['gnuchess'], means['hoichess'])
    parts = ' '.join(f'{n} {means[n]:.0f}' for n in names)
    ratio = f'velto / faster peer {means["velto"] / peer:.2f}'
    if 'baseline' in means:
        ratio += f', baseline / faster peer {means["baseline"] / peer:.2f}'
        ratio += f', velto / baseline {means["velto"] / means["baseline"]:.2f}'
    print(f'{label}: geometric mean nps {parts}; {ratio}', flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('bench')
    parser.add_argument('--seconds', type=float, default=5.0)
    parser.add_argument('--rounds', type=int, default=3)
    parser.add_argument('--positions', default=','.join(map(str, MIDDLE_GAME)))
    parser.add_argument('--baseline')
    args = parser.parse_args()

    fens = read_positions()
    indices = (list(range(len(fens))) if args.positions == 'all'
               else [int(i) for i in args.positions.split(',')])
    engines = [('velto', lambda s, i, f: velto(args.bench, s, i, f)),
               ('gnuchess', lambda s, i, f: gnuchess(None, s, i, f)),
               ('hoichess', lambda s, i, f: hoichess(None, s, i, f))]
    if args.baseline:
        engines.append(('baseline', lambda s, i, f: velto(args.baseline, s, i, f)))
    names = [n for n, _ in engines]
    overall = {n: [] for n in names}
    for r in range(args.rounds):
        order = engines[r % len(engines):] + engines[:r % len(engines)]
        logs = {n: [] for n in names}
        for i in indices:
            out = {name: run(args.seconds, i, fens[i]) for name, run in order}
            print(f'round {r + 1} position {i:2d}: ' +
                  ' '.join(f'{n} {out[n][0]:.0f} nps depth {out[n][1]}' for n in names),
                  flush=True)
            for n in names:
                logs[n].append(out[n])
                overall[n].append(out[n])
        summary(f'round {r + 1}', logs, names)
    summary('all rounds', overall, names)


main()
