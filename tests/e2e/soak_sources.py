#!/usr/bin/env python3
"""A long whole-app run of the three live sources: the real program on a private X server,
two TikTok accounts and a YouTube channel on the fakes of soak_fakes (127.0.0.1 only), for
a number of minutes. The first TikTok account's connection is cut once past half-way; the
YouTube chat is closed and reopened by the program itself every 180 s.

  soak_sources.py --app build/default/vocarel --fakes build/default/tests/e2e/soak_fakes \
                  --minutes 30 --display :121 --artifacts artifacts/soak

Every 5 s the three cards' status lines are read through the accessibility bus; at the end
the speech debug log and the activity log are searched for every numbered comment. The run
fails when a card read "Erro", a comment was read twice or is missing, or the program ended.
"""

import argparse
import collections
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from e2e_atspi import Accessibility  # noqa: E402
from e2e_desktop import Failure, Processes, require_tools, start_buses, wait_until  # noqa: E402

# The main window's title ends with the version; the overlay's title does not start like this.
MAIN_TITLE_START = "Zephra42 Vocarel v"
CARDS = (("tiktok", "TikTok"), ("tiktok2", "TikTok 2"), ("youtube", "YouTube"))
SETTINGS = {
    "language": "pt",
    "tiktok": {"enabled": True, "handle": "@soak_a"},
    "tiktok2": {"enabled": True, "handle": "@soak_b"},
    # Pasted the way a browser shows it: the card must watch @canal.
    "youtube": {"enabled": True, "handle": "https://www.youtube.com/@canal/live"},
    "read_comments": True,
    "read_follows": True,
    "read_gifts": True,
    "announce_name": True,
    "voice_tiktok": "roa/pt-BR",
    "voice_youtube": "roa/pt-BR",
    "rate": 300,
    "volume": 1.0,
    "overlay_enabled": True,
    "overlay_alpha": 0.85,
    "overlay_geometry": "420x260+1480+100",
    "voice_commands_enabled": False,
    "voice_commands_consent": False,
}
# The comment words of soak_fakes per platform key.
WORDS = {"tiktok": "contaa", "tiktok2": "contab", "youtube": "youtube"}
SENT_KEYS = {"tiktok": "tiktok_a", "tiktok2": "tiktok_b", "youtube": "youtube"}
# A comment sent this close to the end may still be on its way.
IN_FLIGHT = 2


class Fakes:
    def __init__(self, processes, program, minutes, log_path):
        self._log = open(log_path, "wb")
        self._process = processes.start([program, str(minutes)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self._log)
        self.urls = self._read()

    def _read(self, timeout_s=10):
        ready, _, _ = select.select([self._process.stdout], [], [], timeout_s)
        line = self._process.stdout.readline() if ready else b""
        if not line:
            raise Failure("soak_fakes gave no answer (exit code %s)" % self._process.poll())
        return json.loads(line)

    def sent(self):
        self._process.stdin.write(b"sent\n")
        self._process.stdin.flush()
        return self._read()


def status_labels(a11y):
    wait_until("the program on the accessibility bus", lambda: a11y.find_application("Vocarel"), 30, 0.3)
    root = a11y.tree()
    main = next((w for w in root.children if w.name.startswith(MAIN_TITLE_START)), None)
    if main is None:
        raise Failure(f"no main window on the accessibility bus: {root.children}")
    labels = {}
    for card, title in CARDS:
        title_label = next(n for n in main.descendants() if n.role == "label" and n.name == title)
        frame = title_label.ancestor("frame")
        labels[card] = [n for n in frame.descendants() if n.role == "label"][-1].path
    log_box = None
    for combo in (n for n in main.descendants() if n.role == "combo box"):
        if [n.name for n in combo.descendants() if n.role == "list item"] == ["TikTok", "YouTube", "Twitch", "Kick"]:
            panel = combo.parent.parent.children
            log_box = panel[panel.index(combo.parent) - 1].path
    return labels, log_box


def numbers_in(lines, pattern):
    counts = collections.Counter()
    for line in lines:
        for match in pattern.finditer(line):
            counts[int(match.group(1))] += 1
    return counts


def check_comments(platform, counts, sent, where):
    problems = []
    twice = sorted(n for n, c in counts.items() if c > 1)
    if twice:
        problems.append(f"{platform}: read more than once in the {where}: {twice[:20]}")
    missing = [n for n in range(1, max(0, sent - IN_FLIGHT) + 1) if counts[n] == 0]
    if missing:
        problems.append(f"{platform}: missing from the {where}: {missing[:20]} ({len(missing)} in all)")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--app", required=True)
    parser.add_argument("--fakes", required=True)
    parser.add_argument("--minutes", type=float, default=30)
    parser.add_argument("--display", default=":121")
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    for name in ("app", "fakes", "artifacts"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    require_tools("Xvfb", "dbus-daemon", "dbus-send")
    os.makedirs(args.artifacts, exist_ok=True)
    minutes = max(1, int(round(args.minutes)))

    folder = tempfile.mkdtemp(prefix="vocarel_soak_")
    home = os.path.join(folder, "home")
    os.makedirs(os.path.join(home, "Zephra42Vocarel"))
    runtime = os.path.join(folder, "run")
    os.makedirs(runtime, mode=0o700)
    with open(os.path.join(home, "Zephra42Vocarel", "config.json"), "w", encoding="utf-8") as f:
        json.dump(SETTINGS, f, indent=2)
    debug_log = os.path.join(runtime, "Zephra42Vocarel", "vocarel_tts_debug.log")
    app_output = os.path.join(args.artifacts, "app_output.log")
    timeline_path = os.path.join(args.artifacts, "statuses.log")

    processes = Processes()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("ended by SIGTERM"))
    problems = []
    try:
        with open(os.path.join(folder, "xvfb.log"), "wb") as log:
            processes.start(["Xvfb", args.display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"],
                            stdout=log, stderr=subprocess.STDOUT)
        socket = "/tmp/.X11-unix/X" + args.display.lstrip(":")
        wait_until("the X server", lambda: os.path.exists(socket), 15, 0.1)
        base_env = {k: v for k, v in os.environ.items() if not k.lower().endswith("_proxy")}
        base_env.update(DISPLAY=args.display, HOME=home, XDG_RUNTIME_DIR=runtime, TMPDIR=home, LANG="C.UTF-8",
                        NO_PROXY="127.0.0.1,localhost", no_proxy="127.0.0.1,localhost")
        session_bus, a11y_bus = start_buses(processes, folder, base_env)
        a11y = Accessibility(a11y_bus)
        fakes = Fakes(processes, args.fakes, minutes, os.path.join(args.artifacts, "fakes.log"))
        # Nothing listens on port 9 of this machine: the online services stay unreachable.
        app_env = dict(base_env, APPDATA=home, DBUS_SESSION_BUS_ADDRESS=session_bus, QT_QPA_PLATFORM="xcb",
                       QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE="/dev/null",
                       VOCAREL_TIKTOK_WEB_URL=fakes.urls["tiktok"], VOCAREL_TIKTOK_API_URL=fakes.urls["tiktok"],
                       VOCAREL_TIKTOK_SIGN_URL=fakes.urls["tiktok"], VOCAREL_YOUTUBE_BASE_URL=fakes.urls["youtube"],
                       VOCAREL_EDGE_TTS_URL="ws://127.0.0.1:9/", VOCAREL_SPEECH_URL="http://127.0.0.1:9/")
        with open(app_output, "wb") as out:
            app = processes.start([args.app], env=app_env, stdout=out, stderr=subprocess.STDOUT,
                                  stop_signal=signal.SIGKILL, cwd=folder)
        labels, log_box = status_labels(a11y)

        started = time.monotonic()
        end = started + minutes * 60
        seen = {card: collections.Counter() for card, _ in CARDS}
        last = {}
        with open(timeline_path, "w", encoding="utf-8") as timeline:
            while time.monotonic() < end:
                if app.poll() is not None:
                    raise Failure(f"the program ended by itself with exit code {app.returncode}")
                at = time.monotonic() - started
                for card, path in labels.items():
                    text = a11y.name(path) or ""
                    word = text.split(" \u2014 ")[0]
                    seen[card][word] += 1
                    if last.get(card) != text:
                        timeline.write(f"{at:7.1f} s  {card:8} {text}\n")
                        timeline.flush()
                        last[card] = text
                    if word == "Erro":
                        problems.append(f"{at:.0f} s: the {card} card reads {text!r}")
                time.sleep(5)

        sent = fakes.sent()
        time.sleep(3)  # what was sent last reaches the log
        with open(debug_log, encoding="utf-8") as f:
            debug_lines = f.read().splitlines()
        log_lines = (a11y.text(log_box) or "").splitlines() if log_box else []
        for platform, word in WORDS.items():
            pattern = re.compile(r"\b" + word + r" numero (\d+)\b")
            platform_debug = [line for line in debug_lines if f"platform={platform} " in line]
            problems += check_comments(platform, numbers_in(platform_debug, pattern), sent[SENT_KEYS[platform]],
                                       "speech debug log")
            platform_log = [line for line in log_lines if f"({platform}/" in line]
            problems += check_comments(platform, numbers_in(platform_log, pattern), sent[SENT_KEYS[platform]],
                                       "activity log")
        if sent["tiktok_sockets"] < 3:
            problems.append(f"the cut TikTok connection was not opened again: {sent['tiktok_sockets']} sockets")
        if sent["youtube_rejected"]:
            problems.append(f"the YouTube fake refused {sent['youtube_rejected']} continuations")
        with open(os.path.join(args.artifacts, "tts_debug.log"), "w", encoding="utf-8") as f:
            f.write("\n".join(debug_lines) + "\n")

        print(f"ran {minutes} min; comments sent {sent}")
        for card, _ in CARDS:
            total = sum(seen[card].values())
            shares = ", ".join(f"{word} {100.0 * n / total:.1f}%" for word, n in seen[card].most_common())
            print(f"  {card:8} status samples: {shares}")
        for platform in WORDS:
            read = len([line for line in debug_lines if f"platform={platform} " in line])
            print(f"  {platform:8} phrases queued: {read}")
        print(f"  status changes: {timeline_path}")
    except Failure as failure:
        problems.append(str(failure))
    finally:
        processes.stop_all()
        shutil.rmtree(folder, ignore_errors=True)
    for problem in problems:
        print("PROBLEM: " + problem, file=sys.stderr)
    print("FAILED" if problems else "passed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
