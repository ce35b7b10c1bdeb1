#!/usr/bin/env python3
"""Frames per second of every animated program, native and in headless Chromium, in one run.

    web/bench.py [--site build-web/site] [--bin build/bin] [--assets build/assets] [--seconds 2]

Both sides run the same frames with the virtual clock (--ticks-per-frame=1), so they draw the
same pictures. A program's rate is taken from two runs of different lengths, so that start-up
(loading, building tables, the page fetching the program) drops out: rate = extra frames / extra
time, each run timed as the best of three. In the page the time is read with performance.now() from the start of the run to its end.
Prints one line per program and whether the browser reaches 0.8 of the native rate.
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
GOAL = 0.8


def native_seconds(options, program, frames):
    with tempfile.TemporaryDirectory(prefix="vga-bench-") as folder:
        for name in os.listdir(options.assets):
            shutil.copy(os.path.join(options.assets, name), folder)
        start = time.perf_counter()
        subprocess.run([os.path.join(options.bin, program), "--video=none", f"--frames={frames}",
                        "--ticks-per-frame=1"], cwd=folder, input=b"\n", check=True,
                       stdout=subprocess.DEVNULL)
        return time.perf_counter() - start


def browser_seconds(browser, origin, program, frames):
    browser.open(f"{origin}index.html?program={program}&frames={frames}&ticks-per-frame=1")
    browser.wait_for("vgaPlayer.state !== 'loading'", timeout=60)
    browser.evaluate("window.benchStart = performance.now(); 1")
    if program == "lens":
        browser.wait_for("vgaPlayer.lineWanted", timeout=60)
        browser.evaluate("window.benchStart = performance.now(); 1")
        browser.press("Enter", "Enter", 13, "\r")
    browser.wait_for("vgaPlayer.state === 'ended'", timeout=600, poll=0.01)
    return browser.evaluate("(performance.now() - window.benchStart) / 1000")


def rate(measure, program, short, long, tries=3):
    """Frames per second from the difference of two runs, the shorter one first; each run's
    best of `tries`, as other work on the machine only ever makes a run slower."""
    best = lambda frames: min(measure(program, frames) for _ in range(tries))  # noqa: E731
    return (long - short) / (best(long) - best(short))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", default=os.path.join(ROOT, "build-web", "site"))
    parser.add_argument("--bin", default=os.path.join(ROOT, "build", "bin"))
    parser.add_argument("--assets", default=os.path.join(ROOT, "build", "assets"))
    parser.add_argument("--seconds", type=float, default=2.0, help="length of the longer run")
    options = parser.parse_args()
    for name in ("site", "bin", "assets"):
        setattr(options, name, os.path.abspath(getattr(options, name)))

    site = browser_test.Site(options.site)
    print(f"{'program':<12}{'native fps':>12}{'browser fps':>13}{'ratio':>8}")
    below = []
    with cdp.Browser() as browser:
        native = lambda program, frames: native_seconds(options, program, frames)  # noqa: E731
        in_page = lambda program, frames: browser_seconds(browser, site.origin, program, frames)  # noqa: E731
        for program in ANIMATED:
            # Frames for about `seconds` natively: a first guess from a short run.
            guess = 200 / max(native(program, 200), 1e-3)
            long = max(400, int(guess * options.seconds))
            short = long // 4
            native_rate = rate(native, program, short, long)
            browser_rate = rate(in_page, program, short, long)
            ratio = browser_rate / native_rate
            print(f"{program:<12}{native_rate:>12.0f}{browser_rate:>13.0f}{ratio:>8.2f}", flush=True)
            if ratio < GOAL:
                below.append(program)
    site.close()
    print("tritest draws one picture and has no frame rate.")
    if below:
        print(f"below {GOAL} of the native rate: {', '.join(below)}")
    else:
        print(f"every program runs at {GOAL} of its native rate or more in the browser")


if __name__ == "__main__":
    main()
