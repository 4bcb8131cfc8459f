#!/usr/bin/env python3
"""The voice in the browser-source page, in a real browser: the real speech queue, page speech
and overlay server (page_speech_host, with the page as the only output and phrases rendered as
tones of known length), and headless Chromium with autoplay allowed, as OBS has it.

  run_page_speech_e2e.py --host build/default/tests/e2e/page_speech_host

Checks: three phrases arrive as audio in the order spoken, each played to its end at its own
length; the queue starts a phrase only after the page has ended the one before; a skip stops
the playing phrase in the page within 200 ms; a phrase's audio asked again (a used id), or
asked with a wrong token, is 404.
"""

import argparse
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

sys.dont_write_bytecode = True  # keep the source folder clean of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from e2e_desktop import Failure, wait_until  # noqa: E402
import run_web_overlay_e2e  # noqa: E402

TOKEN = "0123456789abcdef0123456789abcdef"
SKIP_LIMIT_MS = 200
LENGTHS_MS = [600, 400, 500]
# Every audio the page starts, and how it ends, on the page's own clock.
WATCH_AUDIO = """
window.__audio = [];
(function () {
  var play = HTMLMediaElement.prototype.play;
  HTMLMediaElement.prototype.play = function () {
    var media = this, entry = {start: performance.now(), duration: null, ended: null, paused: null, at: null};
    window.__audio.push(entry);
    media.addEventListener("loadedmetadata", function () { entry.duration = media.duration; });
    media.addEventListener("ended", function () { entry.ended = performance.now(); entry.at = media.currentTime; });
    media.addEventListener("pause", function () {
      if (entry.ended === null) { entry.paused = performance.now(); entry.at = media.currentTime; }
    });
    return play.apply(this, arguments);
  };
})();
"""


class Host:
    """page_speech_host, its commands and its reports."""

    def __init__(self, program, log_path):
        self._log = open(log_path, "w", encoding="utf-8")
        self.process = subprocess.Popen([program, TOKEN], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self._log, bufsize=0)
        self.reports = []
        self._pending = b""

    def send(self, command):
        self.process.stdin.write((command + "\n").encode())

    def read(self, timeout_s=0.05):
        # Straight from the pipe: a buffered reader would hold lines that select no longer sees.
        out = self.process.stdout.fileno()
        while select.select([out], [], [], timeout_s)[0]:
            chunk = os.read(out, 65536)
            if not chunk:
                break
            self._pending += chunk
            timeout_s = 0
        while b"\n" in self._pending:
            line, self._pending = self._pending.split(b"\n", 1)
            self._log.write(line.decode() + "\n")
            self.reports.append(line.decode().split())
        return self.reports

    def wait_for(self, what, predicate, timeout_s=15):
        return wait_until(what, lambda: predicate(self.read()), timeout_s, 0.02)

    def stop(self):
        if self.process.poll() is None:
            try:
                self.send("quit")
                self.process.wait(timeout=5)
            except (OSError, subprocess.TimeoutExpired):
                self.process.kill()
        self._log.close()


def status_of(url):
    try:
        with urllib.request.urlopen(urllib.request.Request(url), timeout=5) as answer:
            return answer.status
    except urllib.error.HTTPError as error:
        return error.code


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="vocarel_page_speech_")
    host = browser = None
    started = time.monotonic()
    try:
        host = Host(args.host, os.path.join(folder, "host.log"))
        port = host.wait_for("the host's port", lambda r: any(x[0] == "port" for x in r))
        port = next(x[1] for x in host.reports if x[0] == "port")
        page = f"http://127.0.0.1:{port}/overlay/{TOKEN}"
        env = {k: v for k, v in os.environ.items() if not k.lower().endswith("_proxy")}
        env.update(HOME=folder, TMPDIR=folder, NO_PROXY="127.0.0.1", no_proxy="127.0.0.1")
        run_web_overlay_e2e.CHROMIUM_FLAGS.append("--autoplay-policy=no-user-gesture-required")
        browser = run_web_overlay_e2e.Browser(args.chromium, os.path.join(folder, "chromium"), env,
                                              os.path.join(folder, "chromium.log"))
        browser.call("Page.enable")
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH_AUDIO)
        browser.call("Page.navigate", url=page)
        wait_until("the page's event stream", lambda: browser.evaluate(
            "document.getElementById('overlay').getAttribute('data-state')") == "open", 15, 0.05)

        # Three phrases, in order, each whole; the next renders only once the page ended the last.
        for length in LENGTHS_MS:
            host.send(f"speak ms={length}")
        host.wait_for("three phrases played in the page",
                      lambda r: len([x for x in r if x[0] == "played"]) >= 3, 20)
        played = [x for x in host.reports if x[0] == "played"]
        renders = [x for x in host.reports if x[0] == "render"]
        if [x[2] for x in played] != ["p1", "p2", "p3"] or any(x[1:4] != ["page", x[2], "page"] for x in played):
            raise Failure(f"not each phrase ended by the page, in order: {played}")
        for before, after in zip(played, renders[1:]):
            if int(after[2]) < int(before[4]):
                raise Failure(f"the queue started {after[1]} before the page ended {before[2]}")
        audio = browser.evaluate("window.__audio")
        if len(audio) != 3:
            raise Failure(f"the page started {len(audio)} audios, not 3: {audio}")
        for entry, length in zip(audio, LENGTHS_MS):
            if entry["ended"] is None or abs(entry["duration"] * 1000 - length) > 60:
                raise Failure(f"not the {length} ms phrase played to its end, in its place: {audio}")
            if (entry["ended"] - entry["start"]) < length - 60:
                raise Failure(f"a {length} ms phrase ended after {entry['ended'] - entry['start']:.0f} ms")
        for before, after in zip(audio, audio[1:]):
            if after["start"] < before["ended"]:
                raise Failure(f"the page started a phrase over the one before: {audio}")
        print(f"ok three phrases ({time.monotonic() - started:.1f} s)", flush=True)

        # A used id, a wrong token: 404.
        if status_of(f"{page}/speech/p1?page=abc123") != 404:
            raise Failure("a used id was served again")
        if status_of(f"http://127.0.0.1:{port}/overlay/{'f' * 32}/speech/p1?page=abc123") != 404:
            raise Failure("a wrong token was answered")
        print(f"ok 404 ({time.monotonic() - started:.1f} s)", flush=True)

        # A skip cuts the playing phrase in the page.
        host.send("speak ms=4000")
        wait_until("the long phrase playing", lambda: browser.evaluate(
            "window.__audio.length === 4 && window.__audio[3].duration !== null && "
            "document.getElementById('overlay').getAttribute('data-speech') !== 'idle'"), 10, 0.02)
        time.sleep(0.3)
        skipped_at = browser.evaluate("performance.now()")
        host.send("skip")
        entry = wait_until("the page stopping the skipped phrase",
                           lambda: browser.evaluate("window.__audio[3].paused !== null && window.__audio[3]"), 5, 0.01)
        took = entry["paused"] - skipped_at
        if took > SKIP_LIMIT_MS:
            raise Failure(f"the page stopped the skipped phrase after {took:.0f} ms")
        if entry["at"] > 2.0:
            raise Failure(f"the skipped phrase played on to {entry['at']:.2f} s")
        host.wait_for("the skip in the queue", lambda r: any(x[0] == "played" and x[3] == "skip" for x in r), 5)
        print(f"passed in {time.monotonic() - started:.1f} s: the skip stopped the page's phrase in {took:.0f} ms")
        return 0
    except Exception as failure:
        print(f"FAILED: {failure if isinstance(failure, Failure) else repr(failure)}", file=sys.stderr)
        if host:
            print(f"--- the host's reports\n{host.reports}", file=sys.stderr)
        if browser:
            try:
                print(f"--- the page's audio\n{browser.evaluate('window.__audio')}", file=sys.stderr)
            except Exception:  # noqa: BLE001 - the browser may be what failed
                pass
        for name in ("host.log", "chromium.log"):
            path = os.path.join(folder, name)
            if os.path.exists(path):
                with open(path, encoding="utf-8", errors="replace") as f:
                    print(f"--- {name}\n{f.read()[-4000:]}", file=sys.stderr)
        return 1
    finally:
        if browser:
            browser.stop()
        if host:
            host.stop()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
