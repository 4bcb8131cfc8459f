#!/usr/bin/env python3
"""The real program on a private X server with its three live sources on the fakes of
live_fakes (127.0.0.1 only) and its browser-source overlay on: how long a comment takes from
the fake's socket to the overlay page and to the activity log, and the CPU the program uses
idle with the three sources connected.

  live_bench.py --app build/default/vocarel --fakes build/default/bench/app/bench_live_fakes \
                [--comments 200] [--idle-seconds 60]

Latency: each comment is written by the fake on the first TikTok account's socket (the fake
notes when the kernel had the bytes); the page's side is a bare event-stream reader, as OBS's
page holds one, and the log's side the activity file, watched with inotify. The floor, measured
in the same run, is one hop over a loopback socket to a reader waiting in recv, the least any
program between the two sockets could add. Idle: after the last comment is spoken and the audio
output has had time to close, the program's CPU over three windows of a third of the time.
"""

import argparse
import ctypes
import json
import os
import re
import select
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # keep the source folder clean of __pycache__
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))

from e2e_desktop import CommandedFakes, Failure, Processes, start_xvfb, wait_until  # noqa: E402

P99_TARGET_MS = 5.0
IDLE_TARGET_PERCENT = 0.3
TOKEN = re.compile(rb"lat(\d{5})x")


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def describe(name, values_s, floor_ms=None):
    ms = [v * 1000 for v in values_s]
    text = (f"{name}: median {statistics.median(ms):.2f} ms, p99 {percentile(ms, 0.99):.2f} ms, "
            f"max {max(ms):.2f} ms over {len(ms)}")
    if floor_ms is not None:
        text += f" (floor {floor_ms:.3f} ms; target p99 <= {P99_TARGET_MS} ms)"
    return text


class Arrivals:
    """When each numbered token was first seen by one reader, on the monotonic clock."""

    def __init__(self):
        self.at = {}
        self._tail = b""
        self._lock = threading.Lock()

    def feed(self, data, now):
        text = self._tail + data
        with self._lock:
            for match in TOKEN.finditer(text):
                self.at.setdefault(int(match.group(1)), now)
        self._tail = text[-16:]

    def get(self, number):
        with self._lock:
            return self.at.get(number)


def read_event_stream(port, path, arrivals, stop):
    conn = socket.create_connection(("127.0.0.1", port))
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    conn.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nAccept: text/event-stream\r\n\r\n".encode())
    conn.settimeout(0.5)
    while not stop.is_set():
        try:
            data = conn.recv(65536)
        except socket.timeout:
            continue
        now = time.monotonic()
        if not data:
            break
        arrivals.feed(data, now)
    conn.close()


class Inotify:
    IN_MODIFY, IN_CREATE = 0x2, 0x100

    def __init__(self, folder):
        self._libc = ctypes.CDLL("libc.so.6", use_errno=True)
        self.fd = self._libc.inotify_init1(os.O_NONBLOCK)
        if self.fd < 0:
            raise Failure("inotify is not available")
        self._libc.inotify_add_watch(self.fd, folder.encode(), self.IN_MODIFY | self.IN_CREATE)


def watch_activity_file(folder, arrivals, stop):
    watcher = Inotify(folder)
    offsets = {}
    while not stop.is_set():
        ready, _, _ = select.select([watcher.fd], [], [], 0.5)
        if not ready:
            continue
        now = time.monotonic()
        try:
            os.read(watcher.fd, 65536)
        except BlockingIOError:
            pass
        for name in os.listdir(folder):
            if not name.startswith("activity-"):
                continue
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                f.seek(offsets.get(name, 0))
                data = f.read()
                offsets[name] = f.tell()
            if data:
                arrivals.feed(data, now)
    os.close(watcher.fd)


def loopback_hop_s():
    """One write over a loopback TCP connection to a reader already waiting in recv."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    sender = socket.create_connection(listener.getsockname())
    sender.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    receiver, _ = listener.accept()
    arrived = []
    reader = threading.Thread(target=lambda: (receiver.recv(16), arrived.append(time.monotonic())))
    reader.start()
    time.sleep(0.005)  # the reader is asleep in recv, as the page's reader is
    sent = time.monotonic()
    sender.sendall(b"x")
    reader.join()
    for s in (sender, receiver, listener):
        s.close()
    return arrived[0] - sent


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")  # utime + stime


def audio_threads(pid):
    count = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as f:
                count += f.read().startswith("SDLAudioP")
        except OSError:
            pass
    return count


def main():
    sys.setswitchinterval(0.0002)  # a reader woken by its socket takes the interpreter at once
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--app", required=True)
    parser.add_argument("--fakes", required=True)
    parser.add_argument("--comments", type=int, default=200)
    parser.add_argument("--idle-seconds", type=float, default=60)
    args = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="vocarel_live_bench_")
    home = os.path.join(folder, "home")
    data_dir = os.path.join(home, "Zephra42Vocarel")
    os.makedirs(data_dir)
    runtime = os.path.join(folder, "run")
    os.makedirs(runtime, mode=0o700)
    config_path = os.path.join(data_dir, "config.json")
    with open(config_path, "w", encoding="utf-8") as f:
        json.dump({"language": "pt", "tiktok": {"enabled": True, "handle": "@streamer_a"},
                   "tiktok2": {"enabled": True, "handle": "@streamer_b"},
                   "youtube": {"enabled": True, "handle": "@canal"},
                   "read_comments": True, "voice_tiktok": "roa/pt-BR", "voice_youtube": "roa/pt-BR",
                   "rate": 300, "volume": 1.0, "overlay_enabled": True,
                   # The comments come faster than speech: the queue keeps the newest, so the
                   # voice is quiet again soon after the last one.
                   "speech_max_queue": 1,
                   "web_overlay_enabled": True, "web_overlay_port": 0, "voice_commands_enabled": False}, f)

    processes = Processes()
    stop = threading.Event()
    threads = []
    ok = True
    try:
        display = start_xvfb(processes, 1280, 900, os.path.join(folder, "xvfb.log"))
        fakes = CommandedFakes(processes, args.fakes, os.path.join(folder, "fakes.log"))
        env = {k: v for k, v in os.environ.items() if not k.lower().endswith("_proxy")}
        nowhere = "http://127.0.0.1:9"  # refused: no other service is used in this run
        # SDL's dummy driver plays to no device but runs its audio thread as a real one does.
        env.update(DISPLAY=display, HOME=home, APPDATA=home, TMPDIR=home, LANG="C.UTF-8", XDG_RUNTIME_DIR=runtime,
                   NO_PROXY="127.0.0.1,localhost", no_proxy="127.0.0.1,localhost", QT_QPA_PLATFORM="xcb",
                   SDL_AUDIODRIVER="dummy", VOCAREL_TIKTOK_WEB_URL=fakes.urls["tiktok"],
                   VOCAREL_TIKTOK_API_URL=fakes.urls["tiktok"], VOCAREL_TIKTOK_SIGN_URL=fakes.urls["tiktok"],
                   VOCAREL_YOUTUBE_BASE_URL=fakes.urls["youtube"], VOCAREL_EDGE_TTS_URL="ws://127.0.0.1:9",
                   VOCAREL_SPEECH_URL=nowhere)
        with open(os.path.join(folder, "app_output.log"), "wb") as out:
            app = processes.start([args.app], env=env, stdout=out, stderr=subprocess.STDOUT, cwd=folder)

        def stored():
            try:
                with open(config_path, encoding="utf-8") as f:
                    config = json.load(f)
            except (OSError, ValueError):
                return None
            return config if config.get("web_overlay_port") and len(config.get("web_overlay_token", "")) == 32 else None

        config = wait_until("the overlay's port and token in config.json", stored, 30, 0.1)
        wait_until("both TikTok accounts connected", lambda: fakes.ask("tiktok")["opened"] >= 2, 30, 0.2)
        time.sleep(3)  # the YouTube chat's first reads, the viewer counts

        page, log = Arrivals(), Arrivals()
        events_path = f"/overlay/{config['web_overlay_token']}/events"
        for target, target_args in ((read_event_stream, (config["web_overlay_port"], events_path, page, stop)),
                                    (watch_activity_file, (data_dir, log, stop))):
            thread = threading.Thread(target=target, args=target_args, daemon=True)
            thread.start()
            threads.append(thread)
        time.sleep(0.5)

        hops = []
        for number in range(args.comments):
            fakes.ask(f"comment Pessoa{number % 7}\tlat{number:05d}x oi chat")
            wait_until(f"comment {number} in the page and the log",
                       lambda: page.get(number) is not None and log.get(number) is not None, 10, 0.001)
            hops.append(loopback_hop_s())
            time.sleep(0.02 + (number % 5) * 0.007)  # apart, so each arrives to a sleeping program
        written = fakes.ask("written")["at"]
        if len(written) != args.comments:
            raise Failure(f"the fake wrote {len(written)} of {args.comments} comments")
        to_page = [page.get(n) - written[n] for n in range(args.comments)]
        to_log = [log.get(n) - written[n] for n in range(args.comments)]
        floor_ms = statistics.median(hops) * 1000
        print(describe("loopback hop (the floor)", hops))
        print(describe("comment -> overlay page", to_page, floor_ms))
        print(describe("comment -> activity log", to_log, floor_ms))
        ok &= percentile(to_page, 0.99) * 1000 <= P99_TARGET_MS and percentile(to_log, 0.99) * 1000 <= P99_TARGET_MS

        stop.set()
        time.sleep(10)  # the last phrase spoken, the audio output closed
        windows = []
        for _ in range(3):
            before, started = cpu_seconds(app.pid), time.monotonic()
            time.sleep(args.idle_seconds / 3)
            windows.append(100 * (cpu_seconds(app.pid) - before) / (time.monotonic() - started))
        if app.poll() is not None:
            raise Failure(f"the program ended by itself (exit code {app.returncode})")
        print(f"idle CPU with three sources connected: median {statistics.median(windows):.3f} % of one core "
              f"({min(windows):.3f} - {max(windows):.3f}, three windows of {args.idle_seconds / 3:.0f} s; "
              f"target <= {IDLE_TARGET_PERCENT}); SDL audio threads meanwhile: {audio_threads(app.pid)}")
        ok &= statistics.median(windows) <= IDLE_TARGET_PERCENT
    except Failure as failure:
        print(f"FAILED: {failure} (files in {folder})")
        return 1
    finally:
        stop.set()
        processes.stop_all()
    shutil.rmtree(folder, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
