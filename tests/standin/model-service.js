// A loopback stand-in of the model service and of the relay, for tests. It answers CORS
// preflights, exposes "retry-after", records every request, and answers each request from a
// queue of planned replies: any status and body, a stall before the response or in the middle of
// the body, a body cut short, a body that drips, or a body of any size.
'use strict';
const http = require('node:http');
const { TIME_LIMIT } = require('../time-limit');

const okReply = (text) => ({ content: [{ type: 'text', text }], stop_reason: 'end_turn' });

/**
 * startStandin() → { url, requests, preflights, plan(...replies), planModels(...replies),
 *   drip(), waitFor(n), close() }
 * A planned reply: { status = 200, headers = {}, json | body, stall, stallBody, cut, bytes }
 *   json       an object sent as JSON
 *   body       text sent as is
 *   stall      never answer (the connection stays open until the client gives up)
 *   stallBody  send the status, the headers and the first half of the body, then nothing more
 *   cut        send the status, a content-length of the whole body and half of it, then close
 *   drip       send the status and the headers, then one byte of the body at each drip() of the
 *              test (so that the page's stepped clock, never real time, sets the pace)
 *   bytes      send a body of that many bytes ("x" repeated) with its content-length
 *   chunked    with bytes: leave out the content-length (the size shows only while reading)
 */
async function startStandin() {
  const queue = [], modelsQueue = [], requests = [], waiters = [], dripping = [];
  const sockets = new Set();
  let preflights = 0;

  function cors(req) {
    return {
      'Access-Control-Allow-Origin': '*',
      'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
      'Access-Control-Allow-Headers': req.headers['access-control-request-headers'] || '*',
      'Access-Control-Expose-Headers': 'retry-after',
      'Access-Control-Max-Age': '600',
    };
  }

  function answer(req, res, plan) {
    const headers = Object.assign(cors(req), plan.headers || {});
    const status = plan.status || 200;
    if (plan.stall) return;
    if (plan.bytes) {
      const chunk = Buffer.alloc(1 << 20, 'x');
      if (!plan.chunked) headers['Content-Length'] = String(plan.bytes);
      res.writeHead(status, headers);
      let left = plan.bytes;
      const pump = () => {
        while (left > 0) {
          const n = Math.min(left, chunk.length);
          left -= n;
          if (!res.write(n === chunk.length ? chunk : chunk.subarray(0, n))) { res.once('drain', pump); return; }
        }
        res.end();
      };
      res.on('error', () => {});
      pump();
      return;
    }
    const text = plan.json !== undefined ? JSON.stringify(plan.json) : String(plan.body === undefined ? '' : plan.body);
    const buf = Buffer.from(text);
    headers['Content-Type'] = plan.json !== undefined ? 'application/json' : 'text/plain';
    headers['Content-Length'] = String(buf.length);
    res.writeHead(status, headers);
    if (plan.stallBody) { res.write(buf.subarray(0, buf.length >> 1)); return; }
    if (plan.cut) { res.write(buf.subarray(0, buf.length >> 1), () => res.socket.destroy()); return; }
    if (plan.drip) {
      res.flushHeaders();
      res.on('error', () => {});
      dripping.push({ res, buf, at: 0 });
      return;
    }
    res.end(buf);
  }

  const server = http.createServer((req, res) => {
    if (req.method === 'OPTIONS') {
      preflights++;
      res.writeHead(204, cors(req));
      res.end();
      return;
    }
    const parts = [];
    req.on('data', c => parts.push(c));
    req.on('end', () => {
      const raw = Buffer.concat(parts).toString();
      let body = raw;
      try { body = raw ? JSON.parse(raw) : null; } catch (e) { /* kept as text */ }
      requests.push({ method: req.method, path: req.url, headers: req.headers, body });
      for (const w of waiters.slice()) w();
      const isModels = req.url.startsWith('/v1/models');
      const plan = (isModels ? modelsQueue : queue).shift() || (isModels ? { json: { data: [] } } : { json: okReply('{}') });
      answer(req, res, plan);
    });
  });
  server.on('connection', s => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
  await new Promise(r => server.listen(0, '127.0.0.1', r));
  const url = `http://127.0.0.1:${server.address().port}`;

  return {
    url,
    requests,
    get preflights() { return preflights; },
    plan(...replies) { queue.push(...replies); },
    // Forgets the planned replies and the recorded requests.
    reset() { queue.length = 0; modelsQueue.length = 0; requests.length = 0; dripping.length = 0; },
    planModels(...replies) { modelsQueue.push(...replies); },
    // Sends the next byte of every dripping body; the number of bodies it reached.
    drip() {
      let sent = 0;
      for (const d of dripping) {
        if (d.at >= d.buf.length || d.res.destroyed) continue;
        d.res.write(d.buf.subarray(d.at, ++d.at));
        sent++;
      }
      return sent;
    },
    // Resolves once n requests have arrived; fails after the tests' time limit (not a pause).
    waitFor(n) {
      return new Promise((resolve, reject) => {
        const check = () => {
          if (requests.length < n) return false;
          const i = waiters.indexOf(check);
          if (i >= 0) waiters.splice(i, 1);
          clearTimeout(timer);
          resolve(requests[n - 1]);
          return true;
        };
        const timer = setTimeout(() => {
          const i = waiters.indexOf(check);
          if (i >= 0) waiters.splice(i, 1);
          reject(new Error(`stand-in: ${requests.length} of ${n} requests after ${TIME_LIMIT} ms`));
        }, TIME_LIMIT);
        if (!check()) waiters.push(check);
      });
    },
    close() {
      for (const s of sockets) s.destroy();
      return new Promise(r => server.close(r));
    },
  };
}

module.exports = { startStandin, okReply };
