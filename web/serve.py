#!/usr/bin/env python3
"""Serves the browser build's site on 127.0.0.1 only (make serve), and prints its address.

    web/serve.py [SITE] [--port N] [--idle-timeout S]
        (port 0: any free port; default 8000, or the next free)

Plain static files, as any web server would serve them; nothing else runs on the server side.
A connection costs a thread while it is open, so they are bounded: one that sends nothing for
--idle-timeout seconds (default 10) is closed, and beyond MAX_CONNECTIONS at once a new one is
answered 503 and closed at once. A request the files cannot answer (a NUL byte in its path) is
answered 400; a client that goes away in the middle of an answer is let go without a word.
"""
import argparse
import functools
import http.server
import pathlib
import sys
import threading
import urllib.parse

MAX_CONNECTIONS = 64  # a browser opens six at a time to one host
IDLE_TIMEOUT = 10.0

BUSY = (b"HTTP/1.0 503 Service Unavailable\r\nContent-Length: 0\r\nRetry-After: 1\r\n"
        b"Connection: close\r\n\r\n")


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".webmanifest": "application/manifest+json"}

    def setup(self):
        self.timeout = self.server.idle_timeout  # the socket's: a silent client is let go
        super().setup()

    def send_head(self):
        # No file name holds a NUL byte; the file system refuses one with an exception.
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if "\0" in path:
            self.send_error(400, "Bad request", "a NUL byte in the path")
            return None
        return super().send_head()

    def log_message(self, format, *args):  # one line per failed request only
        if len(args) > 1 and str(args[1]).startswith(("4", "5")):
            super().log_message(format, *args)


class SiteServer(http.server.ThreadingHTTPServer):
    """The threading server with its threads bounded (see the module's notes)."""

    request_queue_size = 128  # connections the kernel holds until they are taken

    def __init__(self, address, handler, idle_timeout=IDLE_TIMEOUT,
                 max_connections=MAX_CONNECTIONS):
        self.idle_timeout = idle_timeout
        self.slots = threading.BoundedSemaphore(max_connections)
        super().__init__(address, handler)

    def process_request(self, request, client_address):
        if not self.slots.acquire(blocking=False):
            try:  # a few bytes: the socket's buffer takes them without waiting
                request.settimeout(0)
                request.send(BUSY)
            except OSError:
                pass
            self.shutdown_request(request)
            return
        try:
            super().process_request(request, client_address)
        except BaseException:
            self.slots.release()
            raise

    def handle_error(self, request, client_address):
        # A client that goes away in the middle of an answer (a page closed, a fetch given up)
        # is nothing the server did wrong; anything else is said in one line, not a traceback.
        error = sys.exc_info()[1]
        if isinstance(error, (ConnectionError, TimeoutError)):
            return
        print(f"{client_address[0]}: {type(error).__name__}: {error}", file=sys.stderr)

    def process_request_thread(self, request, client_address):
        try:
            super().process_request_thread(request, client_address)
        finally:
            self.slots.release()


def open_server(site, port, idle_timeout=IDLE_TIMEOUT, quiet=False):
    """The server of the folder `site` on 127.0.0.1:port (0: any free port; else the first free
    of twenty from it)."""
    handler = functools.partial(QuietHandler if quiet else SiteHandler, directory=str(site))
    for candidate in [port] if port == 0 else range(port, port + 20):
        try:
            return SiteServer(("127.0.0.1", candidate), handler, idle_timeout)
        except OSError:
            continue
    sys.exit(f"no free port from {port} to {port + 19} on 127.0.0.1")


class QuietHandler(SiteHandler):
    """For the tests, which say themselves what went wrong."""

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    root = pathlib.Path(__file__).resolve().parent.parent
    parser.add_argument("site", nargs="?", default=root / "build-web" / "site", type=pathlib.Path)
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("--idle-timeout", type=float, default=IDLE_TIMEOUT,
                        help="seconds a connection may send nothing before it is closed")
    options = parser.parse_args()
    if not (options.site / "index.html").is_file():
        sys.exit(f"{options.site}: no site there; build it with make web")
    server = open_server(options.site, options.port, options.idle_timeout)
    print(f"Serving the suite at http://127.0.0.1:{server.server_address[1]}/ (Ctrl-C stops)",
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
