#!/usr/bin/env python3
"""The Windows program as a streamer gets it: its installer run silently in a Wine prefix of
its own, the installed vocarel.exe started on a private X server against the fakes of
e2e_fakes (on 127.0.0.1; Wine's programs reach the Linux ones there), and the uninstaller.

  run_wine_app.py --installer build/packages/vocarel-V-windows-x64-setup.exe \
                  --fakes build/default/tests/e2e/e2e_fakes \
                  --mp3 tests/speech/fixtures/tone_440hz_500ms.mp3 --artifacts artifacts/windows-app

Wine has no accessibility bus to read the window through, so the checks read what the
program writes in the prefix (the activity file and config.json in %APPDATA%, the speech
debug log in %TEMP%\\Zephra42Vocarel), what the fakes were asked, the audio SDL's disk
driver wrote, and the X windows' titles. The voices are the online ones through the fake:
Wine's SAPI has no voice to render with. Screenshots of the window go to the artifacts folder.
"""

import argparse
import glob
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # keep the source folder clean of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e_audio  # noqa: E402
from e2e_desktop import Failure, Fatal, Processes, Screen, require_tools, start_xvfb, wait_until  # noqa: E402

SCREEN_WIDTH, SCREEN_HEIGHT = 1920, 1080
MAIN_TITLE = "Zephra42 Vocarel v1.04"
TIME = r"\[\d\d:\d\d:\d\d\] "
CLOSE_LIMIT_S = 15.0
ONLINE_VOICE = "edge:pt-BR-FranciscaNeural"
SETTINGS = {
    "language": "pt",
    "tiktok": {"enabled": True, "handle": "@Streamer_A"},
    "tiktok2": {"enabled": False, "handle": ""},
    "youtube": {"enabled": True, "handle": "canal"},
    "read_comments": True,
    "read_follows": True,
    "read_gifts": True,
    "announce_name": True,
    "voice_tiktok": ONLINE_VOICE,
    "voice_youtube": ONLINE_VOICE,
    "rate": 260,
    "volume": 1.0,
    "overlay_enabled": False,
    "voice_commands_enabled": False,
    "voice_commands_consent": False,
}
# Without a window manager every quit of a Wine program waits about 2 s for one (Managed=N
# ends that); the fonts Windows programs ask for are mapped to one that is installed.
WINE_SETTINGS = r"""Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
"Decorated"="N"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Segoe UI"="DejaVu Sans"
"Tahoma"="DejaVu Sans"
"MS Shell Dlg"="DejaVu Sans"
"MS Shell Dlg 2"="DejaVu Sans"
"""
# The "Ler comentarios" box is the first check box of the options panel below the cards. Wine
# has no accessibility bus to find it by, so it is found in a picture of the window: the first
# red run at least this wide in the window's left band (the cards' status dots are narrower).
READ_COMMENTS_BAND_X = (15, 90)
READ_COMMENTS_BELOW_Y = 40
CHECK_BOX_MIN_RUN = 12
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zephra42Vocarel"


def read_ppm(data):
    """(width, height, RGB bytes) of a binary PPM picture with 8-bit samples."""
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    if fields[0] != b"P6" or fields[3] != b"255":
        raise Failure("the window's picture is not an 8-bit PPM")
    return int(fields[1]), int(fields[2]), data[pos + 1:]


def iso(text):
    return "\u2068" + text + "\u2069"


class Wine:
    """A private prefix and its wineserver, started first with its output in files (a first
    wine command writing into a pipe can leave the reader waiting), ended by its own id."""

    def __init__(self, processes, folder, display):
        self.prefix = os.path.join(folder, "prefix")
        self.log = open(os.path.join(folder, "wine.log"), "ab")
        self.env = {k: v for k, v in os.environ.items() if not k.lower().endswith("_proxy")}
        self.env.update(WINEPREFIX=self.prefix, WINEARCH="win64", WINEDEBUG="-all", DISPLAY=display,
                        LANG="C.UTF-8", WINEDLLOVERRIDES="mscoree,mshtml=", NO_PROXY="127.0.0.1,localhost",
                        no_proxy="127.0.0.1,localhost")
        os.makedirs(self.prefix)
        processes.start(["wineserver", "--foreground", "--persistent"], env=self.env, stdout=self.log,
                        stderr=subprocess.STDOUT)
        self.processes = processes

    def run(self, *argv, timeout_s=120, env=None):
        # Output through a file, never a pipe: the services a wine command starts keep its
        # standard output open after it ends.
        with tempfile.TemporaryFile() as out:
            result = subprocess.run(["wine", *argv], env=dict(self.env, **(env or {})), stdin=subprocess.DEVNULL,
                                    stdout=out, stderr=self.log, timeout=timeout_s)
            out.seek(0)
            return result.returncode, out.read().decode("utf-8", "replace")

    def start(self, argv, env, output):
        return self.processes.start(["wine", *argv], env=dict(self.env, **env), stdin=subprocess.DEVNULL,
                                    stdout=output, stderr=subprocess.STDOUT, stop_signal=signal.SIGKILL)

    def folder(self, variable):
        """The Linux path of a folder the Windows environment names (APPDATA, TEMP, ...)."""
        code, out = self.run("cmd", "/c", "echo", f"%{variable}%", timeout_s=60)
        windows_path = out.strip()
        if code != 0 or not windows_path or "%" in windows_path:
            raise Failure(f"%{variable}% is not set in the Wine prefix ({out!r})")
        code, out = self.run("winepath", "-u", windows_path, timeout_s=60)
        if code != 0 or not out.strip():
            raise Failure(f"winepath cannot map {windows_path!r}")
        return out.strip()

    def registry_value(self, key, name):
        code, out = self.run("reg", "query", key, "/v", name, timeout_s=30)
        if code != 0:
            return None
        match = re.search(r"^\s*" + re.escape(name) + r"\s+REG_\w+\s+(.*?)\s*$", out, re.M)
        return match.group(1) if match else None


class Fakes:
    def __init__(self, processes, program, mp3, log_path):
        self._log = open(log_path, "wb")
        self._process = processes.start([program, mp3], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self._log)
        self.urls = self._read()

    def _read(self):
        line = self._process.stdout.readline()
        if not line:
            raise Failure(f"e2e_fakes gave no answer (exit code {self._process.poll()})")
        return json.loads(line)

    def ask(self, command):
        self._process.stdin.write((command + "\n").encode())
        self._process.stdin.flush()
        return self._read()

    def spoken_online(self):
        said = []
        for ssml in self.ask("edge")["ssml"]:
            match = re.search(r"<prosody [^>]*>(.*?)</prosody>", ssml, re.S)
            if match:
                said.append(match.group(1))
        return said


class Run:
    def __init__(self, args, folder):
        self.args = args
        self.folder = folder
        self.processes = Processes()
        self.times = {}
        self.shots = 0
        self.app = None
        self.screen = None
        self.wine = None
        self.audio = os.path.join(folder, "audio.raw")
        self.app_output = os.path.join(args.artifacts, "app_output.log")

    # --- where the program keeps things in the prefix ------------------------------------

    def install_dir(self):
        return os.path.join(self.local_appdata, "Programs", "Vocarel")

    def settings_dir(self):
        return os.path.join(self.appdata, "Zephra42Vocarel")

    def shortcut(self):
        return os.path.join(self.appdata, "Microsoft", "Windows", "Start Menu", "Programs", "Vocarel.lnk")

    def debug_lines(self):
        if self.app is not None and self.app.poll() is not None and self.app.returncode != 0:
            raise Fatal(f"the program ended by itself with exit code {self.app.returncode}")
        path = os.path.join(self.temp, "Zephra42Vocarel", "vocarel_tts_debug.log")
        try:
            with open(path, encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def activity_lines(self):
        lines = []
        for path in sorted(glob.glob(os.path.join(self.settings_dir(), "activity-*.log"))):
            with open(path, "rb") as f:
                lines += f.read().decode("utf-8").splitlines()
        return lines

    def shot(self, name, window="root"):
        self.shots += 1
        self.screen.screenshot(f"{self.shots:02d}_{name}.png", window)

    def running(self):
        code = self.app.poll()
        if code is not None:
            raise Fatal(f"the program ended by itself with exit code {code}")
        return True

    # --- the story -----------------------------------------------------------------------

    def step_prefix(self):
        display = start_xvfb(self.processes, SCREEN_WIDTH, SCREEN_HEIGHT, os.path.join(self.folder, "xvfb.log"))
        self.screen = Screen(display, self.args.artifacts)
        self.wine = Wine(self.processes, self.folder, display)
        code, _ = self.wine.run("wineboot", "--init", timeout_s=240)
        if code != 0:
            raise Failure(f"wineboot --init failed with exit code {code}")
        settings = os.path.join(self.folder, "wine-settings.reg")
        with open(settings, "w", encoding="utf-8") as f:
            f.write(WINE_SETTINGS)
        code, _ = self.wine.run("regedit", "/S", settings)
        if code != 0:
            raise Failure(f"regedit of the Wine settings failed with exit code {code}")
        self.appdata = self.wine.folder("APPDATA")
        self.local_appdata = self.wine.folder("LOCALAPPDATA")
        self.temp = self.wine.folder("TEMP")

    def step_install(self):
        code, _ = self.wine.run(self.args.installer, "/S", timeout_s=120)
        if code != 0:
            raise Failure(f"the installer ended with exit code {code}")
        exe = os.path.join(self.install_dir(), "vocarel.exe")
        for path in (exe, os.path.join(self.install_dir(), "platforms", "qwindows.dll"),
                     os.path.join(self.install_dir(), "uninstall.exe"),
                     os.path.join(self.install_dir(), "LICENSE.txt"),
                     os.path.join(self.install_dir(), "THIRD-PARTY.txt"), self.shortcut()):
            if not os.path.isfile(path):
                raise Failure(f"the installer did not make {path}")
        repo = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        for shipped, original in (("LICENSE.txt", "LICENSE"), ("THIRD-PARTY.txt", "THIRD-PARTY.md")):
            with open(os.path.join(self.install_dir(), shipped), "rb") as a, open(os.path.join(repo, original), "rb") as b:
                if a.read() != b.read():
                    raise Failure(f"the installed {shipped} is not the repository's {original}")
        location = self.wine.registry_value(UNINSTALL_KEY, "InstallLocation")
        uninstall = self.wine.registry_value(UNINSTALL_KEY, "UninstallString")
        if not location or not location.lower().endswith(r"\appdata\local\programs\vocarel"):
            raise Failure(f"the uninstall entry's InstallLocation is {location!r}")
        if not uninstall or "uninstall.exe" not in uninstall:
            raise Failure(f"the uninstall entry's UninstallString is {uninstall!r}")
        # The settings folder as a streamer's older version would have left it.
        os.makedirs(self.settings_dir())
        with open(os.path.join(self.settings_dir(), "config.json"), "w", encoding="utf-8", newline="\n") as f:
            json.dump(SETTINGS, f, indent=2, ensure_ascii=False)

    def step_start(self):
        args = self.args
        self.fakes = Fakes(self.processes, args.fakes, args.mp3, os.path.join(self.folder, "fakes.log"))
        urls = self.fakes.urls
        env = {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": "Z:" + self.audio.replace("/", "\\"),
               "VOCAREL_TIKTOK_WEB_URL": urls["tiktok"], "VOCAREL_TIKTOK_API_URL": urls["tiktok"],
               "VOCAREL_TIKTOK_SIGN_URL": urls["tiktok"], "VOCAREL_YOUTUBE_BASE_URL": urls["youtube"],
               "VOCAREL_EDGE_TTS_URL": urls["edge"], "VOCAREL_SPEECH_URL": urls["speech"]}
        started = time.monotonic()
        with open(self.app_output, "wb") as out:
            self.app = self.wine.start([os.path.join(self.install_dir(), "vocarel.exe")], env, out)
        windows = wait_until("the main window",
                             lambda: self.running() and self.screen.windows_named("^" + re.escape(MAIN_TITLE) + "$"),
                             60, 0.2)
        self.startup_s = time.monotonic() - started
        self.main_window = windows[0]
        time.sleep(1.0)  # the first paint
        self.shot("started")

    def wait_debug(self, platform, kind, quoted_phrase, timeout_s=30):
        line = re.compile(TIME + re.escape(f"lang=pt platform={platform} kind={kind} phrase={quoted_phrase}") + "$")
        found = wait_until(f"the speech debug line of {quoted_phrase}",
                           lambda: [l for l in self.debug_lines() if line.match(l)], timeout_s)
        if len(found) != 1:
            raise Failure(f"the phrase {quoted_phrase} was queued {len(found)} times: {found}")

    def wait_activity(self, platform, tag, author, text, timeout_s=30):
        line = re.compile(TIME + re.escape(f"({platform}/{tag}) {iso(author)}: {iso(text)}") + "$")
        wait_until(f"the activity line ({platform}/{tag}) {author}: {text}",
                   lambda: self.running() and [l for l in self.activity_lines() if line.match(l)], timeout_s)

    def step_live(self):
        # The TikTok card connected: the program entered the first account's room.
        wait_until("the TikTok connection",
                   lambda: self.running() and 7300000000000000001 in self.fakes.ask("tiktok")["entered_rooms"], 30)
        self.wait_activity("tiktok", "comentario", "Ana", "vc e demais kkkk")
        self.wait_activity("tiktok", "presente", "Bia", "enviou 3x Rosa")
        self.wait_activity("tiktok", "seguidor", "Caio", "comecou a seguir")
        # The YouTube card connected once its chat's comment reaches the activity file.
        self.fakes.ask("youtube-comment Bia\toi do youtube")
        self.wait_activity("youtube", "comentario", "Bia", "oi do youtube")

        self.wait_debug("tiktok", "comment", "'Ana disse: voce e demais hahaha'")
        self.wait_debug("tiktok", "gift", "'Bia enviou 3x Rosa'")
        self.wait_debug("youtube", "comment", "'Bia disse: oi do youtube'")
        for phrase in ("Ana disse: voce e demais hahaha", "Bia disse: oi do youtube"):
            wait_until(f"the online voice to be asked for {phrase!r}",
                       lambda: self.running() and phrase in self.fakes.spoken_online(), 30)
        wait_until("speech in the audio output",
                   lambda: e2e_audio.non_silent_samples(self.audio) > e2e_audio.RATE_HZ * e2e_audio.CHANNELS, 30, 0.5)
        self.audio_total = e2e_audio.non_silent_samples(self.audio)
        self.shot("live")
        self.shot("live_window", self.main_window)

    def step_change_setting(self):
        # Wine has no accessibility bus to find the control by, so the "read comments" box is
        # clicked where it stands in the window (below the cards, first in the options panel).
        left, top, _, _ = self.screen.geometry(self.main_window)
        box = self.read_comments_box()
        self.screen.click(left + box[0], top + box[1])

        def stored():
            self.running()
            try:
                with open(os.path.join(self.settings_dir(), "config.json"), encoding="utf-8") as f:
                    return json.load(f).get("read_comments") is False
            except (OSError, ValueError):
                return False
        try:
            wait_until("read_comments switched off in config.json", stored, 10)
        except Failure as failure:
            raise Failure(f"{failure}; the click at {box} in the window may have missed the box "
                          "(see the screenshot)") from None
        self.shot("setting_changed", self.main_window)

    def read_comments_box(self):
        """The centre of the "Ler comentarios" check box, in window coordinates."""
        width, height, pixels = read_ppm(self.screen.picture(self.main_window))

        def red(x, y):
            i = (y * width + x) * 3
            return pixels[i] >= 150 and pixels[i + 1] <= 100 and pixels[i + 2] <= 100
        for y in range(READ_COMMENTS_BELOW_Y, height):
            run = 0
            for x in range(READ_COMMENTS_BAND_X[0], min(READ_COMMENTS_BAND_X[1], width)):
                run = run + 1 if red(x, y) else 0
                if run >= CHECK_BOX_MIN_RUN:
                    start = end = x - run + 1
                    while end < width and red(end, y):
                        end += 1
                    return (start + end) // 2, y + (end - start) // 2
        raise Failure("no check box found in the window's picture (see the screenshot)")

    def step_close(self):
        asked = time.monotonic()
        self.screen.request_close(self.main_window)
        try:
            code = self.app.wait(timeout=CLOSE_LIMIT_S)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program was still running {CLOSE_LIMIT_S:.0f} s after the close request")
        self.close_s = time.monotonic() - asked
        if code != 0:
            raise Failure(f"the program ended with exit code {code}")
        with open(os.path.join(self.settings_dir(), "config.json"), "rb") as f:
            raw = f.read()
        # The settings file is written with Windows line endings, every one of them.
        line_ends, crlf = raw.count(b"\n"), raw.count(b"\r\n")
        if line_ends < 2 or crlf != line_ends:
            raise Failure(f"config.json has {line_ends} line ends, {crlf} of them CRLF")
        stored = json.loads(raw.decode("utf-8"))
        if (stored.get("tiktok", {}).get("handle") != "@Streamer_A" or stored.get("voice_youtube") != ONLINE_VOICE
                or stored.get("read_comments") is not False):
            raise Failure(f"config.json lost the settings it was started with: {stored}")
        self.config_bytes = raw

    def step_upgrade(self):
        # The same installer over the installed program: in place, one uninstall entry, the
        # settings untouched.
        code, _ = self.wine.run(self.args.installer, "/S", timeout_s=120)
        if code != 0:
            raise Failure(f"the installer over the installed program ended with exit code {code}")
        if not os.path.isfile(os.path.join(self.install_dir(), "vocarel.exe")):
            raise Failure("the program is missing after installing over it")
        with open(os.path.join(self.settings_dir(), "config.json"), "rb") as f:
            if f.read() != self.config_bytes:
                raise Failure("installing over the program changed config.json")

    def step_uninstall(self):
        uninstaller = os.path.join(self.install_dir(), "uninstall.exe")
        code, _ = self.wine.run(uninstaller, "/S", timeout_s=60)
        if code != 0:
            raise Failure(f"the uninstaller ended with exit code {code}")
        # NSIS's uninstaller runs from a copy of itself in %TEMP%, so it may still be working.
        wait_until("the program folder to go", lambda: not os.path.exists(self.install_dir()), 30, 0.2)
        if os.path.exists(self.shortcut()):
            raise Failure("the Start-menu shortcut is still there after uninstalling")
        if self.wine.registry_value(UNINSTALL_KEY, "DisplayName") is not None:
            raise Failure("the uninstall entry is still there after uninstalling")
        with open(os.path.join(self.settings_dir(), "config.json"), "rb") as f:
            if f.read() != self.config_bytes:
                raise Failure("the uninstaller changed or removed config.json")
        if not self.activity_lines():
            raise Failure("the uninstaller removed the activity files")

    def report_failure(self, step):
        if self.screen is not None:
            self.screen.screenshot(f"failed_{step}.png")
        for title, read in (("speech debug log", lambda: "\n".join(self.debug_lines())),
                            ("activity files", lambda: "\n".join(self.activity_lines())),
                            ("program output", lambda: open(self.app_output, encoding="utf-8", errors="replace").read())):
            try:
                print(f"--- {title}\n{read()}", file=sys.stderr)
            except Exception as error:  # the program or the prefix may be gone; say so and go on
                print(f"--- {title}: unreadable ({error})", file=sys.stderr)

    def keep_files(self):
        for path in (os.path.join(self.folder, "fakes.log"), os.path.join(self.folder, "wine.log")):
            if os.path.exists(path):
                shutil.copy(path, os.path.join(self.args.artifacts, os.path.basename(path)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--installer", required=True)
    parser.add_argument("--fakes", required=True)
    parser.add_argument("--mp3", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    for name in ("installer", "fakes", "mp3", "artifacts"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    require_tools("Xvfb", "xdotool", "import", "wine", "wineserver")
    os.makedirs(args.artifacts, exist_ok=True)
    for old in os.listdir(args.artifacts):
        if old.endswith((".png", ".log")):
            os.remove(os.path.join(args.artifacts, old))

    started = time.monotonic()
    folder = tempfile.mkdtemp(prefix="vocarel_wine_")
    run = Run(args, folder)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("ended by SIGTERM"))
    current = "prefix"
    try:
        for step in (run.step_prefix, run.step_install, run.step_start, run.step_live, run.step_change_setting, run.step_close,
                     run.step_upgrade, run.step_uninstall):
            current = step.__name__[len("step_"):]
            step_started = time.monotonic()
            step()
            run.times[current] = time.monotonic() - step_started
            print(f"ok {current} ({run.times[current]:.1f} s)", flush=True)
    except Exception as failure:  # a failed check, or the run itself broke: show what there is
        print(f"FAILED in step {current}: {failure if isinstance(failure, Failure) else repr(failure)}",
              file=sys.stderr)
        run.report_failure(current)
        return 1
    finally:
        run.processes.stop_all()
        run.keep_files()
        shutil.rmtree(folder, ignore_errors=True)
    print(f"passed in {time.monotonic() - started:.1f} s: the window came {run.startup_s:.1f} s after the start, "
          f"closing took {run.close_s * 1000:.0f} ms, {run.audio_total} non-silent samples written; "
          f"screenshots in {args.artifacts}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
