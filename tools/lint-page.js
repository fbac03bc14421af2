// What the linter (eslint.config.js) knows of the page beyond one file.
//
// The page's scripts are ES modules (page/js/), which tools/build-www bundles into one script:
// each file imports what it uses, so `no-undef` and `no-unused-vars` see every name of a file.
// The names the frame's other inline scripts and the host bridge put on window are its globals.
// Whether an exported name is used is a question about the whole page and what lies outside it;
// what a module runs as it loads, and whether the model reaches the browser, about one module
// (and the import graph). The rules of this module's plugin answer them:
//   page/no-unused-top-level  an exported name that no file of the page reads or imports, and that
//                             nothing outside the bundle names: the frame's other inline scripts,
//                             the host bridge, the host and its scripts, the workers, the tools,
//                             the tests and the benchmarks (whose page.evaluate callbacks and
//                             script strings run in the page);
//   page/no-dropped-edit      a call of an edit of the session (js/01-session/edits.js) whose undo
//                             entry is thrown away, but for the edits that record themselves;
//   page/no-unnamed-command   a command of the table COMMANDS that no markup names (data-command,
//                             -change, -input, -keydown, -outside), that has no label, keys or
//                             menu item of its own, and that no call of the runner names by its id
//                             (`_runCommand('id', …)`); any other string with its id names nothing;
//   page/no-load-time-effect  code that a module other than start.js runs as the page loads: a
//                             top-level statement, or in the making of a top-level value a name
//                             of the browser, a change in place of another module's value, a
//                             wait, or a value of a module of its folder that imports it back;
//   page/no-browser-in-model  a name of the browser in the model (page/js/model/), which runs
//                             without a page;
//   page/no-dynamic-import-above  an `import()` of a module of a folder above (or of start.js, or,
//                             from the model, of anything outside it), or one whose module is not
//                             written as a literal: the layers' rule that no-restricted-imports
//                             says for the static imports;
//   page/no-own-listener      a listener of an event of the user's hand (a click, a key, typing, a
//                             change…) added outside the modules that run the command table, but
//                             for the named exceptions, each with its reason;
//   page/no-storage-outside-store  the browser's storage (local and session storage, IndexedDB)
//                             reached outside the modules named as its owners, each with its reason.
//   page/no-silent-catch      a catch block that holds only comments (an empty one is ESLint's
//                             no-empty), where a fault would reach neither the user nor the
//                             page's errors;
//   page/no-unnamed-catch     a catch that goes on without naming the failure it expects (testing
//                             the error and throwing any other) or handing the error on, and a
//                             `.catch` whose callback ignores what it catches, but for the named
//                             exceptions, each with its reason.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const acorn = require('acorn');
// ESLint's own parser and scope analysis, which come with it.
const espree = require('espree');
const eslintScope = require('eslint-scope');
const globals = require('globals');
const { namedCommandIds, CHANGING_METHODS, WRITERS } = require('./page-calls');

const root = path.resolve(__dirname, '..');
const pageDir = path.join(root, 'page');
const rel = f => path.relative(root, f).split(path.sep).join('/');

// A folder's files whose names end in `ext` (none when there is no such folder).
function filesIn(dir, ext) {
  return fs.existsSync(dir) ? fs.readdirSync(dir).filter(f => f.endsWith(ext)).map(f => path.join(dir, f)) : [];
}

// The page's modules: page/js/NN-name/*.js and page/js/start.js.
function pageScriptFiles() {
  const jsDir = path.join(pageDir, 'js');
  const out = [];
  for (const d of fs.readdirSync(jsDir, { withFileTypes: true })) if (d.isDirectory()) out.push(...filesIn(path.join(jsDir, d.name), '.js'));
  out.push(path.join(jsDir, 'start.js'));
  return out.sort();
}

// The frame's inline scripts other than the one that loads the main script.
function frameScripts() {
  const frame = fs.readFileSync(path.join(pageDir, 'mic-plot.html'), 'utf8');
  return [...frame.matchAll(/<script>([\s\S]*?)<\/script>/g)].map(m => m[1]).filter(s => !s.includes('/*@SCRIPT@*/'));
}

const GLOBAL_OBJECTS = new Set(['window', 'globalThis', 'self']);

// The language's own names (ECMAScript's globals: Math, JSON, Map, Date, Intl, the typed arrays…),
// which code reaches alike in a page, a worker or Node; and the text encoder and decoder, which
// Node has too (the recorder writers encode UTF-8 with them). Every other global is the
// browser's: its document and window, storage, timers and notices, the network, observers, the
// console, and also queueMicrotask (a step put off is a timer all the same: what the model works
// out comes back from the call, in order), crypto (Math.random is the language's), performance,
// structuredClone, URL and atob. `globalThis` is not among them: in a page it is the window, every
// name of the browser one member away.
const LANGUAGE_NAMES = new Set([...Object.keys(globals.builtin).filter(n => n !== 'globalThis'), 'TextEncoder', 'TextDecoder']);

// One script's top-level names (`window.NAME = …` anywhere counts as one), with `readonly` for a
// const and `writable` otherwise, and the names it reads other than inside their own
// declaration (a module's imports count as read: the module they come from is asked); for a
// module also what it imports from (as written) and its top-level functions. A script that does
// not parse tells nothing: the lint reports it.
function analyse(text, sourceType = 'script') {
  const found = { declared: new Map(), reads: new Set(), imports: [], functions: new Set() };
  let ast;
  try {
    ast = espree.parse(text, { ecmaVersion: 'latest', sourceType, range: true });
  } catch (_) {
    return found;
  }
  const visit = (node, parent) => {
    if (node.type === 'MemberExpression' && !node.computed && node.object.type === 'Identifier' && GLOBAL_OBJECTS.has(node.object.name)) {
      if (parent.type === 'AssignmentExpression' && parent.left === node) found.declared.set(node.property.name, 'writable');
      else found.reads.add(node.property.name);
    }
    if (node.type === 'ImportSpecifier') found.reads.add(node.imported.name);
    for (const key of espree.VisitorKeys[node.type] || []) {
      for (const child of [].concat(node[key])) if (child && typeof child.type === 'string') visit(child, node);
    }
  };
  visit(ast, ast);
  for (const n of ast.body) {
    if (n.type === 'ImportDeclaration') found.imports.push(n.source.value);
    const d = n.type === 'ExportNamedDeclaration' ? n.declaration : n;
    if (d && d.type === 'FunctionDeclaration') found.functions.add(d.id.name);
  }

  // The global scope of a classic script resolves references to its `var` and function names only
  // as the script runs, so eslint-scope leaves them unresolved; they are resolved here by name.
  const manager = eslintScope.analyze(ast, { ecmaVersion: espree.latestEcmaVersion, sourceType, childVisitorKeys: espree.VisitorKeys });
  const scope = sourceType === 'module' ? manager.scopes.find(s => s.type === 'module') : manager.globalScope;
  const refs = new Map(scope.variables.map(v => [v.name, [...v.references]]));
  for (const r of manager.globalScope.through) {
    if (refs.has(r.identifier.name)) refs.get(r.identifier.name).push(r);
    else if (r.isRead()) found.reads.add(r.identifier.name);
  }
  for (const v of scope.variables) {
    const def = v.defs[0];
    if (def.type === 'ImportBinding') continue;
    found.declared.set(v.name, def.type === 'Variable' && def.parent.kind === 'const' ? 'readonly' : 'writable');
    const own = v.defs.map(d => d.node.range);
    const outside = r => !own.some(([a, b]) => r.identifier.range[0] >= a && r.identifier.range[1] <= b);
    if (refs.get(v.name).some(r => r.isRead() && outside(r))) found.reads.add(v.name);
  }
  return found;
}

function wordsOf(text, out) {
  for (const w of text.match(/[A-Za-z_$][\w$]*/g) || []) out.add(w);
  return out;
}

// The names a script outside the bundle holds: its identifiers, property names included, and
// the words of its strings and templates (script strings and page.evaluate texts); not its
// comments. A file the tokenizer cannot read counts by every word it holds.
function scriptWords(text, out) {
  try {
    for (const t of acorn.tokenizer(text, { ecmaVersion: 'latest', allowHashBang: true, allowReturnOutsideFunction: true })) {
      if (t.type === acorn.tokTypes.name || t.type === acorn.tokTypes.privateId) out.add(t.value);
      else if (t.type === acorn.tokTypes.string || t.type === acorn.tokTypes.template || t.type === acorn.tokTypes.invalidTemplate) wordsOf(String(t.value), out);
    }
  } catch (_) {
    wordsOf(text, out);
  }
  return out;
}

// Everything outside the main script that may name one of its globals: scripts (the host
// bridge, the workers, the host's scripts, tools, tests, benchmarks), the scripts inside HTML
// files, and the host's C++ and Python sources (every word: they hand scripts to the engine as
// strings). Fixtures are data and name nothing.
const OUTSIDE = ['page', 'src', 'tests', 'bench', 'tools'];
function outsideWords() {
  const out = new Set();
  const walk = dir => {
    for (const d of fs.readdirSync(dir, { withFileTypes: true })) {
      const f = path.join(dir, d.name);
      if (d.isDirectory()) {
        if (d.name !== 'fixtures' && f !== path.join(pageDir, 'js')) walk(f);
        continue;
      }
      if (f === __filename) continue;
      const ext = path.extname(d.name);
      if (['.js', '.mjs', '.cjs'].includes(ext)) scriptWords(fs.readFileSync(f, 'utf8'), out);
      else if (ext === '.html') for (const m of fs.readFileSync(f, 'utf8').matchAll(/<script[^>]*>([\s\S]*?)<\/script>/g)) scriptWords(m[1], out);
      else if (['.cpp', '.h', '.py'].includes(ext)) wordsOf(fs.readFileSync(f, 'utf8'), out);
      else if (!ext && /^#!.*\bnode\b/.test(fs.readFileSync(f, 'utf8').slice(0, 100))) scriptWords(fs.readFileSync(f, 'utf8'), out);
    }
  };
  for (const d of OUTSIDE) if (fs.existsSync(path.join(root, d))) walk(path.join(root, d));
  return out;
}

// The page's markup: the frame, its parts and the scripts that write markup.
function markupTexts() {
  return [path.join(pageDir, 'mic-plot.html'), ...filesIn(path.join(pageDir, 'parts'), '.html'), ...pageScriptFiles()]
    .map(f => fs.readFileSync(f, 'utf8'));
}

let known = null;
function page() {
  if (known) return known;
  const files = pageScriptFiles().map(f => ({ file: rel(f), ...analyse(fs.readFileSync(f, 'utf8'), 'module') }));
  // The page's top-level names (which the tests' build puts on globalThis), and those of the
  // frame's other inline scripts and those the host bridge puts on window.
  const names = new Map();
  for (const f of files) for (const [n, kind] of f.declared) names.set(n, kind);
  const beside = [
    ...frameScripts().map(t => analyse(t)),
    analyse(fs.readFileSync(path.join(pageDir, 'native-bridge.js'), 'utf8')),
  ];
  const besideNames = new Map();
  for (const f of beside) for (const [n, kind] of f.declared) besideNames.set(n, kind);

  const used = outsideWords();
  for (const f of [...files, ...beside]) for (const n of f.reads) used.add(n);

  const commandIds = new Set(markupTexts().flatMap(namedCommandIds));

  // The build's test edition puts the print documents on globalThis beside the modules' exports.
  if (fs.existsSync(path.join(pageDir, 'print-documents.json'))) names.set('PRINT_DOCUMENTS', 'readonly');
  // Which module imports which: each file to the page's files it imports.
  const byFile = new Map(files.map(f => [f.file, f]));
  const imports = new Map(files.map(f => [f.file,
    f.imports.map(s => rel(path.resolve(root, path.dirname(f.file), s))).filter(i => byFile.has(i))]));
  known = { files, byFile, imports, names, besideNames, used, commandIds };
  return known;
}

// Whether the module `from` imports `to`, itself or through the modules it imports.
function importsInTheEnd(from, to) {
  const { imports } = page();
  const seen = new Set([from]);
  const next = [from];
  while (next.length) {
    for (const f of imports.get(next.pop()) || []) {
      if (f === to) return true;
      if (!seen.has(f)) { seen.add(f); next.push(f); }
    }
  }
  return false;
}

// The globals of the page's modules: what the frame's other inline scripts and the host bridge
// put on window.
function pageModuleGlobals() {
  return Object.fromEntries(page().besideNames);
}

// Every name the page's script shares, for the scripts that run code in the page (the tests'
// page.evaluate callbacks, the benchmarks).
function pageGlobals() {
  const { names, besideNames } = page();
  return Object.fromEntries([...names, ...besideNames]);
}

// The ids of the elements of the page and of its other pages (page/static/*.html) that are
// names, which the browser also makes globals (`f_name` for the element with id="f_name"): code
// a test runs in a page may use them. An id is written in markup or given by a script (`.id = `).
function elementIdGlobals() {
  const ids = {};
  const pages = filesIn(path.join(pageDir, 'static'), '.html').map(f => fs.readFileSync(f, 'utf8'));
  for (const text of [...markupTexts(), ...pages]) {
    for (const m of text.matchAll(/\sid="([A-Za-z_$][\w$]*)"|\.id = '([A-Za-z_$][\w$]*)'/g)) ids[m[1] || m[2]] = 'readonly';
  }
  return ids;
}

// The references of a module to the browser's names: those that resolve to a global that is not
// the language's (the names the configuration declares; an undeclared one is no-undef's).
function browserReferences(sourceCode) {
  return sourceCode.scopeManager.globalScope.variables.filter(v => !LANGUAGE_NAMES.has(v.name)).flatMap(v => v.references);
}

// What a module runs as the page loads: its top-level statements, the initialisers of its
// declarations, the parts of a class that run where it is declared (`extends`, computed keys,
// static members and blocks) and the functions those run there: a function written in place and
// called (an IIFE), one handed to a call (`list.map(x => …)`), and a function of the module's own
// that they call, each followed once. A function that is only made (a table of handlers, a
// callback kept for later) runs later, and what the module imports is followed no further: a
// call of another module's function is that module's to judge. onNode(node, refs, owner, via)
// gets each node that runs, with the references of the module by identifier, the name of the
// top-level value it is made for when exempt(declarator) gives one (else null) and, inside a
// function run at load, the call that runs it (else null); onStatement(node) each top-level
// statement that is no declaration.
function loadTimeCode(sourceCode, { onStatement, onNode, exempt }) {
  const keys = sourceCode.visitorKeys;
  const refs = new Map();
  for (const scope of sourceCode.scopeManager.scopes) for (const r of scope.references) refs.set(r.identifier, r);
  const top = sourceCode.scopeManager.scopes.find(sc => sc.type === 'module') || sourceCode.scopeManager.globalScope;
  const isFunction = n => n.type === 'FunctionExpression' || n.type === 'ArrowFunctionExpression' || n.type === 'FunctionDeclaration';
  const queued = new Map(), queue = [];
  const runs = (fn, owner, call) => {
    if (!queued.has(fn)) queued.set(fn, new Set());
    if (queued.get(fn).has(owner)) return;
    queued.get(fn).add(owner);
    queue.push([fn, owner, call]);
  };
  let via = null;
  // The function a name called at load stands for, when the module makes it.
  const ownFunction = id => {
    const r = refs.get(id);
    const v = r && r.resolved;
    if (!v || v.scope !== top || v.defs.length !== 1) return null;
    const d = v.defs[0];
    if (d.type === 'FunctionName') return d.node;
    if (d.type === 'Variable' && d.parent.kind === 'const' && d.node.init && isFunction(d.node.init)) return d.node.init;
    return null;
  };
  const visit = (node, owner) => {
    if (isFunction(node)) return;
    onNode(node, refs, owner, via);
    switch (node.type) {
      case 'ClassDeclaration':
      case 'ClassExpression':
        if (node.superClass) visit(node.superClass, owner);
        for (const m of node.body.body) {
          if (m.computed) visit(m.key, owner);
          if (m.type === 'StaticBlock') for (const st of m.body) visit(st, owner);
          else if (m.type === 'PropertyDefinition' && m.static && m.value) visit(m.value, owner);
        }
        return;
      case 'CallExpression':
      case 'NewExpression':
      case 'TaggedTemplateExpression': {
        const callee = node.type === 'TaggedTemplateExpression' ? node.tag : node.callee;
        if (isFunction(callee)) runs(callee, owner, via || node);
        else {
          if (callee.type === 'Identifier' && ownFunction(callee)) runs(ownFunction(callee), owner, via || node);
          visit(callee, owner);
        }
        for (const a of node.type === 'TaggedTemplateExpression' ? [node.quasi] : node.arguments) {
          if (isFunction(a)) runs(a, owner, via || node);
          else visit(a, owner);
        }
        return;
      }
      case 'Property':
        if (node.computed) visit(node.key, owner);
        visit(node.value, owner);
        return;
      default:
        for (const k of keys[node.type] || []) for (const c of [].concat(node[k])) if (c && typeof c.type === 'string') visit(c, owner);
    }
  };
  const DECLARES = /^(ImportDeclaration|ExportAllDeclaration|FunctionDeclaration|EmptyStatement)$/;
  for (const n of sourceCode.ast.body) {
    if (n.type === 'ExportNamedDeclaration' && !n.declaration) continue;
    const d = (n.type === 'ExportNamedDeclaration' || n.type === 'ExportDefaultDeclaration') ? n.declaration : n;
    if (DECLARES.test(d.type)) continue;
    if (d.type === 'VariableDeclaration') {
      for (const v of d.declarations) if (v.init) visit(v.init, exempt(v));
    } else if (d.type === 'ClassDeclaration' || n.type === 'ExportDefaultDeclaration') visit(d, null);
    else onStatement(n);
  }
  while (queue.length) {
    const [fn, owner, call] = queue.shift();
    via = call;
    for (const p of fn.params) visit(p, owner);
    visit(fn.body, owner);
  }
}

// The name a chain of members starts from (`a.b[0].c` → the identifier a), else null.
function rootOf(n) {
  while (n.type === 'MemberExpression') n = n.object;
  return n.type === 'Identifier' ? n : null;
}

// How a top-level statement that runs code reads: `window.addEventListener(…)`, `x = …`, `if`.
function statementLabel(sourceCode, n) {
  const text = node => sourceCode.getText(node).replace(/\s+/g, ' ').replace(/'/g, '"');
  const e = n.type === 'ExpressionStatement' ? n.expression : null;
  if (e && (e.type === 'CallExpression' || e.type === 'NewExpression')) return (e.type === 'NewExpression' ? 'new ' : '') + text(e.callee).slice(0, 60) + '(…)';
  if (e && e.type === 'AssignmentExpression') return `${text(e.left).slice(0, 60)} ${e.operator} …`;
  if (e) return text(e).slice(0, 60);
  return sourceCode.getFirstToken(n).value;
}

const plugin = {
  meta: { name: 'quorvel-page' },
  rules: {
    'no-unused-top-level': {
      meta: {
        type: 'suggestion',
        docs: { description: 'a top-level name of the page that nothing in the page or outside it uses' },
        schema: [],
        messages: {
          unused: "'{{name}}' is exported, but nothing reads it: no file of the page, nor the frame, the host bridge, the host, the tools, the tests or the benchmarks.",
        },
      },
      create(context) {
        return {
          Program(program) {
            const { used } = page();
            const scope = context.sourceCode.getScope(program);
            const top = scope.type === 'module' ? scope : scope.childScopes.find(c => c.type === 'module') || scope;
            for (const v of top.variables) {
              // What no module exports is ESLint's own no-unused-vars' to judge.
              const def = v.defs[0];
              const declaration = def && (def.type === 'Variable' ? def.parent : def.node);
              if (!declaration || !declaration.parent || declaration.parent.type !== 'ExportNamedDeclaration' || used.has(v.name)) continue;
              context.report({ node: v.defs[0].name, messageId: 'unused', data: { name: v.name } });
            }
          },
        };
      },
    },
    'no-dropped-edit': {
      meta: {
        type: 'problem',
        docs: { description: 'an edit of the session whose undo entry is thrown away' },
        schema: [{
          type: 'object',
          properties: { module: { type: 'string' }, records: { type: 'array', items: { type: 'string' } }, commit: { type: 'string' } },
          additionalProperties: false,
        }],
        messages: {
          dropped: "'{{name}}' changes the session and gives its undo entry: hand it to commitEdit (or make the change with applyEdit), else the change cannot be undone.",
          nullCommit: "'{{name}}' changes the session and gives its undo entry, but this function commits null ({{commit}}(null, …)): hand the entry to {{commit}}, else the change cannot be undone.",
        },
      },
      create(context) {
        const { module: file = '01-session/edits.js', records = [], commit = 'commitEdit' } = context.options[0] || {};
        const sourceCode = context.sourceCode;
        // The edits as this module names them, and the namespaces it imports the edits' module as.
        const edits = new Set(), namespaces = new Set();
        const editOf = callee => {
          if (callee.type === 'Identifier' && edits.has(callee.name)) return callee.name;
          if (callee.type === 'MemberExpression' && !callee.computed && callee.object.type === 'Identifier' &&
            namespaces.has(callee.object.name) && !records.includes(callee.property.name)) return callee.property.name;
          return null;
        };
        const isFunction = n => /^(FunctionDeclaration|FunctionExpression|ArrowFunctionExpression)$/.test(n.type);
        const nullArgument = a => !a || (a.type === 'Literal' && a.value === null) || (a.type === 'Identifier' && a.name === 'undefined');
        // Where the value of `node` goes: 'commit' (the first argument of the commit), 'carried'
        // (handed to another call, returned, kept in a list, an object or a member), 'inspected'
        // (tested, compared, a member read) or 'dropped'; a variable it is put in is followed to
        // its reads. Every way it goes is added to `ways`.
        const follow = (node, ways, seen) => {
          let n = node;
          for (;;) {
            const p = n.parent;
            switch (p.type) {
              case 'ExpressionStatement': ways.add('dropped'); return;
              case 'SequenceExpression': if (p.expressions[p.expressions.length - 1] !== n) { ways.add('dropped'); return; } break;
              case 'UnaryExpression': ways.add(p.operator === 'void' ? 'dropped' : 'inspected'); return;
              case 'ConditionalExpression': if (p.test === n) { ways.add('inspected'); return; } break;
              case 'LogicalExpression': case 'AwaitExpression': case 'ChainExpression': break;
              case 'BinaryExpression': case 'TemplateLiteral': case 'IfStatement': case 'WhileStatement': case 'DoWhileStatement':
              case 'ForStatement': case 'SwitchStatement': case 'SwitchCase': ways.add('inspected'); return;
              // An edit that gives a record ({ entry, parts }) hands its entry on as `.entry`.
              case 'MemberExpression':
                if (p.object === n && !p.computed && p.property.name === 'entry') break;
                ways.add(p.object === n ? 'inspected' : 'carried');
                return;
              case 'CallExpression': case 'NewExpression':
                if (p.callee === n) ways.add('inspected');
                else if (p.callee.type === 'Identifier' && p.callee.name === commit) ways.add(p.arguments[0] === n ? 'commit' : 'dropped');
                else ways.add('carried');
                return;
              case 'VariableDeclarator':
                if (p.init !== n) { ways.add('carried'); return; }
                followPattern(p.id, sourceCode.scopeManager.getDeclaredVariables(p), ways, seen);
                return;
              case 'AssignmentExpression':
                if (p.right !== n) { ways.add('inspected'); return; }
                if (p.left.type === 'MemberExpression') { ways.add('carried'); return; }
                followPattern(p.left, variablesIn(p.left), ways, seen);
                return;
              default: ways.add('carried'); return;
            }
            n = p;
          }
        };
        // The variables a pattern binds or assigns (`{ entry }` of a record: the entry alone).
        const variablesIn = pattern => {
          const ids = [];
          const walk = q => {
            if (!q) return;
            if (q.type === 'Identifier') ids.push(q);
            else if (q.type === 'ObjectPattern') q.properties.forEach(pr => walk(pr.type === 'RestElement' ? pr.argument : pr.value));
            else if (q.type === 'ArrayPattern') q.elements.forEach(walk);
            else if (q.type === 'AssignmentPattern') walk(q.left);
            else if (q.type === 'RestElement') walk(q.argument);
          };
          walk(pattern);
          return ids.map(id => {
            for (let sc = sourceCode.getScope(id); sc; sc = sc.upper) {
              const v = sc.set.get(id.name);
              if (v) return v;
            }
            return null;
          }).filter(Boolean);
        };
        const followPattern = (pattern, variables, ways, seen) => {
          if (pattern.type === 'ObjectPattern') {
            const entry = pattern.properties.find(pr => pr.type === 'Property' && !pr.computed && (pr.key.name || pr.key.value) === 'entry');
            if (entry) variables = variablesIn(entry.value);
          }
          for (const v of variables) {
            if (seen.has(v)) continue;
            seen.add(v);
            const reads = v.references.filter(r => r.isRead());
            if (!reads.length) ways.add('dropped');
            for (const r of reads) follow(r.identifier, ways, seen);
          }
        };
        return {
          ImportDeclaration(node) {
            const from = path.posix.join(path.posix.dirname(rel(context.filename)), node.source.value);
            if (!from.endsWith('/' + file)) return;
            for (const s of node.specifiers) {
              if (s.type === 'ImportSpecifier' && !records.includes(s.imported.name)) edits.add(s.local.name);
              if (s.type === 'ImportNamespaceSpecifier') namespaces.add(s.local.name);
            }
          },
          CallExpression(node) {
            const name = editOf(node.callee);
            if (!name) return;
            const ways = new Set();
            follow(node, ways, new Set());
            if (ways.has('commit')) return;
            if (!ways.has('carried')) { context.report({ node, messageId: 'dropped', data: { name } }); return; }
            // Handed on, yet the function it is made in commits null: the entry went elsewhere.
            let fn = node.parent;
            while (fn && !isFunction(fn)) fn = fn.parent;
            if (!fn) return;
            let nulls = false;
            const walk = n => {
              if (nulls || !n || typeof n.type !== 'string') return;
              if (n.type === 'CallExpression' && n.callee.type === 'Identifier' && n.callee.name === commit && nullArgument(n.arguments[0])) { nulls = true; return; }
              for (const k of sourceCode.visitorKeys[n.type] || []) for (const c of [].concat(n[k])) walk(c);
            };
            walk(fn.body);
            if (nulls) context.report({ node, messageId: 'nullCommit', data: { name, commit } });
          },
        };
      },
    },
    'no-unnamed-command': {
      meta: {
        type: 'suggestion',
        docs: { description: 'a command of the table COMMANDS that nothing names' },
        schema: [],
        messages: {
          unnamed: "The command '{{id}}' is named by no markup (data-command, data-change, data-input, data-keydown, data-outside), no declaration and no _runCommand call.",
        },
      },
      create(context) {
        return {
          ':matches(Program > VariableDeclaration, Program > ExportNamedDeclaration > VariableDeclaration) > VariableDeclarator[id.name="COMMANDS"]'(node) {
            let table = node.init;
            if (table && table.type === 'CallExpression' && table.arguments.length === 1) table = table.arguments[0];
            if (!table || table.type !== 'ObjectExpression') return;
            const { commandIds } = page();
            // A command with a label, keys or a menu item is reached by them.
            const declared = v => v.type === 'ObjectExpression' &&
              v.properties.some(m => m.type === 'Property' && !m.computed && ['label', 'keys', 'menu'].includes(m.key.name));
            for (const p of table.properties) {
              if (p.type !== 'Property' || p.computed) continue;
              const id = p.key.type === 'Identifier' ? p.key.name : String(p.key.value);
              if (!commandIds.has(id) && !declared(p.value)) context.report({ node: p.key, messageId: 'unnamed', data: { id } });
            }
          },
        };
      },
    },
    'no-load-time-effect': {
      meta: {
        type: 'problem',
        docs: { description: 'code that reaches the browser, changes what another module holds, or runs at all, as a module of the page loads' },
        schema: [{
          type: 'object',
          properties: { exempt: { type: 'object', additionalProperties: { type: 'array', items: { type: 'string' } } } },
          additionalProperties: false,
        }],
        messages: {
          statement: "'{{what}}' runs as the page loads: a module only declares (imports, functions, classes, values made of values); start.js runs the page: put it in a function that start.js calls.",
          browser: "'{{name}}' is reached as the page loads{{via}}: a module only makes values then; make it on first use, or in a function that start.js calls.",
          change: "'{{name}}' is changed in place as the page loads ({{how}}){{via}}: it is another module's; a module only makes its own values at load.",
          waits: "'{{what}}' at the top level{{via}}: a module neither waits nor loads more as the page loads; do it in a function that start.js calls.",
          cycle: "'{{name}}' of {{from}} is used as the page loads{{via}}, and {{from}} imports this module back: the one of the two that loads first meets the other's values not made yet (undefined in the bundle); use it inside a function.",
          exempt: "'{{name}}' is on the list of values exempt from page/no-load-time-effect, but this module makes no such value as it loads: take it off the list.",
        },
      },
      create(context) {
        const sourceCode = context.sourceCode;
        const file = rel(context.filename);
        const exempt = new Set(((context.options[0] || {}).exempt || {})[file.replace(/^page\/js\//, '')] || []);
        const browser = new Set(browserReferences(sourceCode).map(r => r.identifier));
        // What an exempt value's making would be refused for is not said; an exempt name whose
        // making is refused for nothing is.
        const needed = new Set(), reported = new Set();
        let owner = null, by = '';
        const report = (node, messageId, data) => {
          if (owner) { needed.add(owner); return; }
          if (reported.has(node)) return;
          reported.add(node);
          context.report({ node, messageId, data: { via: by, ...data } });
        };
        // The module a name is imported from, and the name it has there (null for a namespace).
        const importOf = (refs, id) => {
          const r = refs.get(id);
          const v = r && r.resolved;
          const d = v && v.defs[0];
          if (!d || d.type !== 'ImportBinding' || /\.json$/.test(d.parent.source.value)) return null;
          const from = rel(path.resolve(path.dirname(context.filename), d.parent.source.value));
          const imported = d.node.type === 'ImportSpecifier' ? (d.node.imported.name || d.node.imported.value) : null;
          return { from, imported };
        };
        const changed = (refs, target, how) => {
          const base = target && rootOf(target);
          if (base && importOf(refs, base)) report(target, 'change', { name: base.name, how });
        };
        return {
          Program() {
            loadTimeCode(sourceCode, {
              exempt: v => (v.id.type === 'Identifier' && exempt.has(v.id.name) ? v.id.name : null),
              onStatement: n => { owner = null; by = ''; report(n, 'statement', { what: statementLabel(sourceCode, n) }); },
              onNode: (n, refs, made, call) => {
                owner = made;
                by = call ? ` (run by the call on line ${call.loc.start.line})` : '';
                if (n.type === 'Identifier') {
                  if (browser.has(n)) { report(n, 'browser', { name: n.name }); return; }
                  // A value imported from a module of the folder that imports this one back (across
                  // folders that breaks the layers, which no-restricted-imports says). A function
                  // declaration is made before any module runs.
                  const imp = importOf(refs, n);
                  if (!imp || path.posix.dirname(imp.from) !== path.posix.dirname(file) || !importsInTheEnd(imp.from, file)) return;
                  const source = page().byFile.get(imp.from);
                  if (imp.imported && source && source.functions.has(imp.imported)) return;
                  report(n, 'cycle', { name: n.name, from: './' + path.posix.basename(imp.from) });
                } else if (n.type === 'AwaitExpression' || n.type === 'ImportExpression') {
                  report(n, 'waits', { what: n.type === 'AwaitExpression' ? 'await' : 'import()' });
                } else if (n.type === 'AssignmentExpression' && n.left.type === 'MemberExpression') {
                  changed(refs, n.left, `${sourceCode.getText(n.left)} ${n.operator}`);
                } else if (n.type === 'UpdateExpression' || (n.type === 'UnaryExpression' && n.operator === 'delete')) {
                  changed(refs, n.argument, sourceCode.getText(n));
                } else if (n.type === 'CallExpression' && n.callee.type === 'MemberExpression' && !n.callee.computed) {
                  const c = n.callee;
                  if (CHANGING_METHODS.has(c.property.name)) changed(refs, c.object, `${c.property.name}()`);
                  if (c.object.type === 'Identifier' && (WRITERS[c.object.name] || []).includes(c.property.name) && n.arguments[0]) {
                    changed(refs, n.arguments[0], `${c.object.name}.${c.property.name}()`);
                  }
                }
              },
            });
            for (const name of exempt) {
              if (!needed.has(name)) context.report({ loc: { line: 1, column: 0 }, messageId: 'exempt', data: { name } });
            }
          },
        };
      },
    },
    'no-browser-in-model': {
      meta: {
        type: 'problem',
        docs: { description: 'a name of the browser (document, window, storage, timers, notices, the network…) in the model, which runs without a page' },
        schema: [],
        messages: {
          browser: "'{{name}}' is the browser's: the model runs without a page: take it as an argument or move this to the view.",
        },
      },
      create(context) {
        return {
          Program() {
            for (const r of browserReferences(context.sourceCode)) {
              context.report({ node: r.identifier, messageId: 'browser', data: { name: r.identifier.name } });
            }
          },
        };
      },
    },
    'no-dynamic-import-above': {
      meta: {
        type: 'problem',
        docs: { description: 'an import() that runs up the layers, or whose module is not written as a literal' },
        schema: [{
          type: 'object',
          properties: { above: { type: 'array', items: { type: 'string' } }, within: { type: 'string' }, message: { type: 'string' } },
          additionalProperties: false,
        }],
        messages: {
          above: "import('{{source}}'): {{message}}",
          computed: "import('{{text}}'…) names its module by no literal: write the module's path as a text, so that the layers can be checked.",
        },
      },
      // `above`: the folders of page/js/ (and start.js) this module may not reach; `within`: the
      // one folder it may reach (the model's own).
      create(context) {
        const { above = [], within = null, message = '' } = context.options[0] || {};
        const jsDir = path.join(pageDir, 'js');
        return {
          ImportExpression(node) {
            const s = node.source;
            const source = s.type === 'Literal' && typeof s.value === 'string' ? s.value
              : s.type === 'TemplateLiteral' && !s.expressions.length ? s.quasis[0].value.cooked : null;
            if (source === null) { context.report({ node, messageId: 'computed', data: { text: context.sourceCode.getText(s).slice(0, 40) } }); return; }
            const to = path.relative(jsDir, path.resolve(path.dirname(context.filename), source)).split(path.sep);
            const folder = to[0];
            if (above.includes(folder) || (within !== null && (!source.startsWith('./') || folder !== within))) {
              context.report({ node, messageId: 'above', data: { source, message } });
            }
          },
        };
      },
    },
    'no-own-listener': {
      meta: {
        type: 'problem',
        docs: { description: 'a listener of an event of the user\'s hand added outside the modules that run the command table' },
        schema: [{
          type: 'object',
          properties: {
            owners: { type: 'array', items: { type: 'string' } },
            events: { type: 'array', items: { type: 'string' } },
            exceptions: { type: 'object', additionalProperties: { type: 'object', additionalProperties: { type: 'string' } } },
          },
          additionalProperties: false,
        }],
        messages: {
          own: "a listener of '{{event}}' of its own: a control names a command of COMMANDS (js/09-shell/commands.js) by data-command, data-change, data-input or data-keydown, and the command table's one listener runs it.",
          computed: "'{{text}}': a listener whose event is not written as a literal: name the event as a text, so that one of the user's hand (which runs a command) can be told.",
          stale: "'{{event}}' is on the list of this module's own listeners exempt from page/no-own-listener, but the module adds no such listener: take it off the list.",
        },
      },
      create(context) {
        const { owners = [], events = [], exceptions = {} } = context.options[0] || {};
        const file = rel(context.filename).replace(/^page\/js\//, '');
        if (owners.includes(file)) return {};
        const hand = new Set(events);
        const allowed = exceptions[file] || {};
        const used = new Set();
        return {
          CallExpression(node) {
            const c = node.callee;
            if (c.type !== 'MemberExpression' || c.computed || c.property.name !== 'addEventListener' || !node.arguments.length) return;
            const a = node.arguments[0];
            const event = a.type === 'Literal' && typeof a.value === 'string' ? a.value
              : a.type === 'TemplateLiteral' && !a.expressions.length ? a.quasis[0].value.cooked : null;
            if (event === null) { context.report({ node: a, messageId: 'computed', data: { text: context.sourceCode.getText(a).slice(0, 40) } }); return; }
            if (!hand.has(event.toLowerCase())) return;
            if (Object.hasOwn(allowed, event)) { used.add(event); return; }
            context.report({ node: a, messageId: 'own', data: { event } });
          },
          'Program:exit'() {
            for (const event of Object.keys(allowed)) {
              if (!used.has(event)) context.report({ loc: { line: 1, column: 0 }, messageId: 'stale', data: { event } });
            }
          },
        };
      },
    },
    'no-storage-outside-store': {
      meta: {
        type: 'problem',
        docs: { description: 'the browser\'s storage reached outside the modules that own it' },
        schema: [{
          type: 'object',
          properties: {
            names: { type: 'array', items: { type: 'string' } },
            owners: { type: 'object', additionalProperties: { type: 'object', additionalProperties: { type: 'string' } } },
          },
          additionalProperties: false,
        }],
        messages: {
          storage: "'{{name}}' is reached outside the store: keep what the page stores through deviceStore of js/00-base/store.js (get, set, del).",
          stale: "'{{name}}' is on the list of this module's own storage exempt from page/no-storage-outside-store, but the module does not reach it: take it off the list.",
        },
      },
      create(context) {
        const { names = [], owners = {} } = context.options[0] || {};
        const file = rel(context.filename).replace(/^page\/js\//, '');
        const storage = new Set(names);
        const allowed = owners[file] || {};
        const used = new Set();
        const found = (node, name) => {
          if (Object.hasOwn(allowed, name)) used.add(name);
          else context.report({ node, messageId: 'storage', data: { name } });
        };
        return {
          Program() {
            for (const r of browserReferences(context.sourceCode)) if (storage.has(r.identifier.name)) found(r.identifier, r.identifier.name);
          },
          // window.localStorage, globalThis['indexedDB'], self.sessionStorage
          MemberExpression(node) {
            if (node.object.type !== 'Identifier' || !GLOBAL_OBJECTS.has(node.object.name)) return;
            const name = !node.computed ? node.property.name
              : node.property.type === 'Literal' ? String(node.property.value) : null;
            if (name !== null && storage.has(name)) found(node, name);
          },
          'Program:exit'() {
            for (const name of Object.keys(allowed)) {
              if (!used.has(name)) context.report({ loc: { line: 1, column: 0 }, messageId: 'stale', data: { name } });
            }
          },
        };
      },
    },
    'no-unnamed-catch': {
      meta: {
        type: 'problem',
        docs: { description: 'a catch that goes on without naming the failure it expects or handing the rest on' },
        schema: [{
          type: 'object',
          properties: {
            reporters: { type: 'array', items: { type: 'string' } },
            exceptions: { type: 'object', additionalProperties: { type: 'object', additionalProperties: { type: 'string' } } },
          },
          additionalProperties: false,
        }],
        messages: {
          unnamed: "'{{clause}}' goes on whatever was thrown: test the error for the failure it expects (instanceof, its name, a predicate such as " +
            'storageRefused(e)) and throw any other, or hand it on (reportFault or guarded of js/00-base/faults.js, throw, a call that takes it).',
          ignored: "'.catch({{text}})' ignores what it catches: take the error, test it for the failure it expects and throw any other, or hand it on " +
            '(reportFault of js/00-base/faults.js).',
          reason: "the exception of '{{name}}' from page/no-unnamed-catch says no reason: say in words why its catch may go on.",
          stale: "'{{name}}' is on the list of this module's catches exempt from page/no-unnamed-catch, but it holds no such catch: take it off the list.",
        },
      },
      create(context) {
        const { reporters = [], exceptions = {} } = context.options[0] || {};
        const file = rel(context.filename).replace(/^page\/js\//, '');
        const allowed = exceptions[file] || {};
        const used = new Set();
        const reporter = new Set(reporters);
        const source = context.sourceCode;
        // The name of the function that holds `node` (a declaration, a method or a variable's
        // function), by which an exception names its catch.
        const holder = node => {
          for (let n = node.parent; n; n = n.parent) {
            if (n.type === 'FunctionDeclaration' && n.id) return n.id.name;
            if (n.type === 'MethodDefinition' || n.type === 'Property') return n.key.name || n.key.value;
            if (n.type === 'VariableDeclarator' && n.id.type === 'Identifier') return n.id.name;
          }
          return '(top level)';
        };
        const exempt = node => {
          const name = holder(node);
          if (!Object.hasOwn(allowed, name)) return false;
          used.add(name);
          return true;
        };
        // Whether `body` (not the functions inside it) throws, calls a reporter, or hands the
        // error named `param` to a call whose answer is no test.
        const handsOn = (body, param) => {
          let found = false;
          const visit = n => {
            if (found || !n || typeof n.type !== 'string') return;
            if (n !== body && /Function/.test(n.type)) return;
            // A catch inside hands on its own error, not this one.
            if (n.type === 'CatchClause') return;
            if (n.type === 'ThrowStatement') { found = true; return; }
            if (n.type === 'CallExpression') {
              const c = n.callee;
              const name = c.type === 'Identifier' ? c.name : c.type === 'MemberExpression' && !c.computed ? c.property.name : null;
              if (name && reporter.has(name)) { found = true; return; }
              const onConsole = c.type === 'MemberExpression' && c.object.type === 'Identifier' && c.object.name === 'console';
              // Handed on is a call of its own (a statement, or a callback's answer), not a test or a part of a value.
              const up = n.parent.type === 'AwaitExpression' ? n.parent.parent : n.parent;
              const alone = up.type === 'ExpressionStatement' || (up.type === 'ArrowFunctionExpression' && up.body === (n.parent.type === 'AwaitExpression' ? n.parent : n));
              if (param && !onConsole && alone && n.arguments.some(a => a.type === 'Identifier' && a.name === param)) { found = true; return; }
            }
            for (const k of Object.keys(n)) {
              if (k === 'parent') continue;
              const v = n[k];
              if (Array.isArray(v)) v.forEach(visit); else if (v && typeof v.type === 'string') visit(v);
            }
          };
          visit(body);
          return found;
        };
        // Whether `body` (not the functions inside it) returns.
        const returns = body => {
          let found = false;
          const visit = n => {
            if (found || !n || typeof n.type !== 'string') return;
            if (n !== body && /Function/.test(n.type)) return;
            if (n.type === 'ReturnStatement') { found = true; return; }
            for (const k of Object.keys(n)) {
              if (k === 'parent') continue;
              const v = n[k];
              if (Array.isArray(v)) v.forEach(visit); else if (v && typeof v.type === 'string') visit(v);
            }
          };
          visit(body);
          return found;
        };
        return {
          CatchClause(node) {
            // A catch of nothing but comments is page/no-silent-catch's; an empty one ESLint's no-empty.
            if (node.body.body.length === 0 || !returns(node.body)) return;
            const param = node.param && node.param.type === 'Identifier' ? node.param.name : null;
            if (handsOn(node.body, param) || exempt(node)) return;
            const clause = node.param ? 'catch (' + source.getText(node.param) + ')' : 'catch';
            context.report({ node, messageId: 'unnamed', data: { clause } });
          },
          CallExpression(node) {
            const c = node.callee;
            if (c.type !== 'MemberExpression' || c.computed || c.property.name !== 'catch' || node.arguments.length !== 1) return;
            const cb = node.arguments[0];
            let ok;
            if (cb.type === 'Identifier') ok = reporter.has(cb.name) || cb.name === 'reject';
            else if (cb.type === 'ArrowFunctionExpression' || cb.type === 'FunctionExpression') {
              const p = cb.params[0];
              ok = !!p && p.type === 'Identifier' && context.sourceCode.getDeclaredVariables(cb).some(v => v.name === p.name && v.references.length > 0);
            } else ok = true;   // a value made elsewhere: its own function is checked where it is written
            if (ok || exempt(node)) return;
            context.report({ node: cb, messageId: 'ignored', data: { text: source.getText(cb).slice(0, 40) } });
          },
          'Program:exit'() {
            for (const [name, why] of Object.entries(allowed)) {
              if (!used.has(name)) context.report({ loc: { line: 1, column: 0 }, messageId: 'stale', data: { name } });
              if (String(why).trim().split(/\s+/).length < 3) context.report({ loc: { line: 1, column: 0 }, messageId: 'reason', data: { name } });
            }
          },
        };
      },
    },
    'no-silent-catch': {
      meta: {
        type: 'problem',
        docs: { description: 'a catch block that holds only comments: the fault it catches reaches no one' },
        schema: [],
        messages: {
          silent: "'{{clause}}' holds only a comment, which hides the fault from the user and the tests: hand a fault of a redraw, " +
            'a handler or a step to reportFault, or run it through guarded (js/00-base/faults.js); where a failure is expected, ' +
            'test the error (rethrow or report any other) or the condition before the call, and keep what the user had in code ' +
            '(a stated fallback, a notice).',
        },
      },
      create(context) {
        return {
          CatchClause(node) {
            // An empty block without a comment is ESLint's own no-empty.
            if (node.body.body.length > 0 || context.sourceCode.getCommentsInside(node.body).length === 0) return;
            const clause = node.param ? 'catch (' + context.sourceCode.getText(node.param) + ')' : 'catch';
            context.report({ node, messageId: 'silent', data: { clause } });
          },
        };
      },
    },
  },
};

module.exports = { pageModuleGlobals, pageGlobals, elementIdGlobals, plugin };
