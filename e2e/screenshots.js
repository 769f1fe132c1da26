// Takes the README's screenshots of the main window, the editor on an empty
// script (its placeholder, the focused field), every dialog (the version
// history with a version's text and its changes), the prompter with and
// without its settings panel, the editor and the version history in the
// smallest window (900x600), and each step of the first-run guide: light and
// dark, English and Spanish, on a small library with folders, tags and a toast.
//
//   node e2e/screenshots.js docs/screenshots              every screenshot
//   node e2e/screenshots.js docs/screenshots dark-es      one theme and language, without the guide
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { execFile } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';

import { makeProfile } from './harness.js';
import { By, Key, button, chord, click, dialogTitle, execute, press, row, startLibrary, until } from './library.js';
import { VOICE_DATA, startVirtualMic } from './virtual_mic.js';

const out = path.resolve(process.argv[2] ?? 'screenshots');
const DAY = 24 * 60 * 60 * 1000;

const SCRIPTS = [
  ['Quarterly all-hands', '## Opening\nGood morning, everyone. **Thank you** for joining. [PAUSE]\nThis quarter we shipped three releases.\n\n## Numbers\nRevenue grew by twelve per cent. [NOTE: slide 4]', 2 * 60 * 1000],
  ['Product demo — voice follow', 'Today I will show you how the prompter follows your voice, even when you skip a line.', 3 * 60 * 60 * 1000],
  ['Charla de bienvenida', '## Hola\nGracias por venir. Hoy hablamos de **cómo** preparar una buena charla.', 30 * 60 * 60 * 1000],
  ['Podcast intro', 'Welcome back to the show. This week: remote teams that actually work.', 4 * DAY],
  ['Conference keynote', '## Why this matters\nEvery presenter has lost their place on stage at least once.', 12 * DAY],
];

async function arrange(app) {
  const folder = '00000000-0000-4000-8000-000000000001';
  await execute(app, "INSERT INTO folders (id, name, created_at) VALUES ($1, 'Talks', 0), ($2, 'Podcast', 0)", [
    folder,
    '00000000-0000-4000-8000-000000000002',
  ]);
  const now = Date.now();
  for (const [index, [title, body, age]] of SCRIPTS.entries()) {
    const id = `10000000-0000-4000-8000-00000000000${index}`;
    await execute(
      app,
      'INSERT INTO scripts (id, title, body, folder_id, search_text, created_at, updated_at, opened_at) VALUES ($1, $2, $3, $4, $5, $6, $6, $7)',
      [id, title, body, index === 0 ? folder : null, `${title}\n${body}`.toLowerCase(), now - age, index === 0 ? now : now - age],
    );
  }
  await execute(
    app,
    "INSERT INTO scripts (id, title, body, search_text, created_at, updated_at, opened_at) VALUES ('10000000-0000-4000-8000-000000000009', 'Draft', '', 'draft', $1, $1, 0)",
    [now - 20 * DAY],
  );
  const talk = '10000000-0000-4000-8000-000000000000';
  for (const [text, reason, age] of [
    ['## Opening\nGood morning, everyone. [PAUSE]\nThis quarter we shipped two releases.', 'auto', 2 * DAY],
    [SCRIPTS[0][1].replace('three', 'four'), 'manual', 60 * 60 * 1000],
  ]) {
    await execute(
      app,
      "INSERT INTO versions (script_id, title, body, reason, created_at) VALUES ($1, 'Quarterly all-hands', $2, $3, $4)",
      [talk, text, reason, now - age],
    );
  }
  await execute(app, "INSERT INTO tags (id, name) VALUES ('t1', 'Live'), ('t2', 'Recorded')");
  await execute(app, "INSERT INTO script_tags (script_id, tag_id) VALUES ($1, 't1'), ($2, 't2')", [
    '10000000-0000-4000-8000-000000000000',
    '10000000-0000-4000-8000-000000000003',
  ]);
}

async function save(app, name) {
  await writeFile(path.join(out, name), Buffer.from(await app.driver.takeScreenshot(), 'base64'));
  console.log(`wrote ${name}`);
}

async function shoot(theme, language) {
  const profile = await makeProfile();
  let app;
  try {
    app = await startLibrary(profile, { 'ui.theme': theme, 'ui.language': language });
    await arrange(app);
    await app.driver.navigate().refresh();
    await sleep(1500);
    await save(app, `main-${theme}-${language}.png`);
    await (await row(app.driver, 'Draft')).click();
    await app.driver.wait(() => app.driver.executeScript(`return document.querySelector('.editor-header__title')?.value === 'Draft'`), 5000);
    await (await app.driver.findElement(By.css('.editor-body__field'))).click();
    await chord(app.driver, [Key.CONTROL], '1');
    await sleep(400);
    await save(app, `editor-${theme}-${language}.png`);
    await (await row(app.driver, 'Quarterly all-hands')).click();
    await chord(app.driver, [Key.CONTROL], '2');
    if (language === 'en') {
      // The destructive confirmation over the window, its focus on Cancel.
      await (await button(app.driver, 'Talks', '//nav')).click();
      await click(app.driver, 'Delete Talks');
      await sleep(400);
      await save(app, `confirm-${theme}-${language}.png`);
      await press(app.driver, Key.ESCAPE);
    }
    await shootDialogs(app, `${theme}-${language}`, language);
    await shootPrompter(app, `${theme}-${language}`);
    // The smallest window the program allows.
    await app.invoke('window:set_size', { width: 900, height: 600 });
    await sleep(800);
    await save(app, `editor-small-${theme}-${language}.png`);
    await chord(app.driver, [Key.CONTROL], 'h');
    await sleep(800);
    await save(app, `versions-small-${theme}-${language}.png`);
  } finally {
    await app?.quit();
    await profile.dispose();
  }
}

/** Each dialog over the library, opened by its key or button as a user does. */
async function shootDialogs(app, suffix, language) {
  const { driver } = app;
  const shootWhenOpen = async (title, name) => {
    await driver.wait(async () => (await dialogTitle(driver)) === title, 10000, `no dialog ${title}`);
    await sleep(300);
    await save(app, `${name}-${suffix}.png`);
  };
  const closeDialog = async () => {
    await press(driver, Key.ESCAPE);
    await driver.wait(async () => (await dialogTitle(driver)) === null, 5000);
  };
  const es = language === 'es';
  await chord(driver, [Key.CONTROL], ',');
  await shootWhenOpen(es ? 'Ajustes' : 'Settings', 'settings');
  await click(driver, es ? 'Acerca de' : 'About');
  await shootWhenOpen(es ? 'Acerca de Stelvane Prompter' : 'About Stelvane Prompter', 'about');
  await closeDialog();
  await press(driver, Key.F1);
  await shootWhenOpen(es ? 'Atajos de teclado' : 'Keyboard shortcuts', 'shortcuts');
  await closeDialog();
  await chord(driver, [Key.CONTROL], 'p');
  await shootWhenOpen(es ? 'Preajuste del prompter' : 'Prompter preset', 'presets');
  await closeDialog();
  await chord(driver, [Key.CONTROL], 'h');
  await shootWhenOpen(es ? 'Historial de versiones' : 'Version history', 'versions');
  await click(driver, es ? 'Cambios' : 'Changes');
  await sleep(500);
  await save(app, `versions-changes-${suffix}.png`);
  await closeDialog();
}

/** The prompter over the current script, paused at its start, then with its settings panel. */
async function shootPrompter(app, suffix) {
  const { driver } = app;
  await chord(driver, [Key.CONTROL], Key.ENTER);
  await driver.wait(until.elementLocated(By.css('.stage-controls')), 10000, 'no prompter');
  await sleep(1000);
  await save(app, `prompter-${suffix}.png`);
  await chord(driver, [Key.CONTROL], ',');
  await sleep(800);
  await save(app, `prompter-panel-${suffix}.png`);
  await press(driver, Key.ESCAPE);
  await press(driver, Key.ESCAPE);
}

/** The first-run guide's three steps, the microphone step listening to a silent virtual microphone. */
async function shootGuide(theme, language, pulseServer) {
  const profile = await makeProfile();
  profile.env.PULSE_SERVER = pulseServer;
  let app;
  try {
    app = await startLibrary(profile, { 'ui.theme': theme, 'ui.language': language, 'app.onboarded': '0' });
    const { driver } = app;
    const stepShown = (step) => async () =>
      (await driver.executeScript(`const p = document.querySelector('.guide__step'); return p && p.textContent`))?.includes(`${step} `);
    for (const step of [1, 2, 3]) {
      await driver.wait(stepShown(step), 10000, `no guide step ${step}`);
      // The microphone step lists the devices and starts its test first.
      await sleep(step === 2 ? 2000 : 1000);
      await save(app, `guide-${step}-${theme}-${language}.png`);
      if (step < 3) await driver.findElement(By.css('.guide__button--primary')).click();
    }
  } finally {
    await app?.quit();
    await profile.dispose();
  }
}

await mkdir(out, { recursive: true });
const chosen = process.argv.slice(3);
for (const theme of ['light', 'dark']) {
  for (const language of ['en', 'es']) if (chosen.length === 0 || chosen.includes(`${theme}-${language}`)) await shoot(theme, language);
}
if (chosen.length > 0) process.exit(0);
const micDir = await mkdtemp(path.join(os.tmpdir(), 'sp-shots-mic-'));
const { lines, lifeline } = await startVirtualMic(micDir);
try {
  const pulseServer = /^PULSE_SERVER=(.*)$/m.exec(lines)[1];
  for (const theme of ['light', 'dark']) for (const language of ['en', 'es']) await shootGuide(theme, language, pulseServer);
} finally {
  await new Promise((resolve) => execFile(path.join(VOICE_DATA, 'virtual_mic.sh'), ['stop', micDir], () => resolve()));
  lifeline.destroy();
  await rm(micDir, { recursive: true, force: true });
}
process.exit(0);
