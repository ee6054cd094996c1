#!/usr/bin/env python3
"""Nodes per second of Velto, gnuchess and hoichess on the 33 benchmark
positions, the three engines searching the same position side by side.

  benchmarks/search_compare.py build/search_bench [seconds] [first] [last]

Velto: build/search_bench (nodes_made + qnodes_made per second).
gnuchess -u: the last UCI "info ... nodes N nps X" line of the search.
hoichess -x: nodes / time of its last thinking line (time in centiseconds).
"""
import math
import re
import subprocess
import sys
import threading

POSITIONS = [line.split('"')[1] for line in open(__file__.replace('search_compare.py', 'search_bench.cpp'))
             if line.startswith('    "') and '/' in line]


def velto(bench, seconds, index, out):
    text = subprocess.run([bench, str(seconds), str(index), str(index)], capture_output=True, text=True).stdout
    m = re.search(r'nps\s+(\d+)\s+depth\s+(\d+)', text)
    out['velto'] = (float(m.group(1)), int(m.group(2))) if m else (float('nan'), 0)


def gnuchess(fen, seconds, out):
    commands = f'uci\nucinewgame\nposition fen {fen} 0 1\ngo movetime {int(seconds * 1000)}\n'
    p = subprocess.Popen(['/usr/games/gnuchess', '-u'], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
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
    out['gnuchess'] = (nps, depth)


def hoichess(fen, seconds, out):
    commands = f'xboard\nprotover 2\nnew\nforce\nbook off\nsetboard {fen} 0 1\nst {int(seconds)}\npost\ngo\n'
    p = subprocess.Popen(['/usr/games/hoichess', '-x'], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    p.stdin.write(commands)
    p.stdin.flush()
    nps, depth = float('nan'), 0
    for line in p.stdout:
        m = re.match(r'\s*(\d+)\s+(-?\d+)\s+(\d+)\s+(\d+)\s', line)
        if m and int(m.group(3)) > 0:
            depth = int(m.group(1))
            nps = int(m.group(4)) / (int(m.group(3)) / 100.0)
        if line.startswith('move '):
            break
    p.stdin.write('quit\n')
    p.stdin.flush()
    p.wait()
    out['hoichess'] = (nps, depth)


def main():
    bench = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    last = int(sys.argv[4]) if len(sys.argv) > 4 else 32
    names = ['velto', 'gnuchess', 'hoichess']
    logs = {n: [] for n in names}
    print(f'{"pos":>3} ' + ' '.join(f'{n + " nps":>14} {"depth":>5}' for n in names))
    for i in range(first, last + 1):
        out = {}
        threads = [threading.Thread(target=velto, args=(bench, seconds, i, out)),
                   threading.Thread(target=gnuchess, args=(POSITIONS[i], seconds, out)),
                   threading.Thread(target=hoichess, args=(POSITIONS[i], seconds, out))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        print(f'{i:3d} ' + ' '.join(f'{out[n][0]:14.0f} {out[n][1]:5d}' for n in names), flush=True)
        for n in names:
            logs[n].append(out[n])
    means = {n: math.exp(sum(math.log(v[0]) for v in logs[n]) / len(logs[n])) for n in names}
    depths = {n: math.exp(sum(math.log(max(v[1], 1)) for v in logs[n]) / len(logs[n])) for n in names}
    print('geometric mean ' + ' '.join(f'{n}: {means[n]:.0f} nps depth {depths[n]:.2f}' for n in names))
    print(f'velto / gnuchess {means["velto"] / means["gnuchess"]:.2f}, velto / hoichess {means["velto"] / means["hoichess"]:.2f}')


main()
