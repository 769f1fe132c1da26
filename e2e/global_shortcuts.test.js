// Global hotkeys end to end: real key grabs on the test display, keys pressed
// with xdotool while another program has the focus, and a second X client
// (grab_key.py) holding a combination as another program would.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import path from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { makeProfile, run } from './harness.js';
import { startLibrary } from './library.js';

const TIMEOUT = { timeout: 120000 };
const ACCELERATOR = 'CommandOrControl+Alt+P';

async function withLibrary(fn) {
  const profile = await makeProfile();
  const app = await startLibrary(profile);
  try {
    await fn(app);
  } finally {
    await app.quit();
    await profile.dispose();
  }
}

/** Another program grabbing Ctrl+Alt+P; answers whether the X server let it, and its end. */
async function grabElsewhere(env) {
  const child = spawn('python3', [path.join(import.meta.dirname, 'grab_key.py'), 'p'], { env, stdio: ['pipe', 'pipe', 'inherit'] });
  const answer = await new Promise((resolve, reject) => {
    child.stdout.once('data', (chunk) => resolve(String(chunk).trim()));
    child.on('error', reject);
  });
  const release = () => new Promise((resolve) => {
    if (child.exitCode !== null) return resolve();
    child.on('exit', resolve);
    child.stdin.end();
  });
  if (answer !== 'grabbed') await release();
  return { answer, release };
}

test('a hotkey pressed in another program reaches the window that registered it: one press, one release', TIMEOUT, () =>
  withLibrary(async (app) => {
    const { driver, profile } = app;
    await driver.executeAsyncScript(`
      const done = arguments[0];
      window.hotkeyEvents = [];
      window.__SHELL__.listen('global-shortcut', (event) => window.hotkeyEvents.push(event.payload)).then(() => done());`);
    assert.deepEqual(await app.invoke('global_shortcut:register', { accelerator: ACCELERATOR }), { ok: true, value: null });

    const other = spawn('xmessage', ['-title', 'sp-other-program', 'another program'], { env: profile.env, stdio: 'ignore' });
    try {
      await run('xdotool', ['search', '--sync', '--name', '^sp-other-program$', 'windowactivate', '--sync'], profile.env);
      assert.equal(await run('xdotool', ['getactivewindow', 'getwindowname'], profile.env), 'sp-other-program');

      // Held shorter than the keyboard's repeat delay: exactly one press.
      await run('xdotool', ['keydown', 'ctrl+alt+p'], profile.env);
      await sleep(150);
      await run('xdotool', ['keyup', 'ctrl+alt+p'], profile.env);
      await driver.wait(() => driver.executeScript('return window.hotkeyEvents.length >= 2'), 5000);
      await sleep(300);  // nothing else follows
      assert.deepEqual(await driver.executeScript('return window.hotkeyEvents'), [
        { accelerator: ACCELERATOR, state: 'pressed' },
        { accelerator: ACCELERATOR, state: 'released' },
      ]);
      assert.equal(await run('xdotool', ['getactivewindow', 'getwindowname'], profile.env), 'sp-other-program');

      // Held past the repeat delay: presses may repeat, the release comes once, at the end.
      await driver.executeScript('window.hotkeyEvents = []');
      await run('xdotool', ['keydown', 'ctrl+alt+p'], profile.env);
      await sleep(1500);
      await run('xdotool', ['keyup', 'ctrl+alt+p'], profile.env);
      await driver.wait(() => driver.executeScript(`return window.hotkeyEvents.some((e) => e.state === 'released')`), 5000);
      await sleep(300);
      const held = await driver.executeScript('return window.hotkeyEvents.map((e) => e.state)');
      assert.equal(held.at(-1), 'released');
      assert.deepEqual(held.slice(0, -1).filter((state) => state !== 'pressed'), [], held.join());
      assert.ok(held.length > 2, 'the repeated presses arrive too');
    } finally {
      other.kill();
    }
  }));

test('a combination held by another program fails with its name; unregistering frees ours', TIMEOUT, () =>
  withLibrary(async (app) => {
    const env = app.profile.env;
    const elsewhere = await grabElsewhere(env);
    assert.equal(elsewhere.answer, 'grabbed');
    assert.deepEqual(await app.invoke('global_shortcut:register', { accelerator: ACCELERATOR }), {
      ok: false,
      error: "global_shortcut:register: cannot register 'CommandOrControl+Alt+P': another program holds this key combination",
    });
    await elsewhere.release();

    assert.deepEqual(await app.invoke('global_shortcut:register', { accelerator: 'Alt+Bogus' }), {
      ok: false,
      error: "global_shortcut:register: unknown key 'Bogus' in accelerator 'Alt+Bogus'",
    });
    assert.deepEqual(await app.invoke('global_shortcut:register', { accelerator: ACCELERATOR }), { ok: true, value: null });
    assert.equal((await grabElsewhere(env)).answer, 'refused', 'we hold it now');

    assert.deepEqual(await app.invoke('global_shortcut:unregister_all', {}), { ok: true, value: null });
    const after = await grabElsewhere(env);
    assert.equal(after.answer, 'grabbed', 'no key is left grabbed');
    await after.release();
  }));

test('a window that closes leaves none of its combinations grabbed', TIMEOUT, () =>
  withLibrary(async (app) => {
    const { driver } = app;
    const main = await driver.getWindowHandle();
    assert.equal((await app.invoke('window:open_overlay', {})).ok, true);
    let overlay;
    await driver.wait(async () => (overlay = (await driver.getAllWindowHandles()).find((h) => h !== main)) !== undefined, 10000);
    await driver.switchTo().window(overlay);
    await driver.wait(async () => (await driver.executeScript('return document.readyState')) === 'complete', 10000);
    assert.deepEqual(await app.invoke('global_shortcut:register', { accelerator: ACCELERATOR }), { ok: true, value: null });
    assert.equal((await grabElsewhere(app.profile.env)).answer, 'refused', 'the overlay holds it');

    await driver.switchTo().window(main);
    assert.deepEqual(await app.invoke('window:close', { label: 'overlay' }), { ok: true, value: null });
    await driver.wait(async () => (await driver.getAllWindowHandles()).length === 1, 5000);
    const after = await grabElsewhere(app.profile.env);
    assert.equal(after.answer, 'grabbed', 'released with its window');
    await after.release();
  }));

test('content protection is refused as unsupported, and says so up front', TIMEOUT, () =>
  withLibrary(async (app) => {
    assert.deepEqual(await app.invoke('window:content_protection_supported', {}), { ok: true, value: false });
    assert.deepEqual(await app.invoke('window:set_content_protected', { protected: true }), {
      ok: false,
      error: 'content protection is not supported on this platform',
    });
    assert.deepEqual(await app.invoke('window:set_content_protected', { protected: false }), { ok: true, value: null });
  }));
