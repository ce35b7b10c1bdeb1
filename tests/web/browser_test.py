#!/usr/bin/env python3
"""The browser build in headless Chromium, against the native programs.

    browser_test.py --site build-web/site --bin build/bin --assets build/assets

Serves the site on 127.0.0.1 (any free port), opens its pages in one headless browser and checks
what a person would see: the gallery links every program; every program's screenshot taken in
the page equals, byte for byte, the one the native program writes with the same options (at the
frames of the README's pictures and at clock values past ten million ticks); tritest's canvas
shows its picture while it waits for Enter; lens starts its glow on Enter; a key ends an animated
program with exit code 0 and the page offers to play again; rotolight's report appears under the
canvas; the frame digest the page offers is the native program's, line for line; the Pause
button and keys hold the picture and the program's clock, and F8 draws one frame at a time; and
the page fetches nothing but from the test's own server. Besides the pages, the
digest of every table the programs compute in floating point (tests/programs/tables.cpp) is the
same from the browser build, run by Node.js, as from the native one.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web"))
import cdp  # noqa: E402
import serve  # noqa: E402  (make serve's server)

PROGRAMS = ["leaftorus", "stonetorus", "rotolight", "tunnel", "lens", "tritest"]
READS_A_LINE = {"lens", "tritest"}  # they wait for Enter before their picture moves or ends

# (program, frames, ticks per frame): the README's pictures, then long runs. A long run's last
# frame sees the clock at (frames - 1) * ticks, past 10^7 for each of these.
SCREENSHOT_CASES = [
    ("leaftorus", 1, 1), ("stonetorus", 2, 24), ("rotolight", 30, 1), ("tunnel", 40, 10),
    ("lens", 100, 2), ("tritest", 1, 1),
    ("leaftorus", 12, 1000003), ("stonetorus", 9, 1299827), ("rotolight", 11, 1048576),
    ("tunnel", 12, 999983), ("tunnel", 3, 1073741827), ("lens", 10, 1234567),
]

OPTIONS = None  # the command line, parsed in main()


def native_run(program, frames, ticks, line=True, digest=False):
    """The native program's screenshot and standard output for these options (and its frame
    digest, with digest=True)."""
    with tempfile.TemporaryDirectory(prefix="vga-native-") as folder:
        for name in os.listdir(OPTIONS.assets):
            shutil.copy(os.path.join(OPTIONS.assets, name), folder)
        shot = os.path.join(folder, "native.png")
        digest_file = os.path.join(folder, "digest.txt")
        result = subprocess.run(
            [os.path.join(OPTIONS.bin, program), "--video=none", f"--frames={frames}",
             f"--ticks-per-frame={ticks}", f"--screenshot={shot}"]
            + ([f"--frame-digest={digest_file}"] if digest else []),
            cwd=folder, input=b"\n" if line else b"", capture_output=True, timeout=300)
        if result.returncode != 0:
            raise AssertionError(f"native {program} exited {result.returncode}: {result.stderr}")
        with open(shot, "rb") as f:
            picture = f.read()
        if digest:
            with open(digest_file) as f:
                return picture, result.stdout.decode(), f.read()
        return picture, result.stdout.decode()


def decode_indexed_png(data):
    """(pixel indices, palette) of an 8-bit indexed PNG, decoded here from its chunks."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, palette, width, height = 8, b"", None, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 3), "an indexed picture of 8 bits"
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    raw, rows, previous = zlib.decompress(idat), [], bytearray(width)
    for y in range(height):
        line = raw[y * (width + 1):(y + 1) * (width + 1)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(width):  # filters on one byte per pixel
            left = row[x - 1] if x else 0
            up, corner = previous[x], previous[x - 1] if x else 0
            if kind == 1:
                row[x] = (row[x] + left) & 255
            elif kind == 2:
                row[x] = (row[x] + up) & 255
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[x] = (row[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(row))
        previous = row
    return b"".join(rows), palette


def rgba_of_png(data):
    pixels, palette = decode_indexed_png(data)
    return b"".join(bytes(palette[i]) + b"\xff" for i in pixels)


class Site:
    """The site on 127.0.0.1, on a free port, served by make serve's server in a thread of this
    process."""

    def __init__(self, folder):
        self.server = serve.open_server(folder, 0, quiet=True)
        self.origin = f"http://127.0.0.1:{self.server.server_address[1]}/"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class TablesTest(unittest.TestCase):
    def test_both_builds_compute_the_same_tables(self):
        native = subprocess.run([os.path.join(OPTIONS.bin, "tables")], capture_output=True,
                                text=True, timeout=300, check=True).stdout
        web = subprocess.run(
            ["node", "--no-experimental-fetch", "-e", "require(process.argv[1])()",
             os.path.join(OPTIONS.web_bin, "tables.js")],
            capture_output=True, text=True, timeout=600, check=True).stdout
        self.assertEqual(len(native.splitlines()), 9, native)
        self.assertEqual(web, native)


class BrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.site = Site(OPTIONS.site)
        cls.browser = cdp.Browser().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.browser.__exit__(None, None, None)
        cls.site.close()

    def setUp(self):
        self.browser.requests.clear()
        self.browser.console.clear()

    def tearDown(self):
        outside = [url for url in self.browser.requests
                   if not url.startswith((self.site.origin, "data:", "blob:"))]
        self.assertEqual(outside, [], "the page fetched from outside the test's server")
        errors = [line for line in self.browser.console if line.startswith("exception")]
        self.assertEqual(errors, [], "uncaught exceptions in the page")

    # -- helpers ------------------------------------------------------------------------------

    def play(self, query):
        self.browser.open(self.site.origin + "index.html?" + query)
        self.browser.wait_for("vgaPlayer.state !== 'loading'", timeout=60)

    def wait_ended(self, timeout=300):
        self.browser.wait_for("vgaPlayer.state === 'ended'", timeout=timeout)
        return self.browser.evaluate("vgaPlayer.exitCode")

    def press_enter(self):
        self.browser.press("Enter", "Enter", 13, "\r")

    def canvas_rgba(self):
        return self.browser.bytes_of(
            "new Uint8Array(document.getElementById('canvas').getContext('2d')"
            ".getImageData(0, 0, 320, 200).data.buffer)")

    def prompt_visible(self):
        return self.browser.evaluate(
            "(() => { const p = document.getElementById('prompt');"
            " return !p.hidden && p.getBoundingClientRect().height > 0; })()")

    # -- the tests ----------------------------------------------------------------------------

    def test_gallery_links_every_program_with_its_picture(self):
        self.browser.open(self.site.origin + "index.html")
        self.browser.wait_for("[...document.images].every((i) => i.complete)")
        tiles = self.browser.evaluate(
            "[...document.querySelectorAll('#tiles a')].map((a) => ({href: a.getAttribute('href'),"
            " picture: a.querySelector('img').naturalWidth, text: a.textContent.trim()}))")
        self.assertEqual(sorted(t["href"] for t in tiles),
                         sorted(f"index.html?program={p}" for p in PROGRAMS))
        for tile in tiles:
            with self.subTest(tile=tile["href"]):
                self.assertEqual(tile["picture"], 320, "the tile's picture loads")
                self.assertGreater(len(tile["text"]), 20, "a line on what the program shows")

    def test_every_screenshot_in_the_page_equals_the_native_one(self):
        for program, frames, ticks in SCREENSHOT_CASES:
            with self.subTest(program=program, frames=frames, ticks=ticks):
                native, _ = native_run(program, frames, ticks)
                self.play(f"program={program}&frames={frames}&ticks-per-frame={ticks}")
                if program in READS_A_LINE:
                    self.browser.wait_for("vgaPlayer.lineWanted", timeout=60)
                    self.press_enter()
                self.assertEqual(self.wait_ended(), 0)
                page = self.browser.bytes_of("vgaPlayer.finalScreenshot")
                self.assertIsNotNone(page, "the page keeps the final screenshot")
                self.assertTrue(page == native, f"{program}: the page's PNG differs from the native one")
                # When the run has ended the canvas keeps that picture.
                self.assertTrue(self.canvas_rgba() == rgba_of_png(native), "the canvas keeps the last picture")

    def test_tritest_canvas_is_its_picture_while_it_waits_for_enter(self):
        native, _ = native_run("tritest", 1, 1)
        self.play("program=tritest")
        self.browser.wait_for("vgaPlayer.lineWanted", timeout=60)
        self.assertTrue(self.prompt_visible(), "the Enter prompt is shown")
        self.assertTrue(self.canvas_rgba() == rgba_of_png(native), "the canvas shows the triangle")
        # The screenshot button while it waits: the PNG the native program writes.
        self.browser.evaluate("document.getElementById('screenshot').click()")
        self.browser.wait_for("vgaPlayer.offered.length === 1", timeout=30)
        self.assertTrue(self.browser.bytes_of("vgaPlayer.offered[0].bytes") == native)
        self.assertEqual(self.browser.evaluate("vgaPlayer.state"), "running")
        self.press_enter()
        self.assertEqual(self.wait_ended(60), 0)
        self.assertFalse(self.prompt_visible(), "the prompt goes when Enter was pressed")

    def test_lens_starts_its_glow_on_enter(self):
        self.play("program=lens")
        self.browser.wait_for("vgaPlayer.lineWanted", timeout=60)
        self.assertTrue(self.prompt_visible(), "the Enter prompt is shown")
        waiting = self.canvas_rgba()
        self.browser.evaluate("new Promise((r) => setTimeout(r, 300))")
        self.assertTrue(self.canvas_rgba() == waiting, "nothing moves before Enter")
        self.press_enter()
        self.browser.wait_for("!vgaPlayer.lineWanted", timeout=30)
        expression = ("(() => { const d = document.getElementById('canvas').getContext('2d')"
                      ".getImageData(0, 0, 320, 200).data; let h = 0;"
                      " for (let i = 0; i < d.length; i += 4) h = (h * 31 + d[i] + d[i + 1] * 7 + d[i + 2] * 13) | 0;"
                      " return h; })()")
        first = self.browser.evaluate(expression)
        self.browser.wait_for(f"{expression} !== {first}", timeout=30)  # the glow moves
        self.browser.press("q", "KeyQ", 81, "q")
        self.assertEqual(self.wait_ended(60), 0)

    def test_a_key_ends_an_animated_program_and_it_can_be_played_again(self):
        self.play("program=tunnel")
        self.assertEqual(self.browser.evaluate("vgaPlayer.state"), "running")
        self.browser.evaluate("new Promise((r) => setTimeout(r, 500))")
        # Its pictures reach the canvas at the display's rate (60 a second here), not fewer as
        # it runs on: at least one every other refresh over two seconds.
        before = self.browser.evaluate("[vgaPlayer.pictures, performance.now()]")
        self.browser.evaluate("new Promise((r) => setTimeout(r, 2000))")
        after = self.browser.evaluate("[vgaPlayer.pictures, performance.now()]")
        rate = (after[0] - before[0]) / ((after[1] - before[1]) / 1000)
        self.assertGreater(rate, 30, "pictures a second on the canvas")
        self.assertEqual(self.browser.evaluate("vgaPlayer.state"), "running", "it runs until a key")
        self.browser.press("x", "KeyX", 88, "x")
        self.assertEqual(self.wait_ended(30), 0)
        self.assertIn("exit code 0", self.browser.evaluate("document.getElementById('status').textContent"))
        self.browser.evaluate("document.getElementById('again').click()")
        self.browser.wait_for("vgaPlayer.runs === 2 && vgaPlayer.state === 'running'", timeout=60)
        self.browser.press(" ", "Space", 32, " ")
        self.assertEqual(self.wait_ended(30), 0)

    def test_the_frame_digest_offered_is_the_native_programs(self):
        for program, frames, ticks in [("tunnel", 40, 10), ("leaftorus", 12, 1000003),
                                       ("rotolight", 30, 1), ("lens", 10, 1234567),
                                       ("tritest", 1, 1), ("stonetorus", 9, 1299827)]:
            with self.subTest(program=program, frames=frames, ticks=ticks):
                _, _, native = native_run(program, frames, ticks, digest=True)
                self.play(f"program={program}&frames={frames}&ticks-per-frame={ticks}"
                          "&frame-digest=frames.txt")
                if program in READS_A_LINE:
                    self.browser.wait_for("vgaPlayer.lineWanted", timeout=60)
                    self.press_enter()
                self.assertEqual(self.wait_ended(), 0)
                self.assertEqual(self.browser.evaluate("vgaPlayer.frameDigest"), native)
                link = self.browser.evaluate(
                    "(() => { const a = document.getElementById('digest');"
                    " return [a.hidden, a.download, a.href.startsWith('blob:')]; })()")
                self.assertEqual(link, [False, "frames.txt", True], "offered for download")

    def digest_lines(self):
        return [tuple(int(v) for v in line.split()[:2])
                for line in self.browser.evaluate("vgaPlayer.frameDigest").splitlines()
                if not line.startswith("#")]

    def test_pause_holds_the_picture_and_the_clock_and_f8_draws_one_frame(self):
        # The real clock, at tunnel's rate of 1193182 / 12850 ticks a second: the 1.2 s of the
        # pause would move the tick counter by 111, a frame at 70 a second by 1.3.
        rate = 1193182 / 12850
        self.play("program=tunnel&frame-digest=d.txt")
        self.browser.evaluate("new Promise((r) => setTimeout(r, 500))")
        self.browser.evaluate("document.getElementById('pause').click()")
        self.browser.wait_for("vgaPlayer.paused", timeout=30)
        held = self.browser.evaluate("vgaPlayer.pausedAt")
        self.assertIn(f"paused at frame {held}",
                      self.browser.evaluate("document.getElementById('status').textContent"))
        self.browser.evaluate("new Promise((r) => setTimeout(r, 200))")
        picture = self.canvas_rgba()
        self.browser.evaluate("new Promise((r) => setTimeout(r, 1200))")
        self.assertTrue(self.canvas_rgba() == picture, "the picture moved while paused")
        self.assertEqual(self.browser.evaluate("vgaPlayer.pausedAt"), held)
        for step in (1, 2, 3):
            self.browser.press("F8", "F8", 119)
            self.browser.wait_for(f"vgaPlayer.pausedAt === {held + step}", timeout=30)
        self.browser.evaluate("document.getElementById('step').click()")
        self.browser.wait_for(f"vgaPlayer.pausedAt === {held + 4}", timeout=30)
        self.browser.press("Pause", "Pause", 19)  # the key goes on as the button does
        self.browser.wait_for("!vgaPlayer.paused", timeout=30)
        self.browser.evaluate("new Promise((r) => setTimeout(r, 300))")
        self.browser.press("x", "KeyX", 88, "x")
        self.assertEqual(self.wait_ended(30), 0)
        lines = self.digest_lines()
        self.assertEqual([n for n, _ in lines], list(range(1, len(lines) + 1)))
        self.assertGreater(len(lines), held + 4, "it went on after the pause")
        # The clock stood while paused: no two frames more than a few ticks apart (a frame of a
        # busy machine may take several), and four steps take four 70ths of a second.
        gaps = [b - a for (_, a), (_, b) in zip(lines, lines[1:])]
        self.assertLessEqual(max(gaps), 10, gaps)
        self.assertLessEqual(abs(lines[held + 3][1] - lines[held - 1][1] - 4 / 70 * rate), 1)

    def test_rotolight_report_appears_under_the_canvas(self):
        _, native_output = native_run("rotolight", 30, 1)
        self.play("program=rotolight&frames=30&ticks-per-frame=1")
        self.assertEqual(self.wait_ended(), 0)
        shown = self.browser.evaluate("document.getElementById('output').textContent")
        self.assertIn("rammer per sekund:", shown)
        self.assertEqual(shown, native_output)


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--bin", required=True, help="the native programs")
    parser.add_argument("--assets", required=True, help="the native asset pack")
    parser.add_argument("--web-bin", required=True, help="the browser build's programs")
    OPTIONS, rest = parser.parse_known_args()
    for name in ("site", "bin", "assets", "web_bin"):  # the native runs happen in folders of their own
        setattr(OPTIONS, name, os.path.abspath(getattr(OPTIONS, name)))
    if not cdp.find_chromium():
        sys.exit("no chromium on PATH (tools/install-deps.sh web installs it)")
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
