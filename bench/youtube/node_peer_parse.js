// The Node peer's side of the chat-answer benchmark: the youtube-chat package reads a
// get_live_chat answer as its fetch does (V8's JSON.parse of the body, then its
// parseChatData). It is not part of the program: the benchmark starts this script only
// when VOCAREL_NODE_PEER names a folder where the package is installed.
//
// Usage: node node_peer_parse.js <folder holding node_modules/youtube-chat> <answer file>
// Each line read on standard input is a number of parses to run; the script answers with
// one line, the seconds they took, so the two readers can be timed in alternating rounds.
"use strict";
const fs = require("fs");
const path = require("path");
const readline = require("readline");

const [peerFolder, answerFile] = process.argv.slice(2);
const { parseChatData } = require(path.join(peerFolder, "node_modules", "youtube-chat", "dist", "parser.js"));
const body = fs.readFileSync(answerFile, "utf8");

function readOnce() {
  const [items, continuation] = parseChatData(JSON.parse(body));
  return items.length + continuation.length;
}

// Warm the JIT before the first timed round, as the C++ side warms its caches.
let sink = 0;
for (let i = 0; i < 200; ++i) sink += readOnce();
process.stderr.write(`node peer: ${parseChatData(JSON.parse(body))[0].length} items per answer\n`);

readline.createInterface({ input: process.stdin }).on("line", (line) => {
  const count = Number(line) || 1;
  const started = process.hrtime.bigint();
  for (let i = 0; i < count; ++i) sink += readOnce();
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  process.stdout.write(`${seconds} ${sink % 2}\n`);
});
