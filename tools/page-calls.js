// Who calls whom among the page's modules, and what changes another folder's state in place.
//
// The page's files are ES modules: their imports say who uses whom, the linter refuses a name
// nothing declares or imports and an import from a folder above, and an import cannot be assigned.
// What no import says is how a value is used once reached: this module walks each module's syntax
// tree (acorn), follows each use of a plain name through the enclosing scopes and the module's
// imports to the module that declares it, and reports each call and each callback handed on
// (`--calls`), each change in place of a top-level variable's value (from which tools/build-www
// checks that a folder changes only its own state) and each member of `window`, `globalThis` or
// `self` that would pass round all of it. Besides, it finds what names a command
// (`namedCommandIds`, for the build and the linter) and the event handlers a script holds as code
// (`scriptHandlers`).
'use strict';
const acorn = require('acorn');

function parse(source, file) {
  try {
    return acorn.parse(source, { ecmaVersion: 'latest', sourceType: 'script', locations: true, allowReturnOutsideFunction: true });
  } catch (e) {
    throw new Error(`${file || 'script'}: ${e.message}`);
  }
}

// Names bound by a declaration pattern (plain, destructured, defaulted, rest).
function patternNames(p, out) {
  if (!p) return out;
  switch (p.type) {
    case 'Identifier': out.push(p.name); break;
    case 'ObjectPattern': for (const prop of p.properties) patternNames(prop.type === 'RestElement' ? prop.argument : prop.value, out); break;
    case 'ArrayPattern': for (const el of p.elements) patternNames(el, out); break;
    case 'AssignmentPattern': patternNames(p.left, out); break;
    case 'RestElement': patternNames(p.argument, out); break;
    default: break;
  }
  return out;
}

// The names under which the page's own globals are also reachable as members.
const GLOBAL_OBJECTS = new Set(['window', 'globalThis', 'self']);

function isNode(v) { return v && typeof v.type === 'string'; }

function children(node) {
  const out = [];
  for (const key of Object.keys(node)) {
    if (key === 'loc' || key === 'start' || key === 'end') continue;
    const v = node[key];
    if (Array.isArray(v)) { for (const c of v) if (isNode(c)) out.push(c); } else if (isNode(v)) out.push(v);
  }
  return out;
}

const isFunction = n => n.type === 'FunctionDeclaration' || n.type === 'FunctionExpression' || n.type === 'ArrowFunctionExpression';

// Every name a function (or the program) binds anywhere in its own body, blocks included: a
// little wider than the language's block scopes, which only ever hides a fault, never invents one.
function declaredIn(body, out) {
  const visit = n => {
    switch (n.type) {
      case 'VariableDeclaration': for (const d of n.declarations) patternNames(d.id, out); break;
      case 'FunctionDeclaration': if (n.id) out.push(n.id.name); return;
      case 'ClassDeclaration': if (n.id) out.push(n.id.name); break;
      case 'CatchClause': patternNames(n.param, out); break;
      default: break;
    }
    if (isFunction(n)) return;
    for (const c of children(n)) visit(c);
  };
  for (const c of Array.isArray(body) ? body : [body]) visit(c);
  return out;
}

// Names the program binds at its top level, and names it gives to `window.NAME = …` (or to
// `globalThis.NAME`, `self.NAME`).
function topLevelNames(ast) {
  const names = new Set(declaredIn(ast.body.filter(n => n.type !== 'ExpressionStatement'), []).concat(
    ast.body.filter(n => n.type === 'FunctionDeclaration' && n.id).map(n => n.id.name)));
  const visit = n => {
    if (n.type === 'AssignmentExpression' && n.left.type === 'MemberExpression' && !n.left.computed &&
        n.left.object.type === 'Identifier' && GLOBAL_OBJECTS.has(n.left.object.name)) names.add(n.left.property.name);
    for (const c of children(n)) visit(c);
  };
  visit(ast);
  return names;
}

// The methods that change the array, set or map they are called on.
const CHANGING_METHODS = new Set(['push', 'pop', 'shift', 'unshift', 'splice', 'sort', 'reverse', 'fill',
  'copyWithin', 'add', 'delete', 'clear', 'set']);

// The library's functions that write members of their first argument.
const WRITERS = { Object: ['assign', 'defineProperty', 'defineProperties', 'setPrototypeOf'], Reflect: ['set', 'defineProperty', 'deleteProperty', 'setPrototypeOf'] };

// A member's name as the source writes it: `.name`, or `[…]` when it is computed.
function memberText(m) {
  if (!m.computed) return '.' + m.property.name;
  return typeof m.property.value === 'string' ? `['${m.property.value}']` : '[…]';
}
// The member's name when the source fixes it (`x.name`, `x['name']`), else null.
function memberName(m) {
  if (!m.computed) return m.property.name;
  return m.property.type === 'Literal' && typeof m.property.value === 'string' ? m.property.value : null;
}

/**
 * Walks a program and reports each call (or `new`) of a plain name, and each other use of a plain
 * name as a value (a callback handed on), with whether an enclosing function binds it.
 * onName(name, node, enclosingTopLevelFunctionName, isLocal, isCall, isWrite, change)
 * (isWrite: the name is assigned, `name = …`, `name += …`, `name++`; change: how the value the
 * name holds is changed in place, as the source writes it — `name.length =`, `name[…] +=`,
 * `delete name.a`, `name.a++`, `name.push()` — else undefined)
 * onGlobal(member, node, owner, isWrite), when given, gets each member of `window`,
 * `globalThis` or `self` (member: its name, or null when it is computed; isWrite: it is assigned).
 */
function walkCalls(ast, onName, onGlobal) {
  const scopes = [new Set(declaredIn(ast.body, []))];
  const local = name => scopes.length > 1 && scopes.slice(1).some(s => s.has(name));
  // The expressions inside a declaration pattern: default values and computed keys.
  const defaults = (p, owner) => {
    if (!p) return;
    if (p.type === 'AssignmentPattern') { defaults(p.left, owner); visit(p.right, owner); }
    else if (p.type === 'ObjectPattern') {
      for (const prop of p.properties) {
        if (prop.type === 'RestElement') defaults(prop.argument, owner);
        else { if (prop.computed) visit(prop.key, owner); defaults(prop.value, owner); }
      }
    } else if (p.type === 'ArrayPattern') for (const el of p.elements) defaults(el, owner);
    else if (p.type === 'RestElement') defaults(p.argument, owner);
  };
  // `name.a` / `name[i]` as the target of a change in place: reports it and visits the rest.
  const changed = (m, owner, text) => {
    const name = m.object.name;
    if (onGlobal && GLOBAL_OBJECTS.has(name) && !local(name)) onGlobal(memberName(m), m, owner, true);
    else onName(name, m.object, owner, local(name), false, false, text(name + memberText(m)));
    if (m.computed) visit(m.property, owner);
  };
  const direct = m => m.type === 'MemberExpression' && m.object.type === 'Identifier';
  // The name a chain of members and calls starts from (`name[0].x`, `name.find(…).x`), else null.
  const rootOf = n => {
    while (n.type === 'MemberExpression' || n.type === 'CallExpression' || n.type === 'ChainExpression') {
      n = n.type === 'MemberExpression' ? n.object : n.type === 'CallExpression' ? n.callee : n.expression;
    }
    return n.type === 'Identifier' ? n.name : null;
  };
  // A member of what a chain reaches (`name[0].x =`, `name.a.push()`), changed in place: reported
  // as a change of the name the chain starts from, then the chain visited.
  const deep = (m, owner, text) => {
    const name = rootOf(m);
    if (!name || GLOBAL_OBJECTS.has(name)) return false;
    onName(name, m, owner, local(name), false, false, text(name + '…' + memberText(m)));
    visit(m.object, owner);
    if (m.computed) visit(m.property, owner);
    return true;
  };
  const member = m => m.type === 'MemberExpression';
  // The members a destructuring target writes (`[name[0].x] = …`, `({ a: name.b } = …)`).
  const patternMembers = (p, out) => {
    if (!p) return out;
    if (member(p)) out.push(p);
    else if (p.type === 'ObjectPattern') for (const prop of p.properties) patternMembers(prop.type === 'RestElement' ? prop.argument : prop.value, out);
    else if (p.type === 'ArrayPattern') for (const el of p.elements) patternMembers(el, out);
    else if (p.type === 'AssignmentPattern') patternMembers(p.left, out);
    else if (p.type === 'RestElement') patternMembers(p.argument, out);
    return out;
  };
  // A target that names are assigned to or members written in: a plain name, a member, a pattern.
  const target = (t, owner, text) => {
    if (t.type === 'Identifier') onName(t.name, t, owner, local(t.name), false, true);
    else if (t.type === 'ObjectPattern' || t.type === 'ArrayPattern') {
      for (const name of patternNames(t, [])) onName(name, t, owner, local(name), false, true);
      for (const m of patternMembers(t, [])) if (!deep(m, owner, text)) visit(m, owner);
      defaults(t, owner);
    } else if (direct(t)) changed(t, owner, text);
    else if (!(member(t) && deep(t, owner, text))) visit(t, owner);
  };
  const writerOf = n => n.type === 'CallExpression' && direct(n.callee) && !n.callee.computed && !local(n.callee.object.name) &&
    (WRITERS[n.callee.object.name] || []).includes(n.callee.property.name) && n.arguments.length ? n.callee.object.name + '.' + n.callee.property.name : null;
  const visit = (n, owner) => {
    if (isFunction(n)) {
      const own = new Set();
      if (n.type === 'FunctionExpression' && n.id) own.add(n.id.name);
      for (const p of n.params) for (const name of patternNames(p, [])) own.add(name);
      own.add('arguments');
      if (n.body.type === 'BlockStatement') for (const name of declaredIn(n.body.body, [])) own.add(name);
      scopes.push(own);
      const next = owner || (n.type === 'FunctionDeclaration' && scopes.length === 2 ? n.id.name : owner);
      for (const p of n.params) defaults(p, next);
      visit(n.body, next);
      scopes.pop();
      return;
    }
    switch (n.type) {
      case 'CallExpression':
      case 'NewExpression': {
        const writer = writerOf(n);
        const name = writer && rootOf(n.arguments[0]);
        if (name && !GLOBAL_OBJECTS.has(name)) onName(name, n, owner, local(name), false, false, `${writer}(${name}…)`);
      }
        if (n.callee.type === 'Identifier') onName(n.callee.name, n, owner, local(n.callee.name), true);
        else if (n.type === 'CallExpression' && direct(n.callee) && CHANGING_METHODS.has(memberName(n.callee))) changed(n.callee, owner, t => t + '()');
        else if (!(n.type === 'CallExpression' && member(n.callee) && CHANGING_METHODS.has(memberName(n.callee)) && deep(n.callee, owner, t => t + '()'))) visit(n.callee, owner);
        for (const a of n.arguments) visit(a, owner);
        return;
      case 'Identifier':
        onName(n.name, n, owner, local(n.name), false, false);
        return;
      case 'AssignmentExpression':
        target(n.left, owner, t => `${t} ${n.operator}`);
        visit(n.right, owner);
        return;
      case 'ForOfStatement':
      case 'ForInStatement':
        if (n.left.type === 'VariableDeclaration') visit(n.left, owner);
        else target(n.left, owner, t => `for (${t} of…)`);
        visit(n.right, owner);
        visit(n.body, owner);
        return;
      case 'UpdateExpression':
        if (n.argument.type === 'Identifier') onName(n.argument.name, n.argument, owner, local(n.argument.name), false, true);
        else if (direct(n.argument)) changed(n.argument, owner, t => n.prefix ? n.operator + t : t + n.operator);
        else visit(n.argument, owner);
        return;
      case 'UnaryExpression':
        if (n.operator === 'delete' && direct(n.argument)) changed(n.argument, owner, t => 'delete ' + t);
        else visit(n.argument, owner);
        return;
      case 'MemberExpression':
        if (onGlobal && n.object.type === 'Identifier' && GLOBAL_OBJECTS.has(n.object.name) && !local(n.object.name)) {
          onGlobal(memberName(n), n, owner, false);
        }
        visit(n.object, owner);
        if (n.computed) visit(n.property, owner);
        return;
      case 'Property':
      case 'MethodDefinition':
      case 'PropertyDefinition':
        if (n.computed) visit(n.key, owner);
        if (n.value) visit(n.value, owner);
        return;
      case 'VariableDeclarator':
        defaults(n.id, owner);
        if (n.init) visit(n.init, owner);
        return;
      case 'LabeledStatement':
        visit(n.body, owner);
        return;
      case 'BreakStatement':
      case 'ContinueStatement':
      case 'CatchClause':
        if (n.body) visit(n.body, owner);
        return;
      case 'ClassDeclaration':
      case 'ClassExpression':
        if (n.superClass) visit(n.superClass, owner);
        visit(n.body, owner);
        return;
      default:
        for (const c of children(n)) visit(c, owner);
    }
  };
  for (const n of ast.body) visit(n, null);
}

/**
 * Reads the page's modules, each { file, ast }: its path as messages name it, and its syntax tree
 * (acorn, a module, with locations); resolve(file, source) gives the path, in the same terms, of
 * what an import of `file` names. A name is followed to its module by the imports alone.
 * Returns { edges: [{ caller, callerFile, callee, calleeFile, line }],
 *           stateUses: [{ user, userFile, name, ownerFile, kind, change, line }],
 *           globalUses: [{ user, userFile, via, member, write, line }] }.
 * An edge is a call of a top-level function of the page, or a use of one as a value (handed on
 * as a callback); caller is null for code that runs at the top level of a file. A state use is a
 * read or a write of a top-level variable (kind: let, const or var; const for what a module
 * imports of data or as a namespace), or a change of the value it holds in place (change: as the
 * source writes it, see walkCalls). A global use is a member of `window`, `globalThis` or `self`
 * (via) that names a top-level name of the page, or whose name is computed (member null): a way
 * round the imports.
 */
function checkPage(modules, resolve) {
  const tops = new Map();   // file → its top-level functions and variables: name → 'function' or kind
  const own = new Set();    // the top-level names of every module, and those it puts on window
  for (const { file, ast } of modules) {
    const names = new Map();
    for (const n of ast.body) {
      const d = n.type === 'ExportNamedDeclaration' && n.declaration ? n.declaration : n;
      if (d.type === 'FunctionDeclaration' && d.id) names.set(d.id.name, 'function');
      if (d.type === 'VariableDeclaration') for (const v of d.declarations) for (const name of patternNames(v.id, [])) names.set(name, d.kind);
    }
    tops.set(file, names);
    for (const name of topLevelNames(ast)) own.add(name);
  }

  const edges = [];
  const stateUses = [];
  const globalUses = [];
  for (const { file, ast } of modules) {
    // What each top-level name of the module stands for: its own, or what it imports.
    const bound = new Map([...tops.get(file).keys()].map(name => [name, { file, name }]));
    const code = [];
    for (const n of ast.body) {
      if (n.type === 'ExportNamedDeclaration' && !n.declaration) continue;
      if (n.type !== 'ImportDeclaration') { code.push(n); continue; }
      const from = resolve(file, n.source.value);
      for (const s of n.specifiers) bound.set(s.local.name, { file: from, name: s.type === 'ImportSpecifier' ? s.imported.name : s.local.name });
    }
    walkCalls({ ...ast, body: code }, (local, node, owner, isLocal, isCall, isWrite, change) => {
      if (isLocal || !bound.has(local)) return;
      const { file: ownerFile, name } = bound.get(local);
      const kind = (tops.get(ownerFile) || new Map()).get(name) || 'const';
      const line = node.loc.start.line;
      if (kind === 'function') edges.push({ caller: owner, callerFile: file, callee: name, calleeFile: ownerFile, line });
      else stateUses.push({ user: owner, userFile: file, name, ownerFile, kind, change, line });
    }, (member, node, owner, isWrite) => {
      if (member !== null && !own.has(member)) return;
      globalUses.push({ user: owner, userFile: file, via: node.object.name, member, write: isWrite, line: node.loc.start.line });
    });
  }
  return { edges, stateUses, globalUses };
}

// The command ids that a text of the page names: those in the attributes that run commands
// (data-command a click, data-change, data-input, data-keydown, data-outside a click elsewhere)
// and the id of a call of the runner, `_runCommand('id', …)`. No other string names a command.
function namedCommandIds(text) {
  const ids = [];
  for (const [, list] of text.matchAll(/\sdata-(?:command|change|input|keydown|outside)="([^"]*)"/g)) {
    for (const id of list.split(' ')) if (id) ids.push(id);
  }
  for (const [, , id] of text.matchAll(/\b_runCommand\(\s*(['"])(\w+)\1/g)) ids.push(id);
  return ids;
}

// The events of the user's hand on an element, whose handlers name commands instead of being
// set as the element's on… property. The events of files, workers, requests and media
// (reader.onload, worker.onmessage, req.onsuccess, img.onerror) are not among them.
const USER_EVENTS = new Set(`
  click dblclick auxclick contextmenu mousedown mouseup mousemove mouseover mouseout mouseenter
  mouseleave pointerdown pointerup pointermove pointerover pointerout pointerenter pointerleave
  pointercancel touchstart touchmove touchend touchcancel keydown keyup keypress beforeinput input
  change submit reset focus blur focusin focusout wheel drag dragstart dragend dragenter dragleave
  dragover drop paste copy cut select
`.split(/\s+/).filter(Boolean));

// An inline event handler in markup, in any case, its value quoted or not: " onclick=", "'ONCHANGE =".
const HANDLER_ATTRIBUTE = /(?:^|[\s"'/])on([a-z]+)\s*=/gi;

// Where a script (its syntax tree, with locations) holds event handlers as code rather than
// commands: markup in its strings and templates with an inline handler, an element's handler
// property for an event of the user's hand (`el.onclick = …`) and `setAttribute('on…', …)`. Each
// as { what, line }, `what` saying it of `who` (the script that holds it).
function scriptHandlers(ast, who) {
  const found = [];
  const markup = (text, node) => {
    for (const m of String(text).matchAll(HANDLER_ATTRIBUTE)) found.push({ what: `on${m[1]}= in markup ${who} writes`, line: node.loc.start.line });
  };
  const propName = m => (m && m.type === 'MemberExpression' ? (m.computed ? (m.property.type === 'Literal' ? m.property.value : null) : m.property.name) : null);
  const visit = n => {
    if (n.type === 'Literal' && typeof n.value === 'string') markup(n.value, n);
    else if (n.type === 'TemplateElement') markup(n.value.cooked === null ? n.value.raw : n.value.cooked, n);
    else if (n.type === 'AssignmentExpression') {
      const name = propName(n.left);
      if (typeof name === 'string' && name.startsWith('on') && USER_EVENTS.has(name.slice(2))) {
        found.push({ what: `.${name} = in ${who}`, line: n.loc.start.line });
      }
    } else if (n.type === 'CallExpression' && propName(n.callee) === 'setAttribute' && n.arguments[0] &&
        n.arguments[0].type === 'Literal' && /^on/i.test(String(n.arguments[0].value))) {
      found.push({ what: `setAttribute('${n.arguments[0].value}') in ${who}`, line: n.loc.start.line });
    }
    for (const c of children(n)) visit(c);
  };
  visit(ast);
  return found;
}

module.exports = { checkPage, parse, children, patternNames, namedCommandIds, scriptHandlers, HANDLER_ATTRIBUTE, CHANGING_METHODS, WRITERS };
