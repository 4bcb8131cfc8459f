// The overlay page: the newest chat lines from the program's event stream, and the program's
// voice when it is sent here. Every text from
// the chat is set with textContent, so a comment holding markup shows it as written.
(function () {
  "use strict";

  var MAX_LINES = 10; // as the desktop overlay keeps
  var FADE_OUT_MS = 1000; // the opacity transition of .line.faded

  var query = new URLSearchParams(window.location.search);
  function number(name, fallback, lowest, highest) {
    var value = Number(query.get(name));
    if (!query.has(name) || !isFinite(value)) return fallback;
    return Math.min(highest, Math.max(lowest, value));
  }
  var fadeMs = number("fade", 0, 0, 86400) * 1000; // 0: lines stay until newer ones push them out
  var root = document.documentElement;
  root.style.setProperty("--size", number("size", 24, 6, 200) + "px");
  root.style.setProperty("--width", number("width", 480, 100, 7680) + "px");

  var overlay = document.getElementById("overlay");
  var viewers = document.getElementById("viewers");
  var lines = document.getElementById("lines");

  function fadeAway(item) {
    item.classList.add("faded");
    setTimeout(function () {
      if (item.parentNode) item.parentNode.removeChild(item);
    }, FADE_OUT_MS);
  }

  function addLine(line) {
    var age = Date.now() - (Number(line.sent_ms) || Date.now());
    if (fadeMs > 0 && age >= fadeMs) return; // a replayed line that has had its time

    var kind = String(line.kind || "comment");
    var item = document.createElement("li");
    // Each kind of event in a colour of its own (overlay.css); only known word shapes become a class.
    item.className = /^[a-z_]+$/.test(kind) ? "line kind-" + kind : "line";
    item.setAttribute("data-platform", String(line.platform || ""));
    // Each kind its colour (overlay.css); a kind word is the program's own, never chat text.
    var kind = String(line.kind || "comment");
    if (/^[a-z_]+$/.test(kind)) item.classList.add("kind-" + kind);
    item.setAttribute("data-id", String(line.id || ""));
    item.setAttribute("data-sender", String(line.sender || ""));
    if (line.tag) {
      var tag = document.createElement("span");
      tag.className = "tag";
      tag.textContent = String(line.tag);
      if (/^#[0-9a-fA-F]{6}$/.test(String(line.color))) tag.style.color = line.color;
      item.appendChild(tag);
    }
    var rest = document.createElement("span");
    rest.className = "rest";
    // Any kind but a comment comes worded whole, author included, in the streamer's language.
    rest.textContent =
      kind !== "comment" ? " " + String(line.text) : " " + String(line.author) + ": " + String(line.text);
    item.appendChild(rest);
    lines.appendChild(item);

    while (lines.children.length > MAX_LINES) lines.removeChild(lines.firstChild);
    if (fadeMs > 0) {
      setTimeout(function () {
        fadeAway(item);
      }, Math.max(0, fadeMs - age));
    }
  }

  // A moderator's deletion: one message by its id, a viewer's by login, or the platform's whole chat.
  function removeLines(removal) {
    var platform = String(removal.platform || "");
    var id = String(removal.id || "");
    var sender = String(removal.sender || "");
    if (!platform) return;
    Array.prototype.slice.call(lines.children).forEach(function (item) {
      if (item.getAttribute("data-platform") !== platform) return;
      if (id ? item.getAttribute("data-id") === id : !sender || item.getAttribute("data-sender") === sender)
        item.parentNode.removeChild(item);
    });
  }

  function parse(event) {
    try {
      return JSON.parse(event.data);
    } catch (error) {
      return null;
    }
  }

  // The program's voice, when it sends its phrases here (OBS captures the page's audio): one
  // at a time in the order sent, each fetched once and reported when played to its end, so the
  // program's queue knows when to go on. The page names itself with a random id of its own:
  // only the page that fetched a phrase may end it.
  var pageId = (function () {
    var bytes = new Uint8Array(16);
    window.crypto.getRandomValues(bytes);
    var text = "";
    for (var i = 0; i < bytes.length; i++) text += ("0" + bytes[i].toString(16)).slice(-2);
    return text;
  })();
  var speech = { waiting: [], current: null, paused: false };

  function speechUrl(id, ended) {
    return (
      window.location.pathname + "/speech/" + encodeURIComponent(id) + (ended ? "/ended" : "") + "?page=" + pageId
    );
  }

  function reportEnd(phrase) {
    fetch(speechUrl(phrase.id, true), { method: "POST", cache: "no-store" }).catch(function () {});
  }

  function showSpeech() {
    overlay.setAttribute("data-speech", speech.current ? "playing " + speech.current.id : "idle");
  }

  function finish(phrase) {
    if (speech.current !== phrase) return;
    speech.current = null;
    if (phrase.audio) phrase.audio.pause();
    if (phrase.url) URL.revokeObjectURL(phrase.url);
    showSpeech();
    playNext();
  }

  function playNext() {
    if (speech.current || speech.paused || speech.waiting.length === 0) return;
    var phrase = speech.waiting.shift();
    speech.current = phrase;
    fetch(speechUrl(phrase.id, false), { cache: "no-store" })
      .then(function (response) {
        if (!response.ok) throw new Error("not served"); // another page took it, or it was stopped
        return response.blob();
      })
      .then(function (blob) {
        if (speech.current !== phrase) return undefined; // stopped while it was fetched
        phrase.url = URL.createObjectURL(blob);
        phrase.audio = new Audio(phrase.url);
        phrase.audio.volume = phrase.volume;
        phrase.audio.onended = function () {
          reportEnd(phrase);
          finish(phrase);
        };
        phrase.audio.onerror = phrase.audio.onended; // unplayable: the program must not wait on it
        showSpeech();
        return phrase.audio.play();
      })
      .catch(function () {
        if (phrase.audio) reportEnd(phrase); // fetched but refused a start: let the program go on
        finish(phrase);
      });
  }

  function onSpeech(data) {
    var volume = Number(data.volume);
    speech.waiting.push({ id: String(data.id), volume: isFinite(volume) ? Math.min(1, Math.max(0, volume)) : 1 });
    playNext();
  }

  function onSpeechStop(data) {
    var id = String(data.id);
    if (speech.current && speech.current.id === id) {
      finish(speech.current);
      return;
    }
    speech.waiting = speech.waiting.filter(function (phrase) {
      return phrase.id !== id;
    });
  }

  function onSpeechControl(data) {
    if (data.action === "clear") speech.waiting = [];
    if (data.action === "pause") speech.paused = true;
    if (data.action === "resume") {
      speech.paused = false;
      playNext();
    }
  }

  // The browser reconnects a dropped stream by itself; a stream it gave up on (the program
  // was away when the browser retried) is opened anew here.
  function connect() {
    var source = new EventSource(window.location.pathname + "/events");
    source.onopen = function () {
      overlay.setAttribute("data-state", "open");
    };
    source.onerror = function () {
      overlay.setAttribute("data-state", "connecting");
      if (source.readyState === EventSource.CLOSED) setTimeout(connect, 2000);
    };
    source.addEventListener("line", function (event) {
      var line = parse(event);
      if (line) addLine(line);
    });
    source.addEventListener("removed", function (event) {
      var removal = parse(event);
      if (removal) removeLines(removal);
    });
    source.addEventListener("viewers", function (event) {
      var data = parse(event);
      if (data) viewers.textContent = String(data.text || "");
    });
    // The program switched the overlay off (or closed): the stream shows nothing rather than
    // the last lines frozen.
    source.addEventListener("clear", function () {
      while (lines.firstChild) lines.removeChild(lines.firstChild);
      viewers.textContent = "";
    });
    source.addEventListener("speech", function (event) {
      var data = parse(event);
      if (data) onSpeech(data);
    });
    source.addEventListener("speech_stop", function (event) {
      var data = parse(event);
      if (data) onSpeechStop(data);
    });
    source.addEventListener("speech_control", function (event) {
      var data = parse(event);
      if (data) onSpeechControl(data);
    });
  }

  showSpeech();
  connect();
})();
