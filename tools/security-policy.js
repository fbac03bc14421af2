// The page's content security policy, page/security-policy.txt: one directive a line, its sources
// after it, notes on lines starting with #. The desktop host compiles the same file in
// (src/host/security_policy.cmake reads it as this does); the web edition's build writes it into
// the page as a meta element, and tools/serve-www sends it as a header.
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const POLICY_FILE = 'security-policy.txt';
// Directives a policy given by a meta element does not apply: only a header carries them.
const HEADER_ONLY = new Set(['frame-ancestors', 'report-uri', 'report-to', 'sandbox']);

// The directives of the policy in `pageDir`, each [name, sources], in the file's order. A line
// that is not a name and its sources, or a name given twice, stops the build.
function readSecurityPolicy(pageDir) {
  const file = path.join(pageDir, POLICY_FILE);
  if (!fs.existsSync(file)) throw new Error(`page/${POLICY_FILE} is missing`);
  const directives = [];
  for (const raw of fs.readFileSync(file, 'utf8').split('\n')) {
    const line = raw.trim();
    if (!line || line.startsWith('#')) continue;
    // No character that would end a directive, the policy or the text it is written in.
    const m = /^([a-z-]+)(?: ([^;,"\\<>&]+))?$/.exec(line);
    if (!m) throw new Error(`page/${POLICY_FILE}: "${line}" is not a directive and its sources`);
    if (directives.some(([name]) => name === m[1])) throw new Error(`page/${POLICY_FILE}: ${m[1]} is given twice`);
    directives.push([m[1], m[2] || '']);
  }
  if (!directives.length) throw new Error(`page/${POLICY_FILE}: no directive`);
  return directives;
}

const policyText = directives => directives.map(([name, sources]) => sources ? name + ' ' + sources : name).join('; ');

// The policy's source that lets an inline script of exactly this text run.
const scriptHash = text => `'sha256-${crypto.createHash('sha256').update(text, 'utf8').digest('base64')}'`;

// The texts of the inline scripts (no src) of a page the build wrote itself.
const inlineScripts = html => [...html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/gi)]
  .filter(m => !/\bsrc\s*=/i.test(m[1])).map(m => m[2]);

// The policy as a header sends it (every directive), and as a meta element of the page holds it
// (what a meta element can carry). Given the built page `html`, a script-src without
// 'unsafe-inline' must list the hash of each of its inline scripts, and no other, since the
// desktop program sends the file as it stands; the meta element also lets through `pageFileScript`,
// the main script as a saved page file carries it inline.
function securityPolicy(pageDir, { html = null, pageFileScript = null } = {}) {
  const directives = readSecurityPolicy(pageDir);
  const script = directives.find(([name]) => name === 'script-src');
  let meta = directives;
  if (html !== null && script && !script[1].split(' ').includes("'unsafe-inline'")) {
    const want = [...new Set(inlineScripts(html).map(scriptHash))];
    const listed = script[1].split(' ').filter(s => s.startsWith("'sha256-"));
    if (want.join(' ') !== listed.join(' ')) {
      const rest = script[1].split(' ').filter(s => !s.startsWith("'sha"));
      throw new Error(`page/${POLICY_FILE}: script-src must list the hashes of the page's inline scripts, in their order:\n  script-src ${[...rest, ...want].join(' ')}`);
    }
    if (pageFileScript !== null) meta = directives.map(([name, sources]) => [name, name === 'script-src' ? sources + ' ' + scriptHash(pageFileScript) : sources]);
  }
  return {
    header: policyText(directives),
    meta: policyText(meta.filter(([name]) => !HEADER_ONLY.has(name))),
  };
}

module.exports = { securityPolicy, scriptHash, POLICY_FILE };
