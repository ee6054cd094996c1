#!/usr/bin/env python3
"""uci_fault_engine.py FAULT ENGINE [ARG...]

A UCI engine that misbehaves on purpose, for checking that the UCI match
report (velto_match.sh with UCI=1) catches each fault.  It relays every line
between polyglot and a real UCI engine (ENGINE ARG...), declares Ponder off
by default (so polyglot has to switch it on), drops the real engine's lines
that are not UCI (banners, complaints), and injects one FAULT from the sixth
search on:

  none       no fault
  illegal    bestmove is the ponder move, a move of the wrong side
  badponder  the ponder move is the bestmove again, illegal after it
  garbage    a line that is not UCI before the bestmove
  badinfo    an info line with an unknown field and a broken score
  crash      exits with status 3 instead of answering the search
  ponderbest turns go ponder into a short search, so the bestmove comes
             before ponderhit or stop
  nostop     drops the bestmove that answers a stop
  noquit     ignores quit and end of input
"""
import os
import signal
import subprocess
import sys
import threading

UCI_WORDS = ("id", "uciok", "readyok", "bestmove", "copyprotection", "registration", "info", "option")
fault = sys.argv[1]
engine = subprocess.Popen(sys.argv[2:], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          text=True, bufsize=1)
lock = threading.Lock()
searches = 0          # go commands seen
running = 0           # searches the engine has not answered yet
drop_next = False     # the engine's next bestmove answers a stop and is dropped


def out(line):
    with lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def faulty():
    return searches >= 6


def from_engine():
    global running, drop_next
    for line in engine.stdout:
        line = line.rstrip("\n")
        if not line.split() or line.split()[0] not in UCI_WORDS:
            continue
        if line.startswith("option name Ponder "):
            line = "option name Ponder type check default false"
        elif line.startswith("bestmove"):
            running -= 1
            if drop_next:
                drop_next = False
                continue
            words = line.split()
            if faulty() and fault == "illegal" and len(words) >= 4:
                line = "bestmove " + words[3]
            elif faulty() and fault == "badponder":
                line = "bestmove %s ponder %s" % (words[1], words[1])
            elif faulty() and fault == "garbage":
                out("thinking about it")
            elif faulty() and fault == "badinfo":
                out("info depth 7 score cp banana nodes 100 foo 3 pv e2e4")
        out(line)
    if fault != "noquit":
        os._exit(0)


threading.Thread(target=from_engine, daemon=True).start()
if fault == "noquit":
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
for line in sys.stdin:
    word = line.split()[0] if line.split() else ""
    if word == "quit" and fault == "noquit":
        continue
    if word == "go":
        searches += 1
        running += 1
        if faulty() and fault == "crash":
            os._exit(3)
        if faulty() and fault == "ponderbest" and "ponder" in line.split():
            line = "go movetime 50\n"
    elif word == "stop" and running > 0 and faulty() and fault == "nostop":
        drop_next = True
    engine.stdin.write(line)
    engine.stdin.flush()
if fault == "noquit":
    threading.Event().wait()
engine.stdin.close()
engine.wait()
