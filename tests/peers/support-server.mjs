// A minimal support server on loopback for the native tests and for local runs.
//
// Test mode (default): listens on 127.0.0.1 on a free port and speaks JSON lines.
//   stdout: {"event":"listening","port":N}, {"event":"connection","path":..,"rawHeaders":[..]},
//           {"event":"message","text":..,"binary":bool}, {"event":"pong"}, {"event":"closed",..}
//   stdin:  {"cmd":"send","text":..}, {"cmd":"send_binary","text":..}, {"cmd":"ping"},
//           {"cmd":"close","code":1000,"reason":".."}, {"cmd":"close_empty"},
//           {"cmd":"terminate"} (drops the TCP connection without a close frame),
//           {"cmd":"close_and_hold","code":1000,"reason":".."} (a close frame, then the client's
//             answer goes unread and TCP stays open until the peer ends),
//           {"cmd":"close_and_drop","code":1000,"reason":".."} (a close frame, then TCP is dropped
//             at once, without a TLS close)
// Options: --tls CERT KEY (wss), --reject STATUS (answer the handshake with that status),
//          --control PORT (the same JSON lines both ways over a TCP connection to
//            127.0.0.1:PORT instead of stdout/stdin; for Windows tests under Wine, which cannot
//            hand pipes to a host program),
//          --serve [PORT] (local server for a development run on 127.0.0.1:8787, logs to stdout).
import { createServer as createHttpServer } from 'node:http';
import { createServer as createHttpsServer } from 'node:https';
import { readFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { connect } from 'node:net';
import { STATUS_CODES } from 'node:http';
import { WebSocketServer } from 'ws';

const argv = process.argv.slice(2);
const option = (name, count = 1) => {
  const i = argv.indexOf(name);
  return i < 0 ? null : argv.slice(i + 1, i + 1 + count);
};

const tls = option('--tls', 2);
const reject = option('--reject');
const serve = argv.includes('--serve');
const servePort = serve ? Number(option('--serve')?.[0]) || 8787 : 0;
const controlPort = option('--control');

const control = controlPort ? connect(Number(controlPort[0]), '127.0.0.1') : null;
if (control) {
  // Each command waits for its answer, so small lines must not wait for an acknowledgement.
  control.setNoDelay(true);
  control.on('error', (error) => {
    console.error(`support server: control connection: ${error.message}`);
    process.exit(1);
  });
}
const events = control ?? process.stdout;
const commands = control ?? process.stdin;

const emit = (event) => events.write(JSON.stringify(event) + '\n');

const server = tls
  ? createHttpsServer({ cert: readFileSync(tls[0]), key: readFileSync(tls[1]) })
  : createHttpServer();
server.on('request', (req, res) => {
  res.writeHead(426);
  res.end();
});
// A refused TLS handshake (unknown root, wrong host) must not end the peer.
server.on('tlsClientError', () => {});

const wss = new WebSocketServer({ noServer: true, perMessageDeflate: false });
let current = null;
let currentSocket = null;

// A close frame written past the ws library, which would otherwise answer the client's close
// and end TCP itself. Server frames are unmasked; the reason must stay under 124 bytes.
const rawCloseFrame = (code, reason) => {
  const payload = Buffer.concat([
    Buffer.from([code >> 8, code & 0xff]),
    Buffer.from(reason, 'utf8'),
  ]);
  return Buffer.concat([Buffer.from([0x88, payload.length]), payload]);
};

server.on('upgrade', (req, socket, head) => {
  emit({ event: 'connection', path: req.url, rawHeaders: req.rawHeaders });
  if (reject) {
    const status = Number(reject[0]);
    socket.end(`HTTP/1.1 ${status} ${STATUS_CODES[status] ?? 'Unknown'}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n`);
    return;
  }
  wss.handleUpgrade(req, socket, head, (ws) => {
    current = ws;
    currentSocket = socket;
    ws.on('message', (data, isBinary) => {
      const text = data.toString('utf8');
      if (serve) {
        console.log(`message (${text.length} bytes): ${text.slice(0, 200)}`);
        // Tell the client nobody has joined yet, as a real server would.
        ws.send(JSON.stringify({ type: 'status', agent_connected: false }));
      } else {
        emit({ event: 'message', text, binary: isBinary });
      }
    });
    ws.on('pong', () => emit({ event: 'pong' }));
    ws.on('close', (code, reason) => emit({ event: 'closed', code, reason: reason.toString() }));
    ws.on('error', () => {});
    emit({ event: 'open', path: req.url });
  });
});

if (!serve) {
  const lines = createInterface({ input: commands });
  lines.on('line', (line) => {
    if (!line.trim()) return;
    const command = JSON.parse(line);
    const ws = current;
    switch (command.cmd) {
      case 'send': ws.send(command.text); break;
      case 'send_binary': ws.send(Buffer.from(command.text, 'utf8'), { binary: true }); break;
      case 'ping': ws.ping(); break;
      case 'close': ws.close(command.code, command.reason ?? ''); break;
      case 'close_empty': ws.close(); break;
      case 'terminate': ws.terminate(); break;
      case 'close_and_hold':
        // ws no longer sees what the client sends, so it cannot end TCP after the answer.
        currentSocket.removeAllListeners('data');
        currentSocket.on('data', () => {});
        currentSocket.write(rawCloseFrame(command.code, command.reason ?? ''));
        break;
      case 'close_and_drop': {
        const socket = currentSocket;
        socket.write(rawCloseFrame(command.code, command.reason ?? ''), () => socket.destroy());
        break;
      }
      default: break;
    }
    emit({ event: 'done', cmd: command.cmd });
  });
  // The test ends our input when it is finished with us.
  lines.on('close', () => process.exit(0));
}

server.listen(servePort, '127.0.0.1', () => {
  const { port } = server.address();
  if (serve) console.log(`support server listening on ${tls ? 'wss' : 'ws'}://127.0.0.1:${port}`);
  else emit({ event: 'listening', port });
});
