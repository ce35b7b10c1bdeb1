#!/usr/bin/env python3
"""Measures what the terminal backend sends for a full-motion program, in every way it can draw:
the bytes a second, the updates a second and the bytes an update of `tunnel` on a
pseudo-terminal of the given size.

    tools/terminal_bandwidth.py [--bin build/bin] [--cells 200x60] [--cell-pixels 10x20]
                                [--seconds 5] [--ways halfblocks,symbols,...]

Run it from anywhere; the program runs in the build's asset folder. Nothing answers the
terminal's questions, so each way is asked for by name. The bytes an update do not depend on
how busy the machine is; the updates a second do (at most about 30).
"""
import argparse
import fcntl
import os
import select
import struct
import subprocess
import sys
import termios
import time

WAYS = [
    ("halfblocks", "truecolor"), ("halfblocks", "256"), ("halfblocks", "16"),
    ("symbols", "truecolor"), ("symbols", "256"), ("symbols", "16"), ("symbols", "8"),
    ("symbols", "2"), ("sixel", None), ("kitty", None), ("iterm", None),
]


def measure(binary, assets, way, colours, columns, rows, cell, seconds):
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ,
                struct.pack("HHHH", rows, columns, columns * cell[0], rows * cell[1]))
    args = [binary, "--video=terminal", f"--terminal-pixels={way}", f"--seconds={seconds}"]
    if colours:
        args.append(f"--colors={colours}")
    environment = {"PATH": os.environ.get("PATH", ""), "TERM": "xterm-256color"}
    program = subprocess.Popen(args, cwd=assets, stdin=slave, stdout=slave, stderr=slave,
                               env=environment, start_new_session=True)
    os.close(slave)
    total, updates, start = 0, 0, time.monotonic()
    while True:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                data = os.read(master, 1 << 20)
            except OSError:
                break
            if not data:
                break
            total += len(data)
            updates += data.count(b"\x1b[?2026h")
        elif program.poll() is not None:
            break
    elapsed = time.monotonic() - start
    program.wait()
    os.close(master)
    return total / elapsed, updates / elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--bin", default=os.path.join(here, "..", "build", "bin"))
    parser.add_argument("--cells", default="200x60")
    parser.add_argument("--cell-pixels", default="10x20")
    parser.add_argument("--seconds", type=float, default=5)
    parser.add_argument("--ways", default="", help="only these, by name (halfblocks, sixel, ...)")
    options = parser.parse_args()
    columns, rows = (int(n) for n in options.cells.split("x"))
    cell = tuple(int(n) for n in options.cell_pixels.split("x"))
    binary = os.path.abspath(os.path.join(options.bin, "tunnel"))
    assets = os.path.abspath(os.path.join(options.bin, "..", "assets"))
    print(f"tunnel on {columns}x{rows} cells of {cell[0]}x{cell[1]} pixels, "
          f"{options.seconds:g} s each")
    for way, colours in WAYS:
        if options.ways and way not in options.ways.split(","):
            continue
        rate, updates = measure(binary, assets, way, colours, columns, rows, cell, options.seconds)
        name = way + (f" {colours}" if colours else "")
        print(f"  {name:20} {rate / 1e6:7.2f} MB/s  {updates:5.1f} updates/s  "
              f"{rate / max(updates, 1e-9) / 1e3:7.1f} kB/update")
    return 0


if __name__ == "__main__":
    sys.exit(main())
