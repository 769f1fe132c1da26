// The camera overlay in the running application: opened from the editor
// with Ctrl+Shift+Enter on a 2560-pixel-wide screen, read back from the
// window manager (xprop, xwininfo) and the core's window queries, driven
// with real pointer input from xdotool.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

process.env.SP_E2E_SCREEN = '2560x1440x24';

const { makeProfile, requestClose, run } = await import('./harness.js');
const { By, Key, chord, storeScriptWithPreset, press, query, row, startLibrary, until } = await import('./library.js');

const TIMEOUT = { timeout: 180000 };
const SCRIPT_ID = '30000000-0000-4000-8000-000000000001';
const OVERLAY_TITLE = 'Stelvane Prompter overlay';
// 56 px at 1.4 is a line of 78.4 px: three lines and the padding are 255 px.
const PRESET = { fontSize: 56, lineHeight: 1.4, mode: 'manual' };
const BODY = Array.from({ length: 120 }, (_, k) => (k % 10 === 9 ? `word${k}.` : `word${k}`)).join(' ');
const SETTINGS = { 'ui.language': 'en', 'prompter.appearance': JSON.stringify({ countdownSec: 0 }) };

/** Starts the library with the test script in it and selected. */
async function startWithScript(profile, { insert = true } = {}) {
  const app = await startLibrary(profile, SETTINGS);
  if (insert) {
    await storeScriptWithPreset(app, { id: SCRIPT_ID, title: 'Overlay test', body: BODY, preset: PRESET });
  }
  await (await row(app.driver, 'Overlay test')).click();
  return app;
}

async function withOverlayApp(fn) {
  const profile = await makeProfile();
  const app = await startWithScript(profile);
  try {
    await fn(app, profile);
  } finally {
    await app.quit();
    await profile.dispose();
  }
}

/** Ctrl+Shift+Enter in the main window; waits for the overlay to be placed and switches the driver to it. */
async function openOverlay(app, { times = 1 } = {}) {
  const { driver } = app;
  const main = await driver.getWindowHandle();
  for (let i = 0; i < times; i += 1) await chord(driver, [Key.CONTROL, Key.SHIFT], Key.ENTER);
  let overlay;
  await driver.wait(async () => {
    overlay = (await driver.getAllWindowHandles()).find((handle) => handle !== main);
    return overlay !== undefined;
  }, 10000, 'no overlay window');
  await driver.switchTo().window(overlay);
  await driver.wait(until.elementLocated(By.css('.overlay .prompter-text [data-w]')), 15000);
  await driver.wait(async () => (await visible(app.profile, OVERLAY_TITLE)) === true, 10000, 'the overlay was never shown');
  return { main, overlay };
}

async function visible(profile, title) {
  try {
    return (await run('xwininfo', ['-name', title], profile.env)).includes('IsViewable');
  } catch {
    return false;
  }
}

const netState = (profile, title) => run('xprop', ['-name', title, '_NET_WM_STATE'], profile.env);
const geometry = async (app) => ({
  ...(await app.invoke('window:outer_position', {})).value,
  ...(await app.invoke('window:outer_size', {})).value,
});
const storedSetting = async (app, key) =>
  (await query(app, `SELECT value FROM settings WHERE key = '${key}'`)).trim();

test('opening twice gives one overlay, placed 900 px wide and centred 8 px below the top, 3 lines tall and kept above', TIMEOUT, () =>
  withOverlayApp(async (app, profile) => {
    const { driver } = app;
    const { main } = await openOverlay(app, { times: 2 });
    await sleep(500);
    assert.equal((await driver.getAllWindowHandles()).length, 2, 'one overlay');
    assert.deepEqual(await geometry(app), { x: 830, y: 8, width: 900, height: 255 });
    assert.match(await netState(profile, OVERLAY_TITLE), /_NET_WM_STATE_ABOVE/);
    // Xvfb runs no compositor: the panel is drawn solid rather than see-through over an opaque window.
    assert.equal(await driver.executeScript(`return document.documentElement.classList.contains('overlay-opaque')`), true);
    assert.match(await netState(profile, 'Stelvane Prompter'), /_NET_WM_STATE_HIDDEN/, 'the main window is minimised');
    // The first line is the reading line at three lines.
    const marker = await driver.executeScript(
      `const m = document.querySelector('.overlay-marker').getBoundingClientRect(); return [Math.round(m.top), Math.round(m.height)]`,
    );
    assert.deepEqual(marker, [10, 78]);

    // Opening again from the main window focuses the open one.
    await driver.switchTo().window(main);
    await chord(driver, [Key.CONTROL, Key.SHIFT], Key.ENTER);
    await sleep(500);
    assert.equal((await driver.getAllWindowHandles()).length, 2, 'still one overlay');
  }));

test('Escape closes the overlay and the main window is back: restored and free to start the prompter', TIMEOUT, () =>
  withOverlayApp(async (app, profile) => {
    const { driver } = app;
    const { main } = await openOverlay(app);
    // Ctrl+, would open a settings panel the overlay does not have; Escape must still close.
    await chord(driver, [Key.CONTROL], ',');
    await press(driver, Key.ESCAPE);
    await driver.wait(async () => (await driver.getAllWindowHandles()).length === 1, 10000, 'the overlay is still open');
    await driver.switchTo().window(main);
    await driver.wait(async () => !/_NET_WM_STATE_HIDDEN/.test(await netState(profile, 'Stelvane Prompter')), 5000, 'still minimised');
    // overlayOpen is cleared: the prompter starts instead of asking to close the overlay first.
    await chord(driver, [Key.CONTROL], Key.ENTER);
    await driver.wait(until.elementLocated(By.css('.prompter-layer')), 5000);
  }));

test('click-through lets a click reach the window beneath, and its hotkey turns it off', TIMEOUT, () =>
  withOverlayApp(async (app, profile) => {
    const { driver } = app;
    const { main, overlay } = await openOverlay(app);
    // The main window back under the overlay, counting the presses it gets.
    await driver.switchTo().window(main);
    await app.invoke('window:unminimize', {});
    await driver.wait(async () => !/_NET_WM_STATE_HIDDEN/.test(await netState(profile, 'Stelvane Prompter')), 5000);
    await sleep(300);
    await driver.executeScript(`window.presses = 0; addEventListener('mousedown', () => { window.presses += 1; }, true);`);
    const mainAt = (await app.invoke('window:outer_position', {})).value;
    await driver.switchTo().window(overlay);
    await app.invoke('window:set_position', { x: mainAt.x + 200, y: mainAt.y + 200 });
    await driver.wait(async () => (await geometry(app)).x === mainAt.x + 200, 5000);
    await app.invoke('window:set_focus', {});

    const id = (await run('xwininfo', ['-name', OVERLAY_TITLE], profile.env)).match(/Window id: (0x[0-9a-f]+)/)[1];
    const inputRectangles = async () => Number(await run('python3', [path.join(import.meta.dirname, 'input_shape.py'), id], profile.env));
    const xdotool = (...args) => run('xdotool', args, profile.env);

    await xdotool('key', 'ctrl+alt+t');
    await driver.wait(async () => (await inputRectangles()) === 0, 5000, 'click-through did not turn on');
    assert.equal(
      await driver.executeScript(`return document.querySelector('.overlay-message')?.textContent`),
      'Clicks now pass through. Ctrl + Alt + T to turn off.',
    );
    assert.equal((await driver.findElements(By.css('.overlay-toolbar'))).length, 0, 'no toolbar while clicks pass');

    await xdotool('mousemove', String(mainAt.x + 400), String(mainAt.y + 240));
    await sleep(200);
    await xdotool('click', '1');
    await driver.switchTo().window(main);
    await driver.wait(async () => (await driver.executeScript('return window.presses')) > 0, 5000).catch(() => {});
    assert.equal(await driver.executeScript('return window.presses'), 1, 'the click reached the main window');

    await driver.switchTo().window(overlay);
    await xdotool('key', 'ctrl+alt+t');
    await driver.wait(async () => (await inputRectangles()) === 1, 5000, 'click-through did not turn off');
  }));

test('a drag on the bottom edge resizes to whole lines, and the place and lines survive a restart', TIMEOUT, async () => {
  const profile = await makeProfile();
  let app = await startWithScript(profile);
  try {
    await openOverlay(app);
    await app.invoke('window:set_position', { x: 300, y: 400 });
    await sleep(800);
    const xdotool = (...args) => run('xdotool', args, profile.env);
    // From the bottom edge (y 400 + 255) down by about two lines.
    await xdotool('mousemove', '700', String(400 + 255 - 2));
    await sleep(200);
    await xdotool('mousedown', '1');
    await sleep(200);
    for (const y of [700, 780, 810]) {
      await xdotool('mousemove', '700', String(y));
      await sleep(150);
    }
    await xdotool('mouseup', '1');
    // Five lines: round(5 × 78.4 + 20) = 412.
    await app.driver.wait(async () => (await geometry(app)).height === 412, 5000, 'the height did not snap to five lines');
    await app.driver.wait(async () => /"lines":5/.test(await storedSetting(app, 'overlay.prefs')), 5000);
    await app.driver.wait(async () => (await storedSetting(app, 'overlay.places')).includes('"x":300'), 5000);
    assert.deepEqual(JSON.parse(await storedSetting(app, 'overlay.places')), { '2560x1440@0,0*100': { x: 300, y: 400, width: 900 } });

    await app.quit();
    app = await startWithScript(profile, { insert: false });
    await openOverlay(app);
    assert.deepEqual(await geometry(app), { x: 300, y: 400, width: 900, height: 412 });
  } finally {
    await app.quit();
    await profile.dispose();
  }
});

test('an overlay that cannot start (no monitor) leaves the main window as it was, and closing it ends the process', TIMEOUT, async () => {
  const profile = await makeProfile();
  profile.env.SP_TEST_NO_MONITORS = '1';
  const app = await startWithScript(profile);
  try {
    const { driver } = app;
    await chord(driver, [Key.CONTROL, Key.SHIFT], Key.ENTER);
    await driver.wait(
      async () =>
        (await driver.executeScript(`return document.querySelector('.toast-region').textContent`)) ===
        "The overlay couldn't open. Try the fullscreen prompter instead.",
      5000,
    );
    assert.equal((await driver.getAllWindowHandles()).length, 1, 'no overlay window');
    assert.doesNotMatch(await netState(profile, 'Stelvane Prompter'), /_NET_WM_STATE_HIDDEN/);
    // Nothing thinks the overlay is open: the prompter starts.
    await chord(driver, [Key.CONTROL], Key.ENTER);
    await driver.wait(until.elementLocated(By.css('.prompter-layer')), 5000);
    await press(driver, Key.ESCAPE);
    await driver.wait(async () => (await driver.findElements(By.css('.prompter-layer'))).length === 0, 5000);

    assert.ok(app.applicationPid());
    await requestClose(profile, 'Stelvane Prompter');
    for (let i = 0; i < 100 && app.applicationPid(); i += 1) await sleep(100);
    assert.equal(app.applicationPid(), null, 'the process ended');
  } finally {
    await app.quit();
    await profile.dispose();
  }
});

test('closing the main window closes the overlay through its own close, which writes its pending preset, and the process ends', TIMEOUT, () =>
  withOverlayApp(async (app, profile) => {
    const { driver } = app;
    await openOverlay(app);
    // A bigger font: its preset write waits a moment, and closing must not lose it.
    await chord(driver, [Key.CONTROL], '=');
    await requestClose(profile, 'Stelvane Prompter');
    for (let i = 0; i < 100 && app.applicationPid(); i += 1) await sleep(100);
    assert.equal(app.applicationPid(), null, 'the process ended');
    const preset = JSON.parse(await query(app, `SELECT preset_json FROM scripts WHERE id = '${SCRIPT_ID}'`));
    assert.equal(preset.fontSize, 60);
  }));
