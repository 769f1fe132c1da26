// The dialogs and the first-run guide driven as a user drives them: clicks,
// typing and keys through WebDriver, the real library file read back with
// sqlite3, the real microphone pipeline listening to a virtual microphone.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { interfaceStarted, makeProfile, startApp } from './harness.js';
import {
  By,
  Key,
  chord,
  click,
  dialogButton,
  dialogTitle,
  execute,
  press,
  query,
  startLibrary,
} from './library.js';
import { VOICE_DATA, appThreads, startVirtualMic } from './virtual_mic.js';

const TIMEOUT = { timeout: 180000 };
const SAMPLE_EN = 'Welcome to Stelvane Prompter';
const SAMPLE_ES = 'Bienvenido a Stelvane Prompter';

let micDir;
let micLifeline;
let pulseServer;

before(async () => {
  micDir = await mkdtemp(path.join(os.tmpdir(), 'sp-e2e-mic-'));
  const { lines, lifeline } = await startVirtualMic(micDir);
  micLifeline = lifeline;
  pulseServer = /^PULSE_SERVER=(.*)$/m.exec(lines)[1];
});

after(async () => {
  if (!micDir) return;
  await new Promise((resolve) => execFile(path.join(VOICE_DATA, 'virtual_mic.sh'), ['stop', micDir], () => resolve()));
  micLifeline?.destroy();
  await rm(micDir, { recursive: true, force: true });
});

/** A fresh profile on a Spanish system, its sound from the virtual microphone. */
async function spanishProfile() {
  const profile = await makeProfile();
  for (const name of ['LANGUAGE', 'LC_ALL', 'LC_MESSAGES']) delete profile.env[name];
  profile.env.LANG = 'es_ES.UTF-8';
  profile.env.PULSE_SERVER = pulseServer;
  return profile;
}

async function startGuide(profile) {
  const app = await startApp(profile);
  const failure = await interfaceStarted(app.driver);
  if (failure !== null) throw new Error(`the interface did not start: ${failure}`);
  await app.driver.wait(async () => (await guideStep(app.driver)) !== null, 10000, 'no first-run guide');
  return app;
}

const guideTitle = (driver) => driver.executeScript(`const h = document.querySelector('.guide h2'); return h && h.textContent`);
const guideStep = (driver) => driver.executeScript(`const p = document.querySelector('.guide__step'); return p && p.textContent`);
const focusedText = (driver) => driver.executeScript('return document.activeElement && document.activeElement.textContent');
const setting = async (app, key) => (await query(app, `SELECT value FROM settings WHERE key = '${key}'`)).trim();
const scriptTitles = async (app) =>
  (await query(app, 'SELECT title FROM scripts WHERE deleted_at IS NULL ORDER BY title')).trim().split('\n');
const currentTitle = (driver) =>
  driver.executeScript(`const row = document.querySelector('[role="option"][aria-selected="true"] .script-row__title'); return row && row.textContent`);

async function waitFor(driver, what, condition, timeout = 5000) {
  try {
    await driver.wait(condition, timeout);
  } catch {
    throw new Error(`timed out waiting for ${what}`);
  }
}

/** Counts `voice-level` events the page hears from now on. */
async function countLevels(driver) {
  await driver.executeAsyncScript(`const done = arguments[0];
    window.levels = 0;
    window.__SHELL__.listen('voice-level', () => { window.levels += 1; }).then(() => done());`);
}
const levelsHeard = (driver) => driver.executeScript('return window.levels');

test('a Spanish system: both samples, the Spanish one open, the guide in Spanish; English switches it and opens the English sample', TIMEOUT, async () => {
  const profile = await spanishProfile();
  const app = await startGuide(profile);
  const { driver } = app;
  try {
    assert.deepEqual(await scriptTitles(app), [SAMPLE_ES, SAMPLE_EN].sort());
    assert.equal(await currentTitle(driver), SAMPLE_ES);
    assert.equal(await guideTitle(driver), 'Te damos la bienvenida a Stelvane Prompter');
    assert.equal(await guideStep(driver), 'Paso 1 de 3');
    assert.equal(await focusedText(driver), 'Siguiente');

    await driver.findElement(By.css('.guide__language[lang="en"]')).click();
    await waitFor(driver, 'the guide in English', async () => (await guideTitle(driver)) === 'Welcome to Stelvane Prompter');
    assert.equal(await guideStep(driver), 'Step 1 of 3');
    // Everything drawn under the guide switched too, without a reload.
    assert.equal(await driver.executeScript(`return document.querySelector('nav [aria-current="page"]').textContent`), 'All scripts');
    await waitFor(driver, 'ui.language stored', async () => (await setting(app, 'ui.language')) === 'en');

    await click(driver, 'Next');
    await click(driver, 'Next');
    assert.equal(await focusedText(driver), 'Open the sample script');
    await click(driver, 'Open the sample script');
    await waitFor(driver, 'the guide to close', async () => (await guideStep(driver)) === null);
    await waitFor(driver, 'the English sample current', async () => (await currentTitle(driver)) === SAMPLE_EN);
    assert.deepEqual(await scriptTitles(app), [SAMPLE_ES, SAMPLE_EN].sort());
    assert.equal(await setting(app, 'app.onboarded'), '1');
  } finally {
    await app.quit();
    await profile.dispose();
  }
});

test('quitting during the guide shows it again from step 1 on the next start and creates nothing more', TIMEOUT, async () => {
  const profile = await spanishProfile();
  let app = await startGuide(profile);
  try {
    await click(app.driver, 'Siguiente');
    assert.equal(await guideStep(app.driver), 'Paso 2 de 3');
    await app.quit();
    app = await startGuide(profile);
    assert.equal(await guideStep(app.driver), 'Paso 1 de 3');
    assert.deepEqual(await scriptTitles(app), [SAMPLE_ES, SAMPLE_EN].sort());
    assert.equal(await setting(app, 'app.onboarded'), '');
  } finally {
    await app.quit();
    await profile.dispose();
  }
});

test('the microphone step tests the microphone at once; Next 50 ms after reaching it leaves no microphone running', TIMEOUT, async () => {
  const profile = await spanishProfile();
  const app = await startGuide(profile);
  const { driver } = app;
  try {
    await countLevels(driver);
    await click(driver, 'Siguiente');
    await waitFor(driver, 'the level meter to move', async () => (await levelsHeard(driver)) > 0, 20000);
    assert.ok(appThreads(profile).includes('mic'));

    await click(driver, 'Atrás');
    await click(driver, 'Siguiente');
    await sleep(50);
    await click(driver, 'Siguiente');
    assert.equal(await guideStep(driver), 'Paso 3 de 3');
    await sleep(1000);
    await countLevels(driver);
    await sleep(1000);
    assert.equal(await levelsHeard(driver), 0);
    assert.ok(!appThreads(profile).includes('mic'), `threads: ${appThreads(profile).join(', ')}`);
  } finally {
    await app.quit();
    await profile.dispose();
  }
});

async function withLibrary(fn, settings = { 'ui.language': 'en' }) {
  const profile = await makeProfile();
  let app = await startLibrary(profile, settings);
  try {
    await fn(app, async () => {
      await app.quit();
      app = await startApp(profile);
      await interfaceStarted(app.driver);
      return app;
    });
  } finally {
    await app.quit();
    await profile.dispose();
  }
}

/** The field a visible label names, in the topmost dialog. */
const labelledField = (driver, label) =>
  driver.findElement(By.xpath(`(//*[@role='dialog'])[last()]//*[@id=(//label[normalize-space(.)='${label}']/@for)]`));

test('the settings dialog pulls a speed typed out of range into range at once, and the value survives a restart', TIMEOUT, () =>
  withLibrary(async (app, restart) => {
    let { driver } = app;
    await chord(driver, [Key.CONTROL], ',');
    assert.equal(await dialogTitle(driver), 'Settings');
    const speed = await labelledField(driver, 'Speed (words per minute)');
    await speed.click();
    await chord(driver, [Key.CONTROL], 'a');
    await press(driver, '3');
    assert.equal(await speed.getAttribute('value'), '40');
    await waitFor(driver, 'the defaults stored', async () => JSON.parse((await setting(app, 'prompter.defaults')) || '{}').speedWpm === 40);

    ({ driver } = await restart());
    await chord(driver, [Key.CONTROL], ',');
    assert.equal(await (await labelledField(driver, 'Speed (words per minute)')).getAttribute('value'), '40');
  }),
);

test("the preset dialog's defaults choice removes the script's override", TIMEOUT, () =>
  withLibrary(async (app) => {
    const { driver } = app;
    await execute(app, `UPDATE scripts SET preset_json = '{"fontSize":90}'`);
    await chord(driver, [Key.CONTROL], 'p');
    assert.equal(await dialogTitle(driver), 'Prompter preset');
    const fontSize = await labelledField(driver, 'Font size');
    await waitFor(driver, 'the override shown', async () => (await fontSize.getAttribute('value')) === '90');
    await (await driver.findElement(By.xpath("//label[normalize-space(.)='Use the global defaults']"))).click();
    assert.equal(await fontSize.getAttribute('value'), '56');
    await (await dialogButton(driver, 'Save')).click();
    await waitFor(driver, 'the dialog to close', async () => (await dialogTitle(driver)) === null);
    const current = await currentTitle(driver);
    assert.equal((await query(app, `SELECT quote(preset_json) FROM scripts WHERE title = '${current}'`)).trim(), 'NULL');
  }),
);

test('F1 in the settings dialog replaces it with the shortcuts dialog, which shows the prompter keys as the user set them', TIMEOUT, () =>
  withLibrary(
    async (app) => {
      const { driver } = app;
      await chord(driver, [Key.CONTROL], ',');
      assert.equal(await dialogTitle(driver), 'Settings');
      await press(driver, Key.F1);
      await waitFor(driver, 'the shortcuts dialog', async () => (await dialogTitle(driver)) === 'Keyboard shortcuts');
      assert.equal(await driver.executeScript(`return document.querySelectorAll('[role="dialog"]').length`), 1);
      const playPause = await driver.executeScript(
        `return [...document.querySelectorAll('.shortcuts__table tr')].find((row) => row.cells[0].textContent === 'Play / pause').cells[1].textContent`,
      );
      assert.equal(playPause, 'P');
    },
    { 'ui.language': 'en', 'prompter.keymap': JSON.stringify({ playPause: 'P' }) },
  ),
);

test('the main window carries the logo as its icon', TIMEOUT, () =>
  withLibrary(async (app) => {
    const icon = await new Promise((resolve, reject) =>
      execFile('xprop', ['-name', 'Stelvane Prompter', '-f', '_NET_WM_ICON', '32c', ' = $0+', '_NET_WM_ICON'], { env: app.profile.env, maxBuffer: 1 << 26 }, (error, stdout) =>
        error ? reject(error) : resolve(stdout),
      ),
    );
    // Width and height lead the property, then ARGB pixels row by row. Near the left edge of the
    // middle row (clear of the rounded corners) the drawing is the accent colour.
    const values = icon.slice(icon.indexOf('=') + 1).split(',').map((value) => Number(value.trim()));
    assert.deepEqual(values.slice(0, 2), [256, 256], icon.slice(0, 200));
    const middleLeft = values[2 + 128 * 256 + 2] >>> 0;
    assert.equal(middleLeft.toString(16), 'ffff5a00');
  }),
);
