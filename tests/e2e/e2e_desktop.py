"""A private desktop for the whole-app run: its own processes, X server and buses.

Everything started here is a child of the driver in a session of its own, dies with the
driver even when the driver is killed (PR_SET_PDEATHSIG), and is ended through its own
process id (its process group), never by name.
"""

import ctypes
import json
import os
import select
import shutil
import signal
import subprocess
import time

_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def _child_setup():
    # A session of its own, so the whole group (a launcher and what it launches) can be
    # ended by its id; and an end with the driver, even when the driver is killed.
    os.setsid()
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


class Failure(Exception):
    """A check of the run that did not hold."""


class Fatal(Failure):
    """A failure that no waiting can mend, such as the program having ended."""


def wait_until(what, probe, timeout_s, interval_s=0.2):
    """Calls probe until it returns something truthy, and returns that; fails after timeout_s."""
    deadline = time.monotonic() + timeout_s
    last = None
    while True:
        try:
            value = probe()
            if value:
                return value
        except Fatal:
            raise
        except Failure as error:
            last = error
        if time.monotonic() >= deadline:
            raise Failure(f"timed out after {timeout_s:.0f} s waiting for {what} (last: {last})")
        time.sleep(interval_s)


class Processes:
    """The run's child processes, stopped in the reverse order of their start."""

    def __init__(self):
        self._started = []  # (Popen, stop signal)

    def start(self, argv, env=None, stop_signal=signal.SIGTERM, **popen_args):
        process = subprocess.Popen(argv, env=env, preexec_fn=_child_setup, **popen_args)
        self._started.append((process, stop_signal))
        return process

    @staticmethod
    def _stop_one(process, stop_signal, grace_s):
        if process.poll() is None:
            try:
                os.killpg(process.pid, stop_signal)
            except ProcessLookupError:
                pass
            try:
                process.wait(timeout=grace_s)
            except subprocess.TimeoutExpired:
                pass
        # Whatever the leader left behind in its group goes too.
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
        try:
            process.wait(timeout=grace_s)
        except subprocess.TimeoutExpired:
            pass

    def stop_all(self):
        for process, stop_signal in reversed(self._started):
            self._stop_one(process, stop_signal, 3.0)
        self._started.clear()


def start_xvfb(processes, width, height, log_path):
    """A private X server on a free display number; returns the DISPLAY value."""
    read_end, write_end = os.pipe()
    with open(log_path, "wb") as log:
        processes.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
                         "-nolisten", "tcp", "-noreset"],
                        stdout=log, stderr=subprocess.STDOUT, pass_fds=(write_end,))
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 15
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        raise Failure("Xvfb did not report its display number; see " + log_path)
    return ":" + number.decode().strip()


def _dbus_send(address, *args, timeout_s=5):
    result = subprocess.run(["dbus-send", "--bus=" + address, "--print-reply", *args],
                            capture_output=True, text=True, timeout=timeout_s)
    if result.returncode != 0:
        raise Failure(f"dbus-send {' '.join(args)}: {result.stderr.strip()}")
    return result.stdout


def start_buses(processes, folder, env):
    """A session bus, and at-spi2's launcher on it with the accessibility bus; returns both
    addresses. Qt finds the accessibility bus only through the launcher's name on the
    session bus. The launcher's own children (its bus and the registry) end with it; a
    CTest time-out ends the whole tree of the driver."""
    session_socket = os.path.join(folder, "session_bus")
    session = "unix:path=" + session_socket
    with open(os.path.join(folder, "session_bus.log"), "wb") as log:
        processes.start(["dbus-daemon", "--config-file=/usr/share/dbus-1/session.conf", "--nofork",
                         "--address=" + session], env=env, stdout=log, stderr=subprocess.STDOUT)
    wait_until("the session bus", lambda: os.path.exists(session_socket), 10, 0.05)

    launcher = next((path for path in ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher")
                     if os.path.exists(path)), None)
    if launcher is None:
        raise Failure("at-spi-bus-launcher is not installed (package at-spi2-core)")
    with open(os.path.join(folder, "atspi.log"), "wb") as log:
        processes.start([launcher, "--launch-immediately"], env=dict(env, DBUS_SESSION_BUS_ADDRESS=session),
                        stdout=log, stderr=subprocess.STDOUT)

    def a11y_address():
        reply = _dbus_send(session, "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress")
        start = reply.find('string "')
        return reply[start + 8:reply.rindex('"')] if start >= 0 else None

    return session, wait_until("the accessibility bus", a11y_address, 15, 0.1)


class CommandedFakes:
    """A fakes program driven line by line: it prints its addresses as one JSON line, then
    answers each command written to its standard input with one JSON line."""

    def __init__(self, processes, program, log_path):
        self._name = os.path.basename(program)
        self._log = open(log_path, "wb")
        self._process = processes.start([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self._log)
        self.urls = self._read()

    def _read(self, timeout_s=10):
        ready, _, _ = select.select([self._process.stdout], [], [], timeout_s)
        line = self._process.stdout.readline() if ready else b""
        if not line:
            raise Failure(f"{self._name} gave no answer (exit code {self._process.poll()})")
        return json.loads(line)

    def ask(self, command):
        self._process.stdin.write((command + "\n").encode())
        self._process.stdin.flush()
        return self._read()


class Screen:
    """The X display: windows by title, pointer and keyboard through xdotool, screenshots."""

    def __init__(self, display, artifacts):
        self.display = display
        self.artifacts = artifacts
        self._env = dict(os.environ, DISPLAY=display)

    def _xdotool(self, *args, timeout_s=10, check=True):
        result = subprocess.run(["xdotool", *args], env=self._env, capture_output=True, text=True, timeout=timeout_s)
        if check and result.returncode != 0:
            raise Failure(f"xdotool {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def windows_named(self, pattern):
        """Ids of the windows whose title matches the regular expression (xdotool search)."""
        output = self._xdotool("search", "--name", pattern, check=False)
        return [int(line) for line in output.split()]

    def geometry(self, window):
        """(left, top, width, height) of a window, as xdotool reports it."""
        output = self._xdotool("getwindowgeometry", "--shell", str(window))
        values = dict(line.split("=", 1) for line in output.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def click(self, x, y):
        self._xdotool("mousemove", "--sync", str(x), str(y))
        time.sleep(0.1)
        self._xdotool("click", "1")

    def type_text(self, text):
        self._xdotool("type", "--delay", "25", "--", text)

    def key(self, *names):
        self._xdotool("key", "--delay", "60", *names)

    def screenshot(self, name, window="root"):
        path = os.path.join(self.artifacts, name)
        subprocess.run(["import", "-window", str(window), path], env=self._env, capture_output=True, timeout=20)
        return path

    def picture(self, window):
        """The window's pixels now, as a binary PPM (ImageMagick's import)."""
        command = ["import", "-window", str(window), "-depth", "8", "ppm:-"]
        return subprocess.run(command, env=self._env, capture_output=True, timeout=20).stdout

    def request_close(self, window):
        """What a window manager sends for its close button: WM_PROTOCOLS / WM_DELETE_WINDOW."""
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

        class Event(ctypes.Union):
            _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        connection = x11.XOpenDisplay(self.display.encode())
        if not connection:
            raise Failure("cannot open the X display " + self.display)
        try:
            event = Event()
            event.xclient.type = 33  # ClientMessage
            event.xclient.window = window
            event.xclient.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
            event.xclient.format = 32
            event.xclient.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
            event.xclient.data[1] = 0  # CurrentTime
            if not x11.XSendEvent(connection, window, 0, 0, ctypes.byref(event)):
                raise Failure("XSendEvent refused the close request")
            x11.XFlush(connection)
        finally:
            x11.XCloseDisplay(connection)

    def focused_window(self):
        """The window that has the keyboard focus (xdotool getwindowfocus)."""
        return int(self._xdotool("getwindowfocus").split()[0])

    def stacking_order(self):
        """The top-level windows from the bottom of the stack to the top (XQueryTree of the root)."""
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        connection = x11.XOpenDisplay(self.display.encode())
        if not connection:
            raise Failure("cannot open the X display " + self.display)
        try:
            root, parent = ctypes.c_ulong(), ctypes.c_ulong()
            children = ctypes.POINTER(ctypes.c_ulong)()
            count = ctypes.c_uint()
            if not x11.XQueryTree(connection, x11.XDefaultRootWindow(connection), ctypes.byref(root),
                                  ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count)):
                raise Failure("XQueryTree failed")
            order = [children[i] for i in range(count.value)]
            if children:
                x11.XFree(children)
            return order
        finally:
            x11.XCloseDisplay(connection)


class ForeignWindow:
    """A plain window of another X client holding the keyboard focus, as a game or the
    broadcasting software does while the streamer is live. Closed with close()."""

    def __init__(self, display, geometry=(0, 0, 160, 90)):
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                            ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                            ctypes.c_ulong]
        for name in ("XMapRaised", "XDestroyWindow"):
            getattr(x11, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._x11 = x11
        self._connection = x11.XOpenDisplay(display.encode())
        if not self._connection:
            raise Failure("cannot open the X display " + display)
        root = x11.XDefaultRootWindow(self._connection)
        self.window = x11.XCreateSimpleWindow(self._connection, root, *geometry, 0, 0, 0)
        x11.XMapRaised(self._connection, self.window)
        x11.XSync(self._connection, 0)

    def focus(self):
        self._x11.XSetInputFocus(self._connection, self.window, 2, 0)  # RevertToParent, CurrentTime
        self._x11.XSync(self._connection, 0)

    def close(self):
        self._x11.XDestroyWindow(self._connection, self.window)
        self._x11.XCloseDisplay(self._connection)



def require_tools(*names):
    missing = [name for name in names if shutil.which(name) is None]
    if missing:
        raise Failure("missing programs: " + ", ".join(missing) + " (scripts/install-deps.sh installs them)")
