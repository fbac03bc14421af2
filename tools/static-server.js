// A small static file server for www/ on 127.0.0.1, shared by tools/serve-www and the page tests.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml',
  '.png': 'image/png', '.txt': 'text/plain; charset=utf-8', '.xml': 'application/xml',
};

// The application's own address beside its folder, as the web site serves it and the manifest
// names it (its start address and shortcuts): the page itself.
const APP_PATHS = new Set(['/app']);

// Resolves to the listening server; port 0 picks a free one. By default nothing is kept by the
// browser (every load reads the files afresh); revalidate: true lets the browser keep each file
// and ask again on every use (an entity tag of the file's identity, size and change time, answered
// 304 while it holds), so that a rebuilt file is seen at once and an unchanged one is neither sent
// nor compiled again. `page(req)` may answer a request with a page text of its own (sent as HTML,
// kept by nothing) before the files are asked; null passes it on to them. `policy`, a content
// security policy, goes with every page (an HTML file) as its header. `forward(req)` may name the
// port of another server on the loopback and the path there, { port, path }, to which the request
// is passed on, its answer streamed back as it comes (a cut or a stall as the other server makes
// it); null passes it on to the files.
function startStaticServer(root, port = 0, { revalidate = false, page = () => null, policy = null, forward = () => null } = {}) {
  root = path.resolve(root);
  const server = http.createServer((req, res) => {
    const to = forward(req);
    if (to) { passOn(req, res, to); return; }
    const own = page(req);
    if (own !== null) {
      res.writeHead(200, { 'Content-Type': TYPES['.html'], 'Cache-Control': 'no-store' });
      res.end(own);
      return;
    }
    let rel;
    try { rel = decodeURIComponent(new URL(req.url, 'http://localhost').pathname); } catch (e) { res.writeHead(400); res.end(); return; }
    if (rel.endsWith('/') || APP_PATHS.has(rel)) rel = rel.replace(/[^/]*$/, 'index.html');
    const file = path.resolve(root, '.' + rel);
    if (file !== root && !file.startsWith(root + path.sep)) { res.writeHead(403); res.end(); return; }
    const notFound = () => { res.writeHead(404, { 'Content-Type': 'text/plain' }); res.end('Not found'); };
    fs.stat(file, { bigint: true }, (err, st) => {
      if (err || !st.isFile()) { notFound(); return; }
      const tag = `"${st.dev}-${st.ino}-${st.size}-${st.mtimeNs}-${st.ctimeNs}"`;
      const headers = revalidate ? { 'Cache-Control': 'no-cache', ETag: tag } : { 'Cache-Control': 'no-store' };
      if (revalidate && req.headers['if-none-match'] === tag) { res.writeHead(304, headers); res.end(); return; }
      fs.readFile(file, (e, data) => {
        if (e) { notFound(); return; }
        if (policy && path.extname(file) === '.html') headers['Content-Security-Policy'] = policy;
        res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', ...headers });
        res.end(data);
      });
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

function passOn(req, res, to) {
  const out = http.request({ host: '127.0.0.1', port: to.port, path: to.path, method: req.method, headers: req.headers }, answer => {
    res.writeHead(answer.statusCode, answer.headers);
    answer.on('error', () => res.destroy());
    answer.on('aborted', () => res.destroy());
    answer.pipe(res);
  });
  out.on('error', () => res.destroy());
  res.on('close', () => out.destroy());
  req.pipe(out);
}

module.exports = { startStaticServer };
