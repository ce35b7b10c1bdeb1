#!/usr/bin/env python3
"""Frames per second of every animated program, native and in headless Chromium, in one run.

    web/bench.py [--site build-web/site] [--bin build/bin] [--assets build/assets]
                 [--seconds 2] [--rounds 5] [--programs tunnel,lens]

How it measures, so that the two sides are held to the same work:
  - the same frames on both sides with the virtual clock (--ticks-per-frame=1), so both draw
    the same pictures (the browser test shows they are the same, byte for byte); both write the
    final screenshot, as the page always asks for it;
  - native is the release build with --video=none in a folder holding the asset pack; the page
    is the player as a visitor gets it: the program in its worker, yielding to take the page's
    messages, its pictures on the canvas at the display's refresh, with --max-fps=0 (a page
    that is shown paces the program to 70 frames a second otherwise, as a window does);
  - a rate is taken from two runs of different lengths (a number of frames and a quarter of
    them, so many that the longer run's extra frames take at least 3/4 of --seconds natively),
    so that start-up (process or module, files, tables) drops out:
    rate = extra frames / extra time;
  - the native time is the process's wall time; the page's is read in the program's worker on
    the page's clock, from the program's start (the line read answered, for lens) to its exit,
    so nothing of the protocol's polling falls into it;
  - every run is done --rounds times, native and page taking turns within each round, and the
    shortest time counts: other work on the machine only ever makes a run slower, and a burst of
    it falls on both sides alike.
The "compute" column is the page with --video=none: the program's own code in wasm, without the
canvas and without yields, which tells the code's speed from the cost of presenting.
Prints one line per program, the machine's load average, and whether the browser reaches 0.8 of
the native rate.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import browser_test  # noqa: E402  (the site server)
import cdp  # noqa: E402

ANIMATED = ["leaftorus", "stonetorus", "rotolight", "tunnel", "lens"]
READS_A_LINE = {"lens"}  # its glow starts after Enter
GOAL = 0.8


class Native:
    def __init__(self, options):
        self.bin = options.bin
        self.folder = tempfile.mkdtemp(prefix="vga-bench-")
        for name in os.listdir(options.assets):
            shutil.copy(os.path.join(options.assets, name), self.folder)

    def seconds(self, program, frames):
        start = time.perf_counter()
        subprocess.run([os.path.join(self.bin, program), "--video=none", f"--frames={frames}",
                        "--ticks-per-frame=1", "--screenshot=bench.png"], cwd=self.folder,
                       input=b"\n", check=True, stdout=subprocess.DEVNULL)
        return time.perf_counter() - start

    def close(self):
        shutil.rmtree(self.folder, ignore_errors=True)


class Page:
    def __init__(self, browser, origin, video=None):
        self.browser, self.origin, self.video = browser, origin, video

    def seconds(self, program, frames):
        # As fast as it goes: a page that is shown is paced at 70 frames a second otherwise.
        query = f"program={program}&frames={frames}&ticks-per-frame=1&max-fps=0"
        if self.video:
            query += f"&video={self.video}"
        self.browser.open(f"{self.origin}index.html?{query}")
        if program in READS_A_LINE and not self.video:  # without the canvas, standard input answers
            self.browser.wait_for("vgaPlayer.lineWanted", timeout=60)
            self.browser.press("Enter", "Enter", 13, "\r")
        self.browser.wait_for("vgaPlayer.state === 'ended'", timeout=600, poll=0.02)
        if self.browser.evaluate("vgaPlayer.exitCode") != 0:
            raise RuntimeError(f"{program} in the page: {self.browser.evaluate('vgaPlayer.output')}")
        times = self.browser.evaluate("vgaPlayer.times")
        return (times["ended"] - (times["answered"] or times["started"])) / 1000


def rates(sides, program, short, long, rounds):
    """Frames per second of each side: the shortest of `rounds` runs at each length, the sides
    taking turns within a round."""
    best = {name: {short: float("inf"), long: float("inf")} for name in sides}
    for _ in range(rounds):
        for name, side in sides.items():
            for frames in (short, long):
                best[name][frames] = min(best[name][frames], side.seconds(program, frames))
    return {name: (long - short) / max(t[long] - t[short], 1e-9) for name, t in best.items()}


def frames_for(native, program, seconds):
    """Frames of the longer run, so that its extra frames over the shorter run (a quarter of it)
    take at least 3/4 of `seconds` natively. It is measured on the two lengths themselves: a
    program's frames need not cost alike (lens's first few hundred are dear, the rest a cheap
    fade), so a rate found on other lengths does not tell how long these take, and start-up
    alone can take longer than thousands of frames of a fast program."""
    want = 0.75 * seconds
    frames = 400
    while True:  # the shorter of two runs of each length, as other work only slows a run down
        extra = (min(native.seconds(program, frames) for _ in range(2)) -
                 min(native.seconds(program, frames // 4) for _ in range(2)))
        if extra >= want or frames >= 10**8:
            return frames
        # Aim a little past it; at most ten times as many at a step, as a short pair of runs
        # is mostly noise.
        frames = int(frames * min(10.0, max(1.25, 1.2 * want / max(extra, 1e-3))))


def load():
    return "load average " + " ".join(f"{x:.1f}" for x in os.getloadavg())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", default=os.path.join(ROOT, "build-web", "site"))
    parser.add_argument("--bin", default=os.path.join(ROOT, "build", "bin"))
    parser.add_argument("--assets", default=os.path.join(ROOT, "build", "assets"))
    parser.add_argument("--seconds", type=float, default=2.0,
                        help="native time of the longer run (3/4 of it its extra frames)")
    parser.add_argument("--rounds", type=int, default=5, help="runs of each length on each side")
    parser.add_argument("--programs", default=",".join(ANIMATED), help="comma-separated")
    options = parser.parse_args()
    for name in ("site", "bin", "assets"):
        setattr(options, name, os.path.abspath(getattr(options, name)))
    programs = [p for p in options.programs.split(",") if p]
    unknown = [p for p in programs if p not in ANIMATED]
    if unknown:
        parser.error(f"not an animated program: {', '.join(unknown)}")

    site = browser_test.Site(options.site)
    native = Native(options)
    print(f"{options.rounds} rounds; {load()}")
    print(f"{'program':<12}{'frames':>10}{'native fps':>12}{'browser fps':>13}{'ratio':>7}"
          f"{'compute fps':>13}{'ratio':>7}")
    below = []
    try:
        with cdp.Browser() as browser:
            sides = {"native": native, "page": Page(browser, site.origin),
                     "compute": Page(browser, site.origin, video="none")}
            for program in programs:
                long = frames_for(native, program, options.seconds)
                short = long // 4
                got = rates(sides, program, short, long, options.rounds)
                ratio = got["page"] / got["native"]
                print(f"{program:<12}{long:>10}{got['native']:>12.0f}{got['page']:>13.0f}{ratio:>7.2f}"
                      f"{got['compute']:>13.0f}{got['compute'] / got['native']:>7.2f}", flush=True)
                if ratio < GOAL:
                    below.append(program)
    finally:
        native.close()
        site.close()
    print(load())
    print("tritest draws one picture and has no frame rate.")
    if below:
        print(f"below {GOAL} of the native rate: {', '.join(below)}")
    else:
        print(f"every program runs at {GOAL} of its native rate or more in the browser")


if __name__ == "__main__":
    main()
