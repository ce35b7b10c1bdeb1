#!/usr/bin/env python3
"""The frame digest against an independent computation of it.

    frame_digest_test.py --bin BUILD/bin --assets BUILD/assets

Runs the native programs headless on the virtual clock with --frame-digest and --screenshot, and
holds each digest line against what Python's own hashlib and zlib make of the screenshot of that
frame: the SHA-256 of its 64000 pixel bytes followed by its 768 colour components, each PLTE byte
shifted back to the DAC's 6 bits. Also: the lines are numbered 1, 2, ..., the tick column is
(k - 1) T for a program that zeroes the tick counter, and a second run gives the same file.
"""
import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
from indexed_png import decode_indexed_png  # noqa: E402  (the site's own decoder, standard library)

OPTIONS = None


def screenshot_sha256(path):
    with open(path, "rb") as f:
        pixels, palette, _, _ = decode_indexed_png(f.read())
    assert len(pixels) == 64000 and len(palette) == 256
    return hashlib.sha256(pixels + bytes(v >> 2 for colour in palette for v in colour)).hexdigest()


def run(program, frames, ticks, folder, line=b"\n"):
    """The digest's frame lines [(frame, ticks, sha)] and the screenshot's digest of a run."""
    result = subprocess.run(
        [os.path.join(OPTIONS.bin, program), "--video=none", f"--frames={frames}",
         f"--ticks-per-frame={ticks}", "--frame-digest=d.txt", "--screenshot=s.png"],
        cwd=folder, input=line, capture_output=True, timeout=300)
    assert result.returncode == 0, result.stderr
    with open(os.path.join(folder, "d.txt")) as f:
        text = f.read()
    header = [l for l in text.splitlines() if l.startswith("#")]
    lines = [l.split() for l in text.splitlines() if not l.startswith("#")]
    return header, [(int(a), int(b), c) for a, b, c in lines], screenshot_sha256(
        os.path.join(folder, "s.png")), text


class FrameDigestTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vga-digest-")
        for name in os.listdir(OPTIONS.assets):
            shutil.copy(os.path.join(OPTIONS.assets, name), self.folder)

    def tearDown(self):
        shutil.rmtree(self.folder)

    def test_every_line_is_the_sha256_of_that_frames_screen_and_colours(self):
        for program, ticks in [("tunnel", 7), ("leaftorus", 13), ("rotolight", 1)]:
            with self.subTest(program=program):
                header, lines, last, text = run(program, 5, ticks, self.folder)
                self.assertEqual(header[0], f"#program: {program} {OPTIONS.version}")
                self.assertEqual([l[0] for l in lines], [1, 2, 3, 4, 5])
                self.assertEqual(lines[-1][2], last, "the last frame is the screenshot's")
                self.assertEqual(len({l[2] for l in lines}), 5, "each frame its own picture")
                # Each frame k against the screenshot of a run that ends at it.
                for k in range(1, 5):
                    _, shorter, shot, _ = run(program, k, ticks, self.folder)
                    self.assertEqual(shorter, lines[:k])
                    self.assertEqual(lines[k - 1][2], shot, f"frame {k}")
                # The same file from the same run.
                self.assertEqual(run(program, 5, ticks, self.folder)[3], text)

    def test_the_tick_column_is_the_clock_each_frame_was_drawn_with(self):
        # tunnel and leaftorus zero the counter before their loops: frame k sees (k - 1) T.
        for program, ticks in [("tunnel", 7), ("leaftorus", 1000003)]:
            with self.subTest(program=program):
                _, lines, _, _ = run(program, 6, ticks, self.folder)
                self.assertEqual([l[1] for l in lines], [(k - 1) * ticks & 0xFFFFFFFF for k in range(1, 7)])

    def test_a_picture_waiting_for_enter_is_a_frame(self):
        # tritest draws once and waits for Enter: one frame, its screenshot's.
        _, lines, shot, _ = run("tritest", 1, 1, self.folder)
        self.assertEqual(len(lines), 1)
        self.assertEqual(lines[0][2], shot)
        # lens: its picture while it waits, then the glow's frames.
        _, lines, shot, _ = run("lens", 4, 2, self.folder)
        self.assertEqual([l[0] for l in lines], [1, 2, 3, 4, 5])
        self.assertEqual(lines[-1][2], shot)


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--assets", required=True)
    parser.add_argument("--version", required=True)
    OPTIONS, rest = parser.parse_known_args()
    OPTIONS.bin, OPTIONS.assets = os.path.abspath(OPTIONS.bin), os.path.abspath(OPTIONS.assets)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
