// An independent Socket.IO peer for the integration tests: the socket.io server from the npm
// registry (pinned in tests/package.json), on 127.0.0.1 only.
//
// Environment: PEER_TOKEN (the token a connection must present as "Authorization: JWT <token>";
// empty: any), PEER_PING_INTERVAL and PEER_PING_TIMEOUT (milliseconds).
// Prints "listening <port>" once it listens, then one line per happening: "connected <id>",
// "disconnected <id> <reason>", "pong <count>". Reads one JSON command per line on stdin:
//   {"cmd": "emit", "id": "7", "topic": "telemetry", "payload": {...}}
//   {"cmd": "emit_binary", "id": "7", "topic": "telemetry", "text": "..."}
//   {"cmd": "token", "token": "..."}
//   {"cmd": "drop"}   (the server disconnects every connection)
"use strict";

const http = require("http");
const readline = require("readline");
const { Server } = require("socket.io");

let token = process.env.PEER_TOKEN || "";
let pongs = 0;
const server = http.createServer();
const io = new Server(server, {
  transports: ["websocket"],
  pingInterval: Number(process.env.PEER_PING_INTERVAL || 25000),
  pingTimeout: Number(process.env.PEER_PING_TIMEOUT || 20000),
});

const say = (line) => process.stdout.write(line + "\n");
const deviceOf = (socket) => String(socket.handshake.headers["x-event-device-id"] || "");

io.use((socket, next) => {
  const authorization = socket.handshake.headers["authorization"] || "";
  if (token && authorization !== "JWT " + token) return next(new Error("not authorized"));
  next();
});

io.on("connection", (socket) => {
  const id = deviceOf(socket);
  say(`connected ${id}`);
  socket.conn.on("packet", (packet) => {
    if (packet.type === "pong") say(`pong ${++pongs}`);
  });
  socket.on("disconnect", (reason) => say(`disconnected ${id} ${reason.replace(/ /g, "_")}`));
});

const each = (id, fn) => {
  for (const socket of io.of("/").sockets.values()) if (deviceOf(socket) === id) fn(socket);
};

readline.createInterface({ input: process.stdin }).on("line", (line) => {
  let command;
  try {
    command = JSON.parse(line);
  } catch (e) {
    say(`bad command ${line}`);
    return;
  }
  switch (command.cmd) {
    case "emit":
      each(command.id, (s) => s.emit(`${command.id}/${command.topic}`, command.payload));
      break;
    case "emit_binary":
      each(command.id, (s) => s.emit(`${command.id}/${command.topic}`, Buffer.from(command.text, "utf8")));
      break;
    case "token":
      token = command.token;
      break;
    case "drop":
      io.disconnectSockets(true);
      break;
    default:
      say(`unknown command ${command.cmd}`);
  }
  say(`done ${command.cmd}`);
});

process.stdin.on("end", () => process.exit(0));
server.listen(0, "127.0.0.1", () => say(`listening ${server.address().port}`));
