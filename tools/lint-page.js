// What the linter (eslint.config.js) knows of the page beyond one file.
//
// The page's scripts are ES modules (page/js/), which tools/build-www bundles into one script:
// each file imports what it uses, so `no-undef` and `no-unused-vars` see every name of a file.
// The names the frame's other inline scripts and the host bridge put on window are its globals.
// Whether an exported name is used is a question about the whole page and what lies outside it,
// which the rules of this module's plugin answer:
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
//                             (`_runCommand('id', …)`); any other string with its id names nothing.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const acorn = require('acorn');
// ESLint's own parser and scope analysis, which come with it.
const espree = require('espree');
const eslintScope = require('eslint-scope');
const { namedCommandIds } = require('./page-calls');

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

// The frame's inline scripts other than the one the joined script goes into.
function frameScripts() {
  const frame = fs.readFileSync(path.join(pageDir, 'mic-plot.html'), 'utf8');
  return [...frame.matchAll(/<script>([\s\S]*?)<\/script>/g)].map(m => m[1]).filter(s => !s.includes('/*@SCRIPT@*/'));
}

const GLOBAL_OBJECTS = new Set(['window', 'globalThis', 'self']);

// One script's top-level names (`window.NAME = …` anywhere counts as one), with `readonly` for a
// const and `writable` otherwise, and the names it reads other than inside their own
// declaration (a module's imports count as read: the module they come from is asked). A script
// that does not parse tells nothing: the lint reports it.
function analyse(text, sourceType = 'script') {
  const found = { declared: new Map(), reads: new Set() };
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

// The names a script outside the joined one holds: its identifiers, property names included, and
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

// Everything outside the joined script that may name one of its globals: scripts (the host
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
  known = { files, names, besideNames, used, commandIds };
  return known;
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
          properties: { module: { type: 'string' }, records: { type: 'array', items: { type: 'string' } } },
          additionalProperties: false,
        }],
        messages: {
          dropped: "'{{name}}' changes the session and gives its undo entry: hand it to _commitEdit (or make the change with applyEdit), else the change cannot be undone.",
        },
      },
      create(context) {
        const { module: file = '01-session/edits.js', records = [] } = context.options[0] || {};
        const edits = new Set();
        return {
          ImportDeclaration(node) {
            const from = path.posix.join(path.posix.dirname(rel(context.filename)), node.source.value);
            if (!from.endsWith('/' + file)) return;
            for (const s of node.specifiers) {
              if (s.type === 'ImportSpecifier' && !records.includes(s.imported.name)) edits.add(s.local.name);
            }
          },
          'ExpressionStatement > CallExpression'(node) {
            if (node.callee.type === 'Identifier' && edits.has(node.callee.name)) {
              context.report({ node, messageId: 'dropped', data: { name: node.callee.name } });
            }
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
  },
};

module.exports = { pageModuleGlobals, pageGlobals, elementIdGlobals, plugin };
