#!/usr/bin/env python3
"""A program of one's own in the browser: an example built with vga_add_program against the
installed package, whose browser build (the suite's browser package, emscripten) makes a site
beside the native program.

    program_site_test.py --staging DIR --example plasma [--source DIR] [--cxx COMPILER]

Builds the example in a folder of its own, serves browser/site on 127.0.0.1 and checks in
headless Chromium: the gallery lists the program; its screenshot in the page, with the settings
examples/screenshots.sh makes its picture with, shows the example's committed picture, pixel
indices and palette; --version in the page prints its own name and version; and the page fetches
nothing but from the test's own server.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test  # noqa: E402  (the site's server and the PNG decoder)
import cdp  # noqa: E402

OPTIONS = None


def example_settings(source, example):
    """(frames, ticks per frame) that examples/screenshots.sh gives the example."""
    with open(os.path.join(source, "examples", "screenshots.sh")) as script:
        match = re.search(rf'"{example} (\d+) (\d+)"', script.read())
    return int(match.group(1)), int(match.group(2))


def example_version(source, example):
    with open(os.path.join(source, "examples", example, "CMakeLists.txt")) as cmake:
        return re.search(r"project\(\w+ VERSION ([0-9.]+)", cmake.read()).group(1)


class ProgramSiteTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="vga-site-")
        build = os.path.join(cls.folder.name, "build")
        example = os.path.join(OPTIONS.source, "examples", OPTIONS.example)
        for command in (["cmake", "-S", example, "-B", build, f"-DCMAKE_PREFIX_PATH={OPTIONS.staging}",
                         f"-DCMAKE_CXX_COMPILER={OPTIONS.cxx}"],
                        ["cmake", "--build", build]):
            result = subprocess.run(command, capture_output=True, text=True, timeout=600)
            if result.returncode != 0:
                raise AssertionError(f"{' '.join(command)}: {result.stdout}{result.stderr}")
        cls.site = browser_test.Site(os.path.join(build, "browser", "site"))
        cls.browser = cdp.Browser().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.browser.__exit__(None, None, None)
        cls.site.close()
        cls.folder.cleanup()

    def tearDown(self):
        outside = [url for url in self.browser.requests
                   if not url.startswith((self.site.origin, "data:", "blob:"))]
        self.assertEqual(outside, [], "the page fetched from outside the test's server")
        errors = [line for line in self.browser.console if line.startswith("exception")]
        self.assertEqual(errors, [], "uncaught exceptions in the page")

    def play(self, query):
        self.browser.open(self.site.origin + "index.html?" + query)
        self.browser.wait_for("vgaPlayer.state === 'ended'", timeout=300)
        return self.browser.evaluate("vgaPlayer.exitCode")

    def test_the_gallery_lists_the_program(self):
        self.browser.open(self.site.origin + "index.html")
        self.browser.wait_for("document.querySelectorAll('#tiles a').length > 0")
        links = self.browser.evaluate(
            "[...document.querySelectorAll('#tiles a')].map((a) => a.getAttribute('href'))")
        self.assertEqual(links, [f"index.html?program={OPTIONS.example}"])

    def test_its_picture_in_the_page_is_the_committed_one(self):
        frames, ticks = example_settings(OPTIONS.source, OPTIONS.example)
        self.assertEqual(self.play(f"program={OPTIONS.example}&frames={frames}&ticks-per-frame={ticks}"), 0)
        page = browser_test.decode_indexed_png(self.browser.bytes_of("vgaPlayer.finalScreenshot"))
        golden_path = os.path.join(OPTIONS.source, "examples", OPTIONS.example, OPTIONS.example + ".png")
        with open(golden_path, "rb") as f:
            golden = browser_test.decode_indexed_png(f.read())
        self.assertTrue(page[0] == golden[0], "the page's pixels differ from the committed picture")
        self.assertEqual(page[1], golden[1], "the page's palette differs from the committed picture")

    def test_its_version_is_its_own(self):
        self.assertEqual(self.play(f"program={OPTIONS.example}&version"), 0)
        output = "".join(self.browser.evaluate("vgaPlayer.output"))
        version = example_version(OPTIONS.source, OPTIONS.example)
        self.assertEqual(output.strip(), f"{OPTIONS.example} {version}")


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--staging", required=True, help="the installed suite, with its browser package")
    parser.add_argument("--example", required=True)
    parser.add_argument("--source", default=os.path.join(os.path.dirname(__file__), "..", ".."))
    parser.add_argument("--cxx", default="c++")
    OPTIONS, rest = parser.parse_known_args()
    OPTIONS.source = os.path.abspath(OPTIONS.source)
    if not cdp.find_chromium():
        sys.exit("no chromium on PATH (tools/install-deps.sh web installs it)")
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
