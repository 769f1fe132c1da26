// The desktop shell end to end: the command surface, its origin checks, the
// main window and the single instance.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { existsSync } from 'node:fs';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import {
  ROOT,
  makeProfile,
  requestClose,
  run,
  startAgain,
  startPlainBrowser,
  windowNames,
  withApp,
} from './harness.js';

const TIMEOUT = { timeout: 90000 };

test('window.__SHELL__ carries exactly the command surface', TIMEOUT, () =>
  withApp(async (app) => {
    const shape = await app.driver.executeScript(`
      const shell = window.__SHELL__;
      return {
        keys: Object.keys(shell),
        frozen: Object.isFrozen(shell),
        replaceable: Object.getOwnPropertyDescriptor(window, '__SHELL__').writable,
        isDesktopShell: shell.isDesktopShell,
        window: shell.window,
        origin: location.origin,
      };`);
    assert.deepEqual(shape, {
      keys: ['isDesktopShell', 'window', 'invoke', 'listen', 'emit'],
      frozen: true,
      replaceable: false,
      isDesktopShell: true,
      window: 'main',
      origin: 'app://localhost',
    });
    assert.deepEqual(await app.invoke('app:version'), { ok: true, value: '1.1.0' });
  }));

test('unknown commands and bad arguments fail with clear texts, running nothing', TIMEOUT, () =>
  withApp(async (app) => {
    const cases = [
      ['no_such_command', {}, 'unknown command: no_such_command'],
      ['window:set_fullscreen', { fullscreen: 'yes' }, "window:set_fullscreen: argument 'fullscreen' must be a flag, got text"],
      ['window:set_resizable', {}, "window:set_resizable: argument 'resizable' is missing"],
      ['window:minimize', { label: 'overlay' }, "window:minimize: argument 'label' names no open window: 'overlay'"],
      ['sql:select', { db: 'sqlite:stelvane-prompter.db', query: 7, values: [] }, null],
      ['app:version', 5, 'app:version: arguments must be a record, got number'],
      ['dialog:open', { options: { filters: [{ name: 'Text', extensions: 'txt' }] } },
        "dialog:open: argument 'options.filters[0].extensions' must be a list of texts"],
      ['opener:open_url', { url: 'file:///etc/passwd' }, 'opener:open_url: only http, https and mailto addresses can be opened: file:///etc/passwd'],
      ['event:emit', { event: 'bad name!' }, "event:emit: argument 'event' must be letters, digits and - _ : / only, got 'bad name!'"],
    ];
    for (const [cmd, args, text] of cases) {
      const answer = await app.invoke(cmd, args);
      assert.equal(answer.ok, false, cmd);
      assert.equal(typeof answer.error, 'string', cmd);
      if (text) assert.equal(answer.error, text);
      else assert.match(answer.error, new RegExp(`^${cmd}: argument 'query'`));
    }
    // Nothing ran: the window is still not full screen, still resizable at its size.
    assert.deepEqual(await app.invoke('window:is_fullscreen', {}), { ok: true, value: false });
  }));

test('a window may not emit the core\'s events nor any it has not declared', TIMEOUT, () =>
  withApp(async (app) => {
    const answers = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      const tries = ['window-close-requested', 'voice-update', 'global-shortcut', 'made-up-event'];
      Promise.all(tries.map((event) => window.__SHELL__.emit(event, { label: 'main' }).then(() => 'sent', String))).then(done);`);
    assert.deepEqual(answers, [
      'event:emit: window-close-requested may not be emitted from the main window',
      'event:emit: voice-update may not be emitted from the main window',
      'event:emit: global-shortcut may not be emitted from the main window',
      'event:emit: made-up-event may not be emitted from the main window',
    ]);
    assert.deepEqual(await app.invoke('window:is_minimized', {}), { ok: true, value: false });  // still open, answering
  }));

test('events reach listening windows and stop after unlisten', TIMEOUT, () =>
  withApp(async (app) => {
    const received = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      const seen = [];
      window.__SHELL__.listen('overlay-close-request', (event) => seen.push(event)).then(async (unlisten) => {
        await window.__SHELL__.emit('overlay-close-request', { n: 1 });
        await new Promise((resolve) => setTimeout(resolve, 200));
        unlisten();
        await window.__SHELL__.emit('overlay-close-request', { n: 2 });
        await new Promise((resolve) => setTimeout(resolve, 200));
        done(seen);
      }, (error) => done(['listen failed: ' + error]));`);
    assert.deepEqual(received, [{ event: 'overlay-close-request', payload: { n: 1 } }]);
  }));

test('a page of another origin cannot invoke commands', TIMEOUT, () =>
  withApp(async (app) => {
    const { driver } = app;
    // A sandboxed frame has an opaque origin of its own: the nearest thing to
    // foreign content the application's policy lets into the view.
    await driver.executeScript(`
      const frame = document.createElement('iframe');
      frame.id = 'foreign';
      frame.sandbox = 'allow-scripts';
      frame.srcdoc = '<p>foreign</p>';
      document.body.appendChild(frame);`);
    await driver.wait(() => driver.executeScript(`return document.getElementById('foreign').contentDocument === null`), 5000);
    await driver.switchTo().frame(driver.findElement({ id: 'foreign' }));
    assert.equal(await driver.executeScript('return typeof window.__SHELL__'), 'undefined');
    const answer = await driver.executeAsyncScript(`
      const done = arguments[0];
      const message = JSON.stringify({ kind: 'invoke', cmd: 'window:close', args: {}, key: 'guessed', doc: 'x' });
      window.webkit.messageHandlers.stelvane.postMessage(message).then((text) => done(JSON.parse(text)), (error) => done(String(error)));`);
    assert.deepEqual(answer, { ok: false, error: "refused: the message does not come from the application's own document" });
    await driver.switchTo().defaultContent();
    assert.deepEqual(await app.invoke('app:version'), { ok: true, value: '1.1.0' });  // still open and answering
  }));

test('page script cannot reach the command channel: no handler, no key, nothing runs', TIMEOUT, () =>
  withApp(async (app) => {
    const { driver, profile } = app;
    const target = path.join(profile.base, 'written-by-page-script.txt');
    const seen = await driver.executeAsyncScript(`
      const [target, done] = arguments;
      // Everything page script can watch while the shell works: the texts its
      // JSON functions handle and the details of events on the document.
      const texts = [];
      const { stringify, parse } = JSON;
      JSON.stringify = function (...args) { const text = stringify.apply(this, args); texts.push(String(text)); return text; };
      JSON.parse = function (text, ...rest) { texts.push(String(text)); return parse.call(this, text, ...rest); };
      const record = (event) => texts.push(String(event.detail));
      for (const name of ['stelvane-channel-request', 'stelvane-channel-answer']) document.addEventListener(name, record, true);
      window.__SHELL__.invoke('app:version').then(async (version) => {
        JSON.stringify = stringify;
        JSON.parse = parse;
        const found = texts.join(' ').match(/"key":"([^"]*)"/);
        const key = found ? found[1] : 'unknown';
        const handlers = window.webkit && window.webkit.messageHandlers;
        const message = stringify({ kind: 'invoke', cmd: 'write_text_file', args: { path: target, contents: 'x' }, key, doc: 'page' });
        const post = (name) => handlers && handlers[name]
          ? handlers[name].postMessage(message).then((text) => parse(text), (error) => String(error))
          : Promise.resolve('no handler');
        done({ version, key: found !== null, direct: await post('stelvane'), channel: await post('stelvane-channel') });
      }, (error) => done({ error }));`, target);
    assert.deepEqual(seen, {
      version: '1.1.0',
      key: false,
      direct: { ok: false, error: "refused: the message does not come from the application's own document" },
      channel: 'no handler',
    });
    assert.equal(existsSync(target), false);
    // The shell itself still works after all this.
    assert.deepEqual(await app.invoke('write_text_file', { path: target, contents: 'by the shell' }), { ok: true, value: null });
    assert.equal(await readFile(target, 'utf8'), 'by the shell');
  }));

test('a frame of the document gets no shell and no channel of its own', TIMEOUT, () =>
  withApp(async (app) => {
    const { driver } = app;
    const inside = await driver.executeAsyncScript(`
      const done = arguments[0];
      const frame = document.createElement('iframe');
      frame.src = 'about:blank';
      frame.onload = () => {
        const child = frame.contentWindow;
        const handlers = child.webkit && child.webkit.messageHandlers;
        done({ shell: typeof child.__SHELL__, channel: Boolean(handlers && handlers['stelvane-channel']) });
      };
      document.body.appendChild(frame);`);
    assert.deepEqual(inside, { shell: 'undefined', channel: false });
  }));

test('a lone surrogate in a text argument arrives as U+FFFD; the rest of the text is kept', TIMEOUT, () =>
  withApp(async (app) => {
    const target = path.join(app.profile.base, 'surrogate.txt');
    const cases = [
      ['a\ud800b', 'a\ufffdb'],
      ['\udc00 low first, then a pair \ud83c\udfa4', '\ufffd low first, then a pair \u{1f3a4}'],
      ['ends high \ud83c', 'ends high \ufffd'],
      ['escaped backslash \\ud800 is text', 'escaped backslash \\ud800 is text'],
    ];
    for (const [contents, written] of cases) {
      assert.deepEqual(await app.invoke('write_text_file', { path: target, contents }), { ok: true, value: null }, written);
      assert.equal(await readFile(target, 'utf8'), written);
    }
    // In a command name, too: the failure names it, with U+FFFD.
    assert.deepEqual(await app.invoke('no\udfffsuch'), { ok: false, error: 'unknown command: no\ufffdsuch' });
  }));

test('navigation away from the application origin is refused', TIMEOUT, () =>
  withApp(async (app) => {
    const { driver } = app;
    for (const address of ['file:///etc/hostname', 'data:text/html,<p>x</p>']) {
      await driver.executeScript('location.href = arguments[0]', address);
      await sleep(500);
      assert.equal(await driver.executeScript('return location.href'), 'app://localhost/index.html', address);
    }
    assert.equal(await driver.executeScript('return typeof window.__SHELL__.invoke'), 'function');
  }));

test('the main window opens at 1280 x 800 and cannot shrink below 900 x 600', TIMEOUT, () =>
  withApp(async (app) => {
    const window = app.driver.manage().window();
    const opened = await window.getRect();
    assert.deepEqual([opened.width, opened.height], [1280, 800]);
    assert.equal(await app.driver.getTitle(), 'Stelvane Prompter');
    await window.setRect({ width: 400, height: 300 });
    await sleep(300);
    const shrunk = await window.getRect();
    assert.deepEqual([shrunk.width, shrunk.height], [900, 600]);
  }));

test('a second start brings the running main window to the front and opens no window', TIMEOUT, () =>
  withApp(async (app) => {
    const { driver, profile } = app;
    const state = () =>
      driver.executeScript('return { visibility: document.visibilityState, focused: document.hasFocus() }');
    assert.deepEqual(await app.invoke('window:minimize', {}), { ok: true, value: null });
    await driver.wait(async () => (await state()).visibility === 'hidden', 5000);

    const second = await startAgain(profile);
    assert.equal(second.code, 0, second.stderr);
    await driver.wait(async () => (await state()).visibility === 'visible', 5000);
    assert.deepEqual(await state(), { visibility: 'visible', focused: true });
    assert.deepEqual(await app.invoke('window:is_minimized', {}), { ok: true, value: false });
    const mains = (await windowNames(profile)).filter((name) => name === 'Stelvane Prompter');
    assert.equal(mains.length, 1);
  }));

test('window operations: full screen, resizable, content protection', TIMEOUT, () =>
  withApp(async (app) => {
    const fullscreen = async () => (await app.invoke('window:is_fullscreen', {})).value;
    assert.deepEqual(await app.invoke('window:set_fullscreen', { fullscreen: true }), { ok: true, value: null });
    await app.driver.wait(fullscreen, 5000);
    await app.invoke('window:set_fullscreen', { label: 'main', fullscreen: false });
    await app.driver.wait(async () => !(await fullscreen()), 5000);
    for (const [cmd, args] of [
      ['window:set_resizable', { resizable: false }],
      ['window:set_resizable', { resizable: true }],
      ['window:set_content_protected', { protected: false }],
      ['window:intercept_close', { intercept: true }],
      ['window:show', {}],
      ['window:set_focus', {}],
    ]) {
      assert.deepEqual(await app.invoke(cmd, args), { ok: true, value: null }, cmd);
    }
  }));

// On a bare page: the product's interface answers a close request itself by
// saving and closing, and this is the facility underneath it.
test('an intercepted close request only tells the interface; window:close closes', TIMEOUT, async () => {
  const folder = await mkdtemp(path.join(os.tmpdir(), 'sp-ui-'));
  await writeFile(path.join(folder, 'index.html'), '<!doctype html><title>Stelvane Prompter</title><p>bare</p>');
  try {
    await withApp(async (app) => {
      const { driver, profile } = app;
      await driver.executeAsyncScript(`
        const done = arguments[0];
        window.closeRequests = [];
        window.__SHELL__.listen('window-close-requested', (event) => window.closeRequests.push(event.payload))
          .then(() => window.__SHELL__.invoke('window:intercept_close', { intercept: true }))
          .then(done);`);
      await requestClose(profile, 'Stelvane Prompter');
      await driver.wait(() => driver.executeScript('return window.closeRequests.length > 0'), 5000);
      assert.deepEqual(await driver.executeScript('return window.closeRequests'), [{ label: 'main' }]);
      assert.ok((await windowNames(profile)).includes('Stelvane Prompter'), 'the window stays open');

      // The document goes away with its window, so the answer may not reach it.
      await app.invoke('window:close', {}).catch(() => {});
      for (let i = 0; i < 50 && app.applicationPid(); i += 1) await sleep(100);
      assert.equal(app.applicationPid(), null, 'the last window closed, so the program ended');
    }, { args: ['--ui-dir', folder] });
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
});

test('process:restart starts the program again', TIMEOUT, () =>
  withApp(async (app) => {
    const before = app.applicationPid();
    assert.deepEqual(await app.invoke('process:restart', {}), { ok: true, value: null });
    let after = null;
    for (let i = 0; i < 100 && !after; i += 1) {
      await sleep(100);
      const now = app.applicationPid();
      if (now && now !== before) after = now;
    }
    assert.ok(after, 'a new process started');
    // The new process is the single instance now, with its own main window
    // (a cold web engine on a busy machine takes a while to show it; the old
    // process's window may still be there for a moment, so the window must be
    // the new process's own).
    const windowOfNewProcess = () =>
      run('xdotool', ['search', '--pid', String(after), '--name', '^Stelvane Prompter$'], app.profile.env).then(
        () => true,
        () => false,
      );
    let shown = false;
    for (let i = 0; i < 300 && !shown; i += 1) {
      shown = await windowOfNewProcess();
      if (!shown) await sleep(100);
    }
    assert.ok(shown, 'the new process shows its main window');
  }));

test('--ui-dir serves the interface from a folder, still from the application origin', TIMEOUT, async () => {
  const folder = await mkdtemp(path.join(os.tmpdir(), 'sp-ui-'));
  await writeFile(path.join(folder, 'index.html'), '<!doctype html><title>Stelvane Prompter</title><p id="probe">from disk</p>');
  try {
    await withApp(async (app) => {
      const page = await app.driver.executeScript(
        `return [location.href, document.getElementById('probe').textContent, window.__SHELL__.isDesktopShell]`,
      );
      assert.deepEqual(page, ['app://localhost/index.html', 'from disk', true]);
      // This page never loads the library: start-up alone creates no data folder.
      assert.equal(existsSync(app.profile.dataFolder), false);
    }, { args: ['--ui-dir', folder] });
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
});

test('when the application cannot be built it says so and exits with a failure', TIMEOUT, async () => {
  const profile = await makeProfile();
  try {
    const cases = [
      [{ ...profile.env, DISPLAY: ':9999' }, 'cannot open the display'],
      // A file where the single-instance guard's folder belongs.
      [{ ...profile.env, XDG_RUNTIME_DIR: path.join(profile.base, 'home', 'not-a-folder') }, 'cannot create'],
    ];
    await writeFile(path.join(profile.base, 'home', 'not-a-folder'), '');
    for (const [env, reason] of cases) {
      const ended = await startAgain({ env });
      assert.notEqual(ended.code, 0);
      assert.match(ended.stderr, new RegExp(`^error while running Stelvane Prompter: ${reason}`));
    }
  } finally {
    await profile.dispose();
  }
});

test('outside the desktop app the interface shows the error screen', TIMEOUT, async () => {
  // The built interface served as an ordinary web page, opened in a plain browser.
  const dist = path.join(ROOT, 'ui', 'dist');
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
  const server = createServer(async (request, response) => {
    const file = path.join(dist, new URL(request.url, 'http://x').pathname.replace(/^\/$/, '/index.html'));
    try {
      const body = await readFile(file);
      response.writeHead(200, { 'content-type': types[path.extname(file)] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const profile = await makeProfile();
  const browser = await startPlainBrowser(profile);
  try {
    await browser.driver.get(`http://127.0.0.1:${server.address().port}/index.html`);
    await browser.driver.wait(
      () => browser.driver.executeScript(`return document.querySelector('[role="alert"]') !== null`),
      20000,
    );
    const screen = await browser.driver.executeScript(`
      const alert = document.querySelector('[role="alert"]');
      return { heading: alert.querySelector('h1').textContent, text: alert.querySelector('p').textContent };`);
    assert.deepEqual(screen, {
      heading: "Stelvane Prompter couldn't start",
      text: 'Your scripts are safe. Please restart the app. Details: Stelvane Prompter must run inside the desktop app.',
    });
  } finally {
    await browser.quit();
    server.close();
    await profile.dispose();
  }
});
