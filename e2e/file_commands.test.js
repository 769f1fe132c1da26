// The core's file commands through the bridge of the running application:
// the export commands and the crash report store.
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, readlinkSync } from 'node:fs';
import { mkdir, readdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { makeProfile, startApp } from './harness.js';

let profile;
let app;

before(async () => {
  profile = await makeProfile();
  app = await startApp(profile);
});

after(async () => {
  await app?.quit();
  await profile?.dispose();
});

const sorted = async (folder) => (await readdir(folder)).sort();

test('write_text_file writes the whole file and answers nothing', async () => {
  const folder = path.join(profile.base, 'single');
  await mkdir(folder);
  const target = path.join(folder, 'Q&A- part 1-.md');
  await writeFile(target, 'an older export');

  const contents = '# Q&A: part 1?\n\nCafé — naïve 🎤\n';
  assert.deepEqual(await app.invoke('write_text_file', { path: target, contents }), { ok: true, value: null });
  assert.equal(await readFile(target, 'utf8'), contents);
  assert.deepEqual(await sorted(folder), ['Q&A- part 1-.md']);

  assert.deepEqual(await app.invoke('write_text_file', { path: path.join(folder, 'gone', 'x.txt'), contents: 'x' }), {
    ok: false,
    error: 'No such file or directory',
  });
  assert.deepEqual(await app.invoke('write_text_file', { path: 5, contents: 'x' }), {
    ok: false,
    error: "write_text_file: argument 'path' must be a text, got number",
  });
  assert.deepEqual(await sorted(folder), ['Q&A- part 1-.md']);
});

test('export_scripts names files safely and never overwrites', async () => {
  const folder = path.join(profile.base, 'all');
  await mkdir(folder);
  await writeFile(path.join(folder, 'Intro.txt'), 'keep me');

  const files = [
    { name: 'Intro', contents: 'one\n' },
    { name: 'intro', contents: 'two\n' },
    { name: 'CON', contents: 'three\n' },
    { name: 'a/b:c?d', contents: 'four\n' },
    { name: '   ', contents: 'five\n' },
  ];
  assert.deepEqual(await app.invoke('export_scripts', { dir: folder, ext: 'txt', files }), {
    ok: true,
    value: { written: ['Intro (2).txt', 'intro.txt', '_CON.txt', 'a-b-c-d.txt', 'Untitled.txt'], failed: [] },
  });
  assert.deepEqual(await sorted(folder), [
    'Intro (2).txt',
    'Intro.txt',
    'Untitled.txt',
    '_CON.txt',
    'a-b-c-d.txt',
    'intro.txt', // on Linux 'Intro.txt' on disk is another name; case is ignored among this export's names
  ]);
  assert.equal(await readFile(path.join(folder, 'Intro.txt'), 'utf8'), 'keep me');
  assert.equal(await readFile(path.join(folder, 'intro.txt'), 'utf8'), 'two\n');

  const refused = [
    [{ dir: folder, ext: 'TXT', files }, 'unsupported extension: TXT'],
    [{ dir: folder, ext: '.md', files }, 'unsupported extension: .md'],
    [{ dir: path.join(folder, 'gone'), ext: 'md', files }, 'export folder does not exist'],
    [{ dir: folder, ext: 'md', files: [{ name: 'x' }] }, "export_scripts: argument 'files[0].contents' is missing"],
  ];
  for (const [args, error] of refused) {
    assert.deepEqual(await app.invoke('export_scripts', args), { ok: false, error });
  }
  assert.deepEqual(await app.invoke('export_scripts', { dir: folder, ext: 'md', files: [] }), { ok: true, value: { written: [], failed: [] } });
  assert.equal((await readdir(folder)).length, 6);
});

test('a path holding a NUL is refused before anything is written', async () => {
  const folder = path.join(profile.base, 'nul');
  await mkdir(folder);
  const cases = [
    ['write_text_file', { path: path.join(folder, 'cut\0.txt'), contents: 'x' }, "write_text_file: argument 'path' must not contain a NUL character"],
    ['write_text_file', { path: `${folder}\0/elsewhere.txt`, contents: 'x' }, "write_text_file: argument 'path' must not contain a NUL character"],
    // The folder cut at the NUL exists: every name there looked taken, and the export never ended.
    ['export_scripts', { dir: `${folder}\0gone`, ext: 'txt', files: [{ name: 'Talk', contents: 'x' }] }, "export_scripts: argument 'dir' must not contain a NUL character"],
  ];
  for (const [cmd, args, error] of cases) {
    assert.deepEqual(await app.invoke(cmd, args), { ok: false, error }, cmd);
  }
  assert.deepEqual(await sorted(folder), []);
  assert.equal(existsSync(path.join(profile.base, 'nul.svp-tmp')), false);
});

test('crash reports: off by default, opt in, record, pending, discard, opt out', async () => {
  const flag = path.join(profile.dataFolder, 'crash-reports.on');
  const reports = path.join(profile.dataFolder, 'crash-reports');

  assert.deepEqual(await app.invoke('crash_enabled'), { ok: true, value: false });
  assert.deepEqual(await app.invoke('crash_record', { details: 'Error: not stored' }), { ok: true, value: null });
  assert.deepEqual(await app.invoke('crash_pending'), { ok: true, value: null });
  assert.equal(existsSync(reports), false);

  assert.deepEqual(await app.invoke('crash_set_enabled', { enabled: true }), { ok: true, value: null });
  assert.equal(await readFile(flag, 'utf8'), '1');
  assert.deepEqual(await app.invoke('crash_enabled'), { ok: true, value: true });

  const details = 'TypeError: x is undefined\n    at render (app.js:12:3)';
  assert.deepEqual(await app.invoke('crash_record', { details }), { ok: true, value: null });
  const pending = await app.invoke('crash_pending');
  assert.equal(pending.ok, true);
  assert.match(pending.value.id, /^\d{13}$/);
  assert.equal(pending.value.text, `Stelvane Prompter 1.1.0\nSystem: linux x86_64\nKind: interface error\n\n${details}`);
  assert.deepEqual(await sorted(reports), [`${pending.value.id}.txt`]);

  for (const id of ['12a', '', '123456789012345678901234']) {
    assert.deepEqual(await app.invoke('crash_discard', { id }), { ok: false, error: 'bad id' });
  }
  assert.deepEqual(await app.invoke('crash_discard', { id: pending.value.id }), { ok: true, value: null });
  assert.deepEqual(await app.invoke('crash_pending'), { ok: true, value: null });

  assert.deepEqual(await app.invoke('crash_record', { details: 'Error: second' }), { ok: true, value: null });
  assert.deepEqual(await app.invoke('crash_set_enabled', { enabled: false }), { ok: true, value: null });
  assert.equal(existsSync(flag), false);
  assert.equal(existsSync(reports), false);
  assert.deepEqual(await app.invoke('crash_enabled'), { ok: true, value: false });
});

// The application process started under a profile (found by its own runtime folder).
function applicationPid(someProfile) {
  const marker = `XDG_RUNTIME_DIR=${someProfile.env.XDG_RUNTIME_DIR}\0`;
  for (const entry of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (!readlinkSync(`/proc/${entry}/exe`).endsWith('/stelvane-prompter')) continue;
      if (`${readFileSync(`/proc/${entry}/environ`, 'latin1')}\0`.includes(marker)) return Number(entry);
    } catch {
      // gone, or not ours to read
    }
  }
  return null;
}

test('a fatal signal in the core leaves one crash report when opted in', async () => {
  const crashing = await makeProfile();
  const crashingApp = await startApp(crashing);
  try {
    assert.deepEqual(await crashingApp.invoke('crash_set_enabled', { enabled: true }), { ok: true, value: null });
    const pid = applicationPid(crashing);
    assert.ok(pid, 'application process found');
    process.kill(pid, 'SIGSEGV');
    for (let i = 0; i < 100 && existsSync(`/proc/${pid}/exe`); i += 1) await sleep(100);

    const reports = path.join(crashing.dataFolder, 'crash-reports');
    const names = await sorted(reports);
    assert.equal(names.length, 1);
    const text = await readFile(path.join(reports, names[0]), 'utf8');
    assert.ok(
      text.startsWith('Stelvane Prompter 1.1.0\nSystem: linux x86_64\nKind: crash\n\nfatal signal SIGSEGV\n\nBacktrace:\n'),
      text,
    );
  } finally {
    await crashingApp.quit();
    await crashing.dispose();
  }
});
