#!/usr/bin/env python3
"""Benchmark of the release binary in a real pseudo-terminal.

Usage: bench/bench.py [path/to/tavelsetup]   (default build/tavelsetup)

The program runs on the slave side of an 80 x 25 pty with TERM=xterm-256color
and LANG=LC_ALL=C.UTF-8 (ESCDELAY unset: the default 25 ms), in a fresh
scratch directory that holds a TAVEL.PRM (created by the program itself on a
first run, answering Y to both creation prompts) and a generated AREAS.PRM of
200 areas. The bench reads everything the program writes from the master
side, with a time stamp per read.

Method, figure by figure:

- Bytes per key and per changed cell. Every byte the program writes is fed
  to a small xterm emulator (bench/vt.py) that keeps the 80 x 25 grid of
  characters and attributes. For each key the bench drains the output, takes
  the emulated screen, writes the key, collects the answer until the output
  has been quiet for 80 ms, feeds it to the emulator and compares the screen
  before and after: a cell counts as changed when its character or its
  visible colours differ (a blank's foreground is invisible). Bytes per cell
  is the sum of the bytes over the sum of the changed cells of a key series.
  Series: Down and Up in the File and Global menus (the highlight bar moves
  and the help line changes), Down in the areas list while the bar moves
  down the visible rows, Down on the bottom row (the list scrolls by one
  line), Up back over a few rows, and Right (then Left) along the menu bar
  (File, Global, Origin, Area, Miscellaneous, File: each step restores the
  desktop and draws a menu).
  The emulated screen is checked against texts the program must show at each
  stage, so a fault of the emulator shows as a failed check, not as a figure;
  bench/check_vt.py compares the emulator with tmux cell by cell.
  Each series also gives the bytes per key split by purpose (text, cursor
  moves, colour changes, erasing, the attribute reset that ncurses writes at
  the end of every update) and the program's CPU time per key
  (/proc/<pid>/schedstat before the key and after its answer).
- Esc: the time from the write of a lone ESC byte to the arrival of the
  first byte of the answer, in the areas manager's move mode (Alt-M, then
  Esc aborts it and redraws the side panel). This includes the program's
  ESCDELAY wait (25 ms: an ESC alone is only known to be the Esc key when
  nothing follows it in that time), the redraw and the pty round trip.
  20 tries; median and worst.
  The emulator plays xterm here: it answers the program's start-up query
  for the primary device attributes (CSI c), not its kitty keyboard query
  (CSI ? u), so the program decodes keys as on any terminal.
- Esc with the kitty keyboard protocol: the same measure with an emulator
  that also answers the keyboard query (CSI ? 0 u), as kitty, foot, WezTerm
  or Ghostty do; the program then pushes the "disambiguate escape codes"
  mode, and the bench sends the keys in that protocol's forms (Alt-M as
  CSI 109;3 u, Esc as CSI 27 u). Esc comes whole, so no ESCDELAY is waited.
- Key latency: the same for Down in the File menu (no ESCDELAY involved).
- Start-up: the time from fork() of the bench (fork and exec of the program
  included) to the arrival of the byte that completes the first full screen
  (desktop with the title window). The title window's two-second wait comes
  after that screen and is not part of it. Median of 10 starts. For scale,
  the same from fork() to the output of /bin/echo is shown too. A second
  figure is the time from the key that ends the title window to the complete
  File menu screen: the loading of TAVEL.PRM and the 200-area AREAS.PRM plus
  the first menu drawing.
- Idle CPU: the program's CPU time (sum_exec_runtime from
  /proc/<pid>/schedstat, in ns; utime+stime of /proc/<pid>/stat as a check,
  in clock ticks) and its voluntary context switches (its wake-ups) over 5 s
  with the File menu open and no key.
- Peak RSS: VmHWM of /proc/<pid>/status at the save prompt (all 200 areas
  loaded, the area editor opened), and read again in a tight loop after Y
  until the program is gone (the save included). ru_maxrss of wait4() is no
  use here: Linux carries the high-water mark of the forking bench process
  over the exec into it. Also the split of the resident memory at the save
  prompt by mapping (Rss of /proc/<pid>/smaps), to show where it goes.
- Load plus save of the 200-area AREAS.PRM: a scripted run: start, a key
  once the title window is complete (so its wait is excluded), Right
  x3 to the Area menu, Enter (area editor), Down x2 (kind field), Enter (the
  kind changes), Esc, Esc (the save prompt), Y. The figure is the program's
  own time: start-up to the first screen, plus for each key the time from its
  write to the last byte of its answer, plus the time from Y to the exit (both
  files written, terminal restored). The bench's own waiting between keys
  (80 ms of quiet each) is left out; the two lone Esc keys each carry the
  25 ms ESCDELAY. The CPU time of the whole run (user+system, from wait4) is
  given too. The bench then checks the files: 7,901 and 200 x 361 bytes, area
  1's kind changed, the other 199 records unchanged. The save makes both
  files durable (fsync of each file and its directory), so its time depends
  on the disk. Five runs: the run of median total is shown with each run's
  save time, and the peak RSS is the highest of the five.

The last lines printed (after "README:") are one line per figure, for the
README.
"""

import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from vt import Screen, changed_cells  # noqa: E402

COLS, ROWS = 80, 25
QUIET_MS = 80
DOWN, UP, RIGHT, LEFT = b"\x1b[B", b"\x1b[A", b"\x1b[C", b"\x1b[D"
ESC, ENTER = b"\x1b", b"\r"
ALT_M = b"\x1bm"
KITTY_ESC, KITTY_ALT_M = b"\x1b[27u", b"\x1b[109;3u"
KEYBOARD_QUERY = b"\x1b[?u"
DA_ANSWER = b"\x1b[?62;22c"  # a VT220-class terminal
KITTY_ANSWER = b"\x1b[?0u"  # the keyboard flags now set: none
AREA_COUNT = 200
AREA_SIZE = 361
PARAMS_SIZE = 7901


def now_ns():
    return time.perf_counter_ns()


def ms(ns):
    return ns / 1e6


def median(values):
    s = sorted(values)
    n = len(s)
    return s[n // 2] if n % 2 else (s[n // 2 - 1] + s[n // 2]) / 2


class BenchError(Exception):
    pass


class Program:
    """The program on a fresh 80 x 25 pty; its output goes through the emulator."""

    def __init__(self, binary, cwd, argv=None, kitty=False):
        self.screen = Screen(COLS, ROWS)
        self.kitty = kitty  # the emulator answers the kitty keyboard query
        self.asked = False
        self.seen = b""
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        env = {
            "PATH": "/usr/bin:/bin",
            "HOME": cwd,
            "TERM": "xterm-256color",
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
        }
        self.t_start = now_ns()
        pid = os.fork()
        if pid == 0:
            try:
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(slave, fd)
                os.close(slave)
                os.close(self.master)
                os.chdir(cwd)
                os.execve(binary, argv or [binary], env)
            finally:
                os._exit(127)
        os.close(slave)
        self.pid = pid
        self.total = 0  # bytes received
        self.status = None
        self.rusage = None

    # ---- output -------------------------------------------------------
    def _read(self, timeout_ms):
        """One read within timeout_ms: (bytes, arrival time) or (b"", None)."""
        r, _, _ = select.select([self.master], [], [], max(0, timeout_ms) / 1000)
        if not r:
            return b"", None
        try:
            data = os.read(self.master, 65536)
        except OSError:  # EIO: the slave side is closed
            return None, now_ns()
        t = now_ns()
        if not self.asked:
            # The start-up queries: the device attributes, which every
            # terminal answers, after the kitty keyboard query.
            self.seen = (self.seen + data)[-64:]
            if KEYBOARD_QUERY in self.seen:
                self.asked = True
                os.write(self.master, (KITTY_ANSWER if self.kitty else b"") + DA_ANSWER)
        return data, t

    def collect(self, first_timeout_ms=1000, quiet_ms=QUIET_MS):
        """Output until quiet_ms without a byte: (bytes, first time, last time)."""
        out = bytearray()
        first = last = None
        timeout = first_timeout_ms
        while True:
            data, t = self._read(timeout)
            if not data:
                break
            if first is None:
                first = t
            last = t
            out += data
            self.screen.feed(data)
            timeout = quiet_ms
        self.total += len(out)
        return bytes(out), first, last

    def until(self, predicate, what, timeout_ms=3000):
        """Output until predicate(screen) holds: (bytes, time of the completing read)."""
        out = bytearray()
        deadline = now_ns() + timeout_ms * 1_000_000
        last = now_ns()
        while not predicate(self.screen):
            data, t = self._read(ms(deadline - now_ns()))
            if not data:
                raise BenchError("timed out waiting for " + what + "\n" + "\n".join(self.screen.text()))
            # The pty hands a large write over in pieces of 4 KB: take what
            # has arrived before the emulator's work, so that its time does
            # not count as the program's.
            while True:
                more, t_more = self._read(0)
                if not more:
                    break
                data += more
                t = t_more
            out += data
            self.screen.feed(data)
            last = t
        self.total += len(out)
        return bytes(out), last

    def drain(self):
        self.collect(first_timeout_ms=QUIET_MS)

    # ---- keys ---------------------------------------------------------
    def key(self, data, expect=None, first_timeout_ms=1000):
        """Writes a key and measures its answer."""
        self.drain()
        before = self.screen.appearance()
        cpu = self.cpu_ns()
        t = now_ns()
        os.write(self.master, data)
        out, first, last = self.collect(first_timeout_ms)
        cpu = self.cpu_ns() - cpu
        if expect is not None and not expect(self.screen):
            raise BenchError(
                "unexpected screen after key %r\n%s" % (data, "\n".join(self.screen.text()))
            )
        return {
            "out": out,
            "cpu_ns": cpu,
            "bytes": len(out),
            "cells": changed_cells(before, self.screen.appearance()),
            "first_ns": (first - t) if first else None,
            "last_ns": (last - t) if last else 0,
        }

    # ---- process ------------------------------------------------------
    def proc(self, name):
        with open("/proc/%d/%s" % (self.pid, name)) as f:
            return f.read()

    def status_field(self, name):
        for line in self.proc("status").splitlines():
            if line.startswith(name + ":"):
                return int(line.split()[1])
        raise BenchError(name + " not in /proc/pid/status")

    def cpu_ns(self):
        return int(self.proc("schedstat").split()[0])

    def cpu_ticks(self):
        fields = self.proc("stat").rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime, stime

    def wait_exit(self, timeout_ms=3000, watch_hwm=False):
        """Waits for the end, reading the output; returns the time of the exit.
        With watch_hwm, VmHWM is read as often as possible until the end."""
        deadline = now_ns() + timeout_ms * 1_000_000
        self.last_hwm = 0
        while True:
            if watch_hwm:
                try:
                    self.last_hwm = self.status_field("VmHWM")
                except (OSError, BenchError):
                    pass  # gone, or a zombie without its memory
            
            pid, status, rusage = os.wait4(self.pid, os.WNOHANG)
            if pid == self.pid:
                t = now_ns()
                self.status, self.rusage = status, rusage
                self.collect(first_timeout_ms=0, quiet_ms=10)
                os.close(self.master)
                return t
            if now_ns() > deadline:
                raise BenchError("the program did not end")
            data, _ = self._read(0 if watch_hwm else 1)
            if data:
                self.screen.feed(data)
                self.total += len(data)

    def kill(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except OSError:
                pass
            try:
                os.close(self.master)
            except OSError:
                pass


# ---- screens the bench waits for --------------------------------------

def row(screen, r):
    return screen.text()[r - 1]


def title_window(s):
    return (
        "Velmor SetUp" in row(s, 9)
        and "Version: 2.0" in row(s, 12)
        and row(s, 24) == "\u2500" * 80
        and row(s, 1).startswith("        File       Global")
        and row(s, 23) == "\u2591" * 80
    )


def file_menu(s):
    return row(s, 25).startswith(" Display program information") and " Exit" in row(s, 6)


def help_is(text):
    return lambda s: row(s, 25).rstrip() == text


def areas_manager(s):
    return row(s, 25).startswith(" Areas manager") and row(s, 3)[27:31] == "  1 "


def area_row(n, r):
    return lambda s: row(s, r)[27:31] == "%3d " % n


def save_prompt(s):
    return "Save changes ? (Y/N)" in row(s, 13)


# ---- files --------------------------------------------------------------

def pstring(text, size):
    b = text.encode("cp437")[:size]
    return bytes([len(b)]) + b + bytes(size - len(b))


SUBJECTS = ["Pascal", "Modems", "Amiga", "Sysops", "Net 332", "C language", "Hardware",
            "Chess", "Ham radio", "Files", "Linux", "Weather", "BBS ads", "Science", "Games",
            "Music", "Books", "Trading"]
KINDS = ["programming", "help", "chat", "news", "announcements", "questions", "reviews",
         "echo", "support", "talk", "for sale", "discussion", "tips"]
NETS = ["FidoNet", "Local", "RegionNet", "ZoneMail", "AmigaNet", "Italia"]


def area_record(k):
    kind = 4 if k % 50 == 0 else (2 if k % 3 == 0 else (1 if k % 3 == 1 else 3))
    if k == 1:
        kind = 3  # NetMail: the scripted Enter on its kind makes it Local
    # Titles of differing lengths and words, as a real area list has.
    title = "%s %s %s" % (NETS[k % 6], SUBJECTS[(k * 7) % 18], KINDS[(k * 5) % 13])
    rec = (
        pstring(title, 40)
        + pstring("C:\\MAIL\\AREA%03d\\" % k, 80)
        + bytes([kind, 1 + k % 10])
        + pstring("BENCH.AREA.%d" % k if kind == 2 else "", 40)
        + bytes([k & 0x93])
        + pstring("", 60) * 3
        + bytes(4)
        + bytes([k % 11])
        + bytes(7)
    )
    assert len(rec) == AREA_SIZE
    return rec


def make_dir(binary, areas):
    """A scratch directory with a program-made TAVEL.PRM and `areas` areas."""
    d = tempfile.mkdtemp(prefix="tavel-bench-")
    p = Program(binary, d)
    try:
        p.until(title_window, "the title window")
        os.write(p.master, b" ")
        p.until(lambda s: "TAVEL.PRM not found" in row(s, 12), "the TAVEL.PRM prompt")
        os.write(p.master, b"Y")
        p.until(lambda s: "AREAS.PRM not found" in row(s, 12), "the AREAS.PRM prompt")
        os.write(p.master, b"Y")
        p.until(file_menu, "the File menu")
        p.key(ESC)
        p.wait_exit()
    finally:
        p.kill()
    if os.path.getsize(os.path.join(d, "TAVEL.PRM")) != PARAMS_SIZE:
        raise BenchError("TAVEL.PRM was not created")
    with open(os.path.join(d, "AREAS.PRM"), "wb") as f:
        f.write(b"".join(area_record(k) for k in range(1, areas + 1)))
    return d


def start(binary, d, kitty=False):
    p = Program(binary, d, kitty=kitty)
    _, t = p.until(title_window, "the title window")
    return p, t - p.t_start


# ---- the measurements ---------------------------------------------------

RESET_TAIL = b"\x1b[39;49m\x1b(B\x1b[m"  # op and sgr0 of xterm-256color


def breakdown(out):
    """Bytes of one answer by what they do: text, cursor moves, colours (SGR),
    erasing and other controls, and the attribute reset that ncurses writes at
    the end of every update."""
    parts = {"text": 0, "moves": 0, "colours": 0, "erase/other": 0, "final reset": 0}
    if out.endswith(RESET_TAIL):
        parts["final reset"] = len(RESET_TAIL)
        out = out[: -len(RESET_TAIL)]
    i = 0
    while i < len(out):
        if out[i] != 0x1B:
            j = i
            while j < len(out) and out[j] >= 0x20 and out[j] != 0x7F:
                j += 1
            if j == i:  # a control character
                parts["moves" if out[i] in (8, 10, 13) else "erase/other"] += 1
                i += 1
            else:
                parts["text"] += j - i
                i = j
            continue
        if out[i + 1 : i + 2] == b"[":
            j = i + 2
            while j < len(out) and not (0x40 <= out[j] <= 0x7E):
                j += 1
            final = chr(out[j]) if j < len(out) else ""
            kind = "moves" if final in "HfGdABCD" else ("colours" if final == "m" else "erase/other")
            parts[kind] += j + 1 - i
            i = j + 1
        else:
            n = 3 if out[i + 1 : i + 2] in (b"(", b")") else 2
            parts["erase/other"] += n
            i += n
    return parts


def series(results):
    b = sum(r["bytes"] for r in results)
    c = sum(r["cells"] for r in results)
    parts = {}
    for r in results:
        for k, v in breakdown(r["out"]).items():
            parts[k] = parts.get(k, 0) + v
    return {"keys": len(results), "bytes": b, "cells": c, "per_key": b / len(results),
            "cpu_ms": ms(sum(r["cpu_ns"] for r in results)) / len(results),
            "per_cell": b / c if c else float("inf"), "parts": parts}


def measure_session(binary, d):
    """Highlight moves, bar walks, Esc and key latency, idle CPU."""
    out = {}
    p, _ = start(binary, d)
    try:
        os.write(p.master, b" ")
        p.until(file_menu, "the File menu")
        p.drain()

        # Idle: File menu open, no key for 5 s.
        cpu0, ticks0, csw0 = p.cpu_ns(), p.cpu_ticks(), p.status_field("voluntary_ctxt_switches")
        t0 = now_ns()
        idle_bytes = 0
        while now_ns() - t0 < 5_000_000_000:
            idle_bytes += len(p.collect(first_timeout_ms=ms(5_000_000_000 - (now_ns() - t0)))[0])
        t1 = now_ns()
        out["idle"] = {
            "bytes": idle_bytes,
            "seconds": (t1 - t0) / 1e9,
            "cpu_ns": p.cpu_ns() - cpu0,
            "ticks": p.cpu_ticks() - ticks0,
            "wakeups": p.status_field("voluntary_ctxt_switches") - csw0,
            "hz": os.sysconf("SC_CLK_TCK"),
        }

        file_help = [" Display program information", " Export configuration to a text file",
                     " Shell to operative system", " Save configuration & Exit SetUp"]
        moves = []
        item = 0
        for k in [DOWN] * 8 + [UP] * 8:
            item = (item + (1 if k == DOWN else -1)) % 4
            moves.append(p.key(k, help_is(file_help[item])))
        out["file_menu"] = series(moves)
        out["key_latency"] = [m["first_ns"] for m in moves]

        # Bar walk: Right from File through every menu and back to File.
        walk = []
        titles = [(19, " Global "), (32, " Origin "), (45, " Area "), (56, " Miscellaneous "),
                  (8, " File ")]
        for col, title in titles:
            walk.append(p.key(RIGHT, lambda s, c=col, t=title: row(s, 1)[c - 1:c - 1 + len(t)] == t))
        out["bar_walk"] = series(walk)
        walk_left = []
        for col, title in reversed(titles[:-1]):
            walk_left.append(p.key(LEFT, lambda s, c=col, t=title: row(s, 1)[c - 1:c - 1 + len(t)] == t))
        walk_left.append(p.key(LEFT, lambda s: row(s, 1)[7:13] == " File "))
        out["bar_walk_left"] = series(walk_left)

        # Global menu: Down and Up over its items.
        p.key(RIGHT, lambda s: row(s, 1)[18:26] == " Global ")
        gm = []
        for k in [DOWN] * 6 + [UP] * 6:
            gm.append(p.key(k))
        out["global_menu"] = series(gm)

        # Areas list: bar down the 18 visible rows, then the list scrolls.
        p.key(RIGHT)
        p.key(RIGHT, areas_manager)
        bar = [p.key(DOWN, area_row(n, n + 2)) for n in range(2, 19)]
        out["areas_bar"] = series(bar)
        scroll = [p.key(DOWN, area_row(n, 20)) for n in range(19, 31)]
        out["areas_scroll"] = series(scroll)
        up = [p.key(UP, area_row(n, 20 - (30 - n))) for n in range(29, 25, -1)]
        out["areas_bar_up"] = series(up)

        # Lone Esc: Alt-M opens the move panel, Esc closes it.
        esc = []
        for _ in range(20):
            p.key(ALT_M, lambda s: "Move bar to desired" in row(s, 10))
            esc.append(p.key(ESC, lambda s: "Ins   : Insert area" in row(s, 10))["first_ns"])
        out["esc"] = esc

        p.key(ESC)
        p.wait_exit()
    finally:
        p.kill()
    return out


def measure_kitty_esc(binary, d):
    """Lone Esc in the move mode on a terminal that speaks the kitty protocol."""
    p, _ = start(binary, d, kitty=True)
    try:
        os.write(p.master, b" ")
        p.until(file_menu, "the File menu")
        if not p.asked:
            raise BenchError("the program did not ask for the kitty keyboard flags")
        p.key(RIGHT)
        p.key(RIGHT)
        p.key(RIGHT, areas_manager)
        esc = []
        for _ in range(20):
            p.key(KITTY_ALT_M, lambda s: "Move bar to desired" in row(s, 10))
            esc.append(p.key(KITTY_ESC, lambda s: "Ins   : Insert area" in row(s, 10))["first_ns"])
        p.key(KITTY_ESC)
        p.wait_exit()
    finally:
        p.kill()
    return esc


def measure_startup(binary, d, runs=10):
    firsts, loads, floor = [], [], []
    for _ in range(runs):
        # The bench's own part: fork and exec of a small program to its output.
        p = Program("/bin/echo", d, argv=["/bin/echo", "x"])
        _, first, _ = p.collect()
        floor.append(first - p.t_start)
        p.wait_exit()
    for _ in range(runs):
        p, first = start(binary, d)
        try:
            p.drain()
            t = now_ns()
            os.write(p.master, b" ")
            _, done = p.until(file_menu, "the File menu")
            loads.append(done - t)
            firsts.append(first)
            p.key(ESC)
            p.wait_exit()
        finally:
            p.kill()
    return {"first": firsts, "load": loads, "floor": floor}


def measure_load_save(binary, d):
    with open(os.path.join(d, "AREAS.PRM"), "rb") as f:
        before = f.read()
    p, first = start(binary, d)
    steps = []
    try:
        p.drain()
        t = now_ns()
        os.write(p.master, b" ")
        _, done = p.until(file_menu, "the File menu")
        steps.append(done - t)
        script = [
            (RIGHT, None), (RIGHT, None), (RIGHT, areas_manager),
            (ENTER, help_is(" Area description")),
            (DOWN, None), (DOWN, help_is(" Area kind: Local, EchoMail, NetMail")),
            (ENTER, lambda s: "Kind      : Local" in row(s, 15)),
            (ESC, areas_manager), (ESC, save_prompt),
        ]
        for k, expect in script:
            steps.append(p.key(k, expect)["last_ns"])
        hwm = p.status_field("VmHWM")
        rss = p.status_field("VmRSS")
        split = rss_split(p.proc("smaps"))
        p.drain()
        t = now_ns()
        os.write(p.master, b"Y")
        end = p.wait_exit(watch_hwm=True)
        save = end - t
    finally:
        p.kill()
    if not os.WIFEXITED(p.status) or os.WEXITSTATUS(p.status) != 0:
        raise BenchError("the program ended with status %r" % p.status)
    with open(os.path.join(d, "AREAS.PRM"), "rb") as f:
        after = f.read()
    if os.path.getsize(os.path.join(d, "TAVEL.PRM")) != PARAMS_SIZE:
        raise BenchError("TAVEL.PRM has the wrong size after the save")
    if len(after) != AREA_COUNT * AREA_SIZE or after[122] != 1 or before[122] != 3:
        raise BenchError("AREAS.PRM was not saved as expected")
    if before[:122] + before[123:] != after[:122] + after[123:]:
        raise BenchError("AREAS.PRM changed beyond the edited kind byte")
    return {
        "first": first,
        "steps": steps,
        "save": save,
        "total": first + sum(steps) + save,
        "wall": end - p.t_start,
        "cpu": p.rusage.ru_utime + p.rusage.ru_stime,
        "hwm_kb": hwm,
        "rss_kb": rss,
        "last_hwm_kb": p.last_hwm,
        "split": split,
    }


def rss_split(smaps):
    """Resident kB by kind of mapping: the program, each library, heap, other."""
    split = {}
    name = None
    for line in smaps.splitlines():
        parts = line.split()
        if not parts:
            continue
        if not parts[0].endswith(":") or "-" in parts[0]:
            name = parts[5] if len(parts) > 5 else "[anon]"
            base = os.path.basename(name)
            if base.startswith("lib"):
                name = base.split(".so")[0]
            elif name.startswith("/"):
                name = "program" if base == "tavelsetup" else base
        elif parts[0] == "Rss:":
            split[name] = split.get(name, 0) + int(parts[1])
    return dict(sorted(split.items(), key=lambda kv: -kv[1]))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "tavelsetup"))
    if not os.access(binary, os.X_OK):
        sys.exit("bench: no program at " + binary + " (make all builds it)")

    d = make_dir(binary, AREA_COUNT)
    try:
        session = measure_session(binary, d)
        kitty_esc = measure_kitty_esc(binary, d)
        startup = measure_startup(binary, d)
        with open(os.path.join(d, "AREAS.PRM"), "rb") as f:
            areas = f.read()
        runs = []
        for _ in range(5):
            with open(os.path.join(d, "AREAS.PRM"), "wb") as f:
                f.write(areas)
            runs.append(measure_load_save(binary, d))
    finally:
        shutil.rmtree(d, ignore_errors=True)

    # The run of median length stands for the others; the memory figures are
    # the highest of all runs.
    ls = sorted(runs, key=lambda r: r["total"])[len(runs) // 2]
    for key in ("hwm_kb", "last_hwm_kb"):
        ls[key] = max(r[key] for r in runs)
    saves = [ms(r["save"]) for r in runs]

    def show_series(name, s):
        print("%-34s %3d keys  %6.1f bytes/key  %5d cells  %5.2f bytes/cell  %.2f ms CPU/key" %
              (name, s["keys"], s["per_key"], s["cells"], s["per_cell"], s["cpu_ms"]))
        print("%-34s per key: %s" % ("", ", ".join(
            "%s %.1f" % (k, v / s["keys"]) for k, v in s["parts"].items())))

    print("tavelsetup benchmark: %s, 80 x 25 pty, TERM=xterm-256color, C.UTF-8" % binary)
    print()
    show_series("File menu Down/Up", session["file_menu"])
    show_series("Global menu Down/Up", session["global_menu"])
    show_series("Areas list Down (bar moves)", session["areas_bar"])
    show_series("Areas list Up (bar moves)", session["areas_bar_up"])
    show_series("Areas list Down (list scrolls)", session["areas_scroll"])
    show_series("Menu bar walk Right (5 menus)", session["bar_walk"])
    show_series("Menu bar walk Left (5 menus)", session["bar_walk_left"])
    esc = [ms(x) for x in session["esc"]]
    kesc = [ms(x) for x in kitty_esc]
    lat = [ms(x) for x in session["key_latency"]]
    print("Lone Esc to first output byte       median %.1f ms, min %.1f, max %.1f (%d tries)" %
          (median(esc), min(esc), max(esc), len(esc)))
    print("  kitty keyboard protocol (CSI 27u) median %.2f ms, min %.2f, max %.2f (%d tries)" %
          (median(kesc), min(kesc), max(kesc), len(kesc)))
    print("Down to first output byte           median %.2f ms, max %.2f" % (median(lat), max(lat)))
    first = [ms(x) for x in startup["first"]]
    load = [ms(x) for x in startup["load"]]
    floor = [ms(x) for x in startup["floor"]]
    print("Start-up to first full screen       median %.1f ms, min %.1f, max %.1f (%d runs)" %
          (median(first), min(first), max(first), len(first)))
    print("  fork+exec of /bin/echo to output  median %.1f ms (the bench's share of the above)" %
          median(floor))
    print("Key ending title to File menu       median %.1f ms (loads 200 areas)" % median(load))
    idle = session["idle"]
    per_s = idle["cpu_ns"] / 1e6 / idle["seconds"]
    print("Idle %.1f s in the File menu         %.3f ms CPU (%.4f ms/s), %d ticks of 1/%d s, %d wake-ups, "
          "%d bytes written" % (idle["seconds"], idle["cpu_ns"] / 1e6, per_s, idle["ticks"], idle["hz"],
                                idle["wakeups"], idle["bytes"]))
    print("Peak RSS                            VmHWM %d kB at the save prompt (VmRSS %d kB), "
          "%d kB last seen before the exit" % (ls["hwm_kb"], ls["rss_kb"], ls["last_hwm_kb"]))
    print("  resident by mapping (kB):         " +
          ", ".join("%s %d" % kv for kv in ls["split"].items() if kv[1] > 0))
    print("Load+save, 200 areas                %.1f ms program time (start %.1f, keys %s, Y to exit %.1f); "
          "CPU %.1f ms; median of %d runs" % (ms(ls["total"]), ms(ls["first"]),
                           "+".join("%.1f" % ms(x) for x in ls["steps"]), ms(ls["save"]),
                           ls["cpu"] * 1000, len(runs)))
    print("  Y to exit (both files written and fsync'ed, terminal restored): %s ms" %
          ", ".join("%.1f" % x for x in saves))
    print("  wall time from the start to the exit: %.0f ms, the bench's waits for quiet output included" %
          ms(ls["wall"]))
    print()
    print("README:")
    fm, am, gm = session["file_menu"], session["areas_bar"], session["global_menu"]
    missed = [name for name, x in (("File menu", fm), ("areas list", am), ("Global menu", gm))
              if x["per_cell"] > 2]
    print("- Highlight move: %.2f bytes per changed cell in the File menu (%.0f bytes per key: %.0f text, "
          "%.0f cursor moves, %.0f colours, %.0f attribute resets), "
          "%.2f (%.0f bytes) in the areas list, %.2f (%.0f bytes) in the Global menu; goal at most 2%s" %
          (fm["per_cell"], fm["per_key"], fm["parts"]["text"] / fm["keys"],
           fm["parts"]["moves"] / fm["keys"], fm["parts"]["colours"] / fm["keys"],
           fm["parts"]["final reset"] / fm["keys"], am["per_cell"], am["per_key"],
           gm["per_cell"], gm["per_key"], " (missed in the %s)" % ", ".join(missed) if missed else ""))
    sc = session["areas_scroll"]
    print("- Areas list scroll by one line: %.2f bytes per changed cell, %.0f bytes per key" %
          (sc["per_cell"], sc["per_key"]))
    bw = session["bar_walk"]
    print("- Menu bar walk (Right): %.2f bytes per changed cell, %.0f bytes per key" %
          (bw["per_cell"], bw["per_key"]))
    print("- Lone Esc answered in %.1f ms (median of %d, worst %.1f; ESCDELAY 25 ms included); goal 30 ms%s" %
          (median(esc), len(esc), max(esc), "" if median(esc) <= 30 else " (missed)"))
    print("- Lone Esc on a terminal with the kitty keyboard protocol: %.2f ms (median of %d, worst %.2f; "
          "no ESCDELAY)" % (median(kesc), len(kesc), max(kesc)))
    print("- Start-up to the first full screen: %.1f ms (median of %d, fork and exec included; /bin/echo "
          "takes %.1f ms the same way); goal 20 ms%s" %
          (median(first), len(first), median(floor), "" if median(first) <= 20 else " (missed)"))
    print("- Idle CPU: %.4f ms per second (%d wake-ups in %.0f s); goal below 1 ms/s%s" %
          (per_s, idle["wakeups"], idle["seconds"], "" if per_s < 1 else " (missed)"))
    peak = max(ls["hwm_kb"], ls["last_hwm_kb"])
    own = sum(v for k, v in ls["split"].items() if k in ("[heap]", "[anon]", "[stack]", "program"))
    print("- Peak RSS: %.2f MB (VmHWM %d kB, 200 areas loaded and saved; at the save prompt %d kB "
          "are shared libraries and locale files, %d kB the program's code, heap and stack); "
          "goal at most 4 MB%s" % (peak / 1024, peak, ls["rss_kb"] - own, own,
                                   "" if peak <= 4096 else " (missed)"))
    print("- Load plus save of 200 areas: %.1f ms of program time in a scripted run of 10 keys "
          "(two lone Esc at 25 ms each, the save %.1f ms with fsync), %.1f ms CPU; median of %d runs" %
          (ms(ls["total"]), ms(ls["save"]), ls["cpu"] * 1000, len(runs)))


if __name__ == "__main__":
    try:
        main()
    except BenchError as e:
        sys.exit("bench: " + str(e))
