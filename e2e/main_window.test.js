// The main window driven as a user drives it: clicks, typing and keys
// through WebDriver, the real library file read back with sqlite3.
import assert from 'node:assert/strict';
import { readFile, readdir } from 'node:fs/promises';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';

import { setTimeout as sleep } from 'node:timers/promises';

import { makeProfile, requestClose, windowNames } from './harness.js';
import {
  By,
  Key,
  until,
  button,
  chord,
  click,
  dialogButton,
  dialogTitle,
  execute,
  focusedText,
  listedTitles,
  press,
  query,
  row,
  startLibrary,
  waitForTitles,
} from './library.js';

const TIMEOUT = { timeout: 120000 };

/** A real two-page PDF, as base64, written with the interface's own PDF library. */
async function twoPagePdf() {
  const { PDFDocument, StandardFonts } = createRequire(path.join(import.meta.dirname, '..', 'ui', 'package.json'))('pdf-lib');
  const document = await PDFDocument.create();
  const font = await document.embedFont(StandardFonts.Helvetica);
  for (const text of ['Good morning, everyone.', 'Thank you.']) document.addPage([612, 792]).drawText(text, { x: 72, y: 700, size: 12, font });
  return Buffer.from(await document.save()).toString('base64');
}
const SAMPLES = ['Welcome to Stelvane Prompter', 'Bienvenido a Stelvane Prompter'];

async function withLibrary(fn, settings = { 'ui.language': 'en' }) {
  const profile = await makeProfile();
  const app = await startLibrary(profile, settings);
  try {
    await fn(app, app.driver);
  } finally {
    await app.quit();
    await profile.dispose();
  }
}

const toastText = (driver) => driver.executeScript(`return document.querySelector('.toast-region').textContent`);
const currentTitle = (driver) =>
  driver.executeScript(`const row = document.querySelector('[role="option"][aria-selected="true"] .script-row__title'); return row && row.textContent`);
const currentFilter = (driver) =>
  driver.executeScript(`const row = document.querySelector('nav [aria-current="page"]'); return row && row.textContent`);

async function waitFor(driver, what, condition, timeout = 5000) {
  try {
    await driver.wait(condition, timeout);
  } catch {
    throw new Error(`timed out waiting for ${what}`);
  }
}

async function typeIntoSearch(driver, text) {
  const field = await driver.findElement(By.css('[role="searchbox"]'));
  // Select and type over, as a user does: the field is the interface's, not the driver's.
  await field.click();
  await chord(driver, [Key.CONTROL], 'a');
  await press(driver, text);
}

/** Scripts arranged behind the interface's back, then the list reloaded by a filter click. */
async function addScripts(app, scripts) {
  // Whatever was there (the samples) changed an hour ago, so the new scripts list first.
  await execute(app, 'UPDATE scripts SET updated_at = updated_at - 3600000');
  for (const [index, { title, body = '', trashed = false }] of scripts.entries()) {
    const time = Date.now() - (index + 1) * 1000;
    await execute(
      app,
      'INSERT INTO scripts (id, title, body, search_text, created_at, updated_at, opened_at, deleted_at) ' +
        'VALUES (lower(hex(randomblob(16))), $1, $2, $3, $4, $4, $4, $5)',
      [title, body, `${title}\n${body}`.normalize('NFD').replace(/\p{M}+/gu, '').toLowerCase(), time, trashed ? time : null],
    );
  }
  await click(app.driver, 'Unfiled');
  await click(app.driver, 'All scripts');
}

test('a first start lists both samples; New script makes an untitled script, current and first', TIMEOUT, () =>
  withLibrary(async (app, driver) => {
    await waitForTitles(driver, SAMPLES);
    assert.equal(await currentTitle(driver), 'Welcome to Stelvane Prompter');

    await click(driver, 'New script');
    await waitForTitles(driver, ['Untitled script', ...SAMPLES]);
    assert.equal(await currentTitle(driver), 'Untitled script');
    assert.equal(await query(app, "SELECT title, body, folder_id IS NULL, language IS NULL FROM scripts WHERE title = 'Untitled script'"), 'Untitled script||1|1\n');
  }));

test('folders: create, file a new script in one, rename, delete back to Unfiled', TIMEOUT, () =>
  withLibrary(async (app, driver) => {
    await click(driver, 'New folder');
    assert.equal(await dialogTitle(driver), 'Folder name');
    assert.equal(await button(driver, 'Create').isEnabled(), false, 'a blank name cannot be confirmed');
    await press(driver, '  Talks <b>', Key.ENTER);
    await waitFor(driver, 'the new folder as the filter', async () => (await currentFilter(driver)) === 'Talks <b>');

    await click(driver, 'New script');
    await waitForTitles(driver, ['Untitled script']);
    const folderId = (await query(app, "SELECT id FROM folders WHERE name = 'Talks <b>'")).trim();
    assert.equal(await query(app, 'SELECT folder_id FROM scripts WHERE title = $1'.replace('$1', "'Untitled script'")), `${folderId}\n`);

    // The row's buttons show while the focus is inside it.
    await (await button(driver, 'Talks <b>', '//nav')).click();
    await click(driver, 'Rename Talks <b>');
    assert.equal(await dialogTitle(driver), 'Folder name');
    await press(driver, 'Keynotes', Key.ENTER);
    await waitFor(driver, 'the renamed folder', async () => (await query(app, 'SELECT name FROM folders')) === 'Keynotes\n');

    await (await button(driver, 'Keynotes', '//nav')).click();
    await click(driver, 'Delete Keynotes');
    assert.equal(await dialogTitle(driver), 'Delete');
    assert.equal(await focusedText(driver), 'Cancel');
    await (await dialogButton(driver, 'Delete')).click();
    await waitFor(driver, 'All scripts after the delete', async () => (await currentFilter(driver)) === 'All scripts');
    assert.equal(await query(app, 'SELECT COUNT(*) FROM folders'), '0\n');
    await click(driver, 'Unfiled');
    await waitForTitles(driver, ['Untitled script', ...SAMPLES]);
  }));

test('search folds accents both ways, Escape empties it, and a tag filter narrows the list', TIMEOUT, () =>
  withLibrary(async (app, driver) => {
    await addScripts(app, [
      { title: 'Café talk', body: 'About coffee' },
      { title: 'Morning', body: 'We drink cafe au lait' },
      { title: 'Evening', body: 'Nothing here' },
    ]);
    for (const typed of ['CAFÉ', 'cafe']) {
      await typeIntoSearch(driver, typed);
      await waitForTitles(driver, ['Café talk', 'Morning']);
    }
    await typeIntoSearch(driver, 'zzz');
    await waitFor(driver, 'the no-results line', async () =>
      (await driver.executeScript(`return document.querySelector('.script-list__empty')?.textContent`)) === 'No scripts match “zzz”.');
    await press(driver, Key.ESCAPE);
    await waitForTitles(driver, ['Café talk', 'Morning', 'Evening', ...SAMPLES]);

    await execute(app, "INSERT INTO tags (id, name) VALUES ('t1', 'Live')");
    await execute(app, "INSERT INTO script_tags (script_id, tag_id) SELECT id, 't1' FROM scripts WHERE title = 'Evening'");
    await click(driver, 'Unfiled');
    await click(driver, 'Live');
    await waitForTitles(driver, ['Evening']);
    assert.equal(await currentFilter(driver), 'Live');
  }));

test('trash, restore and delete forever; the confirmation starts on Cancel and Empty trash counts the whole Trash', TIMEOUT, () =>
  withLibrary(async (app, driver) => {
    await addScripts(app, [{ title: 'Draft' }, ...Array.from({ length: 3 }, (_, i) => ({ title: `Old ${i}`, trashed: true }))]);
    await (await row(driver, 'Draft')).click();
    await chord(driver, [Key.CONTROL], Key.DELETE);
    await waitForTitles(driver, SAMPLES);
    assert.equal(await toastText(driver), 'Moved to Trash. You can restore it from there.');
    assert.equal(await query(app, "SELECT deleted_at IS NOT NULL FROM scripts WHERE title = 'Draft'"), '1\n');

    await click(driver, 'Trash');
    await waitForTitles(driver, ['Draft', 'Old 0', 'Old 1', 'Old 2']);
    await (await row(driver, 'Draft')).click();
    await click(driver, 'Restore');
    await waitForTitles(driver, ['Old 0', 'Old 1', 'Old 2']);
    assert.equal(await query(app, "SELECT deleted_at IS NULL FROM scripts WHERE title = 'Draft'"), '1\n');

    await (await row(driver, 'Old 0')).click();
    await click(driver, 'Delete forever');
    assert.equal(await dialogTitle(driver), 'Delete forever');
    assert.equal(await focusedText(driver), 'Cancel');
    await press(driver, Key.ENTER);
    await waitFor(driver, 'the confirmation to close', async () => (await dialogTitle(driver)) === null);
    assert.equal(await query(app, "SELECT COUNT(*) FROM scripts WHERE title = 'Old 0'"), '1\n');
    await click(driver, 'Delete forever');
    await (await dialogButton(driver, 'Delete forever')).click();
    await waitForTitles(driver, ['Old 1', 'Old 2']);
    assert.equal(await query(app, "SELECT COUNT(*) FROM scripts WHERE title = 'Old 0'"), '0\n');

    await typeIntoSearch(driver, 'Old 1');
    await waitForTitles(driver, ['Old 1']);
    await click(driver, 'Empty trash');
    // The question waits for the Trash to be counted.
    const question = await driver.wait(until.elementLocated(By.css('[role="dialog"] p')), 5000);
    assert.equal(await question.getText(), 'Permanently delete all 2 scripts in Trash? This cannot be undone.');
    await (await dialogButton(driver, 'Empty trash')).click();
    await waitFor(driver, 'the empty Trash', async () => (await query(app, 'SELECT COUNT(*) FROM scripts WHERE deleted_at IS NOT NULL')) === '0\n');
  }));

test('F5 and Ctrl+R never reload the window: not idle, not in a dialog, not over the prompter', TIMEOUT, () =>
  withLibrary(async (_, driver) => {
    await driver.executeScript(`
      window.reloadMarker = 'still here';
      window.swallowed = [];
      window.addEventListener('keydown', (event) => window.swallowed.push(event.key + ':' + event.defaultPrevented));`);
    const reloadKeys = async () => {
      await press(driver, Key.F5);
      await chord(driver, [Key.CONTROL], 'r');
      await chord(driver, [Key.CONTROL, Key.SHIFT], 'r');
    };
    await reloadKeys();
    await press(driver, Key.F1);
    assert.equal(await dialogTitle(driver), 'Keyboard shortcuts');
    await reloadKeys();
    await press(driver, Key.ESCAPE);
    assert.equal(await dialogTitle(driver), null);

    await chord(driver, [Key.CONTROL], Key.ENTER);
    await driver.wait(async () => (await driver.findElements(By.css('.prompter-layer'))).length === 1, 5000);
    await reloadKeys();
    await press(driver, Key.ESCAPE);
    await driver.wait(async () => (await driver.findElements(By.css('.prompter-layer'))).length === 0, 5000);

    assert.equal(await driver.executeScript('return window.reloadMarker'), 'still here');
    const swallowed = await driver.executeScript('return window.swallowed.filter((k) => /^(F5|r|R):/.test(k))');
    assert.deepEqual(swallowed, Array(9).fill(null).map((_, i) => ['F5:true', 'r:true', 'R:true'][i % 3]));
  }));

test('the keyboard walks the list: Ctrl+K, Down from the search, Up and Down on rows, Ctrl+N in a field', TIMEOUT, () =>
  withLibrary(async (app, driver) => {
    await addScripts(app, [{ title: 'One' }, { title: 'Two' }]);
    await waitForTitles(driver, ['One', 'Two', ...SAMPLES]);
    await chord(driver, [Key.CONTROL], 'k');
    assert.equal(await driver.executeScript('return document.activeElement.getAttribute("role")'), 'searchbox');
    await press(driver, Key.ARROW_DOWN);
    await waitFor(driver, 'the first row current', async () => (await currentTitle(driver)) === 'One');
    assert.equal(await driver.executeScript('return document.activeElement.getAttribute("role")'), 'searchbox');

    await (await row(driver, 'One')).click();
    await press(driver, Key.ARROW_DOWN, Key.ARROW_DOWN);
    await waitFor(driver, 'the third row current', async () => (await currentTitle(driver)) === SAMPLES[0]);
    assert.equal(await driver.executeScript('return document.activeElement.querySelector(".script-row__title").textContent'), SAMPLES[0]);
    await press(driver, Key.ARROW_UP);
    await waitFor(driver, 'the second row current', async () => (await currentTitle(driver)) === 'Two');

    await chord(driver, [Key.CONTROL], 'k');
    await chord(driver, [Key.CONTROL], 'n');
    await waitFor(driver, 'a new script', async () => (await listedTitles(driver))[0] === 'Untitled script');
    await chord(driver, [Key.CONTROL, Key.SHIFT], 'v');
    assert.equal(await dialogTitle(driver), 'Paste as new script');
    await chord(driver, [Key.CONTROL], 'n');
    assert.equal((await listedTitles(driver)).filter((title) => title === 'Untitled script').length, 1, 'Ctrl+N does nothing in a dialog');
    await press(driver, Key.F1);
    assert.equal(await dialogTitle(driver), 'Keyboard shortcuts');
  }));

test('a long library puts only the rows in sight in the page; the keyboard walks past them and keeps its row', TIMEOUT, () =>
  withLibrary(async (app, driver) => {
    await execute(app, 'UPDATE scripts SET updated_at = updated_at - 3600000');
    await execute(
      app,
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)
       INSERT INTO scripts (id, title, body, search_text, created_at, updated_at, opened_at)
       SELECT lower(hex(randomblob(16))), printf('Script %03d', i), 'Text.', printf('script %03d', i) || char(10) || 'text.',
              $1 - i * 1000, $1 - i * 1000, $1 - i * 1000 FROM n`,
      [Date.now()],
    );
    await click(driver, 'Unfiled');
    await click(driver, 'All scripts');
    await (await row(driver, 'Script 001')).click();
    const drawn = () =>
      driver.executeScript(`return [...document.querySelectorAll('[role="option"]')].map((e) => [e.textContent.slice(0, 10), e.ariaPosInSet, e.ariaSetSize])`);
    const first = await drawn();
    assert.ok(first.length < 40, `${first.length} rows in the page`);
    assert.deepEqual(first[0], ['Script 001', '1', '302']);

    const focusedRowInSight = () =>
      driver.executeScript(`const row = document.activeElement, list = row.closest('[role="listbox"]');
        const a = row.getBoundingClientRect(), b = list.getBoundingClientRect();
        return [row.querySelector('.script-row__title')?.textContent, a.top >= b.top && a.bottom <= b.bottom]`);
    await press(driver, ...Array(40).fill(Key.ARROW_DOWN));
    await waitFor(driver, 'the 41st row current', async () => (await currentTitle(driver)) === 'Script 041');
    assert.deepEqual(await focusedRowInSight(), ['Script 041', true]);

    // Scrolled far away, the focused row stays in the page and keeps the focus.
    await driver.executeScript(`const list = document.querySelector('[role="listbox"]'); list.scrollTop = list.scrollHeight`);
    await waitFor(driver, 'the last rows drawn', async () => (await listedTitles(driver)).includes(SAMPLES[1]));
    assert.deepEqual((await focusedRowInSight())[0], 'Script 041');
    await press(driver, Key.ARROW_DOWN);
    await waitFor(driver, 'the 42nd row current', async () => (await currentTitle(driver)) === 'Script 042');
    assert.deepEqual(await focusedRowInSight(), ['Script 042', true]);

    // A new script lists first: the list scrolls up to show it current.
    await chord(driver, [Key.CONTROL], 'n');
    await waitFor(driver, 'the new script current', async () => (await currentTitle(driver)) === 'Untitled script');
    await waitFor(driver, 'the new script in sight', () =>
      driver.executeScript(`const row = document.querySelector('[role="option"][aria-selected="true"]'), list = row.closest('[role="listbox"]');
        return row.getBoundingClientRect().top >= list.getBoundingClientRect().top && list.scrollTop < 50`),
    );
  }));

test('files dropped on the list become scripts; a drop anywhere else is caught and imports nothing', TIMEOUT, () =>
  withLibrary(async (app, driver) => {
    const drop = (selector, files) =>
      driver.executeScript(
        `const [selector, files] = arguments;
         const data = new DataTransfer();
         const bytes = (base64) => Uint8Array.from(atob(base64), (char) => char.charCodeAt(0));
         for (const [name, content] of files) data.items.add(new File([content.base64 ? bytes(content.base64) : content], name));
         const target = document.querySelector(selector);
         for (const type of ['dragenter', 'dragover']) target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data }));
         return target.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: data }));`,
        selector,
        files,
      );
    assert.equal(await drop('.script-list__rows', [['Opening <b>remarks</b>.txt', 'Hello <i>all</i>'], ['setup.exe', 'MZ']]), false);
    await waitFor(driver, 'the imported script', async () => (await listedTitles(driver))[0] === 'Opening <b>remarks</b>');
    await waitFor(driver, 'the toast', async () =>
      (await toastText(driver)) === 'Imported 1 script. “setup.exe” is not a supported file type.');
    assert.equal(await query(app, "SELECT body FROM scripts WHERE title = 'Opening <b>remarks</b>'"), 'Hello <i>all</i>\n');
    await waitFor(driver, 'the imported script in the editor', async () =>
      (await driver.executeScript(`return document.querySelector('.editor-header__title')?.value`)) === 'Opening <b>remarks</b>');

    assert.equal(await drop('.editor-area', [['Other.txt', 'Not imported']]), false, 'the drop is cancelled');
    assert.equal(await query(app, 'SELECT COUNT(*) FROM scripts'), '3\n');

    await drop('.script-list__rows', [['Keynote.pdf', { base64: await twoPagePdf() }]]);
    await waitFor(driver, 'the toast of the PDF', async () => (await toastText(driver)) === 'Imported 1 script.');
    assert.equal(await query(app, "SELECT body FROM scripts WHERE title = 'Keynote'"), 'Good morning, everyone.\n\nThank you.\n');
    assert.equal(await driver.executeScript('return location.protocol'), 'app:');
  }));

test("the window manager's close button closes the main window through its safe close", TIMEOUT, () =>
  withLibrary(async (app) => {
    await requestClose(app.profile, 'Stelvane Prompter');
    for (let i = 0; i < 80 && app.applicationPid(); i += 1) await sleep(100);
    assert.equal(app.applicationPid(), null, 'the window closed and the program ended');
    assert.deepEqual((await windowNames(app.profile)).filter((name) => name === 'Stelvane Prompter'), []);
  }));

// The test breaks the date format the Versions dialog draws with; the product itself holds no trigger.
test('a failure while a dialog draws shows a panel with Reload instead of a blank window, recorded once; Reload brings the library back', TIMEOUT, () =>
  withLibrary(async (app, driver) => {
    assert.deepEqual(await app.invoke('crash_set_enabled', { enabled: true }), { ok: true, value: null });
    await waitForTitles(driver, SAMPLES);
    await driver.executeScript(`Intl.DateTimeFormat = function () { throw new TypeError('no date format'); };`);
    await (await driver.findElement(By.xpath("//button[starts-with(@aria-label, 'Version history')]"))).click();

    const panel = await driver.wait(until.elementLocated(By.css('.drawing-failure')), 5000);
    assert.match(await panel.getText(), /Something went wrong while showing this view/);
    assert.match(await panel.getText(), /no date format/);
    const reports = path.join(app.profile.dataFolder, 'crash-reports');
    let files = [];
    for (let i = 0; i < 50 && files.length === 0; i += 1) {
      files = await readdir(reports).catch(() => []);
      await sleep(100);
    }
    assert.equal(files.length, 1, files.join(', '));
    assert.match(await readFile(path.join(reports, files[0]), 'utf8'), /TypeError: no date format/);

    const reload = await button(driver, 'Reload');
    await reload.sendKeys(Key.ENTER);
    await driver.wait(until.elementLocated(By.css('.main-frame')), 20000);
    await waitForTitles(driver, SAMPLES);
  }));
