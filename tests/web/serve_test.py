#!/usr/bin/env python3
"""make serve's server (web/serve.py) under clumsy and hostile clients.

    serve_test.py

Starts web/serve.py on a small site of its own, on any free port, and checks that connections
that send nothing cost no more than a bounded number of threads and are closed after the idle
timeout, that the server answers ordinary requests once they are gone, and that a request it
cannot map to a file (a NUL byte in the path) is answered 400 without a traceback.
"""
import http.client
import os
import re
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

SERVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web", "serve.py")
sys.path.insert(0, os.path.dirname(SERVE))
import serve  # noqa: E402  (its limits)

IDLE_TIMEOUT = 1.0


def threads_of(pid):
    with open(f"/proc/{pid}/status") as status:
        return int(re.search(r"^Threads:\s+(\d+)", status.read(), re.M).group(1))


class ServeTest(unittest.TestCase):
    def setUp(self):
        self.site = tempfile.TemporaryDirectory(prefix="vga-serve-")
        with open(os.path.join(self.site.name, "index.html"), "w") as f:
            f.write("<!doctype html><title>site</title>\n")
        with open(os.path.join(self.site.name, "big.wasm"), "wb") as f:
            f.write(bytes(8 << 20))
        self.server = subprocess.Popen(
            [sys.executable, SERVE, self.site.name, "--port=0", f"--idle-timeout={IDLE_TIMEOUT}"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.server.stdout.readline()
        self.port = int(re.search(r"127\.0\.0\.1:(\d+)/", line).group(1))

    def tearDown(self):
        self.stop_server()
        self.site.cleanup()

    def stop_server(self):
        """Ends the server; what it wrote on standard error."""
        if self.server.returncode is None:
            self.server.terminate()
            self.stderr = self.server.communicate(timeout=10)[1]
        return self.stderr

    def get(self, path):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        try:
            connection.request("GET", path)
            response = connection.getresponse()
            return response.status, response.read()
        finally:
            connection.close()

    def test_a_nul_byte_in_the_path_is_answered_400(self):
        for path in ("/%00", "/index.html%00.png", "/%2e%2e/%00/x"):
            with self.subTest(path=path):
                self.assertEqual(self.get(path)[0], 400)
        self.assertEqual(self.get("/index.html")[0], 200, "the server goes on")
        self.assertNotIn("Traceback", self.stop_server())

    def test_a_client_gone_in_the_middle_of_an_answer_is_let_go_quietly(self):
        for _ in range(3):
            sock = socket.create_connection(("127.0.0.1", self.port), timeout=10)
            sock.sendall(b"GET /big.wasm HTTP/1.0\r\n\r\n")
            sock.recv(1000)
            # Closed with a reset, as a browser drops a fetch it gave up.
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            sock.close()
        time.sleep(0.5)
        self.assertEqual(self.get("/index.html")[0], 200, "the server goes on")
        self.assertEqual(self.stop_server(), "", "nothing said of it")

    def test_idle_connections_hold_few_threads_and_are_closed(self):
        idle = []
        try:
            for _ in range(3 * serve.MAX_CONNECTIONS):
                idle.append(socket.create_connection(("127.0.0.1", self.port), timeout=10))
            time.sleep(0.3)  # the server has taken them
            self.assertLessEqual(threads_of(self.server.pid), serve.MAX_CONNECTIONS + 2,
                                 "threads while the connections send nothing")
            # Each one ends: answered busy at once, or closed after the idle timeout.
            deadline = time.monotonic() + IDLE_TIMEOUT + 5
            for sock in idle:
                sock.settimeout(max(0.1, deadline - time.monotonic()))
                try:
                    while sock.recv(4096):
                        pass
                except socket.timeout:
                    self.fail("an idle connection is still open after the idle timeout")
                except ConnectionResetError:
                    pass
        finally:
            for sock in idle:
                sock.close()
        self.assertEqual(self.get("/index.html")[0], 200, "answered once they are gone")
        self.assertLessEqual(threads_of(self.server.pid), 3)


if __name__ == "__main__":
    unittest.main(verbosity=2)
