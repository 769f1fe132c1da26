// The script editor in the running application: keys typed through
// WebDriver, the library file read back with sqlite3 as the editor writes it.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { EXECUTABLE, makeProfile, runningFrom } from './harness.js';
import { By, Key, chord, click, databaseOf, dialogButton, execute, longScriptBody, press, query, row, startLibrary } from './library.js';

const TIMEOUT = { timeout: 180000 };

/**
 * Runs `fn` with the script open in the edit view (or `view`); `opened` tells from the field's text that it is.
 * `launch` makes startApp's options for the profile, before the application starts.
 */
async function withScript(fn, { title = 'Talk', body = 'Hello', opened = (shown) => shown === body, view = 'edit', launch = async () => ({}) } = {}) {
  const profile = await makeProfile();
  const app = await startLibrary(profile, { 'ui.language': 'en', 'ui.editorView': view }, await launch(profile));
  try {
    const id = 'a1b2c3d4-0000-4000-8000-000000000001';
    const now = Date.now();
    await execute(app, 'UPDATE scripts SET opened_at = 0');
    await execute(
      app,
      'INSERT INTO scripts (id, title, body, search_text, created_at, updated_at, opened_at) VALUES ($1, $2, $3, $4, $5, $5, $5)',
      [id, title, body, body.toLowerCase(), now],
    );
    await app.driver.navigate().refresh();
    await app.driver.wait(async () => (await bodyField(app.driver).catch(() => null)) !== null, 20000);
    await waitFor('the script in the editor', async () => opened(await fieldValue(app.driver)), 20000);
    await fn(app, app.driver, id);
  } finally {
    await app.quit();
    await profile.dispose();
  }
}

const bodyField = (driver) => driver.findElement(By.css('.editor-body__field'));
// The text the field shows, line by line (the placeholder is no text). The
// field lays out only the lines in sight, so this is all of a short body.
const fieldValue = (driver) =>
  driver.executeScript(`
    const field = document.querySelector('.editor-body__field');
    if (field === null) return null;
    return [...field.querySelectorAll('.cm-line')]
      .map((line) => [...line.childNodes].filter((node) => !node.classList?.contains('cm-placeholder')).map((node) => node.textContent).join(''))
      .join('\\n');`);
const statusText = (driver) => driver.executeScript(`return document.querySelector('.save-status')?.textContent ?? null`);
const storedBody = async (app, id) => (await query(app, `SELECT body FROM scripts WHERE id = '${id}'`)).replace(/\n$/, '');
const versionRows = async (app, id) =>
  (await query(app, `SELECT reason || ':' || body FROM versions WHERE script_id = '${id}' ORDER BY id`)).split('\n').filter(Boolean);

async function waitFor(what, condition, timeout = 8000) {
  const end = Date.now() + timeout;
  for (;;) {
    if (await condition()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

/** Puts the caret at the end of the body field. */
async function focusBodyEnd(driver) {
  await (await bodyField(driver)).click();
  await chord(driver, [Key.CONTROL], Key.END);
}

test('continuous typing saves about every 2 s and once more 400 ms after the last key', TIMEOUT, async () => {
  await withScript(async (app, driver, id) => {
    await focusBodyEnd(driver);
    const seen = [];
    let polling = true;
    const poller = (async () => {
      while (polling) {
        const body = await storedBody(app, id);
        if (seen.at(-1)?.body !== body) seen.push({ at: Date.now(), body });
        await sleep(40);
      }
    })();
    const started = Date.now();
    let typed = 'Hello';
    const keyTimes = [];
    while (Date.now() - started < 5000) {
      await press(driver, 'x');
      keyTimes.push(Date.now());
      typed += 'x';
      await sleep(80);
    }
    // The last key went out before its press returned, not after the pause that follows it.
    const lastKey = keyTimes.at(-1);
    // On a loaded machine WebDriver may deliver a key late: a pause over the
    // 400 ms debounce rightly saves, so it counts as one more save allowed.
    const pauses = keyTimes.filter((at, k) => k > 0 && at - keyTimes[k - 1] > 400).length;
    await waitFor('the last key saved', async () => seen.at(-1)?.body === typed, 4000);
    polling = false;
    await poller;
    const duringTyping = seen.filter((s) => s.at > started && s.at <= lastKey + 100);
    // Every 2 s of a 5 s burst: two saves while typing, allowing a slow poll either way.
    assert.ok(
      duringTyping.length >= 1 && duringTyping.length <= 3 + pauses,
      `saves while typing: ${duringTyping.length}, key pauses over 400 ms: ${pauses}`,
    );
    const afterLast = seen.at(-1).at - lastKey;
    assert.ok(afterLast >= 300 && afterLast < 1500, `the last save came ${afterLast} ms after the last key`);
  });
});

test('choosing another script within 400 ms keeps the edit in a close version; without an edit, none', TIMEOUT, async () => {
  await withScript(async (app, driver, id) => {
    await focusBodyEnd(driver);
    await press(driver, ' world');
    await (await row(driver, 'Welcome to Stelvane Prompter')).click();
    await waitFor('the other script open', async () => (await fieldValue(driver)) !== 'Hello world');
    assert.equal(await storedBody(app, id), 'Hello world');
    assert.deepEqual(await versionRows(app, id), ['close:Hello world']);

    await (await row(driver, 'Talk')).click();
    await waitFor('the script open again', async () => (await fieldValue(driver)) === 'Hello world');
    await (await row(driver, 'Welcome to Stelvane Prompter')).click();
    await waitFor('the other script open', async () => (await fieldValue(driver)) !== 'Hello world');
    assert.deepEqual(await versionRows(app, id), ['close:Hello world'], 'no version without an edit');
  });
});

test('a saved edit of an older script brings its row to the top of the list with its new title and start', TIMEOUT, async () => {
  await withScript(async (app, driver) => {
    const listed = () =>
      driver.executeScript(`return [...document.querySelectorAll('.script-row')].map((row) =>
        row.querySelector('.script-row__title').textContent + ' | ' + row.querySelector('.script-row__snippet').textContent)`);
    assert.match((await listed())[0], /^Talk \| /);
    await (await row(driver, 'Welcome to Stelvane Prompter')).click();
    await waitFor('the other script open', async () => (await fieldValue(driver)) !== 'Hello');
    const title = await driver.findElement(By.css('.editor-header__title'));
    await title.click();
    await title.sendKeys(Key.END, ' again');
    await (await bodyField(driver)).click();
    await chord(driver, [Key.CONTROL], Key.HOME);
    await press(driver, 'Lately ');
    await waitFor('the row first with the edit', async () => /^Welcome to Stelvane Prompter again \| Lately /.test((await listed())[0]));
    assert.match((await listed())[1], /^Talk \| Hello/);
    assert.equal((await query(app, 'SELECT title FROM scripts ORDER BY updated_at DESC LIMIT 1')).trim(), 'Welcome to Stelvane Prompter again');
  });
});

test('Ctrl+S right after typing keeps the last keystroke in the manual version', TIMEOUT, async () => {
  await withScript(async (app, driver, id) => {
    await focusBodyEnd(driver);
    await press(driver, '!');
    await chord(driver, [Key.CONTROL], 's');
    await waitFor('the manual version', async () => (await versionRows(app, id)).length === 1);
    assert.deepEqual(await versionRows(app, id), ['manual:Hello!']);
    await waitFor('the toast', async () =>
      (await driver.executeScript(`return document.querySelector('.toast-region').textContent`)) === 'Version saved');
  });
});

test('restoring a version whose text is the present one stores no copy of it: the newest version holds it already', TIMEOUT, async () => {
  await withScript(async (app, driver, id) => {
    await execute(app, "INSERT INTO versions (script_id, title, body, reason, created_at) VALUES ($1, 'Talk', 'Hello', 'manual', 1)", [id]);
    await chord(driver, [Key.CONTROL], 'h');
    await (await dialogButton(driver, 'Restore this version')).click();
    await waitFor('the dialog closed', async () =>
      (await driver.executeScript(`return document.querySelector('[role="dialog"]') === null`)));
    assert.deepEqual(await versionRows(app, id), ['manual:Hello']);
    assert.equal(await storedBody(app, id), 'Hello');
  });
});

test('a locked library shows the failure, keeps the text and saves it once the lock goes', TIMEOUT, async () => {
  await withScript(async (app, driver, id) => {
    // An open connection is not failed by file permissions; another process's lock fails it.
    const locker = spawn('python3', [
      '-c',
      'import sqlite3, sys, time\n' +
        'c = sqlite3.connect(sys.argv[1], isolation_level=None)\n' +
        "c.execute('BEGIN EXCLUSIVE')\nprint('locked', flush=True)\nsys.stdin.read()\n",
      databaseOf(app.profile),
    ], { stdio: ['pipe', 'pipe', 'inherit'] });
    await new Promise((resolve) => locker.stdout.once('data', resolve));
    try {
      await focusBodyEnd(driver);
      await press(driver, ' locked');
      await waitFor('the failure shown', async () => (await statusText(driver)) === "Couldn't save — retrying", 30000);
      assert.equal(await fieldValue(driver), 'Hello locked');
    } finally {
      locker.stdin.end();
      await new Promise((resolve) => locker.on('exit', resolve));
    }
    await waitFor('the save after the lock', async () => (await statusText(driver)) === 'Saved', 30000);
    assert.equal(await storedBody(app, id), 'Hello locked');
  });
});

test("the language menu's automatic entry names the language the typed text is in", TIMEOUT, async () => {
  await withScript(async (_app, driver) => {
    const autoEntry = () => driver.executeScript(`return document.querySelector('select[aria-label="Language"] option').textContent`);
    assert.equal(await autoEntry(), 'Auto (English)');
    await focusBodyEnd(driver);
    await chord(driver, [Key.CONTROL], 'a');
    await press(driver, 'Hola a todos, que tal. Esta es la historia de una casa que no tenia puertas y de los que vivian en ella.');
    await waitFor('the Spanish entry', async () => (await autoEntry()) === 'Auto (Spanish)');
  });
});

test('a trashed script takes neither typing nor pasting', TIMEOUT, async () => {
  await withScript(async (app, driver, id) => {
    await (await row(driver, 'Talk')).click();
    await chord(driver, [Key.CONTROL], Key.DELETE);
    await waitFor('the script in the Trash', async () =>
      (await query(app, `SELECT deleted_at IS NOT NULL FROM scripts WHERE id = '${id}'`)) === '1\n');
    await click(driver, 'Trash');
    await (await row(driver, 'Talk')).click();
    await waitFor('the banner', async () =>
      (await driver.executeScript(`return document.body.textContent.includes('This script is in the Trash.')`)));
    await focusBodyEnd(driver);
    await press(driver, 'typed');
    await driver.executeScript(`
      const field = document.querySelector('.editor-body__field');
      const data = new DataTransfer();
      data.setData('text/plain', 'x'.repeat(250000));
      field.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));`);
    await sleep(1000);
    assert.equal(await fieldValue(driver), 'Hello');
    assert.equal(await storedBody(app, id), 'Hello');
    assert.deepEqual(await versionRows(app, id), []);
  });
});

test("the field keeps a text field's keys: Ctrl+Delete deletes a word, not the script, and Ctrl+Z brings it back", TIMEOUT, async () => {
  await withScript(
    async (app, driver, id) => {
      await (await bodyField(driver)).click();
      await chord(driver, [Key.CONTROL], Key.HOME);
      await chord(driver, [Key.CONTROL], Key.DELETE);
      await waitFor('the word deleted', async () => (await fieldValue(driver)) === ' world');
      await chord(driver, [Key.CONTROL], 'z');
      await waitFor('the word back', async () => (await fieldValue(driver)) === 'Hello world');
      await waitFor('the save', async () => (await statusText(driver)) === 'Saved');
      assert.equal(await query(app, `SELECT deleted_at IS NULL FROM scripts WHERE id = '${id}'`), '1\n');
    },
    { body: 'Hello world' },
  );
});

test('SIGTERM 100 ms after a keystroke leaves it in the library with a close version', TIMEOUT, async () => {
  await withScript(async (app, driver, id) => {
    await focusBodyEnd(driver);
    await press(driver, '?');
    await sleep(100);
    const pid = app.applicationPid();
    assert.ok(pid !== null);
    process.kill(pid, 'SIGTERM');
    await waitFor('the application gone', async () => app.applicationPid() === null, 10000);
    assert.equal(await storedBody(app, id), 'Hello?');
    assert.deepEqual(await versionRows(app, id), ['close:Hello?']);
  });
});

/**
 * A launcher that runs the program and leaves its exit status and the time it ended in `ended`:
 * WebKitWebDriver starts the program, so the test cannot wait for it itself.
 */
async function launcherNotingTheEnd(profile) {
  const launcher = path.join(profile.base, 'launch');
  const ended = path.join(profile.base, 'ended');
  await writeFile(launcher, `#!/bin/sh\n"${EXECUTABLE}" "$@"\necho "$? $(date +%s%3N)" > "${ended}"\n`, { mode: 0o755 });
  return { launcher, ended };
}

// A desktop logout sends SIGTERM and SIGHUP together; a second signal may also come while the first is handled.
test('any stop signals 50 ms after a keystroke are one request to leave: the key is kept, the exit is 0', { timeout: 600000 }, async () => {
  const cases = [
    { signals: ['SIGTERM', 'SIGHUP'], apart: 0 },
    { signals: ['SIGHUP', 'SIGTERM'], apart: 0 },
    { signals: ['SIGINT', 'SIGHUP'], apart: 0 },
    { signals: ['SIGTERM', 'SIGTERM', 'SIGTERM'], apart: 0 },
    { signals: ['SIGHUP', 'SIGINT'], apart: 20 },
  ];
  for (const { signals, apart } of cases) {
    const what = `${signals.join(' + ')}, ${apart} ms apart`;
    let ended;
    await withScript(
      async (app, driver, id) => {
        await focusBodyEnd(driver);
        await press(driver, '?');
        await sleep(50);
        const [pid] = runningFrom(app.profile, EXECUTABLE);
        assert.ok(pid, what);
        const sent = Date.now();
        for (const [k, signal] of signals.entries()) {
          if (k > 0 && apart > 0) await sleep(apart);
          try {
            process.kill(pid, signal);
          } catch (error) {
            if (error.code !== 'ESRCH') throw error; // gone already: it had finished leaving
          }
        }
        await waitFor(`the end after ${what}`, async () => existsSync(ended), 20000);
        const [status, at] = readFileSync(ended, 'utf8').trim().split(' ').map(Number);
        assert.equal(status, 0, what);
        // The bound is 3 s; a loaded machine may add to it, but not this much.
        assert.ok(at - sent < 10000, `${what}: ended ${at - sent} ms after the first signal`);
        console.log(`${what}: ended ${at - sent} ms after the first signal`);
        assert.equal(await storedBody(app, id), 'Hello?', what);
        assert.deepEqual(await versionRows(app, id), ['close:Hello?'], what);
      },
      {
        launch: async (profile) => {
          const launcher = await launcherNotingTheEnd(profile);
          ended = launcher.ended;
          return { binary: launcher.launcher };
        },
      },
    );
  }
});

test('the section menu brings a heading far down a long preview to its top', TIMEOUT, async () => {
  const body = longScriptBody(600_000);
  const opened = (shown) => shown !== null && shown.startsWith('## Part 1\n');
  await withScript(
    async (app, driver) => {
      const headingGap = () =>
        driver.executeScript(`
          const pane = document.querySelector('.editor-body__preview');
          const heading = [...pane.querySelectorAll('h3')].find((h) => h.textContent === 'Part 150');
          return heading === undefined ? null : heading.getBoundingClientRect().top - pane.getBoundingClientRect().top;`);
      await waitFor('the preview drawn', async () => (await headingGap()) !== null, 20000);
      assert.ok((await headingGap()) > 10000, 'the heading starts far out of sight');
      await (await driver.findElement(By.xpath("//select[@aria-label='Sections']/option[.='Part 150']"))).click();
      // Paragraphs out of sight stand in with estimates, so the jump settles once those around the heading are drawn.
      let gap = null;
      await waitFor('the heading at the top', async () => Math.abs((gap = await headingGap())) < 2, 5000).catch(() => {});
      assert.ok(Math.abs(gap) < 2, `the heading is ${gap} px from the preview's top`);
    },
    { body, opened, view: 'split' },
  );
});

test('a 2,000,000-character body opens, takes typing at its end and its start, and saves exactly', TIMEOUT, async () => {
  const body = longScriptBody(2_000_000);
  const opened = (shown) => shown !== null && shown.startsWith('## Part 1\n') && body.startsWith(shown);
  await withScript(
    async (app, driver, id) => {
      await (await bodyField(driver)).click();
      await chord(driver, [Key.CONTROL], Key.END);
      await waitFor('the end in sight', async () => (await fieldValue(driver)).endsWith(body.slice(-200)));
      await press(driver, ' END');
      await chord(driver, [Key.CONTROL], Key.HOME);
      await press(driver, 'START ');
      // Each save of so long a body rewrites its search index: seconds on a loaded machine.
      await waitFor('the save', async () => (await storedBody(app, id)).startsWith('START '), 60000);
      await waitFor('the last save', async () => (await statusText(driver)) === 'Saved', 60000);
      const stored = await storedBody(app, id);
      const expected = `START ${body} END`;
      // Compared piece by piece first, so a failure names the place rather than printing megabytes.
      assert.equal(stored.length, expected.length);
      assert.equal(stored.slice(0, 50), expected.slice(0, 50));
      assert.equal(stored.slice(-50), expected.slice(-50));
      assert.ok(stored === expected, 'the stored body differs in its middle');

      // The section jump shows the heading's line (its blank line first) as the third from the top.
      await (await driver.findElement(By.xpath("//select[@aria-label='Sections']/option[.='Part 300']"))).click();
      // The field scrolls on its next frames, once it has measured the lines around the heading.
      const caretLine = () =>
        driver.executeScript(`
          const caret = getSelection().focusNode;
          const line = (caret.nodeType === Node.ELEMENT_NODE ? caret : caret.parentElement).closest('.cm-line');
          const scroller = document.querySelector('.cm-scroller');
          const lineHeight = parseFloat(getComputedStyle(scroller).lineHeight);
          return { next: line.nextElementSibling.textContent, above: (line.getBoundingClientRect().top - scroller.getBoundingClientRect().top) / lineHeight };`);
      let shown = await caretLine();
      await waitFor('the jump', async () => Math.abs((shown = await caretLine()).above - 2) < 0.5, 5000).catch(() => {});
      assert.equal(shown.next, '## Part 300');
      assert.ok(Math.abs(shown.above - 2) < 0.5, `the caret's line has ${shown.above} lines above it`);
    },
    { body, opened },
  );
});
