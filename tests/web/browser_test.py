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
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import unittest
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web"))
import cdp  # noqa: E402
import serve  # noqa: E402  (make serve's server)
from indexed_png import decode_indexed_png  # noqa: E402

PROGRAMS = ["leaftorus", "stonetorus", "rotolight", "tunnel", "lens", "tritest", "meshview"]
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


def native_meshview(files, mesh, frames, ticks, *options):
    """(screenshot or None, standard error, exit code) of the native meshview run on `mesh`, in a
    folder holding the asset pack and `files` (name: bytes), as the page has them."""
    with tempfile.TemporaryDirectory(prefix="vga-native-") as folder:
        for name in os.listdir(OPTIONS.assets):
            shutil.copy(os.path.join(OPTIONS.assets, name), folder)
        for name, data in files.items():
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        shot = os.path.join(folder, "native.png")
        result = subprocess.run(
            [os.path.join(OPTIONS.bin, "meshview"), "--video=none", f"--frames={frames}",
             f"--ticks-per-frame={ticks}", f"--screenshot={shot}", *options, mesh],
            cwd=folder, capture_output=True, timeout=300)
        picture = None
        if os.path.exists(shot):
            with open(shot, "rb") as f:
                picture = f.read()
        return picture, result.stderr.decode(), result.returncode


def rgba_of_png(data):
    pixels, palette, _, _ = decode_indexed_png(data)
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


class SiteTest(unittest.TestCase):
    """The site served on 127.0.0.1 and one headless browser for the tests of a class; each test
    starts with no requests or console lines recorded, and fails on an uncaught exception in
    the page."""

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
        errors = [line for line in self.browser.console if line.startswith("exception")]
        self.assertEqual(errors, [], "uncaught exceptions in the page")


class BrowserTest(SiteTest):
    def tearDown(self):
        outside = [url for url in self.browser.requests
                   if not url.startswith((self.site.origin, "data:", "blob:"))]
        self.assertEqual(outside, [], "the page fetched from outside the test's server")
        super().tearDown()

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
            " return p.childElementCount > 0 && p.getBoundingClientRect().height > 0; })()")

    # -- the tests ----------------------------------------------------------------------------

    def test_gallery_links_every_program_with_its_picture(self):
        self.browser.open(self.site.origin + "index.html")
        self.browser.wait_for("[...document.images].every((i) => i.complete)")
        tiles = self.browser.evaluate(
            "[...document.querySelectorAll('#tiles a')].map((a) => ({href: a.getAttribute('href'),"
            " picture: a.querySelector('img').naturalWidth, text: a.textContent.trim()}))")
        self.assertEqual(sorted(t["href"] for t in tiles),
                         sorted(f"index.html?program={p}" + ("&mesh=models%2Fsuzy.obj" if p == "meshview" else "")
                                for p in PROGRAMS))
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



# The two devices the page is laid out for: a phone (touch, no keyboard) and a desktop window.
DEVICES = [("phone", 390, 844, True), ("desktop", 1280, 900, False)]

RECT = ("(() => {{ const e = {0}; if (!e) return null; const r = e.getBoundingClientRect();"
        " return {{left: r.left, top: r.top, right: r.right, bottom: r.bottom, height: r.height}};"
        " }})()")


class PageTest(SiteTest):
    """What a visitor sees and does on a phone and at a desk, what the page fetches for a run,
    and the page from a file, offline and from a folder of a static host."""

    def tearDown(self):
        self.browser.stop_emulating()
        super().tearDown()

    def play(self, query, origin=None):
        self.browser.open((origin or self.site.origin) + "index.html?" + query)
        self.browser.wait_for("vgaPlayer.state !== 'loading'", timeout=60)

    def wait_ended(self, timeout=120):
        self.browser.wait_for("vgaPlayer.state === 'ended'", timeout=timeout)
        return self.browser.evaluate("vgaPlayer.exitCode")

    def rect(self, selector):
        return self.browser.evaluate(RECT.format(f"document.querySelector({selector!r})"))

    def text(self, selector):
        return self.browser.evaluate(f"document.querySelector({selector!r}).textContent")

    def shoot(self, name):
        if OPTIONS.screenshots:
            os.makedirs(OPTIONS.screenshots, exist_ok=True)
            self.browser.screenshot(os.path.join(OPTIONS.screenshots, f"{name}.png"))

    def tap_canvas(self):
        box = self.rect("#canvas")
        self.browser.touch([((box["left"] + box["right"]) / 2, (box["top"] + box["bottom"]) / 2)])

    def test_the_player_fits_the_device_and_its_prompt_is_one_line_under_the_picture(self):
        for device, width, height, touch in DEVICES:
            with self.subTest(device=device):
                self.browser.emulate(width, height, touch)
                self.browser.open(self.site.origin + "index.html")
                self.browser.wait_for("[...document.images].every((i) => i.complete)")
                self.shoot(f"gallery-{width}x{height}")
                self.play("program=tritest")
                self.browser.wait_for("vgaPlayer.lineWanted", timeout=60)
                self.shoot(f"tritest-waiting-{width}x{height}")
                canvas, prompt = self.rect("#canvas"), self.rect("#prompt")
                line = self.browser.evaluate(
                    "parseFloat(getComputedStyle(document.querySelector('#prompt button')).lineHeight)"
                    " || 20")
                self.assertGreater(prompt["height"], 0, "the prompt is shown")
                self.assertLess(prompt["height"], 2.5 * line, "the prompt is one line")
                self.assertTrue(prompt["top"] >= canvas["bottom"] or prompt["bottom"] <= canvas["top"],
                                f"the prompt {prompt} covers the picture {canvas}")
                for part in ("#canvas", "#prompt", "#stop"):
                    self.assertLessEqual(self.rect(part)["bottom"], height, f"{part} on the first screen")
                self.assertLessEqual(self.browser.evaluate("document.documentElement.scrollWidth"), width,
                                     "nothing runs off the side")
                hints = self.text("#keys") + self.text("#prompt") + self.text(".controls")
                if touch:
                    self.assertIn("Tap the picture", self.text("#prompt"))
                    for word in ("F11", "F12", "Alt+Enter", "Press"):
                        self.assertNotIn(word, hints, "a phone has no such key")
                else:
                    self.assertIn("Press Enter", self.text("#prompt"))
                    self.assertIn("F11", hints)
                # Empty panels take no room; only options the address gave are shown.
                self.assertEqual(self.rect("#output")["height"], 0, "the empty output panel")
                self.assertEqual(self.rect("#options")["height"], 0, "no options were given")
                # The prompt and the status are in live regions, which a screen reader reads out.
                for part in ("#prompt span", "#status"):
                    self.assertTrue(self.browser.evaluate(
                        f"!!document.querySelector({part!r}).closest('[aria-live], [role=status]')"),
                        f"{part} in a live region")
                self.browser.press("Enter", "Enter", 13, "\r")
                self.assertEqual(self.wait_ended(), 0)
                self.play("program=leaftorus")
                self.browser.evaluate("new Promise((r) => setTimeout(r, 300))")
                self.shoot(f"leaftorus-{width}x{height}")
                self.play("program=meshview&mesh=models/ferris.obj")
                self.browser.wait_for("vgaPlayer.pictures > 2", timeout=60)
                self.assertLessEqual(self.browser.evaluate("document.documentElement.scrollWidth"), width,
                                     "meshview's fields fit too")
                self.shoot(f"meshview-{width}x{height}")

    def test_a_tap_on_the_picture_is_enter(self):
        self.browser.emulate(390, 844, touch=True)
        self.play("program=tritest")
        self.browser.wait_for("vgaPlayer.lineWanted", timeout=60)
        self.tap_canvas()
        self.assertEqual(self.wait_ended(), 0, "tritest ends on a tap")
        self.play("program=lens")
        self.browser.wait_for("vgaPlayer.lineWanted", timeout=60)
        self.tap_canvas()
        self.browser.wait_for("!vgaPlayer.lineWanted && vgaPlayer.state === 'running'", timeout=30)
        self.browser.evaluate("new Promise((r) => setTimeout(r, 300))")
        self.assertEqual(self.browser.evaluate("vgaPlayer.state"), "running", "the glow runs")
        self.tap_canvas()
        self.assertEqual(self.wait_ended(), 0, "and a second tap ends it")
        self.play("program=tunnel")
        self.tap_canvas()
        self.assertEqual(self.wait_ended(), 0, "a tap ends an animated program")

    def test_a_bad_option_in_the_address_is_said_over_the_picture_with_the_usage(self):
        for device, width, height, touch in DEVICES:
            with self.subTest(device=device):
                self.browser.emulate(width, height, touch)
                self.play("program=leaftorus&frames=abc")
                self.assertEqual(self.wait_ended(), 2)
                self.shoot(f"bad-option-{width}x{height}")
                said = self.text("#message")
                self.assertIn("invalid value 'abc' for --frames", said)
                self.assertIn("Usage: leaftorus", said)
                message, canvas = self.rect("#message"), self.rect("#canvas")
                self.assertGreater(message["height"], 0)
                for side in ("left", "top", "right", "bottom"):
                    self.assertAlmostEqual(message[side], canvas[side], delta=1, msg="over the picture")
                self.assertLessEqual(message["bottom"], height, "on the first screen")
                self.assertEqual(self.text("#arguments"), "--frames=abc", "the options given")

    def test_a_run_fetches_its_own_files_only(self):
        self.browser.open(self.site.origin + "index.html")
        programs = {p["name"]: p["files"] for p in self.browser.evaluate("PROGRAMS")}
        self.assertEqual(set(programs), set(PROGRAMS))
        for program, files in programs.items():
            with self.subTest(program=program):
                self.browser.requests.clear()
                mesh = "&mesh=models/suzy.obj" if program == "meshview" else ""
                self.play(f"program={program}&frames=2{mesh}")
                if program in READS_A_LINE:
                    self.browser.wait_for("vgaPlayer.lineWanted", timeout=60)
                    self.browser.press("Enter", "Enter", 13, "\r")
                self.assertEqual(self.wait_ended(), 0)
                fetched = [url[len(self.site.origin):] for url in self.browser.requests
                           if url.startswith(self.site.origin)]
                assets = sorted(url for url in fetched if url.startswith("assets/"))
                self.assertEqual(assets, sorted(f"assets/{name}" for name in files))
                code = sorted(url for url in fetched if url.startswith("programs/"))
                wanted = [program] + (["meshimport_reader"] if program == "meshview" else [])
                self.assertEqual(code, sorted(f"programs/{name}.{kind}" for name in wanted
                                              for kind in ("js", "wasm")))
                if program == "meshview":
                    # The mesh, and the reader's looks for the materials it names (there are none),
                    # each name once.
                    beside = [url for url in fetched if url.startswith("models/")]
                    self.assertEqual(beside.count("models/suzy.obj"), 1)
                    looks = [url for url in beside if url != "models/suzy.obj"]
                    self.assertIn("models/suzy.mtl", looks)
                    self.assertEqual(len(looks), len(set(looks)), looks)
                    self.assertTrue(all(url.endswith(".mtl") for url in looks), looks)
        self.assertEqual(self.browser.evaluate(
            "fetch('assets/torus.asc').then((r) => r.status)"), 404, "the site has no torus.asc")

    def test_opened_as_a_file_the_page_says_it_needs_a_server(self):
        page = "file://" + os.path.join(OPTIONS.site, "index.html")
        self.browser.open(page + "?program=tritest")
        self.browser.evaluate("new Promise((r) => setTimeout(r, 500))")
        said = self.text("#message")
        self.assertIn("make serve", said)
        self.assertGreater(self.rect("#message")["height"], 0, "over the picture")
        self.assertNotIn("loading", self.text("#status"))
        self.browser.open(page)
        self.assertIn("make serve", self.text("#notice"))

    def test_the_site_works_offline_from_a_folder_of_a_static_host(self):
        with tempfile.TemporaryDirectory(prefix="vga-host-") as host:
            os.makedirs(os.path.join(host, "people", "me"))
            os.symlink(OPTIONS.site, os.path.join(host, "people", "me", "vga"))
            site = Site(host)
            origin = site.origin + "people/me/vga/"
            try:
                self.play("program=tritest", origin)
                self.browser.wait_for("vgaPlayer.lineWanted", timeout=60)
                self.browser.press("Enter", "Enter", 13, "\r")
                self.assertEqual(self.wait_ended(), 0)
                # The whole site is kept once the service worker is active; the browser's own
                # cache is left out, so that only the worker's copy can answer.
                self.assertEqual(self.browser.evaluate(
                    "navigator.serviceWorker.ready.then((r) => r.scope)", timeout=120), origin)
                self.browser.wait_for("navigator.serviceWorker.controller !== null", timeout=30)
                manifest = self.browser.call("Page.getAppManifest")
                self.assertEqual(manifest.get("errors"), [], "the manifest reads")
                self.assertEqual(self.browser.call("Page.getInstallabilityErrors")
                                 ["installabilityErrors"], [], "the site can be installed")
            finally:
                site.close()
            self.browser.call("Network.setCacheDisabled", {"cacheDisabled": True})
            try:
                with self.assertRaises(OSError, msg="the server is gone"):
                    urllib.request.urlopen(origin, timeout=5)
                native, _ = native_run("tunnel", 40, 10)
                self.play("program=tunnel&frames=40&ticks-per-frame=10", origin)
                self.assertEqual(self.wait_ended(), 0)
                self.assertTrue(self.browser.bytes_of("vgaPlayer.finalScreenshot") == native,
                                "offline, the same picture")
                # meshview too: its reader and the site's meshes are kept as well.
                with open(os.path.join(FIXTURE_MESHES, "suzy.obj"), "rb") as f:
                    native, said, _ = native_meshview({"suzy.obj": f.read()}, "suzy.obj", 10, 4)
                self.play("program=meshview&mesh=models/suzy.obj&frames=10&ticks-per-frame=4", origin)
                self.assertEqual(self.wait_ended(), 0, self.browser.evaluate("vgaPlayer.output"))
                self.assertTrue(self.browser.bytes_of("vgaPlayer.finalScreenshot") == native,
                                "offline, meshview's picture")
                self.browser.open(origin + "index.html")
                self.browser.wait_for("[...document.images].every((i) => i.complete && i.naturalWidth)")
            finally:
                self.browser.call("Network.setCacheDisabled", {"cacheDisabled": False})



FIXTURE_MESHES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "mesh")


def fixture(name):
    with open(os.path.join(FIXTURE_MESHES, name), "rb") as f:
        return f.read()


def tetrahedron_gltf(buffer_uri):
    """A glTF of four triangles whose points and corners lie in a buffer file of its own: the
    JSON and the buffer's bytes."""
    points = struct.pack("<12f", 0, 0, 0, 40, 0, 0, 0, 40, 0, 0, 0, 40)
    corners = struct.pack("<12H", 0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3)
    gltf = {
        "asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
        "buffers": [{"uri": buffer_uri, "byteLength": len(points) + len(corners)}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": len(points)},
                        {"buffer": 0, "byteOffset": len(points), "byteLength": len(corners)}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3",
                       "min": [0, 0, 0], "max": [40, 40, 40]},
                      {"bufferView": 1, "componentType": 5123, "count": 12, "type": "SCALAR"}],
    }
    return json.dumps(gltf).encode(), points + corners


class MeshviewTest(SiteTest):
    """meshview in the page: the meshes of the fixtures named in the address, chosen and dropped,
    a texture chosen, a glTF whose buffer the page fetches beside it, the refusals of files it
    cannot show, and drags, the wheel and pinches against the keys they stand for. Every picture
    is held against the native meshview's with the same options, byte for byte."""

    def tearDown(self):
        self.browser.stop_emulating()
        super().tearDown()

    def open(self, query, origin=None):
        self.browser.open((origin or self.site.origin) + "index.html?" + query)

    def ended(self, timeout=120):
        self.browser.wait_for("vgaPlayer.state === 'ended'", timeout=timeout)
        return self.browser.evaluate("vgaPlayer.exitCode")

    def page_picture(self):
        return self.browser.bytes_of("vgaPlayer.finalScreenshot")

    def errors_said(self):
        return self.browser.evaluate("vgaPlayer.output")

    def test_each_fixture_mesh_named_in_the_address_is_the_native_picture(self):
        for mesh in ("suzy.obj", "ferris.obj", "part.stl"):
            for frames, ticks in ((30, 1), (7, 1000003)):
                with self.subTest(mesh=mesh, frames=frames, ticks=ticks):
                    native, said, code = native_meshview({mesh: fixture(mesh)}, mesh, frames, ticks)
                    self.assertEqual(code, 0, said)
                    self.open(f"program=meshview&mesh=models/{mesh}&frames={frames}&ticks-per-frame={ticks}")
                    self.assertEqual(self.ended(), 0, self.errors_said())
                    self.assertTrue(self.page_picture() == native, f"{mesh}: the page's picture differs")

    def test_a_mesh_chosen_or_dropped_and_a_texture_chosen_are_the_native_pictures(self):
        with tempfile.TemporaryDirectory(prefix="vga-mine-") as mine:
            for name in ("ferris.obj", "part.stl"):
                shutil.copy(os.path.join(FIXTURE_MESHES, name), mine)
            self.open("program=meshview&frames=20&ticks-per-frame=3")
            self.assertEqual(self.browser.evaluate("vgaPlayer.state"), "waiting")
            self.assertIn("Choose a mesh", self.browser.evaluate("document.getElementById('message').textContent"))
            self.browser.choose_files("#mesh-file", [os.path.join(mine, "ferris.obj")])
            self.assertEqual(self.ended(), 0, self.errors_said())
            native, said, _ = native_meshview({"ferris.obj": fixture("ferris.obj")}, "ferris.obj", 20, 3)
            self.assertTrue(self.page_picture() == native, "the chosen mesh")
            # A texture chosen next: the same mesh, the texture's picture and colours.
            self.browser.choose_files("#texture-file", [os.path.join(OPTIONS.assets, "stein.pcx")])
            self.browser.wait_for("vgaPlayer.runs === 2", timeout=30)
            self.assertEqual(self.ended(), 0, self.errors_said())
            native, said, _ = native_meshview({"ferris.obj": fixture("ferris.obj")}, "ferris.obj", 20, 3,
                                              "--texture=stein.pcx")
            self.assertTrue(self.page_picture() == native, "the chosen texture")
        # A file dropped on the page, as a file manager drops it.
        self.open("program=meshview&frames=20&ticks-per-frame=3")
        self.browser.evaluate(
            "fetch('models/part.stl').then((r) => r.arrayBuffer()).then((bytes) => {"
            " const files = new DataTransfer(); files.items.add(new File([bytes], 'part.stl'));"
            " document.getElementById('screen').dispatchEvent(new DragEvent('drop',"
            " {dataTransfer: files, bubbles: true, cancelable: true})); })")
        self.assertEqual(self.ended(), 0, self.errors_said())
        native, _, _ = native_meshview({"part.stl": fixture("part.stl")}, "part.stl", 20, 3)
        self.assertTrue(self.page_picture() == native, "the dropped mesh")

    def test_a_gltf_named_in_the_address_reads_its_buffer_beside_it(self):
        gltf, buffer = tetrahedron_gltf("data/tetra.bin")
        with tempfile.TemporaryDirectory(prefix="vga-host-") as host:
            os.symlink(OPTIONS.site, os.path.join(host, "vga"))
            os.makedirs(os.path.join(host, "shared", "tetra", "data"))
            with open(os.path.join(host, "shared", "tetra", "tetra.gltf"), "wb") as f:
                f.write(gltf)
            with open(os.path.join(host, "shared", "tetra", "data", "tetra.bin"), "wb") as f:
                f.write(buffer)
            site = Site(host)
            try:
                self.open("program=meshview&mesh=../shared/tetra/tetra.gltf&frames=12&ticks-per-frame=7",
                          site.origin + "vga/")
                self.assertEqual(self.ended(), 0, self.errors_said())
                page = self.page_picture()
            finally:
                site.close()
        native, said, code = native_meshview({"tetra.gltf": gltf, "data/tetra.bin": buffer},
                                             "tetra.gltf", 12, 7)
        self.assertEqual(code, 0, said)
        self.assertTrue(page == native, "the tetrahedron")

    def test_a_file_it_cannot_show_is_refused_in_the_native_words(self):
        cases = {
            "garbage.stl": b"solid nothing\n this is not a facet at all\n" * 3,
            "empty.obj": b"# no points, no faces\n",
            "lonely.gltf": tetrahedron_gltf("missing.bin")[0],
        }
        with tempfile.TemporaryDirectory(prefix="vga-bad-") as folder:
            self.open("program=meshview&frames=5")
            for run, (name, data) in enumerate(cases.items(), start=1):
                with self.subTest(mesh=name):
                    with open(os.path.join(folder, name), "wb") as f:
                        f.write(data)
                    _, native_said, native_code = native_meshview({name: data}, name, 5, 1)
                    self.assertEqual(native_code, 1, native_said)
                    self.browser.choose_files("#mesh-file", [os.path.join(folder, name)])
                    self.browser.wait_for(f"vgaPlayer.runs === {run}", timeout=30)
                    self.assertEqual(self.ended(), 1)
                    self.assertEqual(self.errors_said(), native_said.splitlines())
                    self.assertEqual(self.browser.evaluate(
                        "document.getElementById('message').textContent"), native_said.strip(),
                        "said over the picture")

    def test_a_draco_compressed_gltf_is_read_natively_and_refused_in_the_page(self):
        # Debian's Assimp decodes Draco through Debian's Draco library, which has no browser
        # build: the page's Assimp is built without it, and says so.
        if not shutil.which("draco_encoder"):
            self.skipTest("no draco_encoder (tools/install-deps.sh web installs it)")
        with tempfile.TemporaryDirectory(prefix="vga-draco-") as folder:
            subprocess.run(["draco_encoder", "-i", os.path.join(FIXTURE_MESHES, "suzy.obj"),
                            "-o", os.path.join(folder, "suzy.drc")], check=True, capture_output=True)
            subprocess.run(["draco_decoder", "-i", os.path.join(folder, "suzy.drc"),
                            "-o", os.path.join(folder, "decoded.obj")], check=True, capture_output=True)
            with open(os.path.join(folder, "decoded.obj")) as f:
                lines = f.read().splitlines()
            points = sum(line.startswith("v ") for line in lines)
            faces = sum(line.startswith("f ") for line in lines)
            with open(os.path.join(folder, "suzy.drc"), "rb") as f:
                draco = f.read()
            extension = "KHR_draco_mesh_compression"
            gltf = json.dumps({
                "asset": {"version": "2.0"}, "extensionsUsed": [extension],
                "extensionsRequired": [extension], "scene": 0, "scenes": [{"nodes": [0]}],
                "nodes": [{"mesh": 0}],
                "meshes": [{"primitives": [{
                    "attributes": {"POSITION": 0}, "indices": 1, "mode": 4,
                    "extensions": {extension: {"bufferView": 0, "attributes": {"POSITION": 0}}}}]}],
                "buffers": [{"uri": "suzy.drc", "byteLength": len(draco)}],
                "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": len(draco)}],
                # 16-bit corners: Assimp 5.2.5 leaves 32-bit ones of a Draco mesh without data.
                "accessors": [{"componentType": 5126, "count": points, "type": "VEC3",
                               "min": [-2, -2, -2], "max": [2, 2, 2]},
                              {"componentType": 5123, "count": 3 * faces, "type": "SCALAR"}],
            }).encode()
            with open(os.path.join(folder, "suzy.gltf"), "wb") as f:
                f.write(gltf)
            native, said, code = native_meshview({"suzy.gltf": gltf, "suzy.drc": draco},
                                                 "suzy.gltf", 5, 1)
            self.assertEqual(code, 0, said)
            self.assertIsNotNone(native, "the native meshview shows it")
            self.open("program=meshview&frames=5")
            self.browser.choose_files("#mesh-file", [os.path.join(folder, "suzy.gltf"),
                                                     os.path.join(folder, "suzy.drc")])
            self.assertEqual(self.ended(), 1)
            self.assertEqual(self.errors_said(),
                             ["meshview: suzy.gltf: GLTF: Draco mesh compression not supported."])

    def test_drags_the_wheel_and_pinches_do_what_the_keys_do(self):
        # The clock stands still (no tumble), so the last picture is the turns and the distance
        # alone. A canvas 640 pixels wide: two page pixels a screen pixel.
        query = "program=meshview&mesh=models/suzy.obj&ticks-per-frame=0"
        keys = {"right": ("ArrowRight", "ArrowRight", 39, None), "plus": ("+", "Equal", 187, "+"),
                "q": ("q", "KeyQ", 81, "q")}

        def run(device, act):
            self.browser.emulate(672, 1200, touch=device == "touch")  # no scroll bar
            self.open(query)
            self.browser.wait_for("vgaPlayer.state === 'running' && vgaPlayer.pictures > 0", timeout=60)
            box = self.browser.evaluate(RECT.format("document.getElementById('canvas')"))
            self.assertAlmostEqual(box["right"] - box["left"], 640, delta=0.5)
            act(((box["left"] + box["right"]) / 2, (box["top"] + box["bottom"]) / 2))
            self.browser.evaluate("new Promise((r) => setTimeout(r, 400))")  # every frame has it
            self.browser.press(*keys["q"])
            self.assertEqual(self.ended(), 0, self.errors_said())
            return self.page_picture()

        def by_keys(centre):
            for key in ("right", "right", "plus"):
                self.browser.press(*keys[key])

        def by_mouse(centre):
            x, y = centre
            self.browser.mouse_drag((x, y), (x + 32, y))  # 16 screen pixels: two key turns
            self.browser.wheel(x, y, -100)  # one notch away from the user: nearer

        def by_fingers(centre):
            x, y = centre
            self.browser.touch([(x, y), (x + 32, y)])
            spread = 40 * (16 / 15) * 1.02  # a notch is a sixteenth farther apart
            self.browser.touch([(x - 20, y), (x - spread / 2, y)], [(x + 20, y), (x + spread / 2, y)])

        untouched = run("mouse", lambda centre: None)
        wanted = run("mouse", by_keys)
        self.assertFalse(wanted == untouched, "the keys turn and move the mesh")
        self.assertTrue(run("mouse", by_mouse) == wanted, "the mouse's drag and wheel")
        self.assertTrue(run("touch", by_fingers) == wanted, "a finger's drag and a pinch")


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--bin", required=True, help="the native programs")
    parser.add_argument("--assets", required=True, help="the native asset pack")
    parser.add_argument("--web-bin", required=True, help="the browser build's programs")
    parser.add_argument("--screenshots", help="a folder for pictures of the page on each device")
    OPTIONS, rest = parser.parse_known_args()
    for name in ("site", "bin", "assets", "web_bin"):  # the native runs happen in folders of their own
        setattr(OPTIONS, name, os.path.abspath(getattr(OPTIONS, name)))
    if not cdp.find_chromium():
        sys.exit("no chromium on PATH (tools/install-deps.sh web installs it)")
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
