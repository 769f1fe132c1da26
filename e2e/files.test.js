// Scripts in and out of the library as a user moves them: pasted as a new
// script, exported one at a time and all at once through the system's own
// file choosers, which the test answers with the keyboard as a user would.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, readFile, readdir, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';

import { EXECUTABLE, makeProfile, runningFrom } from './harness.js';
import { By, Key, button, click, dialogButton, execute, press, query, startLibrary, until } from './library.js';

const TIMEOUT = { timeout: 120000 };
const run = promisify(execFile);

async function withLibrary(fn, environment = () => ({})) {
  const profile = await makeProfile();
  Object.assign(profile.env, environment(profile));
  const app = await startLibrary(profile, { 'ui.language': 'en' });
  try {
    await fn(app, app.driver);
  } finally {
    await app.quit();
    await profile.dispose();
  }
}

const toastText = (driver) => driver.executeScript(`return document.querySelector('.toast-region').textContent`);

async function waitForToast(driver, text, timeout = 5000) {
  let last;
  try {
    await driver.wait(async () => (last = await toastText(driver)).includes(text), timeout);
  } catch {
    throw new Error(`the toast says ${JSON.stringify(last)}, not ${JSON.stringify(text)}`);
  }
}

/** Answers GTK's save chooser from the keyboard: the name field takes the whole path, Return saves. */
async function answerSaveChooser(profile, location) {
  const xdotool = (...args) => run('xdotool', args, { env: profile.env });
  const { stdout } = await xdotool('search', '--sync', '--name', '^Save$');
  await xdotool('windowactivate', '--sync', stdout.trim().split('\n')[0]);
  // The chooser takes keys once it has laid out its folder view.
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await xdotool('key', 'ctrl+a');
  await xdotool('type', '--delay', '10', location);
  await xdotool('key', 'Return');
}

// GTK's folder chooser cannot be answered from the keyboard; the core answers it from the environment.
const exportFolder = (profile) => path.join(profile.base, 'exports');

test('Paste as new script makes the pasted text a script, titled by its first line and current', TIMEOUT, () =>
  withLibrary(async (app, driver) => {
    await click(driver, 'Paste as new script');
    const field = await driver.wait(until.elementLocated(By.css('[role="dialog"] textarea')), 5000);
    await field.click();
    await press(driver, 'Opening remarks', Key.ENTER, 'Thank you all for coming.');
    await (await dialogButton(driver, 'Create')).click();

    await driver.wait(async () => query(app, "SELECT count(*) FROM scripts WHERE title = 'Opening remarks'").then((n) => n.trim() === '1'), 5000);
    // sqlite3 ends its output with a line feed of its own.
    assert.equal(await query(app, "SELECT body FROM scripts WHERE title = 'Opening remarks'"), 'Opening remarks\nThank you all for coming.\n');
    // The new script becomes current once it is revealed, a moment after it is stored.
    const current = () =>
      driver.executeScript(
        `const row = document.querySelector('[role="option"][aria-selected="true"] .script-row__title'); return row && row.textContent`,
      );
    await driver.wait(async () => (await current()) === 'Opening remarks', 5000).catch(() => {});
    assert.equal(await current(), 'Opening remarks');
  }));

test('Export all writes every script outside the Trash into the chosen folder, one .txt each', TIMEOUT, () =>
  withLibrary(async (app, driver) => {
    await execute(app, 'DELETE FROM scripts');
    const time = Date.now();
    for (const [title, body, trashed] of [
      ['Keynote', 'Good morning.', false],
      ['Q&A: part 1/2', 'Questions first.', false],
      ['Old draft', 'Gone.', true],
    ]) {
      await execute(
        app,
        'INSERT INTO scripts (id, title, body, search_text, created_at, updated_at, opened_at, deleted_at) ' +
          'VALUES (lower(hex(randomblob(16))), $1, $2, $3, $4, $4, $4, $5)',
        [title, body, `${title}\n${body}`.toLowerCase(), time, trashed ? time : null],
      );
    }
    const folder = exportFolder(app.profile);
    await mkdir(folder);
    // An earlier export of the same name is kept: the folder export never overwrites.
    await writeFile(path.join(folder, 'Keynote.txt'), 'kept\n');

    await click(driver, 'Export all');
    await waitForToast(driver, 'Exported 2 scripts.');

    const names = (await readdir(folder)).sort();
    assert.equal(names.length, 3, `files on disk: ${names}`);
    assert.equal(await readFile(path.join(folder, 'Keynote.txt'), 'utf8'), 'kept\n');
    const written = await Promise.all(names.filter((name) => name !== 'Keynote.txt').map((name) => readFile(path.join(folder, name), 'utf8')));
    assert.deepEqual(written.sort(), ['Good morning.\n', 'Questions first.\n']);
    assert.ok(names.every((name) => !name.includes('/')));
  }, (profile) => ({ SP_TEST_FOLDER_ANSWER: exportFolder(profile) })));

/** Every text the toast shows from now on, kept in the page for the test to read. */
const recordToasts = (driver) =>
  driver.executeScript(`
    window.__toastsSeen = [];
    const region = document.querySelector('.toast-region');
    new MutationObserver(() => window.__toastsSeen.push(region.textContent)).observe(region, { childList: true, subtree: true, characterData: true });`);

// 30 scripts of 2,500,000 characters, made in one statement: 75,000,000 characters, more than one answer of the core may carry.
const LARGE_LIBRARY = `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30)
  INSERT INTO scripts (id, title, body, search_text, created_at, updated_at, opened_at)
  SELECT lower(hex(randomblob(16))), 'Part ' || i, replace(hex(zeroblob(500000)), '00', 'talk '), '', $1, $1, $1 FROM n`;

test('Export all writes a library of more than 64 MiB of text and titles longer than a file name, with its progress', { timeout: 600000 }, () =>
  withLibrary(async (app, driver) => {
    await execute(app, 'DELETE FROM scripts');
    await execute(app, LARGE_LIBRARY, [Date.now()]);
    const chinese = '说'.repeat(90);
    const emoji = '🎤'.repeat(100);
    for (const title of [chinese, emoji]) {
      await execute(
        app,
        'INSERT INTO scripts (id, title, body, search_text, created_at, updated_at) VALUES (lower(hex(randomblob(16))), $1, $2, $2, $3, $3)',
        [title, 'short', Date.now()],
      );
    }
    const folder = exportFolder(app.profile);
    await mkdir(folder);
    await recordToasts(driver);

    await click(driver, 'Export all');
    await waitForToast(driver, 'Exported 32 scripts.', 480000);

    const names = await readdir(folder);
    assert.equal(names.length, 32, `files on disk: ${names.length}`);
    const parts = names.filter((name) => name.startsWith('Part '));
    assert.equal(parts.length, 30);
    for (const name of parts) assert.equal((await stat(path.join(folder, name))).size, 2_500_001, name);
    const long = names.filter((name) => !name.startsWith('Part '));
    for (const name of long) {
      assert.ok(Buffer.byteLength(name) <= 255, `${Buffer.byteLength(name)} bytes: ${name}`);
      assert.ok(name.endsWith('.txt'), name);
      assert.equal(await readFile(path.join(folder, name), 'utf8'), 'short\n');
    }
    assert.ok(long.some((name) => name.startsWith('说'.repeat(80))) && long.some((name) => name.startsWith('🎤'.repeat(60))), long.join(', '));
    const seen = await driver.executeScript('return window.__toastsSeen');
    assert.ok(seen.some((text) => /Exporting… \d+ of 32/.test(text)), `toasts: ${seen.join(' | ')}`);
  }, (profile) => ({ SP_TEST_FOLDER_ANSWER: exportFolder(profile) })));

// A program killed mid-write cannot tidy up after itself; the next export into the folder does, and only its own.
test('scratch files a killed export left are cleared by the next export into the folder; a user file of that name stays', { timeout: 600000 }, async () => {
  const profile = await makeProfile();
  const folder = exportFolder(profile);
  Object.assign(profile.env, { SP_TEST_FOLDER_ANSWER: folder });
  await mkdir(folder);
  try {
    let app = await startLibrary(profile, { 'ui.language': 'en' });
    try {
      // One script of 40,000,000 characters: its file takes long enough to write for the kill to land mid-way.
      await execute(
        app,
        "INSERT INTO scripts (id, title, body, search_text, created_at, updated_at) VALUES ('long', 'Part 1', replace(hex(zeroblob(8000000)), '00', 'talk '), '', $1, $1)",
        [Date.now()],
      );
      await click(app.driver, 'Export all');
      // The long script's own scratch file: the small ones come and go too fast for the kill to land in their write.
      const scratch = async () => (await readdir(folder)).filter((name) => name === 'Part 1.svp-tmp');
      for (let i = 0; i < 1500 && (await scratch()).length === 0; i += 1) await sleep(20);
      assert.ok((await scratch()).length > 0, "the long script's scratch file while the export writes");
      const [pid] = runningFrom(profile, EXECUTABLE);
      process.kill(pid, 'SIGKILL');
    } finally {
      await app.quit();
    }
    const left = (await readdir(folder)).filter((name) => name.endsWith('.svp-tmp'));
    assert.ok(left.length > 0, 'the killed export left its scratch file');
    await writeFile(path.join(folder, 'mine.svp-tmp'), "a user's own file\n");

    app = await startLibrary(profile, { 'ui.language': 'en' });
    try {
      await execute(app, 'DELETE FROM scripts WHERE title LIKE $1', ['Part %']);
      await click(app.driver, 'Export all');
      await waitForToast(app.driver, 'Exported 2 scripts.', 60000);
      assert.deepEqual((await readdir(folder)).filter((name) => name.endsWith('.svp-tmp')), ['mine.svp-tmp']);
    } finally {
      await app.quit();
    }
  } finally {
    await profile.dispose();
  }
});

test('Export as .txt saves the current script under the typed name, adding the extension', TIMEOUT, () =>
  withLibrary(async (app, driver) => {
    await execute(app, "UPDATE scripts SET body = 'Line one\nLine two'");
    const folder = path.join(app.profile.base, 'saved');
    await mkdir(folder);

    await click(driver, 'Export (Ctrl + E)');
    await (await button(driver, 'Export as .txt')).click();
    await answerSaveChooser(app.profile, path.join(folder, 'talk'));
    await waitForToast(driver, 'Exported 1 script.');

    assert.deepEqual(await readdir(folder), ['talk.txt']);
    assert.equal(await readFile(path.join(folder, 'talk.txt'), 'utf8'), 'Line one\nLine two\n');
  }));
