#!/usr/bin/env python3
"""Checks the bench's terminal emulator (bench/vt.py) against tmux.

Usage: bench/check_vt.py [path/to/tavelsetup]   (needs tmux)

Runs the program in a pty as the bench does, records every byte it writes,
and at a few points of the session (File menu moves, a walk along the menu
bar, the areas list scrolling, the area editor) replays the bytes so far into
a fresh 80 x 25 tmux pane (TERM=xterm-256color inside, as the program saw).
The pane's text and colours (capture-pane -e, read back through the same
emulator, which only has to follow tmux's plain SGR output there) must equal
the emulator's screen cell by cell. A blank's foreground is not compared, and
tmux reports a black background and light grey text as the defaults, so the
default colours count as black and light grey.
"""

import os
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402
from bench import DOWN, UP, RIGHT, ESC, ENTER, ALT_M, Program  # noqa: E402
from vt import Screen  # noqa: E402


def normal(appearance):
    out = []
    for row in appearance:
        line = []
        for cell in row:
            if len(cell) == 2:  # a blank: its background
                line.append((" ", 0 if cell[1] is None else cell[1]))
            else:
                ch, fg, bg = cell[0], 7 if cell[1] is None else cell[1], 0 if cell[2] is None else cell[2]
                line.append((ch, fg, bg) + tuple(cell[3:]))
        out.append(line)
    return out


def tmux_screen(stream, work):
    """The screen of a tmux pane that was given `stream`."""
    data = os.path.join(work, "stream")
    done = os.path.join(work, "done")
    conf = os.path.join(work, "tmux.conf")
    with open(data, "wb") as f:
        f.write(stream)
    with open(conf, "w") as f:
        f.write("set -g status off\n")
    if os.path.exists(done):
        os.remove(done)
    # The socket lives in the scratch directory, so it goes with it (tmux
    # leaves the file behind when its server is killed).
    sock = os.path.join(work, "tmux.sock")
    env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
    inner = "stty raw -echo; cat '%s'; touch '%s'; sleep 60" % (data, done)
    subprocess.run(["tmux", "-u", "-S", sock, "-f", conf, "new-session", "-d", "-x", "80", "-y", "25",
                    "-s", "v", "sh -c \"%s\"" % inner], env=env, check=True)
    try:
        for _ in range(100):
            if os.path.exists(done):
                break
            time.sleep(0.05)
        time.sleep(0.2)  # let tmux take in what cat wrote
        cap = subprocess.run(["tmux", "-S", sock, "capture-pane", "-p", "-e", "-t", "v"],
                             capture_output=True, check=True).stdout.split(b"\n")
    finally:
        subprocess.run(["tmux", "-S", sock, "kill-server"], capture_output=True)
    s = Screen()
    for i, line in enumerate(cap[:25]):
        s.feed(b"\x1b[%d;1H" % (i + 1) + line)
    return s


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "tavelsetup"))
    d = bench.make_dir(binary, bench.AREA_COUNT)
    work = tempfile.mkdtemp(prefix="tavel-vt-")
    p = Program(binary, d)
    log = bytearray()
    feed = p.screen.feed

    def recording(data):
        log.extend(data)
        feed(data)

    p.screen.feed = recording
    stages = [
        ("File menu moves", [DOWN] * 3 + [UP]),
        ("menu bar walk", [RIGHT] * 6),
        ("Global menu moves", [DOWN] * 5),
        ("areas list scrolled", [RIGHT] * 2 + [DOWN] * 30 + [UP] * 3),
        ("move panel and back", [ALT_M, ESC, b"\x1b[F", b"\x1b[H"]),
        ("area editor", [ENTER, DOWN, DOWN, ENTER]),
    ]
    failed = 0
    try:
        p.until(bench.title_window, "the title window")
        os.write(p.master, b" ")
        p.until(bench.file_menu, "the File menu")
        for name, keys in stages:
            for k in keys:
                p.key(k)
            mine = normal(p.screen.appearance())
            theirs = normal(tmux_screen(bytes(log), work).appearance())
            diffs = [(r + 1, c + 1, mine[r][c], theirs[r][c])
                     for r in range(25) for c in range(80) if mine[r][c] != theirs[r][c]]
            print("%-22s %d cells differ%s" % (name, len(diffs), (": %r" % diffs[:4]) if diffs else ""))
            failed += bool(diffs)
        p.key(ESC)
        p.key(ESC)
        p.kill()
    finally:
        p.kill()
        subprocess.run(["rm", "-rf", d, work])
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
