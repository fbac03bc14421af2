// The page's content security policy, page/security-policy.txt: one directive a line, its sources
// after it, notes on lines starting with #. The desktop host compiles the same file in
// (src/host/security_policy.cmake reads it as this does); the web edition's build writes it into
// the page as a meta element, and tools/serve-www sends it as a header.
'use strict';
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

// The policy as a header sends it (every directive), and as a meta element of the page holds it
// (what a meta element can carry).
function securityPolicy(pageDir) {
  const directives = readSecurityPolicy(pageDir);
  return {
    header: policyText(directives),
    meta: policyText(directives.filter(([name]) => !HEADER_ONLY.has(name))),
  };
}

module.exports = { securityPolicy, POLICY_FILE };
