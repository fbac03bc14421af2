// Print to File with no name typed: the dialog proposes a whole address (the session's name and
// the document's kind in the user's documents folder), Print writes the PDF there, titled after
// them; a print that cannot write its file says so on the page. QUORVEL_TEST_PRINT_PRESS only
// picks the file printer in the real dialog's list and presses its Print button.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { openHost, tempHome, readOnly, run, until, windowNamed } = require('./lib/host');

const A4 = [595, 842];
const LETTER = [612, 792];
const turned = ([w, h]) => [h, w];

// What pdfinfo says of `pdf`: its pages, the first page's size in points and its title.
async function pdfFacts(pdf) {
  const info = await run('pdfinfo', [pdf]);
  const size = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(info).slice(1).map((v) => Math.round(Number(v)));
  return { pages: Number(/^Pages:\s+(\d+)$/m.exec(info)[1]), size, title: (/^Title:\s+(.*)$/m.exec(info) || [])[1], info };
}

// The recently used files GTK keeps for the host (XDG_DATA_HOME is <home>/data): the commands
// each address is listed with.
function recentFiles(home) {
  const file = path.join(home, 'data', 'recently-used.xbel');
  const xml = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
  const out = new Map();
  for (const [, href, body] of xml.matchAll(/<bookmark href="([^"]*)"[^>]*>([\s\S]*?)<\/bookmark>/g)) {
    out.set(href, [...body.matchAll(/<bookmark:application [^>]*exec="([^"]*)"/g)].map((m) => m[1].replace(/&apos;/g, "'")));
  }
  return out;
}
// Waits until the recent files list `uri` with the program's command alone.
const listedAsOurs = (home, uri) => until(() => {
  const execs = recentFiles(home).get(uri);
  return execs && execs.length > 0 && execs.every((e) => e === "'quorvel %u'");
}, `${uri} among the recent files with the program's command`);

test('Print to File writes each document where the dialog proposes, titled after the session', async (t) => {
  const home = tempHome();
  const documents = path.join(home, 'Papers');
  fs.mkdirSync(documents);
  fs.mkdirSync(path.join(home, 'config'), { recursive: true });  // the host's XDG_CONFIG_HOME
  fs.writeFileSync(path.join(home, 'config', 'user-dirs.dirs'), 'XDG_DOCUMENTS_DIR="$HOME/Papers"\n');
  const marker = path.join(home, 'press');
  const host = await openHost({ home, env: { QUORVEL_TEST_PRINT_PRESS: marker, LC_ALL: 'C.UTF-8', LANGUAGE: undefined } });
  t.after(() => host.close());
  const s = host.session;

  // [print function, the page's paper, session, file (without .pdf), page size, title]
  const cases = [
    ['printMicPlot', 'A4', 'Mahler 2', 'Mahler 2 — Mic Plot', turned(A4)],
    ['printInputList', 'letter', 'Mahler 2', 'Mahler 2 — Input List', LETTER],
    ['printStagePlot', 'letter', 'Mahler 2', 'Mahler 2 — Stage Plot', turned(LETTER)],
    // A session named as a path stays in the folder.
    ['printInputList', 'A4', '../../etc/x', '_.._etc_x — Input List', A4, '../../etc/x — Input List'],
  ];
  for (const [fn, paper, session, name, size, title = name] of cases) {
    const what = `${fn} of ${session}`;
    for (const f of [`${marker}.done`, `${marker}.dialog`]) fs.rmSync(f, { force: true });
    await s.exec('renameSession(arguments[0]); keepPrintPaper(arguments[1])', session, paper);
    await windowNamed(host.driver.hostPid(), new RegExp(`^${session.replace(/[.]/g, '\\.')} — Quorvel$`));
    await s.waitFor(`return !document.getElementById('_printContent')`);
    await s.exec(`${fn}()`);
    await until(() => fs.existsSync(`${marker}.done`), `the printout of ${what}`, 100);
    assert.equal(fs.readFileSync(`${marker}.done`, 'utf8'), 'ok', what);
    const pdf = path.join(documents, `${name}.pdf`);
    assert.match(fs.readFileSync(`${marker}.dialog`, 'utf8'), new RegExp(`^file=${pathToFileURL(pdf).href.replace(/[.]/g, '\\.')}$`, 'm'),
      `${what}: the address the dialog held`);
    const facts = await pdfFacts(pdf);
    assert.ok(facts.pages > 0, `${what}: ${facts.info}`);
    assert.deepEqual(facts.size, size, `${what}: ${facts.info}`);
    assert.equal(facts.title, title, `${what}: the PDF's title`);
    // The page's own title comes back as the printing ends.
    await s.waitFor('return document.title === arguments[0]', `${session} — Quorvel`);
    await listedAsOurs(home, pathToFileURL(pdf).href);
  }
  assert.deepEqual(fs.readdirSync(documents).sort(), cases.map((c) => `${c[3]}.pdf`).filter((n, i, a) => a.indexOf(n) === i).sort());

  await t.test('a print that cannot write its file says so on the page', async () => {
    // The documents folder takes no new file, root's neither.
    const writable = await readOnly(documents);
    t.after(writable);
    for (const f of [`${marker}.done`, `${marker}.dialog`]) fs.rmSync(f, { force: true });
    await s.exec(`renameSession('Blocked'); window.__toasts = []; const show = window.toast;
      window.toast = (msg, ...rest) => { window.__toasts.push(msg); return show(msg, ...rest); };`);
    await windowNamed(host.driver.hostPid(), /^Blocked — Quorvel$/);
    await s.waitFor(`return !document.getElementById('_printContent')`);
    await s.exec('printStagePlot()');
    await until(() => fs.existsSync(`${marker}.done`), 'the failed printout', 100);
    assert.notEqual(fs.readFileSync(`${marker}.done`, 'utf8'), 'ok');
    const told = await s.waitFor('return window.__toasts.find((m) => /printout failed/.test(m))');
    assert.match(told, /Nothing was printed/);
    const blocked = pathToFileURL(path.join(documents, 'Blocked — Stage Plot.pdf')).href;
    assert.equal(fs.existsSync(new URL(blocked)), false);
    // A print that wrote nothing is not among the recent files: once a later one is listed, the
    // failed one, which GTK added before it, has been taken out.
    await writable();
    for (const f of [`${marker}.done`, `${marker}.dialog`]) fs.rmSync(f, { force: true });
    await s.exec(`renameSession('Written')`);
    await windowNamed(host.driver.hostPid(), /^Written — Quorvel$/);
    await s.waitFor(`return !document.getElementById('_printContent')`);
    await s.exec('printStagePlot()');
    await until(() => fs.existsSync(`${marker}.done`), 'the printout after it', 100);
    assert.equal(fs.readFileSync(`${marker}.done`, 'utf8'), 'ok');
    await listedAsOurs(home, pathToFileURL(path.join(documents, 'Written — Stage Plot.pdf')).href);
    assert.equal(recentFiles(home).has(blocked), false);
  });
});
