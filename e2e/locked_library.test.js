// The library held locked by another program (the sqlite3 shell in
// BEGIN EXCLUSIVE, as a backup tool would hold it) while the user types, the
// window closed or the process stopped: the text is kept and offered back on
// the next start; and a start while the lock is held waits for it.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readdir } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { interfaceStarted, makeProfile, requestClose, startApp } from './harness.js';
import { By, Key, button, chord, databaseOf, execute, press, query, startLibrary } from './library.js';

const TIMEOUT = { timeout: 240000 };
const SCRIPT_ID = 'a1b2c3d4-0000-4000-8000-00000000c10c';

async function waitFor(what, condition, timeout = 15000) {
  const end = Date.now() + timeout;
  for (;;) {
    if (await condition()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

/** Another program's write lock on the library, held until `release()`. */
async function holdWriteLock(file) {
  const shell = spawn('sqlite3', [file], { stdio: ['pipe', 'pipe', 'inherit'] });
  let output = '';
  shell.stdout.on('data', (data) => (output += data));
  shell.stdin.write("BEGIN EXCLUSIVE;\nSELECT 'held';\n");
  await waitFor('the lock taken', async () => output.includes('held'));
  return {
    async release() {
      const ended = new Promise((resolve) => shell.once('exit', resolve));
      shell.stdin.end('ROLLBACK;\n.quit\n');
      await ended;
    },
  };
}

const storedBody = async (app) => (await query(app, `SELECT body FROM scripts WHERE id = '${SCRIPT_ID}'`)).replace(/\n$/, '');
const keptFiles = async (profile) => readdir(path.join(profile.dataFolder, 'unsaved-edits')).catch(() => []);
const statusText = (driver) => driver.executeScript(`return document.querySelector('.save-status')?.textContent ?? null`);
const bodyText = (driver) =>
  driver.executeScript(`return [...document.querySelectorAll('.editor-body__field .cm-line')].map((line) => line.textContent).join('\\n')`);

/** A library with the script "Talk" ("Hello") open in the editor, the caret at its end. */
async function openTalk(profile) {
  const app = await startLibrary(profile, { 'ui.language': 'en', 'ui.editorView': 'edit' });
  const now = Date.now();
  await execute(app, 'UPDATE scripts SET opened_at = 0');
  await execute(
    app,
    'INSERT INTO scripts (id, title, body, search_text, created_at, updated_at, opened_at) VALUES ($1, $2, $3, $3, $4, $4, $4)',
    [SCRIPT_ID, 'Talk', 'Hello', now],
  );
  await app.driver.navigate().refresh();
  await waitFor('the script in the editor', async () => (await bodyText(app.driver).catch(() => null)) === 'Hello', 20000);
  await app.driver.findElement(By.css('.editor-body__field')).click();
  await chord(app.driver, [Key.CONTROL], Key.END);
  return app;
}

/** Types while the lock is held, until the editor says it could not save; then ends the program with `end`. */
async function typeUnderLockThenEnd(profile, end) {
  const app = await openTalk(profile);
  const lock = await holdWriteLock(databaseOf(profile));
  try {
    await press(app.driver, ' world');
    await waitFor('the failed save', async () => (await statusText(app.driver)) === "Couldn't save — retrying", 30000);
    assert.equal(await bodyText(app.driver), 'Hello world', 'the editor keeps the text it could not save');
    await end(app);
    await waitFor('the application gone', async () => app.applicationPid() === null, 15000);
    assert.deepEqual(await keptFiles(profile), [`${SCRIPT_ID}.json`]);
  } finally {
    await lock.release();
    await app.quit();
  }
  assert.equal(await query(app, `SELECT body FROM scripts WHERE id = '${SCRIPT_ID}'`), 'Hello\n', 'the lock kept the save out');
}

/** Starts again: the banner offers the kept text; Restore puts it into the script. */
async function restoreOnNextStart(profile) {
  const app = await startApp(profile);
  try {
    assert.equal(await interfaceStarted(app.driver), null);
    const banner = await app.driver.wait(async () => (await app.driver.findElements(By.css('.banner--unsaved')))[0], 20000);
    assert.match(await banner.getText(), /“Talk” couldn't be saved/);
    await (await button(app.driver, 'Restore it')).click();
    await waitFor('the text restored', async () => (await storedBody(app)) === 'Hello world');
    assert.equal(await query(app, `SELECT reason || ':' || body FROM versions WHERE script_id = '${SCRIPT_ID}' AND reason = 'before-restore'`), 'before-restore:Hello\n');
    await waitFor('the editor showing it', async () => (await bodyText(app.driver)) === 'Hello world');
    await waitFor('the kept copy gone', async () => (await keptFiles(profile)).length === 0);
    assert.equal((await app.driver.findElements(By.css('.banner--unsaved'))).length, 0);
  } finally {
    await app.quit();
  }
}

for (const [how, end] of [
  ['the window closed', (app) => requestClose(app.profile, 'Stelvane Prompter')],
  ['SIGTERM', (app) => process.kill(app.applicationPid(), 'SIGTERM')],
]) {
  test(`text typed while another program locks the library is offered back after ${how}`, TIMEOUT, async () => {
    const profile = await makeProfile();
    try {
      await typeUnderLockThenEnd(profile, end);
      await restoreOnNextStart(profile);
    } finally {
      await profile.dispose();
    }
  });
}

test('a start while another program locks the library opens it, or waits with a message until it is let go', TIMEOUT, async () => {
  const profile = await makeProfile();
  const started = async (app) => {
    assert.equal(await interfaceStarted(app.driver), null);
    await app.driver.wait(async () => (await app.driver.findElements(By.css('.main-frame'))).length > 0, 30000);
  };
  try {
    const first = await startLibrary(profile, { 'ui.language': 'en' });
    await first.quit();

    // A write lock (the library's own journal, WAL): reading is all a start needs.
    let lock = await holdWriteLock(databaseOf(profile));
    let app = await startApp(profile);
    try {
      await started(app);
    } finally {
      await app.quit();
      await lock.release();
    }

    // A library in the older rollback journal, locked outright: nothing can be read until it is let go.
    await new Promise((resolve, reject) =>
      spawn('sqlite3', [databaseOf(profile), 'PRAGMA journal_mode = DELETE;'], { stdio: 'ignore' }).on('exit', (code) =>
        code === 0 ? resolve() : reject(new Error(`sqlite3 ended with ${code}`)),
      ),
    );
    lock = await holdWriteLock(databaseOf(profile));
    let released = false;
    app = await startApp(profile);
    try {
      const waiting = () => app.driver.executeScript(`return document.querySelector('[role="status"]')?.textContent ?? ''`);
      await waitFor('the waiting message', async () => (await waiting()).includes('Another program is using your library'), 30000);
      assert.equal(await app.driver.executeScript(`return document.querySelector('.main-frame, [role="alert"]') === null`), true);
      await lock.release();
      released = true;
      await started(app);
    } finally {
      if (!released) await lock.release();
      await app.quit();
    }
  } finally {
    await profile.dispose();
  }
});
