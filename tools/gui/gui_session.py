#!/usr/bin/env python3
"""A person's session with Velto in the real XBoard GUI, driven by xdotool.

Runs inside an X display (gui_session.sh starts it under xvfb-run).  XBoard
gets only the keys and menus a person would press: moves typed on the board,
Engine > Hint, Retract Move (Ctrl-X), Edit Game (Ctrl-E) and Backward
(Alt-Left) to take one move back, Machine Black (Ctrl-B), Move Now (Ctrl-M),
Analysis Mode (Ctrl-A), Action > Resign, Quit (Ctrl-Q).  The person's own
moves come from a helper engine over UCI (stockfish when installed, else a
second Velto).  Afterwards the debug log is checked for what each action
must have sent and what Velto must have answered.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time

LINE = re.compile(r"^(\d+) ([<>])first : ?(.*)$")
COORD = re.compile(r"^[a-h][1-8][a-h][1-8][qrbn]?$")


def log(text):
    print(f"gui_session: {text}", flush=True)


class Log:
    """xboard's debug log, read as it grows: (ms, direction, text) per
    protocol line with the first engine.  A write of several commands leaves
    its later lines unprefixed; they take the direction of the line before."""

    def __init__(self, path):
        self.path = path
        self.entries = []
        self.offset = 0
        self.partial = ""
        self.last = None

    def poll(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                data = f.read()
        except FileNotFoundError:
            return
        self.offset += len(data)
        text = self.partial + data.decode("latin-1")
        lines = text.split("\n")
        self.partial = lines.pop()
        for line in lines:
            m = LINE.match(line)
            if m:
                self.last = (int(m.group(1)), m.group(2))
                self.entries.append((self.last[0], self.last[1], m.group(3).rstrip("\r")))
            elif self.last is not None and re.match(r"^\d+ ", line) is None and not line.startswith(
                    ("nps:", "book hit", "BackwardInner", "GameEnds", "Load", "ParseFEN", "recognized")):
                # continuation of a multi-command write to the engine
                if self.last[1] == ">":
                    self.entries.append((self.last[0], ">", line.rstrip("\r")))
                else:
                    self.last = None
            else:
                self.last = None

    def size(self):
        self.poll()
        return len(self.entries)

    def wait(self, start, pred, timeout):
        """First entry from index start on with pred(direction, text); None on timeout."""
        end = time.time() + timeout
        while True:
            self.poll()
            for i in range(start, len(self.entries)):
                ms, d, t = self.entries[i]
                if pred(d, t):
                    return i
            if time.time() > end:
                return None
            time.sleep(0.05)

    def raw(self):
        with open(self.path, "rb") as f:
            return f.read().decode("latin-1")


class Brain:
    """The person's chess sense: a UCI engine asked for a move per position."""

    def __init__(self, command, movetime, directory):
        self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1, cwd=directory)
        self.movetime = movetime
        self.send("uci")
        self.read_until("uciok")
        self.send("setoption name OwnBook value false")

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def read_until(self, word):
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("helper engine ended")
            if line.split()[:1] == [word]:
                return line.split()

    def move(self, moves):
        self.send("position startpos" + (" moves " + " ".join(moves) if moves else ""))
        self.send(f"go movetime {self.movetime}")
        words = self.read_until("bestmove")
        return words[1] if len(words) > 1 and words[1] != "(none)" else None

    def close(self):
        try:
            self.send("quit")
            self.proc.wait(timeout=5)
        except Exception:
            self.proc.kill()


def velto_move_to_coordinates(text):
    """Velto's move lines are in coordinate notation, as a strict client
    reads them; anything else is no move."""
    return text if COORD.match(text) else None


class Session:
    def __init__(self, args):
        self.args = args
        self.log = Log(args.debug)
        self.moves = []  # the game's moves in coordinates, as the GUI holds them
        self.window = None
        self.failures = []
        self.marks = {}  # step name -> log index where it began

    # ---- X side
    def xdo(self, *words):
        subprocess.run(["xdotool", *words], check=False, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=20)

    def find_board_window(self, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "xboard"],
                                 capture_output=True, text=True).stdout.split()
            for w in out:
                geometry = subprocess.run(["xdotool", "getwindowgeometry", w], capture_output=True,
                                          text=True).stdout
                m = re.search(r"Geometry: (\d+)x(\d+)", geometry)
                if m and int(m.group(1)) > 200 and int(m.group(2)) > 200:
                    return w
            time.sleep(0.2)
        return None

    def popups(self):
        """Visible top-level windows other than the board (message boxes)."""
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "xboard"],
                             capture_output=True, text=True).stdout.split()
        found = []
        for w in out:
            if w == self.window:
                continue
            geometry = subprocess.run(["xdotool", "getwindowgeometry", w], capture_output=True,
                                      text=True).stdout
            m = re.search(r"Geometry: (\d+)x(\d+)", geometry)
            if m and int(m.group(1)) > 20 and int(m.group(2)) > 20:
                name = subprocess.run(["xdotool", "getwindowname", w], capture_output=True,
                                      text=True).stdout.strip()
                found.append((w, name))
        return found

    def dismiss_popups(self):
        """A person reads a message box and presses its OK (Return)."""
        for w, name in self.popups():
            if name.lower().startswith("engine output"):
                # The thinking window, no message: moved beside the board,
                # which it covers without a window manager.
                self.xdo("windowmove", w, "440", "0")
                continue
            log(f"closing message box '{name}'")
            self.xdo("windowfocus", "--sync", w)
            self.xdo("key", "Return")
            time.sleep(0.3)
        self.focus()

    def focus(self):
        self.xdo("windowfocus", "--sync", self.window)
        time.sleep(0.1)

    def key(self, *keys):
        self.focus()
        for k in keys:
            self.xdo("key", k)
            time.sleep(0.15)

    def type_move(self, move):
        """Typing on the board opens XBoard's move type-in box; Return enters it."""
        self.focus()
        self.xdo("type", "--delay", "60", move)
        time.sleep(0.3)
        self.xdo("key", "Return")

    def menu(self, mnemonic, downs):
        """Opens a menu by its underlined letter and picks the item downs
        places below the first one, as with the arrow keys."""
        self.key("alt+" + mnemonic)
        time.sleep(0.3)
        for _ in range(downs):
            self.xdo("key", "Down")
            time.sleep(0.1)
        self.xdo("key", "Return")
        time.sleep(0.3)

    def screenshot(self, path):
        if shutil.which("import"):
            subprocess.run(["import", "-window", "root", path], check=False)
        else:
            subprocess.run(f"xwd -root -silent | convert xwd:- {path}", shell=True, check=False)

    # ---- protocol side
    def sent(self, start, text, timeout=5):
        return self.log.wait(start, lambda d, t: d == ">" and t == text, timeout)

    def engine_move(self, start, timeout):
        """Index of Velto's next move line from start on, or None."""
        return self.log.wait(start, lambda d, t: d == "<" and t.startswith("move "), timeout)

    def record_engine_move(self, index):
        text = self.log.entries[index][2][5:].strip()
        move = velto_move_to_coordinates(text)
        if move is None:
            self.fail(f"cannot read Velto's move '{text}'")
            return False
        self.moves.append(move)
        return True

    def fail(self, text):
        log("FAIL: " + text)
        self.failures.append(text)

    def person_moves(self, brain, move_now_after=None):
        """The person plays the helper's move and waits for Velto's reply,
        pressing Move Now when Velto takes longer than move_now_after s.
        Returns False when the game is over or nothing happened."""
        if move_now_after is None:
            move_now_after = self.args.move_now_after
        move = brain.move(self.moves)
        if move is None:
            return False
        start = self.log.size()
        self.type_move(move)
        if self.sent(start, move, 5) is None:
            self.dismiss_popups()
            self.fail(f"typed move {move} was not sent to Velto")
            return False
        self.moves.append(move)
        if self.game_over(start):
            return False
        if self.reply(start, move_now_after) is None:
            if not self.game_over(start):
                self.fail(f"no reply from Velto to {move}")
            return False
        return not self.game_over(start, wait=0.3)

    def game_over(self, start, wait=0.0):
        time.sleep(wait)
        raw_index = self.log.wait(start, lambda d, t: d == ">" and t.startswith("result "), 0)
        return raw_index is not None

    # ---- the scenario
    def run(self):
        args = self.args
        self.window = self.find_board_window()
        if self.window is None:
            self.fail("XBoard's board window did not appear")
            return
        if self.log.wait(0, lambda d, t: d == "<" and t.startswith("pong"), 30) is None:
            self.fail("Velto never answered XBoard's ping")
            return
        time.sleep(0.5)
        self.dismiss_popups()
        brain = Brain(args.brain.split(), args.brain_movetime, args.brain_dir)
        try:
            self.scenario(brain)
        finally:
            brain.close()

    def reply(self, start, move_now_after):
        """Velto's move from start on; the person presses Move Now when it
        takes longer than move_now_after seconds."""
        reply = self.engine_move(start, move_now_after)
        if reply is None:
            self.key("ctrl+m")
            reply = self.engine_move(start, self.args.reply_timeout)
            self.dismiss_popups()  # "It is your turn" when Velto had just moved
        if reply is not None:
            self.record_engine_move(reply)
        return reply

    def play(self, brain, count):
        for _ in range(count):
            if not self.person_moves(brain, move_now_after=self.args.move_now_after):
                return False
        return True

    def scenario(self, brain):
        args = self.args
        wait = args.move_now_after
        # The person plays White; XBoard gives Velto Black at start.
        if not self.play(brain, 2):
            return self.fail("the game ended in the opening")

        # Analysis of this opening position (Velto's book knows it), White
        # on move; Edit Game ends it, the person moves and Machine Black
        # hands Black to Velto again.
        start = self.marks["analyze"] = self.log.size()
        self.key("ctrl+a")
        if self.sent(start, "analyze") is None:
            self.fail("Analysis Mode sent no analyze")
        time.sleep(args.analysis_seconds)
        self.marks["analysis_end"] = self.log.size()
        self.key("ctrl+e")
        time.sleep(0.5)
        self.dismiss_popups()
        move = brain.move(self.moves)
        start = self.log.size()
        self.type_move(move)
        if self.sent(start, move) is None:
            return self.fail(f"move {move} after the analysis was not sent")
        self.moves.append(move)
        start = self.log.size()
        self.key("ctrl+b")
        if self.reply(start, wait) is None:
            return self.fail("Velto did not play on after the analysis (Machine Black)")

        # Retract Move on the person's turn: remove takes back two plies.
        start = self.marks["remove"] = self.log.size()
        self.key("ctrl+x")
        if self.sent(start, "remove") is None:
            self.fail("Retract Move sent no remove")
        else:
            del self.moves[-2:]
        time.sleep(0.5)
        self.dismiss_popups()
        if not self.play(brain, 1):
            return self.fail("no game after Retract Move")

        # Take back one move: Edit Game, then Backward sends undo (Velto's
        # reply goes), and Machine Black lets Velto choose again.
        start = self.marks["undo"] = self.log.size()
        self.key("ctrl+e")
        time.sleep(0.3)
        self.key("alt+Left")
        if self.sent(start, "undo") is None:
            self.fail("Edit Game + Backward sent no undo")
        else:
            self.moves.pop()
        time.sleep(0.3)
        self.dismiss_popups()
        start = self.log.size()
        self.key("ctrl+b")
        if self.reply(start, wait) is None:
            return self.fail("Velto did not move again after the take-back")

        # Hint on the person's turn (Velto answers after a book move too),
        # asked again after the next move if no answer comes: Engine > Hint.
        for _ in range(6):
            start = self.marks["hint"] = self.log.size()
            self.menu("n", 6)
            if self.sent(start, "hint") is None:
                self.fail("Engine > Hint sent no hint")
                break
            answered = self.log.wait(start, lambda d, t: d == "<" and t.startswith("Hint: "), 2)
            time.sleep(0.5)
            self.dismiss_popups()
            if answered is not None:
                break
            if not self.play(brain, 1):
                return self.fail("the game ended before a hint came")
        else:
            self.fail("Velto never answered a hint")

        # Move Now while Velto thinks: the person waits for Velto's first
        # thinking line on its own move and then presses Ctrl-M.
        for _ in range(6):
            move = brain.move(self.moves)
            if move is None:
                return self.fail("the game ended before Move Now")
            start = self.log.size()
            self.type_move(move)
            sent = self.sent(start, move)
            if sent is None:
                return self.fail(f"typed move {move} was not sent")
            self.moves.append(move)
            # Thinking lines from before the move reached Velto were its
            # pondering; a line after it is the search on its own move.
            self.log.wait(sent, lambda d, t: d == "<" and (t.startswith("move ") or
                                                           re.match(r"^ *\d+ ", t) is not None), 10)
            time.sleep(0.3)
            if self.engine_move(start, 0) is None:
                now = self.marks["move_now"] = self.log.size()
                self.key("ctrl+m")
                if self.sent(now, "?") is None:
                    self.fail("Move Now sent no ?")
                reply = self.engine_move(now, args.reply_timeout)
                if reply is None:
                    return self.fail("no move after Move Now")
                self.record_engine_move(reply)
                break
            # Velto answered at once (book or a quick mate): play on.
            if self.reply(start, wait) is None:
                return self.fail(f"no reply from Velto to {move}")
        else:
            self.fail("Velto never thought long enough for Move Now")

        # On to the end of the game (the short form: two moves, then the
        # person resigns, Action > Resign, F9).
        self.marks["rest"] = self.log.size()
        plies = 0
        while self.person_moves(brain, move_now_after=wait):
            plies += 2
            if (args.short and plies >= 4) or plies >= args.max_plies:
                self.dismiss_popups()
                start = self.log.size()
                log("the person resigns")
                self.key("F9")
                if self.log.wait(start, lambda d, t: d == ">" and t.startswith("result "), 5) is None:
                    self.fail("Resign ended no game")
                break
        time.sleep(1)
        self.dismiss_popups()

    def finish(self):
        if self.window is not None:
            self.dismiss_popups()
            time.sleep(0.5)
            self.screenshot(self.args.screenshot)
            self.key("ctrl+q")


def check_log(session):
    """The debug log must hold every action's command and Velto's answers."""
    lg = session.log
    lg.poll()
    e = lg.entries
    marks = session.marks
    fail = session.fail

    def first_sent(text, start=0):
        for i in range(start, len(e)):
            if e[i][1] == ">" and e[i][2] == text:
                return i
        return None

    for word in ("undo", "remove", "hint", "?", "analyze"):
        if first_sent(word) is None:
            fail(f"the log shows no '{word}' sent to Velto")
    if not any(d == "<" and t.startswith("Hint: ") for _, d, t in e):
        fail("the log shows no 'Hint:' answer")
    for i, (ms, d, t) in enumerate(e):
        if d == "<" and re.match(r"(?i)^(illegal move|error)", t):
            fail(f"Velto answered '{t}' at {ms} ms")
    # Velto answers the take-backs with nothing, and plays on from them.
    for word in ("undo", "remove"):
        i = first_sent(word)
        if i is not None:
            after = [t for _, d, t in e[i + 1:i + 40] if d == "<" and t.strip()]
            if after and re.match(r"(?i)^(illegal|error)", after[0]):
                fail(f"Velto refused '{word}': {after[0]}")
    # Every Move Now is answered by a move at once.
    lags = []
    asked = None
    for ms, d, t in e:
        if d == ">" and t == "?":
            if asked is not None:
                fail(f"'?' at {asked} ms got no move before the next '?'")
            asked = ms
        elif d == "<" and t.startswith("move ") and asked is not None:
            lags.append(ms - asked)
            asked = None
    if asked is not None:
        fail(f"'?' at {asked} ms got no move")
    if lags:
        log(f"Move Now: {len(lags)} times, Velto's move came {min(lags)} to {max(lags)} ms after '?'")
        if max(lags) > 1000:
            fail(f"Velto took {max(lags)} ms to move after '?'")
    i = first_sent("analyze")
    if i is not None:
        end = marks.get("analysis_end", len(e))
        lines = [t for _, d, t in e[i:end] if d == "<" and re.match(r"^ *\d+ +-?\d+ +\d+ +\d+ ", t)]
        log(f"analysis: {len(lines)} thinking lines")
        if not lines:
            fail("no thinking lines in analysis")
        elif any(re.match(r"^ *\d+ +-0 ", t) for t in lines):
            fail("an analysis line shows -0")
    rest = marks.get("rest")
    if rest is None:
        fail("the game never got past the scenario")
    else:
        velto_moves = sum(1 for _, d, t in e[rest:] if d == "<" and t.startswith("move "))
        results = [t for _, d, t in e[rest:] if d == ">" and t.startswith("result ")]
        log(f"after the scenario Velto played {velto_moves} moves; game end: {results[:1]}")
        if velto_moves < 2:
            fail("Velto played fewer than two moves after the scenario")
        if not results or results[0].startswith("result *"):
            fail("the game did not reach its end")
    raw = lg.raw()
    if "GameEnds(" not in raw:
        fail("the log shows no GameEnds")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--debug", required=True)
    p.add_argument("--screenshot", required=True)
    p.add_argument("--brain", required=True)
    p.add_argument("--brain-movetime", type=int, default=100)
    p.add_argument("--reply-timeout", type=float, default=40)
    p.add_argument("--move-now-after", type=float, default=1.0)
    p.add_argument("--analysis-seconds", type=float, default=3)
    p.add_argument("--max-plies", type=int, default=300)
    p.add_argument("--brain-dir", default=".")
    p.add_argument("--short", action="store_true")
    p.add_argument("xboard", nargs=argparse.REMAINDER, help="-- xboard command line")
    args = p.parse_args()
    command = args.xboard[1:] if args.xboard[:1] == ["--"] else args.xboard
    gui = subprocess.Popen(command, stdin=subprocess.DEVNULL)
    s = Session(args)
    try:
        s.run()
    finally:
        s.finish()
        try:
            gui.wait(timeout=10)
        except subprocess.TimeoutExpired:
            s.fail("XBoard did not quit on Ctrl-Q")
            gui.kill()
    check_log(s)
    log(f"game moves as the GUI holds them: {' '.join(s.moves)}")
    if s.failures:
        log(f"{len(s.failures)} check(s) failed")
        return 1
    log("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
