// The Debian package: made by CPack from the finished build tree into a temporary folder (it
// builds nothing), dated by the last commit as tools/package dates it, read with dpkg-deb, its
// desktop entry, AppStream metadata and copyright file checked, its file types installed into a
// scratch data folder beside other programs, then unpacked into a temporary root and started
// from there. It is packed once for all the checks, and packed a second time (to compare the
// bytes) and read by lintian while the other checks run; the checks run side by side (the
// program's starts use no keys, so their windows cannot take one another's).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { execFileSync } = require('node:child_process');
const { openHost, tempDir, tempHome, memoryFolder, dialogSeam, until, run, findWindows, visibleWindows, sideBySide } = require('./lib/host');
const { decodePng } = require('../../tools/png');

const BUILD_DIR = process.env.QUORVEL_BUILD_DIR || path.resolve(__dirname, '../../build');
const SOURCE_DIR = path.resolve(__dirname, '../..');
const APP_ID = 'com.velmarsund.quorvel';
const ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512];

let deb, root, control, epoch;
// The second packing and lintian's verdict, under way beside the first checks.
let again, linted;
// Started now, awaited by a test later: a failure is that test's, not an unhandled rejection.
const meanwhile = (promise) => { promise.catch(() => {}); return promise; };
// The checks run side by side: they share the one package, and what one needs of another it
// awaits (the saved session below).
const side = sideBySide();

// Packs the build tree into `out` as tools/package does, under the builder's `umask` if given;
// gives the package's path.
async function pack(out, umask) {
  const cpack = ['cpack', '--config', path.join(BUILD_DIR, 'CPackConfig.cmake'), '-B', out];
  const [cmd, ...args] = umask ? ['sh', '-c', `umask ${umask} && exec "$@"`, 'sh', ...cpack] : cpack;
  await run(cmd, args, { maxBuffer: 1 << 24, env: { ...process.env, SOURCE_DATE_EPOCH: epoch } });
  const debs = fs.readdirSync(out).filter((f) => f.endsWith('.deb'));
  assert.equal(debs.length, 1, `one package made: ${debs}`);
  return path.join(out, debs[0]);
}

test.before(async () => {
  const work = tempDir();
  epoch = await run('git', ['-C', SOURCE_DIR, 'log', '-1', '--format=%ct']);
  deb = await pack(path.join(work, 'out'));
  // The tree is built and its preinstall step done: the second packing builds nothing.
  again = meanwhile(pack(path.join(tempDir(), 'out')));
  // Exits non-zero on any error or warning, and prints them.
  linted = meanwhile(run('lintian', ['--fail-on', 'error,warning', deb], { maxBuffer: 1 << 24 }));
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
const packageNames = (field) => (field || '').split(/[,|]/).map((d) => d.trim().split(/[\s(]/)[0]).filter(Boolean);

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

// The file types a desktop entry claims.
const claimedTypes = (file) => desktopEntry(file).MimeType.split(';').filter(Boolean);

// The types the package's shared-mime-info file defines.
function ownTypes() {
  const xml = fs.readFileSync(path.join(root, `usr/share/mime/packages/${APP_ID}.xml`), 'utf8');
  return [...xml.matchAll(/<mime-type type="([^"]+)">/g)].map((m) => m[1]);
}

function pngSize(file) {
  const b = fs.readFileSync(file);
  assert.equal(b.toString('latin1', 1, 4), 'PNG', `${file} is a PNG`);
  return [b.readUInt32BE(16), b.readUInt32BE(20)];
}

const LIBRARIES = ['heic-to.js', 'xlsx.js'];

// What `dpkg-deb --contents` lists: each entry's mode, owner and path.
async function contents(deb) {
  return (await run('dpkg-deb', ['--contents', deb], { maxBuffer: 1 << 24 })).split('\n')
    .map((line) => line.split(/\s+/))
    .map(([mode, owner, , , , name]) => ({ mode, owner, name: name.replace(/^\.\//, '/') }));
}

// Every entry root's, folders and the program rwxr-xr-x, every other file rw-r--r--.
function assertModes(listing, what = '') {
  for (const f of listing) {
    assert.equal(f.owner, 'root/root', what + f.name);
    const want = f.mode.startsWith('d') || f.name === '/usr/bin/quorvel' ? 'rwxr-xr-x' : 'rw-r--r--';
    assert.equal(f.mode.slice(1), want, what + f.name);
  }
}

side.test('the package holds the program, its libraries, desktop entry, metadata and icons, and nothing else', async () => {
  const listing = await contents(deb);
  const files = listing.filter((f) => !f.mode.startsWith('d'));
  const icons = '/usr/share/icons/hicolor';
  assert.deepEqual(files.map((f) => f.name).sort(), [
    '/usr/bin/quorvel',
    ...LIBRARIES.map((name) => `/usr/share/quorvel/${name}`),
    `/usr/share/applications/${APP_ID}.desktop`,
    ...ICON_SIZES.map((n) => `${icons}/${n}x${n}/apps/${APP_ID}.png`),
    `${icons}/scalable/apps/${APP_ID}.svg`,
    `/usr/share/metainfo/${APP_ID}.metainfo.xml`,
    `/usr/share/mime/packages/${APP_ID}.xml`,
    '/usr/share/doc/quorvel/copyright',
    '/usr/share/doc/quorvel/changelog.gz',
    '/usr/share/man/man1/quorvel.1.gz',
  ].sort());
  assertModes(listing);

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

side.test('the control data names the package and everything apt has to install with it', async (t) => {
  assert.equal(control.Package, 'quorvel');
  assert.match(control.Version, /^\d+\.\d+\.\d+$/);
  assert.equal(control.Architecture, await run('dpkg', ['--print-architecture']));
  assert.equal(control.Section, 'sound');
  assert.equal(control.Homepage, 'https://quorvel.app');
  assert.match(control.Maintainer, /^[^<]+ <[^@\s]+@[^>\s]+>$/);
  assert.match(control.Description, /^\S.*\n\S/, 'a summary line and a long description');
  const names = packageNames(control.Depends);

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

  await t.test('it depends only on what it cannot start without; fonts and video codecs are recommended', async () => {
    const recommends = packageNames(control.Recommends);
    assert.ok(names.includes('ca-certificates'), 'ca-certificates (https to the model service)');
    for (const [pkg, why] of [
      ['fonts-noto-core', 'text and symbols'],
      ['fonts-noto-color-emoji', 'emoji'],
      ['fonts-droid-fallback', 'symbols the Noto fonts lack'],
      ['fonts-dejavu-core', 'box drawing and the monospace in printouts'],
      ['gstreamer1.0-libav', 'the video codecs of phones and cameras'],
    ]) {
      assert.ok(recommends.includes(pkg), `${pkg} (${why}) recommended`);
      assert.ok(!names.includes(pkg), `${pkg} is not a hard dependency`);
    }
    // GStreamer's good plugins (video import) come with WebKitGTK, whose library the program links.
    assert.ok(![...names, ...recommends].includes('gstreamer1.0-plugins-good'), 'gstreamer1.0-plugins-good not named');
    const webkit = names.find((p) => /^libwebkit2gtk-4\.1-\d+$/.test(p));
    assert.ok(webkit, `the WebKitGTK library among the dependencies: ${names}`);
    assert.ok(packageNames(await run('dpkg-query', ['-W', '-f=${Depends}', webkit])).includes('gstreamer1.0-plugins-good'),
      `${webkit} depends on gstreamer1.0-plugins-good`);
  });

  await t.test('every dependency is a package this Debian knows', async () => {
    // The program runs on this machine, so each one is installed here: a misspelt name is not.
    const all = [...names, ...packageNames(control.Recommends)];
    const listed = await run('dpkg-query', ['-W', '-f=${Package} ${Status}\n', ...all]).catch((e) => e.stdout || '');
    const installed = listed.split('\n').filter((l) => l.endsWith(' install ok installed')).map((l) => l.split(' ')[0]);
    assert.deepEqual(all.filter((p) => !installed.includes(p)), []);
  });
});

side.test('the desktop entry and the AppStream metadata validate and fit the package', async () => {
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
  // It claims Quorvel's own two file types and nothing else: the types of every other file it
  // opens belong to other programs.
  assert.deepEqual(claimedTypes(desktopFile).sort(), ownTypes().sort());

  const xml = fs.readFileSync(metainfoFile, 'utf8');
  const tag = (name) => (xml.match(new RegExp(`<${name}[^>]*>([^<]*)</${name}>`)) || [])[1];
  assert.equal(`${tag('id')}.metainfo.xml`, path.basename(metainfoFile));
  assert.equal(tag('launchable'), path.basename(desktopFile));
  assert.ok(fs.existsSync(path.join(root, 'usr/bin', tag('binary'))), `the binary it provides, ${tag('binary')}`);
  assert.match(xml, /<content_rating type="oars-1\.1"/);
  // Where a software centre sends a user with a fault, and what it shows of the program.
  assert.match(xml, /<url type="bugtracker">https:\/\/[^<]+<\/url>/);
  assert.match(xml, /<screenshot type="default">\s*<caption>[^<]+<\/caption>\s*<image type="source"[^>]*>https:\/\/[^<]+\.png<\/image>/);
  const release = xml.match(/<release version="([^"]+)" date="(\d{4}-\d\d-\d\d)"/);
  assert.ok(release, 'a release with a date');
  assert.equal(release[1], control.Version, 'the release is the packaged version');
});

// tools/package in a tree of its own, with stand-ins for what it runs after choosing the date
// (setup, the build, CPack: the stand-in CPack notes the date it is given): in a git checkout of
// its own it takes the last commit's time; without one (a release tarball, `git archive`, even
// unpacked inside another checkout) the time of the release in the changelog.
side.test('tools/package dates a git checkout by its last commit and a tree without git by the changelog\'s release, under umask 0022', async () => {
  const changelog = zlib.gunzipSync(fs.readFileSync(path.join(root, 'usr/share/doc/quorvel/changelog.gz'))).toString();
  const released = String(Date.parse(/^ -- .*> {2}(.+)$/m.exec(changelog)[1]) / 1000);
  const commitTime = '1700000000';
  const commit = (cwd) => run('sh', ['-c', 'git init -q && git add -A && git -c user.name=T -c user.email=t@example.com commit -qm release'],
    { cwd, env: { ...process.env, GIT_AUTHOR_DATE: `@${commitTime} +0000`, GIT_COMMITTER_DATE: `@${commitTime} +0000` } });
  for (const [what, git, want] of [
    ['a tree without git', 'none', released],
    ['a tree without git inside another checkout', 'outside', released],
    ['a git checkout', 'own', commitTime],
  ]) {
    const outer = tempDir();
    const tree = path.join(outer, 'quorvel-1.0.0');
    fs.mkdirSync(path.join(tree, 'tools'), { recursive: true });
    for (const f of ['tools/package', 'CMakeLists.txt']) fs.copyFileSync(path.join(SOURCE_DIR, f), path.join(tree, f));
    fs.writeFileSync(path.join(tree, 'tools/setup'), '#!/bin/sh\nexit 0\n', { mode: 0o755 });
    const noted = path.join(outer, 'noted-epoch');
    const stand = path.join(outer, 'stand-ins');
    fs.mkdirSync(stand);
    fs.writeFileSync(path.join(stand, 'cmake'), '#!/bin/sh\nexit 0\n', { mode: 0o755 });
    fs.writeFileSync(path.join(stand, 'cpack'),
      `#!/bin/sh\nprintf %s "$SOURCE_DATE_EPOCH" > '${noted}'\numask > '${noted}-umask'\nmkdir -p build/package && : > build/package/quorvel_1.0.0_amd64.deb\n`, { mode: 0o755 });
    if (git !== 'none') await commit(git === 'own' ? tree : outer);
    const env = { ...process.env, PATH: `${stand}:${process.env.PATH}`, SOURCE_DATE_EPOCH: '' };
    // A builder's umask that keeps everything private: the package is packed under 0022 all the same.
    const printed = await run('sh', ['-c', 'umask 0077 && exec "$0"', path.join(tree, 'tools/package')], { cwd: outer, env });
    assert.equal(printed, path.join(tree, 'build/package/quorvel_1.0.0_amd64.deb'), what);
    assert.equal(fs.readFileSync(noted, 'utf8'), want, what);
    assert.equal(fs.readFileSync(`${noted}-umask`, 'utf8').trim(), '0022', what);
  }
});

// A DEP-5 copyright file as its paragraphs, each as field → value (continuation lines joined).
function copyrightParagraphs(text) {
  return text.split(/\n\s*\n/).map(parseControl);
}

// A DEP-5 file pattern ("*" any characters, "?" one) as a regular expression on a path.
const patternRe = (pattern) => new RegExp('^' + pattern.replace(/[.+^${}()|[\]\\]/g, '\\$&').replace(/\*/g, '.*').replace(/\?/g, '.') + '$');

side.test('the copyright file speaks of the files shipped and of everything the libraries carry', async (t) => {
  const shipped = (await run('dpkg-deb', ['--contents', deb], { maxBuffer: 1 << 24 })).split('\n')
    .filter((line) => !line.startsWith('d')).map((line) => line.split(/\s+/)[5].replace(/^\.\//, ''));
  const paragraphs = copyrightParagraphs(fs.readFileSync(path.join(root, 'usr/share/doc/quorvel/copyright'), 'utf8'));
  const files = paragraphs.filter((p) => p.Files);
  // The last paragraph whose pattern matches a file gives its licence.
  const paragraphOf = (file) => files.filter((p) => p.Files.split(/\s+/).some((pat) => patternRe(pat).test(file))).pop();

  await t.test('every pattern matches a file as installed, and each library has a paragraph of its own', () => {
    for (const p of files) {
      for (const pattern of p.Files.split(/\s+/)) {
        const re = patternRe(pattern);
        assert.ok(shipped.some((f) => re.test(f)), `Files: ${pattern} matches a file in the package`);
      }
    }
    for (const name of LIBRARIES) assert.notEqual(paragraphOf(`usr/share/quorvel/${name}`).Files, '*', name);
  });

  // The page and its fonts are built into the program: its paragraph names each font the page
  // serves a licence for, and their licences.
  await t.test('the program\'s paragraph names the fonts built into it and their licences', () => {
    const p = paragraphOf('usr/bin/quorvel');
    assert.equal(p.Files, 'usr/bin/quorvel');
    const said = p.Comment.replace(/\s+/g, ' ');
    const notices = fs.readdirSync(path.join(SOURCE_DIR, 'www/fonts')).filter((f) => f.endsWith('.LICENSE.txt'));
    assert.ok(notices.length >= 4, `the fonts' notices: ${notices}`);
    for (const notice of notices) assert.ok(said.includes(`fonts/${notice}`), `${notice} named`);
    for (const licence of ['proprietary', 'OFL-1.1', 'Bitstream-Vera', 'Apache-2.0']) {
      assert.ok(p.License.split(' and ').includes(licence), `${licence} in "${p.License}"`);
    }
  });

  // Each library is the npm package's own build, unchanged, at the version its paragraph names.
  for (const [name, npm, build] of [['heic-to.js', 'heic-to', 'dist/csp/heic-to.js'], ['xlsx.js', '@e965/xlsx', 'dist/xlsx.full.min.js']]) {
    await t.test(`${name} is ${npm} as its paragraph names it`, () => {
      const pkg = path.join(SOURCE_DIR, 'node_modules', npm);
      assert.ok(fs.readFileSync(path.join(root, 'usr/share/quorvel', name)).equals(fs.readFileSync(path.join(pkg, build))), name);
      const { version } = JSON.parse(fs.readFileSync(path.join(pkg, 'package.json'), 'utf8'));
      assert.ok(paragraphOf(`usr/share/quorvel/${name}`).Comment.includes(`${npm} ${version}`), `${npm} ${version} named`);
    });
  }

  await t.test('the HEIC decoder\'s paragraph names what its WebAssembly carries, its licences, and where its source is', () => {
    const p = paragraphOf('usr/share/quorvel/heic-to.js');
    const said = `${p.Copyright}\n${p.License}\n${p.Comment}`.replace(/\s+/g, ' ');
    // The built-in WebAssembly is kept as base64 text in the module.
    const module = fs.readFileSync(path.join(root, 'usr/share/quorvel/heic-to.js'), 'latin1');
    const wasm = Buffer.concat([...module.matchAll(/[A-Za-z0-9+/]{200,}={0,2}/g)].map((m) => Buffer.from(m[0], 'base64')))
      .toString('latin1');
    // The versions it reports (libheif's and libde265's), each named.
    const versions = [...wasm.matchAll(/\0(\d+\.\d+\.\d+)\0/g)].map((m) => m[1]);
    assert.ok(versions.length >= 2, `versions in the WebAssembly: ${versions}`);
    for (const v of versions) assert.ok(said.includes(` ${v} `), `version ${v} named`);
    for (const [part, mark, licence] of [
      ['heic-to', /./, /LGPL-3\.0\+/],
      ['libheif', /heif_get_version/, /LGPL-3\.0\+/],
      ['libde265', /libde265/, /LGPL-3\.0\+/],
      ['Emscripten', /emscripten/, /MIT or NCSA/],
      ['libc++abi', /libcxxabi/, /Apache-2\.0 with LLVM exception/],
    ]) {
      assert.match(wasm, mark, `${part} in the WebAssembly`);
      assert.ok(said.includes(part), `${part} named`);
      assert.match(p.License, licence, `${part}'s licence`);
    }
    assert.match(said, /source is the npm package heic-to .*https:\/\/github\.com\/strukturag\/libheif.*https:\/\/github\.com\/strukturag\/libde265/,
      'where the source is');
    assert.match(said, /replace this file/, 'that a user may replace it');
  });
});

// Starts the unpacked program under WebKitWebDriver with a home of its own.
async function openUnpacked(args = [], { home, env, from = root } = {}) {
  const host = await openHost({ binary: path.join(from, 'usr/bin/quorvel'), args, home, env });
  try {
    assert.equal(fs.realpathSync(`/proc/${host.driver.host}/exe`), fs.realpathSync(path.join(from, 'usr/bin/quorvel')),
      'the unpacked program runs, not the built one');
  } catch (e) {
    await host.close();
    throw e;
  }
  return host;
}

// What the unpacked program saved of a session (a backup and a page file), which the tests below
// give back to it and to the desktop's file types once the first start has saved it (or failed).
let saved;
let savingEnded;
const savingDone = new Promise((resolve) => { savingEnded = resolve; });

side.test('the unpacked program opens its window on the page, and saves a session in both forms', async (t) => {
  const home = tempHome();
  const { env, pick } = dialogSeam(home);
  t.after(savingEnded);
  const host = await openUnpacked([], { home, env });
  t.after(() => host.close());
  const s = host.session;
  await s.waitFor('return _initApp.done === true');
  assert.equal(await s.url(), 'quorvel://localhost/');
  assert.match(await s.title(), /^Quorvel/);
  const windows = await visibleWindows(host.driver.host);
  const names = await Promise.all(windows.map((w) => run('xdotool', ['getwindowname', w]).catch(() => '')));
  assert.ok(names.includes('Quorvel'), `a visible window named Quorvel: ${names}`);
  assert.equal((await run(path.join(root, 'usr/bin/quorvel'), ['--version'])).split(' (')[0], `Quorvel ${control.Version}`,
    'the program reports the packaged version');

  // The desktop ties the window to its entry (and so to its name and icon) by this class.
  await t.test('its window has the class the desktop entry names', async () => {
    const { StartupWMClass } = desktopEntry(path.join(root, `usr/share/applications/${APP_ID}.desktop`));
    const pattern = `^${StartupWMClass.replace(/\./g, '\\.')}$`;
    const classed = await findWindows('--classname', pattern);
    assert.ok(windows.some((w) => classed.includes(w)), `a window of the program among those of class ${StartupWMClass}`);
  });

  await t.test('it saves a backup and a page file where the save dialog says', async () => {
    const folder = path.join(home, 'saved');
    fs.mkdirSync(folder);
    await s.waitFor('return mics.length > 0');
    await s.exec(`renameSession('Package Night'); mics = mics.slice(0, 1);`);
    for (const [name, save] of [['Hall_quorvel.json', 'saveSession()'], ['Hall.html', 'saveSessionHtml()']]) {
      pick(path.join(folder, name));
      await s.exec(save);
      await until(() => fs.existsSync(path.join(folder, name)), `${name} saved`);
    }
    saved = folder;
  });
});

side.test('the unpacked program opens a session file given on its command line', async (t) => {
  await savingDone;
  assert.ok(saved, 'the program saved a backup');
  const host = await openUnpacked([path.join(saved, 'Hall_quorvel.json')]);
  t.after(() => host.close());
  await host.session.waitFor('return liveSessionName() === "Package Night" && mics.length === 1');
});

// A workbook given to the program is read by the packaged workbook library, and the libraries are
// the files installed beside the program: one a user has replaced is the one the page gets.
side.test('the unpacked program reads a workbook given on its command line, with the library files it finds installed', async (t) => {
  const copy = path.join(tempDir(), 'root');
  await run('cp', ['-a', root, copy]);
  const replaced = fs.readFileSync(path.join(copy, 'usr/share/quorvel/heic-to.js'), 'utf8') + '\n// rebuilt by the user\n';
  fs.writeFileSync(path.join(copy, 'usr/share/quorvel/heic-to.js'), replaced);
  const book = path.join(tempDir(), 'Orchestra list.xlsx');
  fs.copyFileSync(path.join(SOURCE_DIR, 'tests/page/fixtures/sheets/sheets.xlsx'), book);
  const host = await openUnpacked([book], { from: copy });
  t.after(() => host.close());
  await host.session.waitFor('return docImportResult !== null && !!document.getElementById("sheetChoiceSelect")');
  assert.equal(await host.session.exec('return fetch("heic-to.js").then((r) => r.text())'), replaced);
});

// The file types the package registers, installed as apt installs them into a scratch data
// folder beside stand-ins for a spreadsheet program, a JSON viewer and a browser (named so that
// they sort after Quorvel's entry: with no mimeapps.list the first entry would win), and asked of
// xdg-mime and GIO as the desktop asks them, with files the unpacked program saves.
side.test('installing takes no file type from other programs; what the program saves opens in it, other JSON and HTML not', async () => {
  await savingDone;
  assert.ok(saved, 'the program saved a backup and a page file');
  fs.writeFileSync(path.join(saved, 'other.json'), JSON.stringify({ list: [], session: 'a word, not a plot' }, null, 2));
  fs.writeFileSync(path.join(saved, 'other.html'), '<!DOCTYPE html>\n<html><head><title>Quorvel</title></head><body></body></html>\n');
  // A backup saved under another name is still told by its content.
  fs.copyFileSync(path.join(saved, 'Hall_quorvel.json'), path.join(saved, 'renamed.json'));

  // The system's data folder: the common file types and the stand-ins, nothing of the real system.
  const scratch = tempDir(memoryFolder());
  const system = path.join(scratch, 'system');
  fs.mkdirSync(path.join(system, 'mime/packages'), { recursive: true });
  fs.mkdirSync(path.join(system, 'applications'));
  fs.copyFileSync('/usr/share/mime/packages/freedesktop.org.xml', path.join(system, 'mime/packages/freedesktop.org.xml'));
  // The package's program is on the path, as installed (GIO passes over an entry whose program it
  // cannot find).
  const xdg = { ...process.env, PATH: `${path.join(root, 'usr/bin')}:${process.env.PATH}`, HOME: path.join(scratch, 'home'), XDG_DATA_HOME: path.join(scratch, 'home/data'),
    XDG_DATA_DIRS: system, XDG_CONFIG_HOME: path.join(scratch, 'home/config'), XDG_CONFIG_DIRS: path.join(scratch, 'etc') };
  for (const name of ['XDG_CURRENT_DESKTOP', 'DESKTOP_SESSION', 'KDE_FULL_SESSION', 'GNOME_DESKTOP_SESSION_ID']) delete xdg[name];
  // What dpkg's triggers do after a package puts its files there.
  const refresh = async () => {
    await run('update-mime-database', [path.join(system, 'mime')], { env: xdg });
    await run('update-desktop-database', [path.join(system, 'applications')], { env: xdg });
  };

  // Every type File ▸ Open takes by name (weight:type:glob in globs2, the heaviest glob decides)
  // goes to a stand-in.
  const open = fs.readFileSync(path.join(SOURCE_DIR, 'page/js/08-files/open.js'), 'utf8');
  const accepted = open.match(/openFile\(\{ extensions: (\[[^\]]*\])/);
  assert.ok(accepted, 'the extensions File ▸ Open accepts, in open.js');
  const standIns = { json: 'org.example.JsonViewer', html: 'org.example.Browser', xlsx: 'org.example.Sheets',
    xlsm: 'org.example.Sheets', xls: 'org.example.Sheets', ods: 'org.example.Sheets' };
  const globs = fs.readFileSync('/usr/share/mime/globs2', 'utf8').split('\n').map((l) => l.split(':'));
  const typesOf = {};
  for (const ext of JSON.parse(accepted[1].replace(/'/g, '"'))) {
    assert.ok(standIns[ext], `a stand-in program for .${ext}`);
    const matching = globs.filter(([, , glob]) => glob === `*.${ext}`);
    const weight = Math.max(...matching.map(([w]) => Number(w)));
    (typesOf[standIns[ext]] ||= new Set());
    for (const [w, type] of matching) if (Number(w) === weight) typesOf[standIns[ext]].add(type);
  }
  const expected = {};
  for (const [id, types] of Object.entries(typesOf)) {
    fs.writeFileSync(path.join(system, 'applications', `${id}.desktop`),
      `[Desktop Entry]\nType=Application\nName=${id}\nExec=true %F\nMimeType=${[...types].join(';')};\n`);
    for (const type of types) expected[type] = `${id}.desktop`;
  }
  await refresh();

  // The default application of a type as xdg-mime and as GIO see it.
  const defaults = async (type) => [
    await run('xdg-mime', ['query', 'default', type], { env: xdg }),
    ((await run('gio', ['mime', type], { env: xdg })).match(/^Default application for “[^”]+”: (\S+)$/m) || [])[1],
  ];
  // Each type asked side by side: the answers do not depend on one another.
  const defaultsOf = async (types) => Object.fromEntries(await Promise.all(types.map(async (type) => [type, await defaults(type)])));
  let found = await defaultsOf(Object.keys(expected));
  for (const [type, id] of Object.entries(expected)) assert.deepEqual(found[type], [id, id], `${type} before`);

  fs.copyFileSync(path.join(root, `usr/share/applications/${APP_ID}.desktop`), path.join(system, `applications/${APP_ID}.desktop`));
  fs.copyFileSync(path.join(root, `usr/share/mime/packages/${APP_ID}.xml`), path.join(system, `mime/packages/${APP_ID}.xml`));
  await refresh();
  found = await defaultsOf(Object.keys(expected));
  for (const [type, id] of Object.entries(expected)) assert.deepEqual(found[type], [id, id], `${type} after installing`);

  const claimed = claimedTypes(path.join(root, `usr/share/applications/${APP_ID}.desktop`));
  const typeOf = async (file) => (await run('gio', ['info', '--attributes=standard::content-type', file], { env: xdg }))
    .match(/standard::content-type: (\S+)/)[1];
  const files = [
    ['Hall_quorvel.json', 'application/json', true],
    ['renamed.json', 'application/json', true],
    ['Hall.html', 'text/html', true],
    ['other.json', 'application/json', false],
    ['other.html', 'text/html', false],
  ];
  const types = await Promise.all(files.map(([file]) => typeOf(path.join(saved, file))));
  found = await defaultsOf([...new Set(types)]);
  for (const [[file, general, own], type] of files.map((f, i) => [f, types[i]])) {
    if (own) {
      assert.ok(claimed.includes(type), `${file}: ${type} is among the types the desktop entry claims`);
      assert.ok(fs.readFileSync(path.join(system, 'mime/subclasses'), 'utf8').split('\n').includes(`${type} ${general}`),
        `${file}: ${type} is a kind of ${general}`);
      assert.deepEqual(found[type], [`${APP_ID}.desktop`, `${APP_ID}.desktop`], `${file} opens in Quorvel`);
    } else {
      assert.equal(type, general, file);
      assert.deepEqual(found[type], [expected[general], expected[general]], `${file} opens in the stand-in`);
    }
  }
});

// Lintian and the second packing have been under way since the start, beside the checks above.
side.test('lintian finds nothing to warn of', async () => {
  await linted;
});

side.test('two packings of the same tree are the same bytes, every file dated by the last commit', async () => {
  assert.ok(fs.readFileSync(await again).equals(fs.readFileSync(deb)), 'the second packing differs from the first');
  // Not merely packed within the same second: the archive's members and every file in them carry
  // the commit's time. An ar member header: name (16), time (12), …
  const bytes = fs.readFileSync(deb);
  assert.equal(bytes.toString('latin1', 0, 8), '!<arch>\n');
  for (let at = 8; at < bytes.length; at += 60 + Number(bytes.toString('latin1', at + 48, at + 58).trim()), at += at % 2) {
    const name = bytes.toString('latin1', at, at + 16).trim();
    assert.equal(bytes.toString('latin1', at + 16, at + 28).trim(), epoch, `the member ${name}`);
  }
  const when = new Date(Number(epoch) * 1000).toISOString().replace('T', ' ').slice(0, 19);
  const work = tempDir();
  for (const part of ['--fsys-tarfile', '--ctrl-tarfile']) {
    const tarball = path.join(work, part.slice(2));
    fs.writeFileSync(tarball, execFileSync('dpkg-deb', [part, deb], { maxBuffer: 1 << 26 }));
    const listing = (await run('tar', ['--list', '--verbose', '--full-time', '--utc', '-f', tarball])).split('\n');
    assert.ok(listing.length > 1, part);
    for (const line of listing) assert.ok(line.includes(` ${when} `), `${part}: ${line} dated ${when}`);
  }
});

// Whatever the builder's umask, the folders are 0755 and the files 0644 or 0755: the files the
// package installs are the first packing's to the byte. Installed from a package packed under
// 0077, the program's files would otherwise be root's alone. (tools/package packs under 0022, so
// that the archive's own members have the same modes too.)
side.test('packed under umask 0077 or 0002, the package installs the same files with the standard modes', async () => {
  const installed = (packed) => execFileSync('dpkg-deb', ['--fsys-tarfile', packed], { maxBuffer: 1 << 26 });
  for (const umask of ['0077', '0002']) {
    const packed = await pack(path.join(tempDir(), 'out'), umask);
    assertModes(await contents(packed), `umask ${umask}: `);
    assert.ok(installed(packed).equals(installed(deb)), `umask ${umask}: the files differ from the first packing's`);
  }
});

// The program packs the page built during its build. Two clean builds of the page, each the web
// edition's whole build (its screenshots included, which a browser takes anew each time), pack
// into the same asset table: what the program carries is made the same way each time, and what
// differs stays with the web edition. (The rest of the program is compiled C++, whose bytes the
// compiler gives the same for the same tree; the two packings above compare the package.)
side.test('two clean builds of the page pack into the same asset table', async () => {
  const packer = path.join(BUILD_DIR, 'tools', 'pack-assets', 'pack-assets');
  const builds = await Promise.all([0, 1].map(async () => {
    const work = tempDir();
    const www = path.join(work, 'www'), out = path.join(work, 'assets');
    await run(path.join(SOURCE_DIR, 'tools', 'build-www'), [www], { cwd: SOURCE_DIR, maxBuffer: 1 << 24 });
    await run(packer, [www, out], { maxBuffer: 1 << 24 });
    const table = fs.readFileSync(path.join(out, 'asset_data.cpp'), 'utf8').split(work).join('WORK');
    return { www, table, blob: fs.readFileSync(path.join(out, 'assets.bin')) };
  }));
  assert.ok(builds.every(b => fs.existsSync(path.join(b.www, 'screenshots'))), 'the web edition\'s screenshots were taken');
  assert.equal(builds[0].table, builds[1].table);
  assert.ok(builds[0].blob.equals(builds[1].blob), 'the packed streams differ');
  assert.doesNotMatch(builds[0].table, /screenshots|manifest\.webmanifest/);
});

side.run('the package');
