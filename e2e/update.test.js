// Updates end to end: a loopback server started here serves a release
// manifest and packages signed with the minisign tool; the application runs
// from a portable install laid out in a scratch folder. Also the crash-report
// path a user meets: interface errors recorded once, and a browser that does
// not open keeping the report.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { chmod, copyFile, link, mkdir, mkdtemp, readFile, readdir, readlink, rm, symlink, writeFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import { setTimeout as sleep } from 'node:timers/promises';

import { EXECUTABLE, interfaceStarted, makeProfile, runningFrom, startApp } from './harness.js';

const run = promisify(execFile);
const TIMEOUT = { timeout: 180000 };

let scratch;
let keys;
let server;
let serverUrl;
// What the server answers next: the manifest, the package bytes, or silence.
const served = { manifest: null, pkg: Buffer.alloc(0), hang: false };

async function makeKey(name) {
  const pub = path.join(scratch, `${name}.pub`);
  const sec = path.join(scratch, `${name}.key`);
  await run('minisign', ['-G', '-W', '-p', pub, '-s', sec]);
  return { pub, sec, configured: Buffer.from(await readFile(pub)).toString('base64') };
}

/** The .minisig text of `file` signed with `key`, base64 as a manifest carries it. */
async function sign(file, key) {
  const sig = `${file}.${path.basename(key.sec)}.minisig`;
  await run('minisign', ['-S', '-s', key.sec, '-m', file, '-x', sig, '-t', 'stelvane-prompter test release']);
  return Buffer.from(await readFile(sig)).toString('base64');
}

/**
 * The new version's package: this build's executable as "1.2.0" (its own
 * version text is compiled in; where it runs from tells the versions apart).
 */
async function makePackage() {
  const folder = path.join(scratch, 'package');
  await mkdir(folder, { recursive: true });
  await link(EXECUTABLE, path.join(folder, 'stelvane-prompter')).catch(() => copyFile(EXECUTABLE, path.join(folder, 'stelvane-prompter')));
  const tarball = path.join(scratch, 'stelvane-prompter-1.2.0-linux-x86_64.tar.gz');
  await run('tar', ['-czf', tarball, '-C', folder, 'stelvane-prompter']);
  return tarball;
}

/** A portable install of this build as version 1.1.0, started through its launcher. */
async function makeInstall() {
  const root = await mkdtemp(path.join(scratch, 'install-'));
  const version = path.join(root, 'versions', '1.1.0');
  await mkdir(version, { recursive: true });
  const program = path.join(version, 'stelvane-prompter');
  await link(EXECUTABLE, program).catch(() => copyFile(EXECUTABLE, program));
  await symlink(path.join('versions', '1.1.0'), path.join(root, 'current'));
  const launcher = path.join(root, 'stelvane-prompter');
  await writeFile(launcher, '#!/bin/sh\nexec "$(dirname "$0")/current/stelvane-prompter" "$@"\n');
  await chmod(launcher, 0o755);
  return { root, launcher };
}

async function installState(root) {
  return { current: await readlink(path.join(root, 'current')), versions: (await readdir(path.join(root, 'versions'))).sort() };
}

function manifest({ version = '1.2.0', signature }) {
  return {
    version,
    notes: 'Test release.',
    pub_date: '2026-12-01T00:00:00Z',
    platforms: { 'linux-x86_64': { url: `${serverUrl}/stelvane-prompter.tar.gz`, signature } },
  };
}

async function startInstalled(profile, install, key = keys.good) {
  return startApp(profile, {
    binary: install.launcher,
    args: ['--update-endpoint', `${serverUrl}/latest.json`, '--update-public-key', key.configured],
  });
}

let pkg;
let goodSignature;
let otherSignature;

before(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), 'sp-update-'));
  keys = { good: await makeKey('good'), other: await makeKey('other') };
  pkg = await makePackage();
  goodSignature = await sign(pkg, keys.good);
  otherSignature = await sign(pkg, keys.other);
  server = createServer((request, response) => {
    if (served.hang) return; // accepted, never answered
    if (request.url === '/latest.json') {
      response.setHeader('content-type', 'application/json');
      return response.end(JSON.stringify(served.manifest));
    }
    if (request.url === '/stelvane-prompter.tar.gz') return response.end(served.pkg);
    response.statusCode = 404;
    response.end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  serverUrl = `http://127.0.0.1:${server.address().port}`;
});

after(async () => {
  server.closeAllConnections();
  server.close();
  await rm(scratch, { recursive: true, force: true });
});

test('an available update is offered in the banner, installs into the portable install and the new version starts', TIMEOUT, async () => {
  served.manifest = manifest({ signature: goodSignature });
  served.pkg = await readFile(pkg);
  served.hang = false;
  const install = await makeInstall();
  const profile = await makeProfile();
  const app = await startInstalled(profile, install);
  try {
    assert.equal(await interfaceStarted(app.driver), null);
    assert.deepEqual(await app.invoke('update:check'), {
      ok: true,
      value: { available: true, version: '1.2.0', notes: 'Test release.', kind: 'portable' },
    });
    // The banner comes 5 s after start.
    await app.driver.wait(() => app.driver.executeScript(`return document.querySelector('.banner--update') !== null`), 15000);
    const banner = await app.driver.executeScript(`return document.querySelector('.banner--update').textContent`);
    assert.match(banner, /Stelvane Prompter 1\.2\.0 is ready to install\./);
    await app.driver.executeScript(`[...document.querySelectorAll('.banner--update button')].find((b) => b.textContent === 'Install and restart').click()`);

    // The new version starts from `current` (the old one let go of the single-instance
    // guard first, or the new one would only knock) and then removes the old version,
    // which stayed until now.
    const program = path.join(install.root, 'versions', '1.2.0', 'stelvane-prompter');
    let state;
    for (let i = 0; i < 300; i += 1) {
      state = await installState(install.root);
      if (state.versions.length === 1 && runningFrom(profile, program).length > 0) break;
      await sleep(100);
    }
    assert.deepEqual(state, { current: 'versions/1.2.0', versions: ['1.2.0'] });
    const [pid] = runningFrom(profile, program);
    assert.ok(pid, 'the new version is running');
    const args = readFileSync(`/proc/${pid}/cmdline`, 'latin1').split('\0');
    assert.ok(args.includes('--update-endpoint'), args.join(' '));
  } finally {
    await app.quit();
    await profile.dispose();
  }
});

test('refused updates name their reason and replace nothing; a silent server reads as offline within 15 s', TIMEOUT, async () => {
  const good = await readFile(pkg);
  const tampered = Buffer.from(good);
  tampered[tampered.length - 5] ^= 0xff;
  const cases = [
    ['tampered package', manifest({ signature: goodSignature }), tampered, 'update signature does not verify'],
    ['signed with another key', manifest({ signature: otherSignature }), good, 'update is signed with another key'],
    ['unsigned package', manifest({ signature: '' }), good, 'update is not signed'],
    ['downgrade', manifest({ version: '1.0.0', signature: goodSignature }), good, 'update is not newer than this version'],
    ['same version', manifest({ version: '1.1.0', signature: goodSignature }), good, 'update is not newer than this version'],
    ['no package for this platform', { ...manifest({ signature: goodSignature }), platforms: { 'windows-x86_64': { url: 'https://x', signature: 'x' } } }, good, 'no update package for this platform'],
  ];
  served.hang = false;
  const install = await makeInstall();
  const profile = await makeProfile();
  const app = await startInstalled(profile, install);
  try {
    for (const [name, offered, bytes, reason] of cases) {
      served.manifest = offered;
      served.pkg = bytes;
      assert.deepEqual(await app.invoke('update:install'), { ok: false, error: reason }, name);
      assert.deepEqual(await installState(install.root), { current: 'versions/1.1.0', versions: ['1.1.0'] }, name);
      assert.deepEqual((await readdir(install.root)).sort(), ['current', 'stelvane-prompter', 'versions'], name);
    }
    served.manifest = manifest({ version: '1.0.0', signature: goodSignature });
    assert.deepEqual(await app.invoke('update:check'), { ok: true, value: { available: false } });

    served.hang = true;
    const asked = Date.now();
    const answer = await app.invoke('update:check');
    const waited = Date.now() - asked;
    assert.equal(answer.ok, false);
    assert.match(answer.error, /^update server cannot be reached: /);
    assert.ok(waited <= 16000, `answered after ${waited} ms`);
  } finally {
    served.hang = false;
    server.closeAllConnections();
    await app.quit();
    await profile.dispose();
  }
});

test('a copy run from a build folder refuses to replace itself', TIMEOUT, async () => {
  served.manifest = manifest({ signature: goodSignature });
  served.pkg = await readFile(pkg);
  const profile = await makeProfile();
  const app = await startApp(profile, {
    args: ['--update-endpoint', `${serverUrl}/latest.json`, '--update-public-key', keys.good.configured],
  });
  try {
    assert.deepEqual(await app.invoke('update:install'), {
      ok: false,
      error: 'this copy of the program was not installed and cannot update itself',
    });
  } finally {
    await app.quit();
    await profile.dispose();
  }
});

test('two interface errors leave one report; Send with a browser that cannot open keeps it', TIMEOUT, async () => {
  const profile = await makeProfile();
  // The only handler for web addresses is a program that does not exist.
  const applications = path.join(profile.env.XDG_DATA_HOME, 'applications');
  await mkdir(applications, { recursive: true });
  await writeFile(
    path.join(applications, 'broken-browser.desktop'),
    '[Desktop Entry]\nType=Application\nName=Broken browser\nExec=/nonexistent/broken-browser %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n',
  );
  await mkdir(profile.env.XDG_CONFIG_HOME, { recursive: true });
  await writeFile(
    path.join(profile.env.XDG_CONFIG_HOME, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=broken-browser.desktop\nx-scheme-handler/https=broken-browser.desktop\n',
  );
  const reports = path.join(profile.dataFolder, 'crash-reports');
  try {
    let app = await startApp(profile);
    try {
      assert.equal(await interfaceStarted(app.driver), null);
      assert.deepEqual(await app.invoke('crash_set_enabled', { enabled: true }), { ok: true, value: null });
      await app.driver.executeScript(`
        setTimeout(() => { throw new TypeError('first failure'); });
        setTimeout(() => { Promise.reject(new Error('second failure')); }, 10);`);
      for (let i = 0; i < 50 && !existsSync(reports); i += 1) await sleep(100);
      await sleep(500);
      const files = await readdir(reports);
      assert.equal(files.length, 1, files.join(', '));
      const report = await readFile(path.join(reports, files[0]), 'utf8');
      assert.match(report, /Kind: interface error\n\nTypeError: first failure/);
      assert.doesNotMatch(report, /second failure/);
    } finally {
      await app.quit();
    }

    app = await startApp(profile);
    try {
      await app.driver.wait(() => app.driver.executeScript(`return document.querySelector('.banner--crash') !== null`), 15000);
      await app.driver.executeScript(`[...document.querySelectorAll('.banner--crash button')].find((b) => b.textContent === 'View report').click()`);
      const shown = await app.driver.executeScript(`return document.querySelector('[data-crash-report]').textContent`);
      assert.match(shown, /TypeError: first failure/);
      await app.driver.executeScript(`[...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent === 'Send on GitHub').click()`);
      await sleep(1500);
      const after = await app.driver.executeScript(`return {
        dialog: document.querySelector('[data-crash-report]') !== null,
        banner: document.querySelector('.banner--crash') !== null }`);
      assert.deepEqual(after, { dialog: true, banner: true });
      assert.equal((await readdir(reports)).length, 1);
      // The opener itself says the browser did not open.
      const opened = await app.invoke('opener:open_url', { url: 'https://example.com/' });
      assert.equal(opened.ok, false);
    } finally {
      await app.quit();
    }
  } finally {
    await profile.dispose();
  }
});
