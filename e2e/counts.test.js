// What the library and the editor say about a script agrees with the
// prompter: one reading time for both, and the list's snippets show the
// text as it is read, without its marks.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { makeProfile } from './harness.js';
import { By, Key, chord, execute, row, startLibrary, until } from './library.js';

const TIMEOUT = { timeout: 180000 };

async function withLibrary(fn) {
  const profile = await makeProfile();
  const app = await startLibrary(profile);
  try {
    await fn(app, app.driver);
  } finally {
    await app.quit();
    await profile.dispose();
  }
}

test('the editor and the prompter give one reading time for a script at one speed', TIMEOUT, () =>
  withLibrary(async (app, driver) => {
    // Pieces the two counts once split differently: abbreviations, times, a word half emphasised.
    const line = 'We met at 10:30, e.g. in the **main**room — well-known place. [PAUSE] Then we talked.\n';
    const now = Date.now();
    await execute(
      app,
      'INSERT INTO scripts (id, title, body, search_text, created_at, updated_at, opened_at) VALUES ($1, $2, $3, $2, $4, $4, $4)',
      ['30000000-0000-4000-8000-000000000001', 'Timing', `## Start\n${line.repeat(40)}`, now],
    );
    await driver.navigate().refresh();
    await (await row(driver, 'Timing')).click();
    const footer = () => driver.executeScript(`return document.querySelector('.editor-footer')?.textContent ?? ''`);
    await driver.wait(async () => /≈ \d+:\d\d/.test(await footer()), 10000, 'no reading time in the footer');
    const editorTime = /≈ (\d+:\d\d)/.exec(await footer())[1];

    await chord(driver, [Key.CONTROL], Key.ENTER);
    await driver.wait(until.elementLocated(By.css('.stage-times')), 10000, 'no prompter');
    const remaining = () => driver.executeScript(`return document.querySelectorAll('.stage-times strong')[1]?.textContent ?? ''`);
    await driver.wait(async () => (await remaining()) !== '0:00', 10000, 'no remaining time');
    assert.equal(await remaining(), editorTime);
  }));

test("the list's snippets show the text as it is read: no headings, pause or note marks", TIMEOUT, () =>
  withLibrary(async (_app, driver) => {
    const snippet = async (title) =>
      driver.executeScript('return arguments[0].querySelector(".script-row__snippet").textContent', await row(driver, title));
    const shown = await snippet('Welcome to Stelvane Prompter');
    assert.match(shown, /^Hi, and welcome to Stelvane Prompter\. Read/);
    assert.doesNotMatch(shown, /\[|Welcome Hi/);
  }));
