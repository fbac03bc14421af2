// The Debian package: made by CPack from the finished build tree into a temporary folder (it
// builds nothing), read with dpkg-deb, its desktop entry and AppStream metadata validated, then
// unpacked into a temporary root and started from there.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openHost, tempDir, tempHome, dialogSeam, until, run } = require('./lib/host');
const { decodePng } = require('../../tools/png');

const BUILD_DIR = process.env.QUORVEL_BUILD_DIR || path.resolve(__dirname, '../../build');
const SOURCE_DIR = path.resolve(__dirname, '../..');
const APP_ID = 'com.velmarsund.quorvel';
const ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512];

let deb, root, control;

test.before(async () => {
  const work = tempDir();
  await run('cpack', ['--config', path.join(BUILD_DIR, 'CPackConfig.cmake'), '-B', path.join(work, 'out')],
    { maxBuffer: 1 << 24 });
  const debs = fs.readdirSync(path.join(work, 'out')).filter((f) => f.endsWith('.deb'));
  assert.equal(debs.length, 1, `one package made: ${debs}`);
  deb = path.join(work, 'out', debs[0]);
  root = path.join(work, 'root');
  await run('dpkg-deb', ['-x', deb, root]);
  control = parseControl(await run('dpkg-deb', ['--field', deb]));
});

function parseControl(text) {
  const fields = {};
  let last;
  for (const line of text.split('\n')) {
    if (/^\s/.test(line) && last) fields[last] += '\n' + line.trim();
    else if (line.includes(':')) {
      last = line.slice(0, line.indexOf(':'));
      fields[last] = line.slice(line.indexOf(':') + 1).trim();
    }
  }
  return fields;
}

// "a (>= 1), b | c" → ['a', 'b', 'c']
const dependsNames = () => control.Depends.split(/[,|]/).map((d) => d.trim().split(/[\s(]/)[0]);

// A desktop entry's [Desktop Entry] group as key → value.
function desktopEntry(file) {
  const entry = {};
  let inGroup = false;
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    if (/^\[.*\]$/.test(line)) inGroup = line === '[Desktop Entry]';
    else if (inGroup && line.includes('=')) entry[line.slice(0, line.indexOf('='))] = line.slice(line.indexOf('=') + 1);
  }
  return entry;
}

function pngSize(file) {
  const b = fs.readFileSync(file);
  assert.equal(b.toString('latin1', 1, 4), 'PNG', `${file} is a PNG`);
  return [b.readUInt32BE(16), b.readUInt32BE(20)];
}

test('the package holds the program, its desktop entry, metadata and icons, and nothing else', async () => {
  const listing = (await run('dpkg-deb', ['--contents', deb], { maxBuffer: 1 << 24 })).split('\n')
    .map((line) => line.split(/\s+/))
    .map(([mode, owner, , , , name]) => ({ mode, owner, name: name.replace(/^\.\//, '/') }));
  const files = listing.filter((f) => !f.mode.startsWith('d'));
  const icons = '/usr/share/icons/hicolor';
  assert.deepEqual(files.map((f) => f.name).sort(), [
    '/usr/bin/quorvel',
    `/usr/share/applications/${APP_ID}.desktop`,
    ...ICON_SIZES.map((n) => `${icons}/${n}x${n}/apps/${APP_ID}.png`),
    `${icons}/scalable/apps/${APP_ID}.svg`,
    `/usr/share/metainfo/${APP_ID}.metainfo.xml`,
    `/usr/share/mime/packages/${APP_ID}.xml`,
    '/usr/share/doc/quorvel/copyright',
    '/usr/share/doc/quorvel/changelog.gz',
    '/usr/share/man/man1/quorvel.1.gz',
  ].sort());
  for (const f of listing) {
    assert.equal(f.owner, 'root/root', f.name);
    const want = f.mode.startsWith('d') || f.name === '/usr/bin/quorvel' ? 'rwxr-xr-x' : 'rw-r--r--';
    assert.equal(f.mode.slice(1), want, f.name);
  }

  for (const n of ICON_SIZES) {
    assert.deepEqual(pngSize(path.join(root, `${icons}/${n}x${n}/apps/${APP_ID}.png`)), [n, n], `the ${n}x${n} icon`);
  }
  assert.match(fs.readFileSync(path.join(root, `${icons}/scalable/apps/${APP_ID}.svg`), 'utf8'), /^<svg [^>]*viewBox=/);
  // Small icons stay legible: at least an eighth of the pixels clearly lighter than the darkest
  // (the background), where the full drawing shrunk to these sizes runs together into a blur.
  for (const n of ICON_SIZES.filter((size) => size <= 32)) {
    const { width, height, channels, data } = decodePng(fs.readFileSync(path.join(root, `${icons}/${n}x${n}/apps/${APP_ID}.png`)));
    const pixels = [];
    for (let i = 0; i < width * height; i++) {
      if (channels === 4 && data[i * 4 + 3] < 200) continue;
      const [r, g, b] = data.subarray(i * channels, i * channels + 3);
      pixels.push((0.2126 * r + 0.7152 * g + 0.0722 * b) / 255);
    }
    const background = Math.min(...pixels);
    const marked = pixels.filter((l) => l - background > 0.4).length;
    assert.ok(marked >= (n * n) / 8, `the ${n}x${n} icon: ${marked} of ${n * n} pixels stand out`);
  }
  // The program is shipped without its debugging symbols.
  assert.match(await run('file', ['-b', path.join(root, 'usr/bin/quorvel')]), /^ELF .*, stripped$/);
});

test('the control data names the package and everything apt has to install with it', async (t) => {
  assert.equal(control.Package, 'quorvel');
  assert.match(control.Version, /^\d+\.\d+\.\d+$/);
  assert.equal(control.Architecture, await run('dpkg', ['--print-architecture']));
  assert.equal(control.Section, 'sound');
  assert.equal(control.Homepage, 'https://quorvel.app');
  assert.match(control.Maintainer, /^[^<]+ <[^@\s]+@[^>\s]+>$/);
  assert.match(control.Description, /^\S.*\n\S/, 'a summary line and a long description');
  const names = dependsNames();

  await t.test('every library the program links comes from a package it depends on', async () => {
    const multiarch = await run('dpkg-architecture', ['-qDEB_HOST_MULTIARCH']);
    const needed = [...(await run('readelf', ['-d', path.join(root, 'usr/bin/quorvel')]))
      .matchAll(/\(NEEDED\)\s+Shared library: \[(.+)\]/g)].map((m) => m[1]);
    assert.ok(needed.includes('libwebkit2gtk-4.1.so.0'), needed.join(' '));
    // "libfoo1:amd64, libfoo1-alt:amd64: /usr/lib/…/libfoo.so.1" → libfoo.so.1 → its packages
    const owners = {};
    const found = await run('dpkg-query', ['-S', ...needed.map((lib) => `*/${multiarch}/${lib}`)]).catch((e) => e.stdout || '');
    for (const line of found.split('\n').filter(Boolean)) {
      const at = line.lastIndexOf(': ');
      (owners[path.basename(line.slice(at + 2))] ||= []).push(...line.slice(0, at).split(', ').map((p) => p.split(':')[0]));
    }
    for (const lib of needed) {
      assert.ok((owners[lib] || []).some((p) => names.includes(p)), `${lib} (from ${owners[lib]}) among the dependencies: ${names}`);
    }
  });

  await t.test('the page gets its fonts, video plugins and certificate store', () => {
    for (const [pkg, why] of [
      ['fonts-noto-core', 'text and symbols'],
      ['fonts-noto-color-emoji', 'emoji'],
      ['fonts-droid-fallback', 'symbols the Noto fonts lack'],
      ['fonts-dejavu-core', 'box drawing and the monospace in printouts'],
      ['gstreamer1.0-plugins-good', 'video import'],
      ['gstreamer1.0-libav', 'video codecs'],
      ['ca-certificates', 'https to the model service'],
    ]) assert.ok(names.includes(pkg), `${pkg} (${why})`);
  });

  await t.test('every dependency is a package this Debian knows', async () => {
    // The program runs on this machine, so each one is installed here: a misspelt name is not.
    const listed = await run('dpkg-query', ['-W', '-f=${Package} ${Status}\n', ...names]).catch((e) => e.stdout || '');
    const installed = listed.split('\n').filter((l) => l.endsWith(' install ok installed')).map((l) => l.split(' ')[0]);
    assert.deepEqual(names.filter((p) => !installed.includes(p)), []);
  });
});

test('the desktop entry and the AppStream metadata validate and fit the package', async () => {
  const desktopFile = path.join(root, `usr/share/applications/${APP_ID}.desktop`);
  const metainfoFile = path.join(root, `usr/share/metainfo/${APP_ID}.metainfo.xml`);
  // Each prints what it finds wrong and fails on errors (appstreamcli on warnings too).
  await run('desktop-file-validate', [desktopFile]);
  await run('appstreamcli', ['validate', '--no-net', '--pedantic', metainfoFile]);

  const entry = desktopEntry(desktopFile);
  const [program, ...args] = entry.Exec.split(' ');
  assert.ok(fs.existsSync(path.join(root, 'usr/bin', program)), `${program} is the packaged program, found on the path`);
  assert.deepEqual(args, ['%F'], 'it is given the chosen files');
  for (const dir of ['scalable', ...ICON_SIZES.map((n) => `${n}x${n}`)]) {
    assert.ok(fs.readdirSync(path.join(root, 'usr/share/icons/hicolor', dir, 'apps')).some((f) => f.startsWith(entry.Icon + '.')),
      `the icon ${entry.Icon} at ${dir}`);
  }
  // It offers to open what File ▸ Open accepts, under the type this system gives those names or
  // a type of its own below it; never every JSON or HTML file.
  const subTypes = {};
  const mimeXml = fs.readFileSync(path.join(root, `usr/share/mime/packages/${APP_ID}.xml`), 'utf8');
  for (const [, type, body] of mimeXml.matchAll(/<mime-type type="([^"]+)">([\s\S]*?)<\/mime-type>/g)) {
    for (const [, parent] of body.matchAll(/<sub-class-of type="([^"]+)"\/>/g)) (subTypes[parent] ||= []).push(type);
  }
  const open = fs.readFileSync(path.join(SOURCE_DIR, 'page/js/08-files/open.js'), 'utf8');
  const accepted = open.match(/openFile\(\{ extensions: (\[[^\]]*\])/);
  assert.ok(accepted, 'the extensions File ▸ Open accepts, in open.js');
  const extensions = JSON.parse(accepted[1].replace(/'/g, '"'));
  assert.ok(extensions.length > 0);
  // weight:type:glob, the heaviest glob decides
  const globs = fs.readFileSync('/usr/share/mime/globs2', 'utf8').split('\n').map((l) => l.split(':'));
  const mimeTypes = entry.MimeType.split(';').filter(Boolean);
  for (const ext of extensions) {
    const matching = globs.filter(([, , glob]) => glob === `*.${ext}`);
    const weight = Math.max(...matching.map(([w]) => Number(w)));
    const types = matching.filter(([w]) => Number(w) === weight).map(([, type]) => type);
    assert.ok(types.some((type) => [type, ...(subTypes[type] || [])].some((t) => mimeTypes.includes(t))),
      `.${ext} files (${types}) in ${entry.MimeType}`);
  }
  for (const general of ['application/json', 'text/html', 'text/plain']) assert.ok(!mimeTypes.includes(general), general);

  const xml = fs.readFileSync(metainfoFile, 'utf8');
  const tag = (name) => (xml.match(new RegExp(`<${name}[^>]*>([^<]*)</${name}>`)) || [])[1];
  assert.equal(`${tag('id')}.metainfo.xml`, path.basename(metainfoFile));
  assert.equal(tag('launchable'), path.basename(desktopFile));
  assert.ok(fs.existsSync(path.join(root, 'usr/bin', tag('binary'))), `the binary it provides, ${tag('binary')}`);
  assert.match(xml, /<content_rating type="oars-1\.1"/);
  const release = xml.match(/<release version="([^"]+)" date="(\d{4}-\d\d-\d\d)"/);
  assert.ok(release, 'a release with a date');
  assert.equal(release[1], control.Version, 'the release is the packaged version');
});

test('lintian finds nothing to warn of', async () => {
  // Exits non-zero on any error or warning, and prints them.
  await run('lintian', ['--fail-on', 'error,warning', deb], { maxBuffer: 1 << 24 });
});

// Starts the unpacked program under WebKitWebDriver with a home of its own.
async function openUnpacked(args = [], { home, env } = {}) {
  const host = await openHost({ binary: path.join(root, 'usr/bin/quorvel'), args, home, env });
  try {
    assert.equal(fs.realpathSync(`/proc/${host.driver.host}/exe`), fs.realpathSync(path.join(root, 'usr/bin/quorvel')),
      'the unpacked program runs, not the built one');
  } catch (e) {
    await host.close();
    throw e;
  }
  return host;
}

test('the unpacked program opens its window on the page', async (t) => {
  const host = await openUnpacked();
  t.after(() => host.close());
  const s = host.session;
  await s.waitFor('return _initApp.done === true');
  assert.equal(await s.url(), 'quorvel://localhost/');
  assert.match(await s.title(), /^Quorvel/);
  const windows = (await run('xdotool', ['search', '--onlyvisible', '--pid', String(host.driver.host)])).split('\n');
  const names = await Promise.all(windows.map((w) => run('xdotool', ['getwindowname', w])));
  assert.ok(names.includes('Quorvel'), `a visible window named Quorvel: ${names}`);
  assert.equal(await s.exec('return window.__QUORVEL__.app.getVersion()'), control.Version,
    'the program reports the packaged version');

  // The desktop ties the window to its entry (and so to its name and icon) by this class.
  await t.test('its window has the class the desktop entry names', async () => {
    const { StartupWMClass } = desktopEntry(path.join(root, `usr/share/applications/${APP_ID}.desktop`));
    const pattern = `^${StartupWMClass.replace(/\./g, '\\.')}$`;
    const classed = (await run('xdotool', ['search', '--classname', pattern]).catch(() => '')).split('\n');
    assert.ok(windows.some((w) => classed.includes(w)), `a window of the program among those of class ${StartupWMClass}`);
  });
});

test('the unpacked program opens a session file given on its command line', async (t) => {
    const file = path.join(tempDir(), 'Package_Night_quorvel.json');
    const first = await openUnpacked();
    try {
      await first.session.waitFor('return _initApp.done === true && mics.length > 0');
      const rec = await first.session.exec(`
        document.getElementById('sessionName').value = 'Package Night';
        mics.length = 1;
        return _backupRecord();`);
      fs.writeFileSync(file, JSON.stringify(rec, null, 2));
    } finally {
      await first.close();
    }
    const host = await openUnpacked([file]);
    t.after(() => host.close());
    await host.session.waitFor('return _sessionName() === "Package Night" && mics.length === 1');
  });

// The file types the package registers, built into a data folder of the test's own and asked of
// GIO (as the file manager and xdg-mime ask) for files the unpacked program saves.
test('backups and page files the program saves have the types the desktop entry claims; other JSON and HTML not', async () => {
  const home = tempHome();
  const { env, pick } = dialogSeam(home);
  const saved = path.join(home, 'saved');
  fs.mkdirSync(saved);
  const host = await openUnpacked([], { home, env });
  try {
    await host.session.waitFor('return _initApp.done === true && mics.length > 0');
    for (const [name, save] of [['Hall_quorvel.json', 'saveSession()'], ['Hall.html', 'saveSessionHtml()']]) {
      pick(path.join(saved, name));
      await host.session.exec(save);
      await until(() => fs.existsSync(path.join(saved, name)), `${name} saved`);
    }
  } finally {
    await host.close();
  }
  fs.writeFileSync(path.join(saved, 'other.json'), JSON.stringify({ list: [], session: 'a word, not a plot' }, null, 2));
  fs.writeFileSync(path.join(saved, 'other.html'), '<!DOCTYPE html>\n<html><head><title>Quorvel</title></head><body></body></html>\n');
  // A backup saved under another name is still told by its content.
  fs.copyFileSync(path.join(saved, 'Hall_quorvel.json'), path.join(saved, 'renamed.json'));

  const data = tempDir();
  fs.mkdirSync(path.join(data, 'mime/packages'), { recursive: true });
  fs.copyFileSync(path.join(root, `usr/share/mime/packages/${APP_ID}.xml`), path.join(data, `mime/packages/${APP_ID}.xml`));
  await run('update-mime-database', [path.join(data, 'mime')]);
  const { MimeType } = desktopEntry(path.join(root, `usr/share/applications/${APP_ID}.desktop`));
  const claimed = MimeType.split(';').filter(Boolean);
  const typeOf = async (file) => (await run('gio', ['info', '--attributes=standard::content-type', file],
    { env: { ...process.env, XDG_DATA_HOME: data } })).match(/standard::content-type: (\S+)/)[1];
  for (const [file, general, own] of [
    ['Hall_quorvel.json', 'application/json', true],
    ['renamed.json', 'application/json', true],
    ['Hall.html', 'text/html', true],
    ['other.json', 'application/json', false],
    ['other.html', 'text/html', false],
  ]) {
    const type = await typeOf(path.join(saved, file));
    if (own) {
      assert.ok(claimed.includes(type), `${file}: ${type} is among the types the desktop entry claims`);
      assert.ok(fs.readFileSync(path.join(data, 'mime/subclasses'), 'utf8').split('\n').includes(`${type} ${general}`),
        `${file}: ${type} is a kind of ${general}`);
    } else {
      assert.equal(type, general, file);
    }
  }
});
