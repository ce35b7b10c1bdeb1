"""Headless Chromium driven through the DevTools protocol over a pipe, with the standard library.

The browser is started with --remote-debugging-pipe: it reads commands from file descriptor 3
and writes replies and events to descriptor 4, each message JSON ending in a NUL byte. No port is
opened. Every request the page and its workers make is recorded, so a test can say where the
page went; so are their console messages and uncaught exceptions.
"""
import base64
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time


def find_chromium():
    """The browser: $CHROMIUM, else chromium or chromium-browser on PATH."""
    for candidate in (os.environ.get("CHROMIUM"), "chromium", "chromium-browser"):
        if candidate and shutil.which(candidate):
            return shutil.which(candidate)
    return None


class BrowserError(RuntimeError):
    pass


class Browser:
    """One headless browser with one page (tab). Use as a context manager."""

    def __init__(self, executable=None, width=1024, height=900):
        self.executable = executable or find_chromium()
        if not self.executable:
            raise BrowserError("no chromium found (set CHROMIUM or install the web group)")
        self.size = (width, height)
        self.requests = []  # every URL the page and its workers asked for
        self._service_workers = set()  # their sessions
        self.console = []   # console messages and uncaught exceptions
        self._next_id = 0
        self._replies = {}
        self._events = []
        self._lock = threading.Condition()
        self._write_lock = threading.Lock()  # one message at a time on the pipe
        self._unanswered = set()  # commands whose replies nobody waits for

    def __enter__(self):
        self.profile = tempfile.mkdtemp(prefix="vga-chromium-")
        to_browser_r, to_browser_w = os.pipe()
        from_browser_r, from_browser_w = os.pipe()
        flags = [
            "--headless=new", "--remote-debugging-pipe", f"--user-data-dir={self.profile}",
            "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--disable-default-apps",
            "--disable-extensions", "--disable-quic", "--disable-gpu", "--mute-audio",
            "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
            "--disable-backgrounding-occluded-windows", f"--window-size={self.size[0]},{self.size[1]}",
        ]
        # Chromium refuses to start as root with its sandbox; users are not root.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")

        def pass_pipes():  # in the child: the pipe ends become descriptors 3 and 4
            reading, writing = os.dup(to_browser_r), os.dup(from_browser_w)  # clear of 3 and 4
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        self.process = subprocess.Popen(
            [self.executable, *flags, "about:blank"], preexec_fn=pass_pipes,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, close_fds=False)  # Python's own descriptors are not inherited
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._out = os.fdopen(to_browser_w, "wb", buffering=0)
        self._in = os.fdopen(from_browser_r, "rb", buffering=0)
        self._reader = threading.Thread(target=self._read_messages, daemon=True)
        self._reader.start()
        self._attach()
        return self

    def __exit__(self, *exc):
        try:
            self.call("Browser.close", session=False, timeout=10)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)

    # -- protocol ---------------------------------------------------------------------------

    def _read_messages(self):
        buffer = b""
        while True:
            chunk = self._in.read(65536)
            if not chunk:
                with self._lock:
                    self._closed = True
                    self._lock.notify_all()
                return
            buffer += chunk
            while b"\0" in buffer:
                raw, buffer = buffer.split(b"\0", 1)
                message = json.loads(raw)
                with self._lock:
                    if message.get("id") in self._unanswered:
                        self._unanswered.discard(message["id"])
                    elif "id" in message:
                        self._replies[message["id"]] = message
                    else:
                        self._on_event(message)
                    self._lock.notify_all()

    def _on_event(self, message):
        method, params = message.get("method"), message.get("params", {})
        if method == "Target.attachedToTarget":
            # A worker of the page, held before it runs until its requests and console are
            # watched too (called from the reader thread: commands are sent, not waited for).
            session = params["sessionId"]
            if params["targetInfo"]["type"] == "service_worker":
                self._service_workers.add(session)
            for domain in ("Network", "Runtime"):
                self._unanswered.add(self._send(f"{domain}.enable", session=session))
            # The workers it starts in turn (meshview's reader), held and watched alike.
            self._unanswered.add(self._send("Target.setAutoAttach", {
                "autoAttach": True, "waitForDebuggerOnStart": True, "flatten": True},
                session=session))
            self._unanswered.add(self._send("Runtime.runIfWaitingForDebugger", session=session))
        elif method == "Network.requestWillBeSent":
            # What the page and its workers ask for, whoever answers it; a service worker's own
            # fetches (its copy of the site, what it passes on) are its business.
            if message.get("sessionId") not in self._service_workers:
                self.requests.append(params["request"]["url"])
        elif method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params["args"])
            self.console.append(f"{params['type']}: {text}")
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            self.console.append("exception: " + details.get("exception", {}).get(
                "description", details.get("text", "")))
        self._events.append(message)

    def _send(self, method, params=None, session=None):
        """Sends a command to `session` (None: the browser) and returns its id."""
        with self._write_lock:
            self._next_id += 1
            message_id = self._next_id
            message = {"id": message_id, "method": method, "params": params or {}}
            if session:
                message["sessionId"] = session
            self._out.write(json.dumps(message).encode() + b"\0")
        return message_id

    def call(self, method, params=None, session=True, timeout=60):
        message_id = self._send(method, params, self.session if session else None)
        deadline = time.monotonic() + timeout
        with self._lock:
            while message_id not in self._replies:
                if getattr(self, "_closed", False):
                    raise BrowserError(f"the browser closed during {method}")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise BrowserError(f"no answer to {method} within {timeout} s")
                self._lock.wait(left)
            reply = self._replies.pop(message_id)
        if "error" in reply:
            raise BrowserError(f"{method}: {reply['error'].get('message')}")
        return reply.get("result", {})

    def _attach(self):
        self.session = None
        targets = self.call("Target.getTargets", session=False)["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.call("Target.attachToTarget",
                                 {"targetId": page["targetId"], "flatten": True},
                                 session=False)["sessionId"]
        for domain in ("Page", "Runtime", "Network"):
            self.call(f"{domain}.enable")
        self.call("Target.setAutoAttach",
                  {"autoAttach": True, "waitForDebuggerOnStart": True, "flatten": True})
        self.call("Browser.setDownloadBehavior", {"behavior": "deny"}, session=False)

    # -- what tests use ---------------------------------------------------------------------

    def open(self, url, timeout=60):
        self.call("Page.navigate", {"url": url})
        self.wait_for("document.readyState === 'complete'", timeout=timeout)

    def evaluate(self, expression, timeout=60):
        result = self.call("Runtime.evaluate", {
            "expression": expression, "returnByValue": True, "awaitPromise": True},
            timeout=timeout)
        if "exceptionDetails" in result:
            raise BrowserError(f"{expression}: {result['exceptionDetails'].get('text')} "
                               f"{result['exceptionDetails'].get('exception', {}).get('description', '')}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout=60, poll=0.05):
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise BrowserError(f"still not true after {timeout} s: {expression}")
            time.sleep(poll)

    def bytes_of(self, expression):
        """A Uint8Array the page holds, as bytes (base64 through the protocol)."""
        encoded = self.evaluate(
            f"(() => {{ const b = {expression}; if (!b) return null; let s = '';"
            " for (let i = 0; i < b.length; i += 8192)"
            " s += String.fromCharCode.apply(null, b.subarray(i, i + 8192));"
            " return btoa(s); })()")
        return None if encoded is None else base64.b64decode(encoded)

    def press(self, key, code=None, key_code=0, text=None):
        """A key as a person types it: key down (with its text, if any), then key up."""
        params = {"key": key, "code": code or key, "windowsVirtualKeyCode": key_code,
                  "nativeVirtualKeyCode": key_code}
        down = dict(params, type="keyDown")
        if text:
            down["text"] = text
        self.call("Input.dispatchKeyEvent", down)
        self.call("Input.dispatchKeyEvent", dict(params, type="keyUp"))

    # -- the device, touches and pictures of the page ----------------------------------------

    def emulate(self, width, height, touch=False):
        """The page as a device of this size shows it: a phone's (a touch screen, no mouse, the
        viewport its width) with `touch`, a desktop window's otherwise. Reload to lay it out."""
        self.call("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": touch})
        self.call("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5})
        self.call("Emulation.setEmitTouchEventsForMouse", {"enabled": touch})

    def stop_emulating(self):
        """Back to the browser's own window, with a mouse."""
        self.call("Emulation.clearDeviceMetricsOverride")
        self.call("Emulation.setTouchEmulationEnabled", {"enabled": False})
        self.call("Emulation.setEmitTouchEventsForMouse", {"enabled": False})

    def screenshot(self, path):
        """The page as shown, as a PNG file."""
        data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def touch(self, *strokes, steps=8):
        """Fingers on the screen: each stroke a list of (x, y) points in CSS pixels, all
        fingers moving together from their first point to their last in `steps` moves, then
        lifted. One stroke of one point is a tap."""
        def points(k):
            out = []
            for n, stroke in enumerate(strokes):
                (x0, y0), (x1, y1) = stroke[0], stroke[-1]
                out.append({"x": x0 + (x1 - x0) * k / steps, "y": y0 + (y1 - y0) * k / steps,
                            "id": n, "radiusX": 2, "radiusY": 2, "force": 1})
            return out
        self.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": points(0)})
        if any(len(stroke) > 1 for stroke in strokes):
            for k in range(1, steps + 1):
                self.call("Input.dispatchTouchEvent", {"type": "touchMove", "touchPoints": points(k)})
        self.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def mouse_drag(self, start, end, steps=8):
        """The left button pressed at `start`, moved to `end` in `steps` moves, released."""
        (x0, y0), (x1, y1) = start, end
        self.call("Input.dispatchMouseEvent", {"type": "mousePressed", "x": x0, "y": y0,
                                               "button": "left", "buttons": 1, "clickCount": 1})
        for k in range(1, steps + 1):
            self.call("Input.dispatchMouseEvent", {
                "type": "mouseMoved", "x": x0 + (x1 - x0) * k / steps,
                "y": y0 + (y1 - y0) * k / steps, "button": "left", "buttons": 1})
        self.call("Input.dispatchMouseEvent", {"type": "mouseReleased", "x": x1, "y": y1,
                                               "button": "left", "buttons": 0, "clickCount": 1})

    def wheel(self, x, y, delta_y):
        """The wheel turned over (x, y): deltaY pixels, negative away from the user."""
        self.call("Input.dispatchMouseEvent", {"type": "mouseWheel", "x": x, "y": y,
                                               "deltaX": 0, "deltaY": delta_y})

    def choose_files(self, selector, paths):
        """Files chosen in the page's <input type=file> that `selector` finds, as a person picks
        them in the browser's dialog (it fires the input's change event)."""
        root = self.call("DOM.getDocument", {"depth": 0})["root"]["nodeId"]
        node = self.call("DOM.querySelector", {"nodeId": root, "selector": selector})["nodeId"]
        self.call("DOM.setFileInputFiles", {"nodeId": node, "files": list(paths)})
