#!/usr/bin/env python3
"""The browser-source overlay in a real browser: the real program on a private X server
with its overlay server on, a TikTok fake on 127.0.0.1, and headless Chromium driven over
its DevTools pipe, as OBS loads the page.

  run_web_overlay_e2e.py --app build/default/vocarel --fakes build/default/tests/e2e/web_overlay_fakes \
                         --screenshots artifacts/screenshots [--measure-cpu 30]

Checks: the page gets the viewer line; a comment holding markup, sent through the fake,
is in the page's DOM within a second, as text; a name ending in RIGHT-TO-LEFT OVERRIDE and a
reversed word in a message are drawn isolated, every letter in the order it was sent; the
page comes back by itself after the
program restarts; the page is transparent, and a shot of it over a checkerboard is kept
as web_overlay_checkerboard.png. With --measure-cpu S the idle program's CPU use over S
seconds, with the page connected, is printed and held under half a core's percent.
"""

import argparse
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # keep the source folder clean of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from e2e_desktop import CommandedFakes, Failure, Processes, wait_until  # noqa: E402

DISPLAYS = range(180, 190)  # this run's own X display numbers
PAGE_SIZE = (600, 400)
CPU_LIMIT_PERCENT = 0.5
FSI, PDI = "\u2068", "\u2069"  # each name and message is one isolate
MARKUP = "<b>negrito</b> & <img src=x onerror=\"document.title='injected'\"> <script>x()</script>"
CHROMIUM_FLAGS = [
    "--headless=new", "--remote-debugging-pipe", "--no-first-run", "--no-default-browser-check",
    "--disable-gpu", "--disable-extensions", "--disable-sync", "--disable-background-networking",
    "--disable-component-update", "--disable-default-apps", "--disable-domain-reliability",
    "--no-pings", "--metrics-recording-only", "--mute-audio", "--hide-scrollbars",
    # Nothing but the program on 127.0.0.1 is ever reached: every other name resolves nowhere
    # and every other request goes to a proxy that is not there.
    "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
    "--proxy-server=127.0.0.1:9", "--proxy-bypass-list=127.0.0.1",
]


class Browser:
    """Chromium with its DevTools protocol on a pipe (fd 3 in, fd 4 out): one page."""

    def __init__(self, chromium, profile, env, log_path):
        to_browser_read, self._to_browser = os.pipe()
        self._from_browser, from_browser_write = os.pipe()

        def child_setup():
            os.setsid()
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)

        flags = CHROMIUM_FLAGS + ["--user-data-dir=" + profile, "--window-size=%d,%d" % PAGE_SIZE]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # the sandbox refuses to run as root
        with open(log_path, "wb") as log:
            self.process = subprocess.Popen([chromium, *flags, "about:blank"], env=env, stdout=log,
                                            stderr=subprocess.STDOUT, preexec_fn=child_setup,
                                            close_fds=False)  # fds 3 and 4 are made in child_setup
        os.close(to_browser_read)
        os.close(from_browser_write)
        self._buffer = b""
        self._next_id = 0
        self._session = None
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self._session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        width, height = PAGE_SIZE
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1, mobile=False)
        # What OBS does with a browser source: no page background of its own.
        self.call("Emulation.setDefaultBackgroundColorOverride", color={"r": 0, "g": 0, "b": 0, "a": 0})

    def call(self, method, timeout_s=15, **params):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params}
        if self._session and not method.startswith("Target."):
            message["sessionId"] = self._session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout_s
        while True:
            while b"\0" in self._buffer:
                raw, self._buffer = self._buffer.split(b"\0", 1)
                answer = json.loads(raw)
                if answer.get("id") == self._next_id:
                    if "error" in answer:
                        raise Failure(f"{method}: {answer['error']}")
                    return answer.get("result", {})
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self._from_browser], [], [], max(0, left))
            chunk = os.read(self._from_browser, 1 << 20) if ready else b""
            if not chunk:
                raise Failure(f"no answer from Chromium to {method} (exit code {self.process.poll()})")
            self._buffer += chunk

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise Failure(f"the page threw on {expression!r}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def stop(self):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait(timeout=10)


def start_xvfb(processes, log_path):
    """Xvfb on the first free display of this run's range; returns the DISPLAY value."""
    for number in DISPLAYS:
        if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
            continue
        with open(log_path, "ab") as log:
            xvfb = processes.start(["Xvfb", f":{number}", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                   stdout=log, stderr=subprocess.STDOUT)
        try:
            wait_until(f"Xvfb on :{number}", lambda: xvfb.poll() is not None or os.path.exists(f"/tmp/.X11-unix/X{number}"), 10, 0.05)
        except Failure:
            continue
        if xvfb.poll() is None:
            return f":{number}"
    raise Failure(f"no free X display among :{DISPLAYS.start} to :{DISPLAYS.stop - 1}")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")  # utime + stime


class Run:
    def __init__(self, args, folder):
        self.args = args
        self.folder = folder
        self.processes = Processes()
        self.home = os.path.join(folder, "home")
        self.config_path = os.path.join(self.home, "Zephra42Vocarel", "config.json")
        self.browser = None
        self.app = None
        self.app_output = os.path.join(folder, "app_output.log")

    def config(self):
        try:
            with open(self.config_path, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def start_app(self):
        with open(self.app_output, "ab") as out:
            self.app = subprocess.Popen([self.args.app], env=self.app_env, stdout=out, stderr=subprocess.STDOUT,
                                        cwd=self.folder, preexec_fn=os.setsid)

    def stop_app(self):
        if self.app and self.app.poll() is None:
            os.killpg(self.app.pid, signal.SIGKILL)  # as a crash or a kill ends it: no goodbye to the page
            self.app.wait(timeout=10)

    def lines(self):
        return self.browser.evaluate("Array.from(document.querySelectorAll('#lines .line'), l => l.textContent)")

    def start(self):
        os.makedirs(os.path.join(self.home, "Zephra42Vocarel"))
        with open(self.config_path, "w", encoding="utf-8") as f:
            json.dump({"language": "pt", "tiktok": {"enabled": True, "handle": "streamer_a"},
                       "tiktok2": {"enabled": False, "handle": ""}, "youtube": {"enabled": False, "handle": ""},
                       "read_comments": True, "voice_tiktok": "roa/pt-BR", "volume": 0.0,
                       "web_overlay_enabled": True, "web_overlay_port": 0}, f)
        display = start_xvfb(self.processes, os.path.join(self.folder, "xvfb.log"))
        self.fakes = CommandedFakes(self.processes, self.args.fakes, os.path.join(self.folder, "fakes.log"))
        runtime = os.path.join(self.folder, "run")
        os.makedirs(runtime, mode=0o700)
        nowhere = "http://127.0.0.1:9"  # refused: no other service is used in this run
        env = {k: v for k, v in os.environ.items() if not k.lower().endswith("_proxy")}
        env.update(DISPLAY=display, HOME=self.home, TMPDIR=self.home, LANG="C.UTF-8", XDG_RUNTIME_DIR=runtime,
                   NO_PROXY="127.0.0.1,localhost", no_proxy="127.0.0.1,localhost")
        self.app_env = dict(env, APPDATA=self.home, QT_QPA_PLATFORM="xcb", SDL_AUDIODRIVER="dummy",
                            VOCAREL_TIKTOK_WEB_URL=self.fakes.urls["tiktok"],
                            VOCAREL_TIKTOK_API_URL=self.fakes.urls["tiktok"],
                            VOCAREL_TIKTOK_SIGN_URL=self.fakes.urls["tiktok"], VOCAREL_YOUTUBE_BASE_URL=nowhere,
                            VOCAREL_EDGE_TTS_URL="ws://127.0.0.1:9", VOCAREL_SPEECH_URL=nowhere)
        self.start_app()
        stored = wait_until("the overlay's port and token in config.json",
                            lambda: self.app.poll() is None and self.config().get("web_overlay_port") and
                            len(self.config().get("web_overlay_token", "")) == 32 and self.config(), 20, 0.1)
        self.url = f"http://127.0.0.1:{stored['web_overlay_port']}/overlay/{stored['web_overlay_token']}"
        self.browser = Browser(self.args.chromium, os.path.join(self.folder, "chromium"), env,
                               os.path.join(self.folder, "chromium.log"))

    def step_page(self):
        self.browser.call("Page.navigate", url=self.url + "?size=28&width=560")
        wait_until("the page's event stream", lambda: self.browser.evaluate(
            "document.getElementById('overlay').dataset.state") == "open", 10, 0.05)
        wait_until("the viewer line from the TikTok fake", lambda: self.browser.evaluate(
            "document.getElementById('viewers').textContent") == "[TikTok] 1.500", 20, 0.05)

    def step_comment(self):
        self.fakes.ask("comment Ana\t" + MARKUP)
        sent = time.monotonic()
        expected = f"[TikTok 1] {FSI}Ana{PDI}: {FSI}{MARKUP}{PDI}"
        wait_until("the comment in the page", lambda: expected in self.lines(), 5, 0.01)
        self.comment_delay = time.monotonic() - sent
        if self.comment_delay > 1.0:
            raise Failure(f"the comment took {self.comment_delay:.2f} s to reach the page")
        # Shown as written: no element was made from it and no script of it ran.
        made = self.browser.evaluate("document.querySelectorAll('#lines b, #lines img, #lines script').length")
        if made != 0 or self.browser.evaluate("document.title") != "Vocarel - Overlay":
            raise Failure("markup in the comment became part of the page")
        colour = self.browser.evaluate("getComputedStyle(document.querySelector('#lines .tag')).color")
        if colour != "rgb(254, 44, 85)":
            raise Failure(f"the TikTok tag is drawn in {colour}")
        size = self.browser.evaluate("getComputedStyle(document.getElementById('overlay')).fontSize")
        if size != "28px":
            raise Failure(f"?size=28 gave a font size of {size}")

    def step_isolation(self):
        # A name that ends in an override would draw the rest of the line reversed (the
        # streamer's words, seemingly), and "\u202essa" would draw a word the banned-word list
        # never saw.
        self.fakes.ask("comment Eve\u202e\toi \u202essa")
        expected = f"[TikTok 1] {FSI}Eve{PDI}: {FSI}oi ssa{PDI}"
        wait_until("the comment with overrides", lambda: expected in self.lines(), 5, 0.01)
        lefts = self.browser.evaluate("""(() => {
            const node = document.querySelector('#lines .line:last-child .rest').firstChild;
            const range = document.createRange();
            const lefts = [];
            for (let i = 0; i < node.data.length; i++) {
              if (!/[A-Za-z:]/.test(node.data[i])) continue;
              range.setStart(node, i);
              range.setEnd(node, i + 1);
              lefts.push([node.data[i], range.getBoundingClientRect().left]);
            }
            return lefts;
          })()""")
        order = [x for _, x in lefts]
        if len(lefts) != len("Eve:oissa") or order != sorted(order) or len(set(order)) != len(order):
            raise Failure(f"the line is not drawn in the order it was sent: {lefts}")

    def step_question(self):
        # An event is worded whole in the streamer's language and coloured as its kind.
        self.fakes.ask("question Caio\tque horas começa?")
        expected = f"[TikTok 1] {FSI}Caio{PDI} perguntou: {FSI}que horas começa?{PDI}"
        wait_until("the question in the page", lambda: expected in self.lines(), 5, 0.01)
        colour = self.browser.evaluate("getComputedStyle(document.querySelector('#lines .line:last-child .rest')).color")
        if colour != "rgb(134, 239, 172)":
            raise Failure(f"the question is drawn in {colour}, not in the colour of its kind")

    def step_screenshot(self):
        self.fakes.ask("comment Bia\tsalve, chat! Ótima live")
        wait_until("the second comment",
                   lambda: f"[TikTok 1] {FSI}Bia{PDI}: {FSI}salve, chat! Ótima live{PDI}" in self.lines(), 5, 0.01)
        time.sleep(0.2)  # one frame drawn with both
        import base64
        raw = os.path.join(self.folder, "page.png")
        with open(raw, "wb") as f:
            f.write(base64.b64decode(self.browser.call("Page.captureScreenshot", format="png")["data"]))
        corner = subprocess.run(["convert", raw, "-format", "%[fx:p{2,2}.a]", "info:"], capture_output=True,
                                text=True, check=True).stdout.strip()
        if corner != "0":
            raise Failure(f"the page's background is not transparent (alpha {corner} in the corner)")
        os.makedirs(self.args.screenshots, exist_ok=True)
        shot = os.path.join(self.args.screenshots, "web_overlay_checkerboard.png")
        width, height = PAGE_SIZE
        subprocess.run(["convert", "-size", f"{width}x{height}", "pattern:checkerboard", raw, "-composite", shot],
                       check=True)
        print(shot)

    def step_restart(self):
        self.stop_app()
        wait_until("the page to see the program gone", lambda: self.browser.evaluate(
            "document.getElementById('overlay').dataset.state") == "connecting", 10, 0.05)
        self.start_app()
        wait_until("the page back on its event stream", lambda: self.browser.evaluate(
            "document.getElementById('overlay').dataset.state") == "open", 20, 0.05)
        wait_until("the TikTok account live again", lambda: self.fakes.ask("tiktok")["opened"] >= 2, 20, 0.1)
        time.sleep(0.5)  # the fake's viewer count, then its on-demand comments
        self.fakes.ask("comment Caio\tvoltei")
        wait_until("a comment after the restart", lambda: f"[TikTok 1] {FSI}Caio{PDI}: {FSI}voltei{PDI}" in self.lines(),
                   10, 0.02)
        lines = self.lines()
        if lines.count(f"[TikTok 1] {FSI}Ana{PDI}: {FSI}{MARKUP}{PDI}") != 1:
            raise Failure(f"the page lost or repeated its lines over the restart: {lines}")

    def measure_cpu(self, seconds):
        time.sleep(2)  # start-up settled
        before, started = cpu_seconds(self.app.pid), time.monotonic()
        time.sleep(seconds)
        used = cpu_seconds(self.app.pid) - before
        percent = 100 * used / (time.monotonic() - started)
        print(f"idle CPU of the program with the page connected: {percent:.3f} % of one core over {seconds} s")
        if percent >= CPU_LIMIT_PERCENT:
            raise Failure(f"the idle program used {percent:.2f} % of a core")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--app", required=True)
    parser.add_argument("--fakes", required=True)
    parser.add_argument("--screenshots", required=True)
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    parser.add_argument("--measure-cpu", type=float, default=0)
    args = parser.parse_args()
    for name in ("app", "fakes", "screenshots"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    for tool in ("Xvfb", "convert", args.chromium):
        if not shutil.which(tool):
            print(f"missing {tool}: run scripts/install-deps.sh", file=sys.stderr)
            return 1

    started = time.monotonic()
    folder = tempfile.mkdtemp(prefix="vocarel_web_overlay_")
    run = Run(args, folder)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("ended by SIGTERM"))
    current = "start"
    try:
        steps = [run.start, run.step_page, run.step_comment, run.step_isolation, run.step_question,
                 run.step_screenshot, run.step_restart]
        if args.measure_cpu:
            steps.append(lambda: run.measure_cpu(args.measure_cpu))
        for step in steps:
            current = getattr(step, "__name__", "measure_cpu")
            step()
            print(f"ok {current} ({time.monotonic() - started:.1f} s)", flush=True)
    except Exception as failure:
        print(f"FAILED in {current}: {failure if isinstance(failure, Failure) else repr(failure)}", file=sys.stderr)
        for name in ("app_output.log", "chromium.log", "fakes.log"):
            path = os.path.join(folder, name)
            if os.path.exists(path):
                with open(path, encoding="utf-8", errors="replace") as f:
                    print(f"--- {name}\n{f.read()[-4000:]}", file=sys.stderr)
        return 1
    finally:
        if run.browser:
            run.browser.stop()
        run.stop_app()
        run.processes.stop_all()
        shutil.rmtree(folder, ignore_errors=True)
    print(f"passed in {time.monotonic() - started:.1f} s: the comment reached the page "
          f"{run.comment_delay * 1000:.0f} ms after the fake sent it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
