// The camera overlay's window end to end, on a bare page so that only the
// core's facility is under test: the window itself (hidden, borderless, above
// the others), its geometry, click-through, its authority and how it ends.
import assert from 'node:assert/strict';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { requestClose, run, withApp } from './harness.js';

const TIMEOUT = { timeout: 120000 };
const TITLE = 'Overlay under test';

// Every mouse press lands in window.presses (a script file: the policy allows no inline script), so a test sees which window a click reached.
const PAGE = `<!doctype html><title>Stelvane Prompter</title>
<style>html, body { margin: 0; width: 100%; height: 100%; }</style>
<p>bare</p>
<script src="presses.js"></script>`;
const PRESSES = `window.presses = [];
addEventListener('mousedown', () => window.presses.push(location.hash || 'main'));`;

async function withBarePage(fn) {
  const folder = await mkdtemp(path.join(os.tmpdir(), 'sp-ui-'));
  await writeFile(path.join(folder, 'index.html'), PAGE);
  await writeFile(path.join(folder, 'presses.js'), PRESSES);
  try {
    await withApp(fn, { args: ['--ui-dir', folder] });
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}

/** The overlay's X window id, or null while it has none (hidden and never shown). */
async function windowId(profile) {
  try {
    return (await run('xwininfo', ['-name', TITLE], profile.env)).match(/Window id: (0x[0-9a-f]+)/)[1];
  } catch {
    return null;
  }
}

/** Opens the overlay from the main window and switches the driver to it; answers both handles. */
async function openOverlay(app, scriptId = 'a b/c') {
  const { driver } = app;
  const main = await driver.getWindowHandle();
  assert.deepEqual(await app.invoke('window:open_overlay', { scriptId, title: TITLE }), { ok: true, value: 'opened' });
  let overlay;
  await driver.wait(async () => {
    overlay = (await driver.getAllWindowHandles()).find((handle) => handle !== main);
    return overlay !== undefined;
  }, 10000, 'the overlay is not a browsing context of the session');
  await driver.switchTo().window(overlay);
  await driver.wait(async () => (await driver.executeScript('return document.readyState')) === 'complete', 10000);
  return { main, overlay };
}

test('the overlay opens once, hidden on its route, borderless, above the others, with only what it needs', TIMEOUT, () =>
  withBarePage(async (app) => {
    const { driver, profile } = app;
    assert.equal((await app.invoke('sql:load', { db: 'sqlite:stelvane-prompter.db' })).ok, true);
    const { main } = await openOverlay(app);
    assert.deepEqual(await driver.executeScript('return [window.__SHELL__.window, location.hash]'), ['overlay', '#overlay/a%20b%2Fc']);
    const visible = async () => {
      try {
        return (await run('xwininfo', ['-name', TITLE], profile.env)).includes('IsViewable');
      } catch {
        return false;  // not even realised yet
      }
    };
    assert.equal(await visible(), false, 'hidden until its document shows it');

    const monitors = await app.invoke('monitor:list', {});
    assert.equal(monitors.ok, true);
    assert.deepEqual(monitors.value.map(({ x, y, width, height, scale }) => ({ x, y, width, height, scale })), [
      { x: 0, y: 0, width: 1920, height: 1080, scale: 1 },
    ]);

    for (const [cmd, args] of [
      ['window:set_position', { x: 300, y: 40 }],
      ['window:set_size', { width: 640, height: 120 }],
      ['window:show', {}],
    ]) {
      assert.deepEqual(await app.invoke(cmd, args), { ok: true, value: null }, cmd);
    }
    await driver.wait(visible, 5000);
    await driver.wait(async () => (await app.invoke('window:outer_position', {})).value?.x === 300, 5000);
    assert.deepEqual((await app.invoke('window:outer_position', {})).value, { x: 300, y: 40 });
    assert.deepEqual((await app.invoke('window:outer_size', {})).value, { width: 640, height: 120 }, 'no frame around it');
    assert.deepEqual(await app.invoke('window:scale_factor', {}), { ok: true, value: 1 });

    const properties = await run('xprop', ['-name', TITLE, '_NET_WM_STATE', '_MOTIF_WM_HINTS'], profile.env);
    assert.match(properties, /_NET_WM_STATE\(ATOM\) = .*_NET_WM_STATE_ABOVE/);
    assert.match(properties, /_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = 0x2, 0x0, 0x0/, 'no decorations');

    // The library the main window loaded, reached by name without loading it again.
    assert.deepEqual(await app.invoke('sql:select', { db: 'sqlite:stelvane-prompter.db', query: 'SELECT 1 AS one', values: [] }), {
      ok: true,
      value: [{ one: 1 }],
    });
    for (const [cmd, args] of [
      ['export_scripts', { dir: '/tmp', ext: 'txt', files: [] }],
      ['window:open_overlay', {}],
      ['process:restart', {}],
    ]) {
      assert.deepEqual(await app.invoke(cmd, args), { ok: false, error: `${cmd} is not allowed in the overlay window` });
    }
    assert.deepEqual(await app.invoke('window:minimize', { label: 'main' }), {
      ok: false,
      error: "window:minimize: argument 'label' names another window than the calling overlay window",
    });
    assert.deepEqual(await app.invoke('window:start_move_drag', {}), { ok: false, error: 'no mouse button is held in the window' });
    assert.deepEqual(await app.invoke('window:start_resize_drag', { edge: 'Up' }), {
      ok: false,
      error: "window:start_resize_drag: argument 'edge' must be North, NorthEast, East, SouthEast, South, SouthWest, West or NorthWest",
    });

    await driver.switchTo().window(main);
    assert.deepEqual(await app.invoke('window:open_overlay', { scriptId: 'other' }), { ok: true, value: 'focused' });
    assert.equal((await driver.getAllWindowHandles()).length, 2, 'still one overlay');
  }));

test('click-through lets an xdotool click reach the window beneath, and turning it off takes clicks again', TIMEOUT, () =>
  withBarePage(async (app) => {
    const { driver, profile } = app;
    const { main: mainHandle, overlay: overlayHandle } = await openOverlay(app);
    await driver.switchTo().window(mainHandle);
    const main = (await app.invoke('window:outer_position', {})).value;
    await driver.switchTo().window(overlayHandle);
    // Over the main window's page, well below its title bar.
    await app.invoke('window:set_position', { x: main.x + 100, y: main.y + 150 });
    await app.invoke('window:set_size', { width: 500, height: 120 });
    await app.invoke('window:show', {});
    await driver.wait(async () => (await app.invoke('window:outer_position', {})).value?.y === main.y + 150, 5000);
    const id = await windowId(profile);
    const inputRectangles = async () => Number(await run('python3', [path.join(import.meta.dirname, 'input_shape.py'), id], profile.env));

    const clickAt = async () => {
      await run('xdotool', ['mousemove', String(main.x + 300), String(main.y + 200)], profile.env);
      await sleep(200);
      await run('xdotool', ['click', '1'], profile.env);
      await sleep(300);
    };
    const presses = async (handle) => {
      await driver.switchTo().window(handle);
      return driver.executeScript('return window.presses.splice(0)');
    };

    assert.equal(await inputRectangles(), 1, 'the whole window takes the pointer');
    await clickAt();
    assert.deepEqual(await presses(overlayHandle), ['#overlay/a%20b%2Fc']);
    assert.deepEqual(await presses(mainHandle), []);

    await driver.switchTo().window(overlayHandle);
    assert.deepEqual(await app.invoke('window:set_ignore_cursor', { ignore: true }), { ok: true, value: null });
    assert.equal(await inputRectangles(), 0, 'an empty input shape');
    await clickAt();
    assert.deepEqual(await presses(mainHandle), ['main']);
    assert.deepEqual(await presses(overlayHandle), []);

    await app.invoke('window:set_ignore_cursor', { ignore: false });
    assert.equal(await inputRectangles(), 1);
    await clickAt();
    assert.deepEqual(await presses(overlayHandle), ['#overlay/a%20b%2Fc']);
  }));

test('a press held in the overlay hands it to the window manager, which moves and resizes the window with the pointer', TIMEOUT, () =>
  withBarePage(async (app) => {
    const { driver, profile } = app;
    await openOverlay(app);
    await app.invoke('window:set_position', { x: 200, y: 100 });
    await app.invoke('window:set_size', { width: 500, height: 120 });
    await app.invoke('window:show', {});
    await driver.wait(async () => (await app.invoke('window:outer_position', {})).value?.x === 200, 5000);

    const xdotool = (...args) => run('xdotool', args, profile.env);
    await xdotool('mousemove', '300', '150');
    await sleep(200);
    await xdotool('mousedown', '1');
    await sleep(300);
    assert.deepEqual(await app.invoke('window:start_move_drag', {}), { ok: true, value: null });
    for (const [x, y] of [[350, 200], [400, 250], [420, 270]]) {
      await sleep(150);
      await xdotool('mousemove', String(x), String(y));
    }
    await sleep(200);
    await xdotool('mouseup', '1');
    await driver.wait(async () => (await app.invoke('window:outer_position', {})).value?.x === 320, 5000);
    assert.deepEqual((await app.invoke('window:outer_position', {})).value, { x: 320, y: 220 });
    // The press went to the window manager with the drag: nothing is held any more.
    assert.deepEqual(await app.invoke('window:start_move_drag', {}), { ok: false, error: 'no mouse button is held in the window' });

    // From the bottom-right corner (now at 820, 340), the window manager resizes it.
    await xdotool('mousemove', '816', '336');
    await sleep(200);
    await xdotool('mousedown', '1');
    await sleep(300);
    assert.deepEqual(await app.invoke('window:start_resize_drag', { edge: 'SouthEast' }), { ok: true, value: null });
    for (const [x, y] of [[850, 360], [900, 380], [916, 386]]) {
      await sleep(150);
      await xdotool('mousemove', String(x), String(y));
    }
    await sleep(200);
    await xdotool('mouseup', '1');
    await driver.wait(async () => (await app.invoke('window:outer_size', {})).value?.width === 600, 5000);
    assert.deepEqual((await app.invoke('window:outer_size', {})).value, { width: 600, height: 170 });
    assert.deepEqual((await app.invoke('window:outer_position', {})).value, { x: 320, y: 220 }, 'the top-left corner stays');
  }));

test('closing the main window ends the process even while the overlay stays open', TIMEOUT, () =>
  withBarePage(async (app) => {
    const { driver, profile } = app;
    await openOverlay(app);
    // An overlay that never closes by itself: its close requests only reach its document.
    await app.invoke('window:intercept_close', { intercept: true });
    await app.invoke('window:show', {});
    const pid = app.applicationPid();
    assert.ok(pid);
    await requestClose(profile, 'Stelvane Prompter');
    for (let i = 0; i < 100 && app.applicationPid(); i += 1) await sleep(100);
    assert.equal(app.applicationPid(), null, 'the process ended');
    await driver.getAllWindowHandles().catch(() => {});
  }));
