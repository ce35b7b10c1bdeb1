#!/usr/bin/env python3
"""Serves the browser build's site on 127.0.0.1 only (make serve), and prints its address.

    web/serve.py [SITE] [--port N]     (port 0: any free port; default 8000, or the next free)

Plain static files, as any web server would serve them; nothing else runs on the server side.
"""
import argparse
import functools
import http.server
import pathlib
import sys


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, format, *args):  # one line per failed request only
        if len(args) > 1 and str(args[1]).startswith(("4", "5")):
            super().log_message(format, *args)


def open_server(site, port):
    handler = functools.partial(QuietHandler, directory=str(site))
    for candidate in [port] if port == 0 else range(port, port + 20):
        try:
            return http.server.ThreadingHTTPServer(("127.0.0.1", candidate), handler)
        except OSError:
            continue
    sys.exit(f"no free port from {port} to {port + 19} on 127.0.0.1")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    root = pathlib.Path(__file__).resolve().parent.parent
    parser.add_argument("site", nargs="?", default=root / "build-web" / "site", type=pathlib.Path)
    parser.add_argument("--port", type=int, default=8000)
    options = parser.parse_args()
    if not (options.site / "index.html").is_file():
        sys.exit(f"{options.site}: no site there; build it with make web")
    server = open_server(options.site, options.port)
    print(f"Serving the suite at http://127.0.0.1:{server.server_address[1]}/ (Ctrl-C stops)",
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
