// The version history of a long script, used as a user uses it: forty
// versions of a 2,000,000-character script (more text than one answer of
// the core may carry) list at once, each text is shown when chosen, its
// changes against the current text are summed up, and Restore puts it back.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { makeProfile } from './harness.js';
import { By, Key, chord, click, dialogTitle, execute, longScriptBody, query, row, startLibrary } from './library.js';

const TIMEOUT = { timeout: 240000 };
const ID = '20000000-0000-4000-8000-000000000001';
const VERSIONS = 40;

test('the versions of a long script list, show, compare and restore', TIMEOUT, async () => {
  const profile = await makeProfile();
  const app = await startLibrary(profile);
  const { driver } = app;
  try {
    const body = longScriptBody(2_000_000);
    const now = Date.now();
    await execute(
      app,
      'INSERT INTO scripts (id, title, body, search_text, created_at, updated_at, opened_at) VALUES ($1, $2, $3, $4, $5, $5, $5)',
      [ID, 'Long talk', body, 'long talk', now],
    );
    // Each version ends in its own line, copied inside the database.
    for (let n = 1; n <= VERSIONS; n += 1) {
      await execute(
        app,
        "INSERT INTO versions (script_id, title, body, reason, created_at) SELECT id, title, body || char(10) || 'Version ' || $2, 'auto', $3 FROM scripts WHERE id = $1",
        [ID, n, now - (VERSIONS - n) * 60_000],
      );
    }
    await driver.navigate().refresh();
    await (await row(driver, 'Long talk')).click();
    await chord(driver, [Key.CONTROL], 'h');
    await driver.wait(async () => (await dialogTitle(driver)) === 'Version history', 10000);

    const entries = () => driver.findElements(By.css('.versions__entry'));
    await driver.wait(async () => (await entries()).length === VERSIONS, 20000, 'the versions are not listed');
    const bodyShown = () => driver.executeScript(`return document.querySelector('.versions__body')?.textContent ?? null`);
    await driver.wait(async () => (await bodyShown())?.endsWith(`Version ${VERSIONS}`), 20000, 'the newest text is not shown');
    assert.match(await (await entries())[0].getText(), /2,000,\d{3} characters/);

    // The tenth newest: its text when chosen, then its changes against the current text.
    await (await entries())[9].click();
    await driver.wait(async () => (await bodyShown())?.endsWith(`Version ${VERSIONS - 9}`), 20000, 'the chosen text is not shown');
    await click(driver, 'Changes');
    const summary = () => driver.executeScript(`return document.querySelector('.versions__summary')?.textContent ?? null`);
    await driver.wait(async () => (await summary()) !== null && (await summary()) !== 'Loading…', 20000, 'no changes shown');
    assert.equal(await summary(), '1 line only in this version, 0 lines only in the current text');

    await click(driver, 'Restore this version');
    await driver.wait(async () => (await dialogTitle(driver)) === null, 20000, 'the dialog stays open');
    const stored = await query(app, `SELECT substr(body, -11), length(body) FROM scripts WHERE id = '${ID}'`);
    assert.equal(stored.trim(), `Version ${VERSIONS - 9}|${body.length + `\nVersion ${VERSIONS - 9}`.length}`);
    const kept = await query(app, `SELECT reason, length(body) FROM versions WHERE script_id = '${ID}' ORDER BY id DESC LIMIT 1`);
    assert.equal(kept.trim(), `before-restore|${body.length}`);
  } finally {
    await app.quit();
    await profile.dispose();
  }
});
