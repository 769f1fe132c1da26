// The Debian package and the portable tarball as a user gets them (built by
// `./dev package`, found through SP_PACKAGE_DIR): their files, the desktop
// integration through the validators, and each copy started from where it
// was unpacked, finding its speech resources and seeding the library.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { mkdir, mkdtemp, rm, symlink } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { IDENTIFIER, ROOT, makeProfile } from './harness.js';
import { startLibrary, waitForTitles } from './library.js';

const PACKAGE_DIR = process.env.SP_PACKAGE_DIR;
const skip = PACKAGE_DIR ? false : 'no SP_PACKAGE_DIR: `./dev package` builds and tests the packages';
const TIMEOUT = { skip, timeout: 120000 };
const SAMPLES = ['Welcome to Stelvane Prompter', 'Bienvenido a Stelvane Prompter'];
const VERSION = readFileSync(path.join(ROOT, 'CMakeLists.txt'), 'utf8').match(/project\(\S+ VERSION (\S+)/)[1];
const ICON_SIZES = [48, 128, 256];

function run(program, args, options = {}) {
  return new Promise((resolve, reject) => {
    execFile(program, args, { maxBuffer: 1 << 24, ...options }, (error, stdout, stderr) =>
      error ? reject(new Error(`${program} ${args.join(' ')}: ${stderr || stdout || error.message}`)) : resolve(stdout),
    );
  });
}

const packageFile = (suffix) => {
  const found = readdirSync(PACKAGE_DIR).filter((name) => name.endsWith(suffix));
  assert.equal(found.length, 1, `one ${suffix} in ${PACKAGE_DIR}: ${found}`);
  return path.join(PACKAGE_DIR, found[0]);
};

// Every path under a folder: what the program leaves beside itself.
function listing(folder) {
  return readdirSync(folder, { recursive: true, withFileTypes: true })
    .map((entry) => path.join(entry.parentPath ?? entry.path, entry.name))
    .sort();
}

// The width and height a PNG file's header gives.
function pngSize(file) {
  const bytes = readFileSync(file);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

// A copy of the program started as a user starts it: --version with no
// display, then its window on a fresh profile, the samples listed and the
// speech model found. Answers the profile, still open, to the caller.
async function startsAndSeedsTheLibrary(executable, programFolder, prepare = async () => {}) {
  const { DISPLAY: _display, ...noDisplay } = process.env;
  assert.equal(await run(executable, ['--version'], { env: noDisplay }), `Stelvane Prompter ${VERSION}\n`);

  const profile = await makeProfile();
  await prepare(profile);
  const before = listing(programFolder);
  const app = await startLibrary(profile, { 'ui.language': 'en' }, { binary: executable });
  try {
    await waitForTitles(app.driver, SAMPLES, 20000);
    assert.deepEqual(await app.invoke('app:version'), { ok: true, value: VERSION });
    assert.deepEqual(await app.invoke('voice_available'), { ok: true, value: null });
  } finally {
    await app.quit();
  }
  assert.deepEqual(listing(programFolder), before, 'the program wrote beside itself');
  return profile;
}

let scratch;
let debRoot;

before(async () => {
  if (skip) return;
  scratch = await mkdtemp(path.join(os.tmpdir(), 'sp-package-'));
  debRoot = path.join(scratch, 'root');
  await run('dpkg-deb', ['-x', packageFile('.deb'), debRoot]);
});

after(async () => {
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

test('the Debian package holds the program folder, its link, the desktop integration and its dependencies', TIMEOUT, async () => {
  const deb = packageFile('.deb');
  const info = await run('dpkg-deb', ['--info', deb]);
  assert.match(info, /^ Package: stelvane-prompter$/m);
  assert.match(info, new RegExp(`^ Version: ${VERSION.replaceAll('.', '\\.')}$`, 'm'));
  const depends = info.match(/^ Depends: (.*)$/m)?.[1] ?? '';
  for (const library of ['libgtk-3-0', 'libwebkit2gtk-4.1-0', 'libportaudio2', 'libsqlite3-0', 'libpocketsphinx3', 'libstdc++6'])
    assert.match(depends, new RegExp(`\\b${library.replaceAll('+', '\\+')}\\b`), `Depends lacks ${library}: ${depends}`);

  const contents = await run('dpkg-deb', ['--contents', deb]);
  const files = contents.split('\n').map((line) => line.split(/\s+/).slice(5).join(' ')).filter(Boolean);
  const expected = [
    './usr/bin/stelvane-prompter -> ../lib/stelvane-prompter/stelvane-prompter',
    './usr/lib/stelvane-prompter/stelvane-prompter',
    './usr/lib/stelvane-prompter/vosk/libvosk.so',
    './usr/lib/stelvane-prompter/models/en/am/mdef',
    './usr/lib/stelvane-prompter/models/en/cmudict-en-us.dict',
    `./usr/share/applications/${IDENTIFIER}.desktop`,
    `./usr/share/metainfo/${IDENTIFIER}.metainfo.xml`,
    `./usr/share/icons/hicolor/scalable/apps/${IDENTIFIER}.svg`,
    ...ICON_SIZES.map((size) => `./usr/share/icons/hicolor/${size}x${size}/apps/${IDENTIFIER}.png`),
    './usr/share/man/man1/stelvane-prompter.1.gz',
  ];
  for (const file of expected) assert.ok(files.includes(file), `${file} is not in the package`);
  // Only what Linux runs: the Windows speech library stays out.
  assert.deepEqual(files.filter((file) => /\.dll$|\/resources\/|\.pdb$/.test(file)), []);
});

test('the desktop entry and the AppStream metadata pass their validators; the icons have their sizes', TIMEOUT, async () => {
  const share = path.join(debRoot, 'usr', 'share');
  await run('desktop-file-validate', [path.join(share, 'applications', `${IDENTIFIER}.desktop`)]);
  await run('appstreamcli', ['validate', '--no-net', '--pedantic', path.join(share, 'metainfo', `${IDENTIFIER}.metainfo.xml`)]);
  const metainfo = readFileSync(path.join(share, 'metainfo', `${IDENTIFIER}.metainfo.xml`), 'utf8');
  assert.match(metainfo, new RegExp(`<release version="${VERSION}"`));
  assert.match(metainfo, /<image>https:\/\/\S+\/docs\/screenshots\/main-light-en\.png<\/image>/);
  for (const size of ICON_SIZES)
    assert.deepEqual(pngSize(path.join(share, 'icons', 'hicolor', `${size}x${size}`, 'apps', `${IDENTIFIER}.png`)), [size, size]);
  const manual = await run('man', ['-l', '-P', 'cat', path.join(share, 'man', 'man1', 'stelvane-prompter.1.gz')], {
    env: { ...process.env, MANWIDTH: '80' },
  });
  assert.match(manual, /--version/);
});

test('the installed program, started through /usr/bin, finds its resources and opens its window', TIMEOUT, async () => {
  const profile = await startsAndSeedsTheLibrary(
    path.join(debRoot, 'usr', 'bin', 'stelvane-prompter'),
    path.join(debRoot, 'usr', 'lib', 'stelvane-prompter'),
  );
  await profile.dispose();
});

test('the installed program refuses --automation outside the test harness: it never opens a port for a driver', TIMEOUT, async () => {
  const profile = await makeProfile();
  try {
    const { SP_TEST_AUTOMATION: _harness, ...env } = profile.env;
    const executable = path.join(debRoot, 'usr', 'bin', 'stelvane-prompter');
    const ended = await new Promise((resolve) =>
      execFile(executable, ['--automation'], { env, timeout: 20000 }, (error, stdout, stderr) => resolve({ code: error?.code ?? 0, stderr })),
    );
    assert.equal(ended.code, 2);
    assert.match(ended.stderr, /^--automation is for testing: this copy of the program does not take it$/m);
  } finally {
    await profile.dispose();
  }
});

test('the portable copy runs from a folder named with spaces and accents and adds itself to the menu for the user only', TIMEOUT, async () => {
  const folder = path.join(scratch, 'Mis programas', 'Señal Ünïcode');
  await mkdir(folder, { recursive: true });
  await run('tar', ['-xzf', packageFile('.tar.gz'), '-C', folder]);
  const top = path.join(folder, `stelvane-prompter-${VERSION}`);
  const programFolder = path.join(top, 'versions', VERSION);
  const launcher = path.join(top, 'stelvane-prompter');

  // A model the user added to the data folder is found when the built-in one is gone.
  await rm(path.join(programFolder, 'models', 'en'), { recursive: true });
  const profile = await startsAndSeedsTheLibrary(launcher, programFolder, async (fresh) => {
    await mkdir(path.join(fresh.dataFolder, 'models'), { recursive: true });
    await symlink(path.join(debRoot, 'usr', 'lib', 'stelvane-prompter', 'models', 'en'), path.join(fresh.dataFolder, 'models', 'en'));
  });
  try {
    const data = profile.env.XDG_DATA_HOME;
    await run(path.join(top, 'install.sh'), [], { env: profile.env });
    const entry = path.join(data, 'applications', `${IDENTIFIER}.desktop`);
    await run('desktop-file-validate', [entry]);
    assert.match(readFileSync(entry, 'utf8'), new RegExp(`^Exec="${launcher.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}"$`, 'm'));
    for (const size of ICON_SIZES)
      assert.deepEqual(pngSize(path.join(data, 'icons', 'hicolor', `${size}x${size}`, 'apps', `${IDENTIFIER}.png`)), [size, size]);

    await run(path.join(top, 'install.sh'), ['--remove'], { env: profile.env });
    assert.deepEqual(listing(path.join(data, 'applications')), []);
  } finally {
    await profile.dispose();
  }
});
