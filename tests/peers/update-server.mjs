// HTTPS update server for the updater tests, on 127.0.0.1 with a test certificate.
//
//   node update-server.mjs --cert server.pem --key server.key --routes routes.json --log requests.log
//
// Prints "PORT <n>" once listening on a free port. The routes file is read again for every
// request, so a test can change what the server answers while it runs. It maps a request
// path to an answer:
//   { "status": 200, "body": "text" | "bodyBase64": "..." | "file": "/abs/path",
//     "headers": { "name": "value" }, "truncate": true }
// "truncate" announces more bytes than it sends and then cuts the connection. Paths not in
// the file get 404. Each request is appended to the log file as "<method> <path>".
import fs from 'node:fs';
import https from 'node:https';

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) {
  args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
}

function answerFor(route) {
  if (route.file !== undefined) return fs.readFileSync(route.file);
  if (route.bodyBase64 !== undefined) return Buffer.from(route.bodyBase64, 'base64');
  return Buffer.from(route.body ?? '', 'utf8');
}

const server = https.createServer(
  { cert: fs.readFileSync(args.cert), key: fs.readFileSync(args.key) },
  (req, res) => {
    if (args.log) fs.appendFileSync(args.log, `${req.method} ${req.url}\n`);
    let routes = {};
    try {
      routes = JSON.parse(fs.readFileSync(args.routes, 'utf8'));
    } catch (err) {
      res.writeHead(500, { 'content-type': 'text/plain' });
      res.end(`routes file unreadable: ${err.message}`);
      return;
    }
    const route = routes[req.url];
    if (!route) {
      res.writeHead(404, { 'content-type': 'text/plain' });
      res.end('not found');
      return;
    }
    const body = answerFor(route);
    const headers = { ...(route.headers ?? {}) };
    if (route.truncate) {
      headers['content-length'] = String(body.length + 1000);
      res.writeHead(route.status ?? 200, headers);
      res.write(body, () => res.socket.destroy());
      return;
    }
    headers['content-length'] = String(body.length);
    res.writeHead(route.status ?? 200, headers);
    res.end(body);
  },
);

server.listen(0, '127.0.0.1', () => {
  process.stdout.write(`PORT ${server.address().port}\n`);
});

// End with the test that started us.
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
