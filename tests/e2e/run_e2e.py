#!/usr/bin/env python3
"""Vocarel end to end: the real program on a private X server, with SDL's disk audio
driver and every network endpoint on the fakes of e2e_fakes (127.0.0.1 only), used as a
streamer would use it.

  run_e2e.py --app build/x/ui/vocarel --fakes build/x/tests/e2e/e2e_fakes \
             --mp3 tests/speech/fixtures/tone_440hz_500ms.mp3 --artifacts artifacts/e2e

The story: a prepared settings folder (Portuguese, the first TikTok account and the
YouTube channel switched on, the overlay shown); both go live, and a comment, a gift
streak, a follow, a share, a repeated comment and a YouTube comment arrive. Twitch and Kick
are read beside them: a comment on each before and after a Twitch RECONNECT and a dropped Kick
socket (Kick sending one again), each logged and on the overlay once, spoken once in the order it
came with its narrator's voice, and Kick's chat room kept in config.json. The YouTube
chat then ends; the streamer switches the interface to English in the language menu,
types the second TikTok account into its card and switches it on, and sends a test
message. Before the drop, the reading rules are tried on YouTube comments (an ignored user,
a chat command, a banned word in each of its actions, the channel's speaker toggled off) and
the speech queue is paused, cleared, resumed and skipped with its buttons. 25 s after the
drop the alert is heard; finally the window is closed the way a
window manager closes it. Each step leaves a screenshot in the artifacts folder, and the
checks read the speech debug log, config.json, what the online voice service was asked
to say, the audio written, and the texts of the main window and the overlay through the
accessibility bus.
"""

import argparse
import html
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

sys.dont_write_bytecode = True  # keep the source folder clean of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e_audio  # noqa: E402
from e2e_atspi import Accessibility  # noqa: E402
from e2e_desktop import (Failure, Fatal, ForeignWindow, Processes, Screen, require_tools, start_buses,  # noqa: E402
                         start_xvfb, wait_until)

SCREEN_WIDTH, SCREEN_HEIGHT = 1920, 1080
MAIN_TITLE = "Zephra42 Vocarel v1.04"
# Words of the Portuguese phrases that an English line must never hold.
PORTUGUESE_WORDS = {"disse", "enviou", "assinou", "assina", "inscreveu", "perguntou", "curtidas", "membro",
                    "seguir", "comecou", "obrigado", "meses", "pergunta", "inscrição", "presente"}
OVERLAY_TITLE = "Vocarel - Overlay"
OVERLAY_GEOMETRY = (1480, 100, 420, 260)  # right of the centred main window: clicks never land on it
TIME = r"\[\d\d:\d\d:\d\d\] "


def iso(text):
    """A name or a message as the log and the overlay show it: in an isolate of its own."""
    return "\u2068" + text + "\u2069"
# Stopping a connected TikTok account may take up to 5 s each; the rest of the close is quick.
CLOSE_LIMIT_S = 12.0
LIVE_DROPPED_S = 25.0

SETTINGS = {
    "language": "pt",
    "tiktok": {"enabled": True, "handle": "@Streamer_A"},  # the card's "@" and case are the user's
    "tiktok2": {"enabled": False, "handle": ""},
    "youtube": {"enabled": True, "handle": "canal"},
    "read_comments": True,
    "read_follows": True,
    "read_gifts": True,
    "announce_name": True,
    "voice_tiktok": "roa/pt-BR",  # the local synthesizer
    "voice_youtube": "edge:pt-BR-FranciscaNeural",  # the online voice service
    "rate": 260,
    "volume": 1.0,
    "overlay_enabled": True,
    "overlay_alpha": 0.85,
    "overlay_geometry": "{2}x{3}+{0}+{1}".format(*OVERLAY_GEOMETRY),
    "voice_commands_enabled": False,
    "voice_commands_consent": False,
    "ignored_users": ["@Bot_Chato"],
    "banned_words": ["feio"],
    "banned_words_action": "remove",
    "hotkeys": {"skip": "Ctrl+Alt+K", "pause": "Ctrl+Alt+J"},
    "twitch": {"enabled": True, "handle": "streamer_t"},
    "voice_twitch": "edge:pt-BR-AntonioNeural",
    "kick": {"enabled": True, "handle": "https://kick.com/Streamer_K", "chatroom_id": ""},
    "voice_kick": "edge:pt-BR-FranciscaNeural",
}
# A test message long enough to be cut at the spoken limit and still speak for seconds.
LONG_TEST_MESSAGE = " ".join(["palavra"] * 40)


class Fakes:
    """The e2e_fakes process: one JSON answer line per command line."""

    def __init__(self, processes, program, mp3, log_path):
        self._log = open(log_path, "wb")
        self._process = processes.start([program, mp3], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self._log)
        self.urls = self._read()

    def _read(self, timeout_s=10):
        ready, _, _ = select.select([self._process.stdout], [], [], timeout_s)
        line = self._process.stdout.readline() if ready else b""
        if not line:
            raise Failure("e2e_fakes gave no answer (exit code %s)" % self._process.poll())
        return json.loads(line)

    def ask(self, command):
        self._process.stdin.write((command + "\n").encode())
        self._process.stdin.flush()
        return self._read()

    def spoken_online(self):
        """(voice, rate, text) of every phrase the online voice service was asked to speak."""
        said = []
        for ssml in self.ask("edge")["ssml"]:
            match = re.search(r"<voice name='([^']*)'><prosody pitch='[^']*' rate='([^']*)' volume='[^']*'>(.*?)"
                              r"</prosody>", ssml, re.S)
            if match:
                said.append((html.unescape(match.group(1)), html.unescape(match.group(2)),
                             html.unescape(match.group(3))))
        return said


class Run:
    def __init__(self, args, folder):
        self.args = args
        self.folder = folder
        self.processes = Processes()
        self.fakes = None
        self.app = None
        self.screen = None
        self.a11y = None
        self.ui = {}
        self.steps = []
        self.home = os.path.join(folder, "home")
        self.config_path = os.path.join(self.home, "Zephra42Vocarel", "config.json")
        self.runtime = os.path.join(folder, "run")
        self.debug_log = os.path.join(self.runtime, "Zephra42Vocarel", "vocarel_tts_debug.log")
        self.audio = os.path.join(folder, "audio.raw")
        self.app_output = os.path.join(args.artifacts, "app_output.log")

    # --- looking -------------------------------------------------------------------------

    def running(self):
        code = self.app.poll()
        if code is not None:
            raise Fatal(f"the program ended by itself with exit code {code}")
        return True

    def window(self, title):
        self.running()
        return self.screen.windows_named("^" + re.escape(title) + "$")

    def shot(self, name):
        self.screen.screenshot(f"{len(self.steps) + 1:02d}_{name}.png")
        self.steps.append(name)

    def config(self):
        try:
            with open(self.config_path, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError) as error:
            raise Failure(f"config.json unreadable: {error}")

    def debug_lines(self):
        if self.app is not None and self.app.returncode is None:
            self.running()
        try:
            with open(self.debug_log, encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def log_lines(self):
        return (self.a11y.text(self.ui["log_box"]) or "").splitlines()

    def overlay_lines(self):
        return (self.a11y.text(self.ui["overlay_text"]) or "").splitlines()

    def status(self, card):
        self.running()
        return self.a11y.name(self.ui["status_" + card])

    def signer(self):
        """The sign server a TikTok card names once connected, with the budget of an anonymous one."""
        return self.fakes.urls["tiktok"].split("://", 1)[1].rstrip("/") + ", 5/min, 30/h"

    def wait_status(self, card, expected, timeout_s=20):
        seen = []
        def probe():
            seen.append(self.status(card))
            return seen[-1] == expected
        try:
            wait_until(f"the {card} card to read {expected!r}", probe, timeout_s)
        except Failure as failure:
            raise Failure(f"{failure}; it reads {seen[-1] if seen else None!r}") from None

    def wait_debug(self, lang, platform, kind, quoted_phrase, timeout_s=20):
        """Waits for the speech debug line of one phrase and fails if it is there twice."""
        line = re.compile(TIME + re.escape(f"lang={lang} platform={platform} kind={kind} phrase={quoted_phrase}") + "$")
        found = wait_until(f"the debug line of {quoted_phrase}",
                           lambda: [l for l in self.debug_lines() if line.match(l)], timeout_s)
        if len(found) != 1:
            raise Failure(f"the phrase {quoted_phrase} was queued {len(found)} times: {found}")

    def expect_log(self, platform, tag, author, text):
        line = re.compile(TIME + re.escape(f"({platform}/{tag}) {iso(author)}: {iso(text)}") + "$")
        found = [l for l in self.log_lines() if line.match(l)]
        if len(found) != 1:
            raise Failure(f"activity log: ({platform}/{tag}) {author}: {text} appears {len(found)} times in\n"
                          + "\n".join(self.log_lines()))

    def expect_overlay(self, present=(), absent=()):
        lines = self.overlay_lines()
        for line in present:
            if line not in lines:
                raise Failure(f"overlay lacks {line!r}: {lines}")
        for word in absent:
            if any(word in line for line in lines):
                raise Failure(f"overlay shows {word!r}, which it must not: {lines}")

    def wait_overlay_label(self, label, pattern, timeout_s=10):
        try:
            wait_until(f"the overlay's {label} line to match {pattern!r}",
                       lambda: re.fullmatch(pattern, self.a11y.name(self.ui[label]) or ""), timeout_s)
        except Failure as failure:
            raise Failure(f"{failure}; it reads {self.a11y.name(self.ui[label])!r}") from None

    def say_on_youtube(self, author, text):
        self.fakes.ask(f"youtube-comment {author}\t{text}")

    def wait_log(self, platform, tag, author, text, timeout_s=20):
        line = re.compile(TIME + re.escape(f"({platform}/{tag}) {iso(author)}: {iso(text)}") + "$")
        wait_until(f"the log line ({platform}/{tag}) {author}: {text}",
                   lambda: any(line.match(l) for l in self.log_lines()), timeout_s)

    def expect_never_queued(self, *words):
        for line in self.debug_lines():
            if any(word in line for word in words):
                raise Failure(f"queued for speech, which it must not be: {line}")
        for _, _, text in self.fakes.spoken_online():
            if any(word in text for word in words):
                raise Failure(f"the online voice was asked for {text!r}")

    def click_named(self, role, name, within=None):
        """Clicks the control of that role and accessible name in the main window (or within)."""
        def found():
            self.running()
            tree = within if within is not None else self.a11y.tree()
            return tree.find(role, name)
        node = wait_until(f"the {role} {name!r}", found, 10)
        self.screen.click(*self.a11y.centre(node.path))

    def choose_banned_action(self, item):
        """Opens the reading rules, picks the banned-word action (0 skip, 1 remove, 2 bleep) in
        its menu with the keyboard, and closes them."""
        self.click_named("push button", "Regras de leitura")
        def rules_window():
            self.running()
            tree = self.a11y.tree()
            return next((w for w in tree.children if w.name == "Regras de leitura"), None)
        dialog = wait_until("the reading rules window", rules_window, 10)
        combo = next(c for c in dialog.descendants() if c.role == "combo box"
                     and any(n.name == "Tirar a palavra" for n in c.descendants()))
        self.screen.click(*self.a11y.centre(combo.path))
        time.sleep(0.8)
        # Closed again, the menu keeps the focus; Home and Down choose as the user would.
        self.screen.key("Escape", "Home", *(["Down"] * item))
        self.click_named("push button", "Fechar", dialog)

    def wait_online_phrase(self, text, timeout_s=20):
        def asked():
            self.running()
            return [s for s in self.fakes.spoken_online() if s[2] == text]
        return wait_until(f"the online voice to be asked for {text!r}", asked, timeout_s)

    # --- setting up ----------------------------------------------------------------------

    def start(self):
        args = self.args
        os.makedirs(os.path.join(self.home, "Zephra42Vocarel"))
        runtime = self.runtime
        os.makedirs(runtime, mode=0o700)
        with open(self.config_path, "w", encoding="utf-8") as f:
            json.dump(SETTINGS, f, indent=2, ensure_ascii=False)

        display = start_xvfb(self.processes, SCREEN_WIDTH, SCREEN_HEIGHT, os.path.join(self.folder, "xvfb.log"))
        self.screen = Screen(display, args.artifacts)
        base_env = {k: v for k, v in os.environ.items() if not k.lower().endswith("_proxy")}
        base_env.update(DISPLAY=display, HOME=self.home, XDG_RUNTIME_DIR=runtime, TMPDIR=self.home,
                        LANG="C.UTF-8", NO_PROXY="127.0.0.1,localhost", no_proxy="127.0.0.1,localhost")
        session_bus, a11y_bus = start_buses(self.processes, self.folder, base_env)
        self.a11y = Accessibility(a11y_bus)

        self.fakes = Fakes(self.processes, args.fakes, args.mp3, os.path.join(self.folder, "fakes.log"))
        urls = self.fakes.urls
        app_env = dict(base_env, APPDATA=self.home, DBUS_SESSION_BUS_ADDRESS=session_bus,
                       QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=self.audio,
                       VOCAREL_TIKTOK_WEB_URL=urls["tiktok"], VOCAREL_TIKTOK_API_URL=urls["tiktok"],
                       VOCAREL_TIKTOK_SIGN_URL=urls["tiktok"], VOCAREL_YOUTUBE_BASE_URL=urls["youtube"],
                       VOCAREL_EDGE_TTS_URL=urls["edge"], VOCAREL_SPEECH_URL=urls["speech"],
                       VOCAREL_TWITCH_IRC_URL=urls["twitch"], VOCAREL_KICK_API_URL=urls["kick_api"],
                       VOCAREL_KICK_PUSHER_URL=urls["kick_pusher"])
        self.app_env = app_env
        with open(self.app_output, "wb") as out:
            # SDL takes SIGTERM for itself, so a stuck program is ended with SIGKILL.
            self.app = self.processes.start([args.app], env=app_env, stdout=out, stderr=subprocess.STDOUT,
                                            stop_signal=signal.SIGKILL, cwd=self.folder)

    def find_widgets(self):
        """The parts of both windows the run looks at or uses, by role, fixed text and place."""
        wait_until("the program on the accessibility bus",
                   lambda: self.running() and self.a11y.find_application("Vocarel"), 20, 0.3)
        root = self.a11y.tree()
        main = next((w for w in root.children if w.name == MAIN_TITLE), None)
        overlay = next((w for w in root.children if w.name == OVERLAY_TITLE), None)
        if main is None or overlay is None:
            raise Failure(f"windows on the accessibility bus: {root.children}")
        ui = self.ui
        for combo in (n for n in main.descendants() if n.role == "combo box"):
            items = [n.name for n in combo.descendants() if n.role == "list item"]
            if items == ["Portugues", "English", "Espanol", "Francais", "Deutsch", "Italiano"]:
                ui["language_menu"] = combo.path
                ui["language_items"] = {n.name: n.path for n in combo.descendants() if n.role == "list item"}
                siblings = combo.parent.children
                ui["language_label"] = siblings[siblings.index(combo) + 1].path
            elif items == ["TikTok", "YouTube", "Twitch", "Kick"]:
                test_row = combo.parent
                ui["test_entry"] = test_row.find("text").path
                panel = test_row.parent.children
                ui["log_box"] = panel[panel.index(test_row) - 1].path
                # The title stands first in the row of the speech queue's controls.
                queue_row = panel[panel.index(test_row) - 2]
                ui["activity_label"] = queue_row.find("label").path
                ui["queue_row"] = queue_row
        for card, title in (("tiktok", "TikTok"), ("tiktok2", "TikTok 2"), ("youtube", "YouTube"),
                            ("twitch", "Twitch"), ("kick", "Kick")):
            title_label = next(n for n in main.descendants() if n.role == "label" and n.name == title)
            frame = title_label.ancestor("frame")
            labels = [n for n in frame.descendants() if n.role == "label"]
            # The card's switch comes after its speaker toggle.
            ui["switch_" + card] = [n for n in frame.descendants() if n.role == "check box"][-1].path
            ui["speaker_" + card] = next(n for n in frame.descendants() if n.role in ("check box", "toggle button")).path
            ui["entry_" + card] = frame.find("text").path
            ui["status_" + card] = labels[-1].path
        overlay_labels = [n for n in overlay.descendants() if n.role == "label"]
        ui["overlay_viewers"] = overlay_labels[0].path
        ui["overlay_top"] = overlay_labels[1].path
        ui["overlay_text"] = overlay.find("text").path
        missing = {"language_menu", "test_entry", "log_box"} - ui.keys()
        if missing:
            raise Failure(f"not found in the main window: {sorted(missing)}")

    # --- the story -----------------------------------------------------------------------

    def step_start(self):
        self.start()
        main = wait_until("the main window", lambda: self.window(MAIN_TITLE), 30)
        overlay = wait_until("the overlay", lambda: self.window(OVERLAY_TITLE), 10)
        self.main_window = main[0]
        # Centred on the screen with the floor of (screen - window) / 2; the overlay where it was stored.
        left, top = (SCREEN_WIDTH - 980) // 2, (SCREEN_HEIGHT - 820) // 2
        if self.screen.geometry(self.main_window) != (left, top, 980, 820):
            raise Failure(f"main window at {self.screen.geometry(self.main_window)}, not {(left, top, 980, 820)}")
        if self.screen.geometry(overlay[0]) != OVERLAY_GEOMETRY:
            raise Failure(f"overlay at {self.screen.geometry(overlay[0])}, not the stored {OVERLAY_GEOMETRY}")
        self.find_widgets()
        self.shot("started")

    def step_second_launch(self):
        # A second launch for the same user brings the running window to the front and ends
        # as a success, without a window or a connection of its own.
        other = ForeignWindow(self.screen.display, self.screen.geometry(self.main_window))
        try:
            order = self.screen.stacking_order()
            if order.index(other.window) < order.index(self.main_window):
                raise Failure("the other window did not cover the main window")
            second = subprocess.run([self.args.app], env=self.app_env, cwd=self.folder, capture_output=True,
                                    timeout=20)
            said = (second.stdout + second.stderr).decode("utf-8", "replace")
            if second.returncode != 0 or "brought to the front" not in said:
                raise Failure(f"the second launch ended with {second.returncode}: {said}")

            def in_front():
                order = self.screen.stacking_order()
                return order.index(self.main_window) > order.index(other.window)

            wait_until("the running window in front of the other one", in_front, 5)
            self.check_lock_mode()
            if len(self.window(MAIN_TITLE)) != 1:
                raise Failure(f"main windows after a second launch: {self.window(MAIN_TITLE)}")
        finally:
            other.close()

    def step_live(self):
        # The first account's handle was stored as "@Streamer_A": the source gets streamer_a.
        self.wait_status("tiktok", "Conectado — streamer_a (servidor de assinatura " + self.signer() + ")")
        self.wait_status("youtube", "Conectado — @canal (qT5OTDvJK1Q)")
        if self.status("tiktok2") != "Parado":
            raise Failure(f"the switched-off account reads {self.status('tiktok2')!r}")
        self.fakes.ask("youtube-comment Bia\toi do youtube")

        self.wait_debug("pt", "tiktok", "comment", "'Ana disse: voce e demais hahaha'")
        self.wait_debug("pt", "tiktok", "gift", "'Bia enviou 3x Rosa'")
        self.wait_debug("pt", "tiktok", "follow", "'Caio se inscreveu, muito obrigado! Aproveita e ja da uma curtida tambem!'")
        self.wait_debug("pt", "tiktok", "share", "'Duda compartilhou sua live!'")
        self.wait_debug("pt", "tiktok", "comment", '"Eva disse: l\'amour"')
        self.wait_debug("pt", "youtube", "comment", "'Bia disse: oi do youtube'")

        # The log and the overlay show the text as received; the repeated comment came once.
        self.expect_log("tiktok", "comentario", "Ana", "vc e demais kkkk")
        self.expect_log("tiktok", "presente", "Bia", "enviou 3x Rosa")  # the streak's end only
        if sum("(tiktok/presente)" in line for line in self.log_lines()) != 1:
            raise Failure("the gift streak gave more than one gift line:\n" + "\n".join(self.log_lines()))
        self.expect_log("tiktok", "seguidor", "Caio", "comecou a seguir")
        self.expect_log("tiktok", "compartilhamento", "Duda", "compartilhou a live")
        self.expect_log("tiktok", "comentario", "Eva", "l'amour")
        self.expect_log("youtube", "comentario", "Bia", "oi do youtube")
        self.expect_overlay(present=["[TikTok 1] " + iso("Ana") + ": " + iso("vc e demais kkkk"),
                                     "[TikTok 1] " + iso("Caio") + " comecou a seguir!",
                                     "[TikTok 1] " + iso("Eva") + ": " + iso("l'amour"), "[YouTube] " + iso("Bia") + ": " + iso("oi do youtube")],
                            absent=["Rosa", "Duda"])  # gifts and shares never reach the overlay
        self.wait_overlay_label("overlay_viewers", r"\[TikTok\] 1\.50\d  \[YouTube\] 5\.516")
        self.wait_overlay_label("overlay_top", re.escape(f"Top: TikTok 1: {iso('Ana')}, TikTok 1: {iso('Caio')}"))

        voice, rate, _ = self.wait_online_phrase("Bia disse: oi do youtube")[0]
        if "pt-BR, FranciscaNeural" not in voice or rate != "+48%":
            raise Failure(f"the YouTube phrase went out in voice {voice!r} at rate {rate!r}")
        # Local speech for the TikTok phrases, the online voice's audio for YouTube's.
        wait_until("speech in the audio output",
                   lambda: e2e_audio.non_silent_samples(self.audio) > e2e_audio.RATE_HZ * e2e_audio.CHANNELS, 20, 0.5)
        self.shot("live")
        self.screen.screenshot(f"{len(self.steps):02d}_live_overlay.png", self.window(OVERLAY_TITLE)[0])

    def step_paid_events(self):
        # What pays the streamer, and TikTok's subscriptions and questions: logged, on the
        # overlay and spoken, each in Portuguese words, the price as YouTube shows it.
        self.fakes.ask("youtube-super-chat Gui\tR$ 10,00\tvaleu demais")
        self.fakes.ask("youtube-member Lia\tFa Clube")
        self.fakes.ask("tiktok-subscription Gabi 3")
        self.fakes.ask("tiktok-question Hugo\tque horas comeca")
        self.wait_debug("pt", "youtube", "super_chat", "'Gui enviou um Super Chat de R$ 10,00: valeu demais'")
        self.wait_debug("pt", "youtube", "new_member", "'Lia virou membro, nível Fa Clube'")
        self.wait_debug("pt", "tiktok", "subscription", "'Gabi assina ha 3 meses, muito obrigado!'")
        self.wait_debug("pt", "tiktok", "question", "'Hugo perguntou: que horas comeca?'")
        self.expect_log("youtube", "super chat", "Gui", "enviou um Super Chat de R$ 10,00: valeu demais")
        self.expect_log("youtube", "novo membro", "Lia", "virou membro, nível Fa Clube")
        self.expect_log("tiktok", "inscrição", "Gabi", "assinou (3 meses)")
        self.expect_log("tiktok", "pergunta", "Hugo", "que horas comeca")
        self.expect_overlay(present=["[YouTube] " + iso("Gui") + " " + iso("enviou um Super Chat de R$ 10,00: valeu demais"),
                                     "[YouTube] " + iso("Lia") + " " + iso("virou membro, nível Fa Clube"),
                                     "[TikTok 1] " + iso("Gabi") + " assinou!",
                                     "[TikTok 1] " + iso("Hugo") + " perguntou: " + iso("que horas comeca")])
        self.shot("paid_events")
    def step_four_platforms(self):
        """Twitch and Kick beside TikTok and YouTube: each comment logged once, on the overlay, spoken
        once in the order it came with its narrator's voice, across a Twitch RECONNECT and a dropped
        Kick socket."""
        self.wait_status("twitch", "Conectado — #streamer_t")
        self.wait_status("kick", "Conectado — streamer_k")
        wait_until("Kick's chat room kept in config.json",
                   lambda: self.config().get("kick", {}).get("chatroom_id") == "668", 10)
        said = [("twitch", "Tita", "oi da twitch"), ("kick", "kiko", "oi da kick")]
        self.fakes.ask("twitch-line @display-name=Tita;id=t-1;room-id=9 :tita!tita@tita.tmi.twitch.tv "
                       "PRIVMSG #channel :oi da twitch")
        self.wait_debug("pt", "twitch", "comment", "'Tita disse: oi da twitch'")
        self.fakes.ask("kick-chat k-1 kiko\toi da kick")
        self.wait_debug("pt", "kick", "comment", "'kiko disse: oi da kick'")

        joins = self.fakes.ask("twitch")["joins"]
        self.fakes.ask("twitch-reconnect")
        wait_until("Twitch joined again after RECONNECT", lambda: self.fakes.ask("twitch")["joins"] > joins, 20)
        self.wait_status("twitch", "Conectado — #streamer_t")
        subscriptions = self.fakes.ask("kick")["subscriptions"]
        self.fakes.ask("kick-drop")
        wait_until("Kick subscribed again after the drop",
                   lambda: self.fakes.ask("kick")["subscriptions"] > subscriptions, 20)
        self.wait_status("kick", "Conectado — streamer_k")

        self.fakes.ask("twitch-line @display-name=Tita;id=t-2;room-id=9 :tita!tita@tita.tmi.twitch.tv "
                       "PRIVMSG #channel :depois da twitch")
        self.wait_debug("pt", "twitch", "comment", "'Tita disse: depois da twitch'")
        self.fakes.ask("kick-chat k-1 kiko\toi da kick")  # sent again by the new socket: read once
        self.fakes.ask("kick-chat k-2 kiko\tdepois da kick")
        self.wait_debug("pt", "kick", "comment", "'kiko disse: depois da kick'")
        self.wait_debug("pt", "kick", "comment", "'kiko disse: oi da kick'")  # still once
        said += [("twitch", "Tita", "depois da twitch"), ("kick", "kiko", "depois da kick")]

        phrases = [f"{author} disse: {text}" for _, author, text in said]
        order = [next(i for i, line in enumerate(self.debug_lines()) if phrase in line) for phrase in phrases]
        if order != sorted(order):
            raise Failure(f"spoken out of the order they came: {phrases} at {order}")
        tags = {"twitch": "[Twitch] ", "kick": "[Kick] "}
        for platform, author, text in said:
            self.expect_log(platform, "comentario", author, text)
        self.expect_overlay(present=[tags[p] + iso(a) + ": " + iso(t) for p, a, t in said])
        for platform, author, text in said:
            voice, _, _ = self.wait_online_phrase(f"{author} disse: {text}")[0]
            expected = "AntonioNeural" if platform == "twitch" else "FranciscaNeural"
            if expected not in voice:
                raise Failure(f"{platform}'s phrase went out in voice {voice!r}")
        self.shot("four_platforms")

    def step_reading_rules(self):
        # Stored rules: the ignored user and the chat command are logged and never read; the
        # banned word is left out of the speech and masked where it is shown.
        self.say_on_youtube("Bot_Chato", "oi pessoal")
        self.say_on_youtube("Bia", "!sorteio")
        self.say_on_youtube("Bia", "isso e feio demais")
        self.wait_debug("pt", "youtube", "comment", "'Bia disse: isso e demais'")
        self.wait_online_phrase("Bia disse: isso e demais")
        self.expect_log("youtube", "comentario", "Bot_Chato", "oi pessoal")
        self.expect_log("youtube", "comentario", "Bia", "!sorteio")
        self.expect_log("youtube", "comentario", "Bia", "isso e *** demais")
        self.expect_overlay(present=["[YouTube] " + iso("Bia") + ": " + iso("isso e *** demais"),
                                     "[YouTube] " + iso("Bia") + ": " + iso("!sorteio")],
                            absent=["Bot_Chato", "feio"])

        # The other two actions, chosen in the rules window.
        self.choose_banned_action(2)  # bleep
        wait_until("bleep in config.json", lambda: self.config().get("banned_words_action") == "bleep", 10)
        self.say_on_youtube("Caio", "feio de novo")
        self.wait_debug("pt", "youtube", "comment", "'Caio disse: bip de novo'")
        self.choose_banned_action(0)  # skip
        wait_until("skip in config.json", lambda: self.config().get("banned_words_action") == "skip", 10)
        self.say_on_youtube("Duda", "muito feio")
        self.say_on_youtube("Duda", "tudo certo")
        self.wait_debug("pt", "youtube", "comment", "'Duda disse: tudo certo'")
        self.expect_log("youtube", "comentario", "Duda", "muito ***")

        # The channel's speaker off: logged, not read; on again, read again.
        self.screen.click(*self.a11y.centre(self.ui["speaker_youtube"]))
        wait_until("read_youtube off in config.json", lambda: self.config().get("read_youtube") is False, 10)
        self.say_on_youtube("Eva", "sem voz")
        self.wait_log("youtube", "comentario", "Eva", "sem voz")
        x, y = self.a11y.centre(self.ui["speaker_youtube"])
        self.screen.click(x + 1, y)  # xdotool waits forever for a move to where the pointer already is
        wait_until("read_youtube on in config.json", lambda: self.config().get("read_youtube") is True, 10)
        self.expect_never_queued("Bot_Chato", "sorteio", "Duda disse: muito", "Eva disse: sem voz")
        self.shot("reading_rules")

    def step_queue_controls(self):
        # Paused: phrases queue up (their debug lines are written) but nothing sounds.
        self.click_named("push button", "Pausar")
        wait_until("the pause in the debug log", lambda: any("] queue=pause " in l for l in self.debug_lines()), 10)
        time.sleep(1.5)  # a phrase that had begun ends; nothing new starts
        audio_at_pause = e2e_audio.non_silent_samples(self.audio)
        self.say_on_youtube("Fabi", "primeira")
        self.say_on_youtube("Fabi", "segunda")
        self.wait_debug("pt", "youtube", "comment", "'Fabi disse: segunda'")
        time.sleep(1.5)
        # Cleared while paused, then resumed: the two phrases never sound.
        self.click_named("push button", "Limpar fila")
        wait_until("the clear in the debug log",
                   lambda: any("] queue=clear waiting=0 " in l for l in self.debug_lines()), 10)
        self.click_named("push button", "Continuar")
        wait_until("the resume in the debug log", lambda: any("] queue=resume " in l for l in self.debug_lines()), 10)
        time.sleep(1.5)
        if e2e_audio.non_silent_samples(self.audio) != audio_at_pause:
            raise Failure("sound was played while the queue was paused or after it was cleared")
        if any("Fabi" in text for _, _, text in self.fakes.spoken_online()):
            raise Failure("a phrase cleared while paused was spoken")

        # A long local phrase skipped once it sounds: the sound stops, the next phrase follows.
        self.screen.click(*self.a11y.centre(self.ui["test_entry"]))
        self.screen.type_text(LONG_TEST_MESSAGE)
        self.screen.key("Return")
        started = e2e_audio.non_silent_samples(self.audio)
        # The local voice renders the whole phrase before it sounds; a loaded machine takes a while.
        wait_until("the long phrase to sound",
                   lambda: e2e_audio.non_silent_samples(self.audio) > started + e2e_audio.RATE_HZ, 40, 0.1)
        # Finding the button in the accessibility tree takes a while on a loaded machine, so the
        # sound is measured from the skip on, not from the phrase's start.
        self.click_named("push button", "Pular")
        wait_until("the skip in the debug log", lambda: any("] queue=skip " in l for l in self.debug_lines()), 10)
        at_skip = e2e_audio.non_silent_samples(self.audio)
        time.sleep(1.0)
        after_skip = e2e_audio.non_silent_samples(self.audio)
        time.sleep(1.5)
        if e2e_audio.non_silent_samples(self.audio) != after_skip:
            raise Failure("the skipped phrase went on sounding")
        sample_s = e2e_audio.RATE_HZ * e2e_audio.CHANNELS
        before_s, after_s = (at_skip - started) / sample_s, (after_skip - at_skip) / sample_s
        # A cut phrase stops within the mixer's buffers; the whole one lasts about nine seconds.
        if after_s > 1.0:
            raise Failure(f"the skipped phrase sounded {after_s:.1f} s after the skip: it was not cut")
        if before_s > 7.0:
            raise Failure(f"the skip came {before_s:.1f} s into the phrase: too late to show it cut")
        self.say_on_youtube("Gabi", "depois do pulo")
        self.wait_online_phrase("Gabi disse: depois do pulo")
        self.shot("queue_controls")

    def step_global_hotkeys(self):
        # The stored keys work while another program has the focus, as they must while streaming.
        def queue_lines(action):
            return sum(f"] queue={action} " in line for line in self.debug_lines())

        pauses, resumes, skips = queue_lines("pause"), queue_lines("resume"), queue_lines("skip")
        other = ForeignWindow(self.screen.display)
        try:
            other.focus()
            if self.screen.focused_window() != other.window:
                raise Failure(f"the other program's window did not take the focus ({self.screen.focused_window()})")
            self.screen.key("ctrl+alt+j")
            wait_until("the hot key's pause in the debug log", lambda: queue_lines("pause") > pauses, 10)
            self.say_on_youtube("Hana", "em pausa")
            self.wait_debug("pt", "youtube", "comment", "'Hana disse: em pausa'")
            time.sleep(1.0)
            if any("Hana" in text for _, _, text in self.fakes.spoken_online()):
                raise Failure("a phrase was spoken while a hot key had paused the queue")
            self.screen.key("ctrl+alt+j")
            wait_until("the hot key's resume in the debug log", lambda: queue_lines("resume") > resumes, 10)
            self.wait_online_phrase("Hana disse: em pausa")
            self.screen.key("ctrl+alt+k")
            wait_until("the hot key's skip in the debug log", lambda: queue_lines("skip") > skips, 10)
            if self.screen.focused_window() != other.window:
                raise Failure("a hot key moved the focus away from the other program")
        finally:
            other.close()

    def step_youtube_drops(self):
        self.fakes.ask("youtube-end")
        # A live that was read and ended reads unlike one not started yet, and leaves a log line.
        self.wait_status("youtube", "Live caiu, reconectando... — @canal")
        if not any("(youtube/live) YouTube: a live caiu" in line for line in self.log_lines()):
            raise Failure("the dropped live left no line in the activity log")
        self.dropped_at = time.monotonic()
        viewers = self.a11y.name(self.ui["overlay_viewers"]) or ""
        if "[YouTube]" in viewers:
            raise Failure(f"the dropped channel's viewer count stays in the overlay: {viewers!r}")
        self.shot("youtube_dropped")

    def step_language(self):
        before = self.debug_lines()
        self.screen.click(*self.a11y.centre(self.ui["language_menu"]))
        time.sleep(0.8)
        self.shot("language_menu_open")
        # The entries have their places on the screen only while the list is open.
        menu_left, menu_top, _, _ = self.a11y.extents(self.ui["language_menu"])
        x, y = self.a11y.centre(self.ui["language_items"]["English"])
        if abs(x - menu_left) > 300 or abs(y - menu_top) > 300:
            raise Failure(f"the language list did not open under the menu (English at {x}, {y})")
        self.screen.click(x, y)
        wait_until("language en in config.json", lambda: self.config().get("language") == "en", 10)
        wait_until("the header in English", lambda: self.a11y.name(self.ui["language_label"]) == "Language:", 10)
        if self.a11y.name(self.ui["activity_label"]) != "Live activity":
            raise Failure(f"activity title {self.a11y.name(self.ui['activity_label'])!r} after the change")
        self.wait_status("youtube", "Live dropped, reconnecting... — @canal", 5)
        if not self.window(MAIN_TITLE):
            raise Failure("the window title changed with the language")
        # Lines already written keep their Portuguese tags; nothing was spoken by the change.
        self.expect_log("tiktok", "comentario", "Ana", "vc e demais kkkk")
        if self.debug_lines() != before:
            raise Failure("the language change queued speech")
        self.shot("english")

    def step_second_account(self):
        self.screen.click(*self.a11y.centre(self.ui["entry_tiktok2"]))
        self.screen.type_text("streamer_b")
        self.screen.key("Return")  # applies with the switch off: stored, nothing started
        wait_until("the second handle in config.json",
                   lambda: self.config()["tiktok2"] == {"enabled": False, "handle": "streamer_b"}, 10)
        time.sleep(0.5)
        if self.status("tiktok2") != "Stopped":
            raise Failure(f"applying with the switch off started the account: {self.status('tiktok2')!r}")
        self.screen.click(*self.a11y.centre(self.ui["switch_tiktok2"]))
        wait_until("the second account switched on in config.json", lambda: self.config()["tiktok2"]["enabled"], 10)
        self.wait_status("tiktok2", "Connected — streamer_b (sign server " + self.signer() + ")")

        self.wait_debug("en", "tiktok2", "comment", "'Hugo said: bom dia'")
        self.wait_debug("en", "tiktok2", "follow",
                        "'Iris just subscribed, thank you so much! Go ahead and drop a like too!'")
        self.expect_log("tiktok2", "comment", "Hugo", "bom dia")
        # Events are worded in the interface language, on the log as on the overlay.
        self.expect_log("tiktok2", "follow", "Iris", "started following")
        self.expect_overlay(present=["[TikTok 2] " + iso("Hugo") + ": " + iso("bom dia"),
                                     "[TikTok 2] " + iso("Iris") + " started following!"])
        self.wait_overlay_label("overlay_top", re.escape(f"Top: TikTok 1: {iso('Ana')}, TikTok 1: {iso('Caio')}, TikTok 2: {iso('Gil')}"))
        # The dropped channel's count went with its status; both accounts' counts are there,
        # grouped the English way.
        self.wait_overlay_label("overlay_viewers", r"\[TikTok\] 1,50\d  \[TikTok 2\] 4\d")
        self.shot("two_tiktok_accounts")

    def step_test_message(self):
        self.screen.click(*self.a11y.centre(self.ui["test_entry"]))
        self.screen.type_text("  test message  ")
        self.screen.key("Return")
        self.wait_debug("en", "tiktok", "comment", "'Teste said: test message'")
        self.expect_log("tiktok", "comment", "Teste", "test message")
        self.expect_overlay(present=["[TikTok 1] " + iso("Teste") + ": " + iso("test message")])
        if self.a11y.text(self.ui["test_entry"]):
            raise Failure(f"the test entry keeps {self.a11y.text(self.ui['test_entry'])!r}")
        self.shot("test_message")

    def step_live_dropped_alert(self):
        alert = "Warning! The YouTube live just dropped or ended!"
        since_drop = time.monotonic() - self.dropped_at
        if since_drop > LIVE_DROPPED_S - 4:
            raise Failure(f"the steps after the drop took {since_drop:.1f} s: too late to watch the alert come")
        if any(s[2] == alert for s in self.fakes.spoken_online()):
            raise Failure(f"the alert came already {since_drop:.1f} s after the drop")
        # A few seconds before the alert, when the queue has spoken everything: the audio from here on.
        time.sleep(self.dropped_at + LIVE_DROPPED_S - 4 - time.monotonic())
        audio_from = e2e_audio.size(self.audio)
        debug_before, log_before = self.debug_lines(), self.log_lines()
        self.wait_online_phrase(alert, timeout_s=LIVE_DROPPED_S)
        delay = time.monotonic() - self.dropped_at
        # The status was seen up to one poll after it was handled, and the request is seen a
        # little after it was made.
        if not LIVE_DROPPED_S - 1.0 <= delay <= LIVE_DROPPED_S + 5.0:
            raise Failure(f"the alert came {delay:.1f} s after the drop was shown")
        time.sleep(2.0)  # the tones and the voice's half second play in real time
        onsets = e2e_audio.tone_onsets(self.audio, audio_from, (880, 660, 440))
        if None in onsets.values() or not onsets[880] < onsets[660] < onsets[440]:
            raise Failure(f"the alert tones 880, 660, 440 Hz are not in the audio in order: {onsets}")
        # The alert is spoken, but is no chat phrase: no debug line, no log line.
        if self.debug_lines() != debug_before or self.log_lines() != log_before:
            raise Failure("the alert wrote to the speech debug log or the activity log")
        self.alert_delay = delay
        self.shot("live_dropped_alert")

    def step_english_events(self):
        # The same kinds in English: no Portuguese word in what is logged, shown or spoken.
        log_before, debug_before = len(self.log_lines()), len(self.debug_lines())
        self.fakes.ask("tiktok-subscription Jay 2")
        self.fakes.ask("tiktok-question Kim\twhen is the next live")
        self.wait_debug("en", "tiktok", "question", "'Kim asks: when is the next live?'")
        self.wait_debug("en", "tiktok", "subscription", "'Jay has been subscribed for 2 months, thank you so much!'")
        self.expect_log("tiktok", "subscription", "Jay", "subscribed (2 months)")
        self.expect_log("tiktok", "question", "Kim", "when is the next live")
        self.expect_overlay(present=["[TikTok 1] " + iso("Jay") + " subscribed!",
                                     "[TikTok 1] " + iso("Kim") + " asks: " + iso("when is the next live")])
        new_lines = (self.log_lines()[log_before:] + self.debug_lines()[debug_before:]
                     + [line for line in self.overlay_lines() if "Jay" in line or "Kim" in line])
        for line in new_lines:
            words = set(re.findall(r"[a-zçãéíóúâêô]+", line.lower()))
            if words & PORTUGUESE_WORDS:
                raise Failure(f"Portuguese words {sorted(words & PORTUGUESE_WORDS)} in the English line {line!r}")
        self.shot("english_events")

    def step_close(self):
        # Still connected: both TikTok accounts, whose stops may take up to 5 s each.
        # The first card's detail was worded when it connected, before the language changed.
        self.wait_status("tiktok", "Connected — streamer_a (servidor de assinatura " + self.signer() + ")", 5)
        self.wait_status("tiktok2", "Connected — streamer_b (sign server " + self.signer() + ")", 5)
        self.audio_total = e2e_audio.non_silent_samples(self.audio)
        asked = time.monotonic()
        self.screen.request_close(self.main_window)
        try:
            code = self.app.wait(timeout=CLOSE_LIMIT_S + 5)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program was still running {CLOSE_LIMIT_S + 5:.0f} s after the close request")
        self.close_time = time.monotonic() - asked
        if self.close_time > CLOSE_LIMIT_S:
            raise Failure(f"closing took {self.close_time:.1f} s (limit {CLOSE_LIMIT_S} s)")
        if code != 0:
            raise Failure(f"the program ended with exit code {code}")
        if self.screen.windows_named("Vocarel"):
            raise Failure("windows of the program remain after it ended")
        # One connection per account for the whole run, each closed by the program's stop.
        tiktok = self.fakes.ask("tiktok")
        if sorted(tiktok["entered_rooms"]) != [7300000000000000001, 7300000000000000002]:
            raise Failure(f"the program entered the TikTok rooms {tiktok['entered_rooms']}, not each account's once")
        if not tiktok["opened"] == tiktok["ended"] == tiktok["closed_by_client"] == 2:
            raise Failure(f"TikTok connections not closed cleanly by the program: {tiktok}")
        self.tiktok_connections = tiktok
        self.shot("closed")

    def report_failure(self, step):
        if self.screen is not None:
            self.screen.screenshot(f"failed_{step}.png")
        sections = [("speech debug log", lambda: "\n".join(self.debug_lines()))]
        if self.a11y is not None and self.ui:
            sections += [("activity log", lambda: "\n".join(self.log_lines())),
                         ("overlay", lambda: "\n".join(self.overlay_lines()))]
        sections.append(("program output", lambda: open(self.app_output, encoding="utf-8", errors="replace").read()))
        for title, read in sections:
            try:
                print(f"--- {title}\n{read()}", file=sys.stderr)
            except Exception as error:  # the program may be gone; say so and go on
                print(f"--- {title}: unreadable ({error})", file=sys.stderr)

    def keep_files(self):
        for path in (self.debug_log, self.config_path, os.path.join(self.folder, "fakes.log")):
            if os.path.exists(path):
                shutil.copy(path, os.path.join(self.args.artifacts, os.path.basename(path)))

    def check_lock_mode(self):
        """The single-instance lock, there only while the program runs, is the user's alone as well."""
        lock = os.path.join(self.home, "Zephra42Vocarel", "vocarel.lock")
        if not os.path.exists(lock):
            raise Failure("no single-instance lock in the data folder while running")
        mode = os.lstat(lock).st_mode & 0o7777
        if mode != 0o600:
            raise Failure(f"{lock}: {mode:o} while running")

    def check_file_modes(self):
        """Everything the program wrote is the user's alone, and nothing of it lies in the shared folder."""
        wrong = []
        for top in (os.path.join(self.home, "Zephra42Vocarel"), os.path.join(self.runtime, "Zephra42Vocarel")):
            for folder, _, files in os.walk(top):
                mode = os.lstat(folder).st_mode & 0o7777
                if mode != 0o700:
                    wrong.append(f"{folder}: {mode:o}")
                for name in files:
                    mode = os.lstat(os.path.join(folder, name)).st_mode & 0o7777
                    if mode != 0o600:
                        wrong.append(f"{os.path.join(folder, name)}: {mode:o}")
        # TMPDIR is the home folder in this run: only the data folder of the program's may be there.
        wrong += [f"{name} in the temporary folder" for name in os.listdir(self.home)
                  if "vocarel" in name.lower() and name != "Zephra42Vocarel"]
        if not os.path.exists(self.debug_log):
            wrong.append("no speech debug log in the private folder")
        if wrong:
            raise Failure("files open to others or in the shared folder:\n" + "\n".join(wrong))

    def check_output(self):
        with open(self.app_output, encoding="utf-8", errors="replace") as f:
            errors = [line for line in f if "[TTS erro]" in line]
        if errors:
            raise Failure("the speech queue dropped phrases:\n" + "".join(errors))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--app", required=True)
    parser.add_argument("--fakes", required=True)
    parser.add_argument("--mp3", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    for name in ("app", "fakes", "mp3", "artifacts"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    require_tools("Xvfb", "xdotool", "import", "dbus-daemon", "dbus-send")
    os.makedirs(args.artifacts, exist_ok=True)
    for old in os.listdir(args.artifacts):
        if old.endswith(".png") or old.endswith(".log") or old.endswith(".json"):
            os.remove(os.path.join(args.artifacts, old))

    started = time.monotonic()
    folder = tempfile.mkdtemp(prefix="vocarel_e2e_")
    run = Run(args, folder)
    # A plain kill cleans up as a failure does (CTest's time-out ends the whole process tree itself).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("ended by SIGTERM"))
    current = "start"
    try:
        for step in (run.step_start, run.step_second_launch, run.step_live, run.step_paid_events,
                     run.step_four_platforms, run.step_reading_rules, run.step_queue_controls,
                     run.step_global_hotkeys, run.step_youtube_drops, run.step_language,
                     run.step_second_account, run.step_test_message, run.step_live_dropped_alert, run.step_english_events, run.step_close):
            current = step.__name__[len("step_"):]
            step()
            print(f"ok {current} ({time.monotonic() - started:.1f} s)", flush=True)
        run.check_output()
        run.check_file_modes()
    except Exception as failure:  # a failed check, or the run itself broke: show what there is
        print(f"FAILED in step {current}: {failure if isinstance(failure, Failure) else repr(failure)}",
              file=sys.stderr)
        run.report_failure(current)
        return 1
    finally:
        run.processes.stop_all()
        run.keep_files()
        shutil.rmtree(folder, ignore_errors=True)
    print(f"passed in {time.monotonic() - started:.1f} s: closing took {run.close_time * 1000:.0f} ms, the alert came "
          f"{run.alert_delay:.1f} s after the drop was shown, {run.audio_total} non-silent samples written, TikTok "
          f"connections {run.tiktok_connections}; screenshots in {args.artifacts}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
