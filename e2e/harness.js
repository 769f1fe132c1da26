// End-to-end harness: the built application under its own Xvfb (with the
// openbox window manager), driven by
// WebKitWebDriver through selenium-webdriver. Every app gets a fresh profile
// (HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR, ...), so its data folder starts empty.
//
//   const profile = await makeProfile();
//   const app = await startApp(profile);
//   await app.invoke('app:version')          // -> { ok: true, value: '1.1.0' }
//   await app.quit();  await profile.dispose();
import { execFile, spawn } from 'node:child_process';
import { readdirSync, readFileSync, readlinkSync } from 'node:fs';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import webdriver from 'selenium-webdriver';
import http from 'selenium-webdriver/http/index.js';

import { APP_IDENTIFIER } from '../ui/buildConfig.js';

export const ROOT = process.env.SP_ROOT ?? path.resolve(import.meta.dirname, '..');
export const BUILD = process.env.SP_BUILD ?? path.join(ROOT, 'build');
export const EXECUTABLE = path.join(BUILD, 'bin', 'stelvane-prompter');
export const IDENTIFIER = APP_IDENTIFIER;
export const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// --- the display -----------------------------------------------------------

let display;

// One Xvfb per test file (node --test runs each file in its own process).
async function ensureDisplay() {
  if (display) return display;
  // A test file may ask for another screen size before its first profile.
  const screen = process.env.SP_E2E_SCREEN ?? '1920x1080x24';
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', screen, '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const number = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) {
        xvfb.stdio[3].destroy();
        resolve(text.trim());
      }
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
  });
  display = `:${number}`;
  // A window manager: minimising, full screen and focus are its business.
  // Its configuration is the project's, so it grabs none of the keys the
  // application registers as global hotkeys.
  const manager = spawn('openbox', ['--sm-disable', '--config-file', path.join(import.meta.dirname, 'openbox-rc.xml')], {
    env: { ...process.env, DISPLAY: display },
    stdio: 'ignore',
  });
  // Neither keeps the test process alive; both end with it.
  xvfb.unref();
  manager.unref();
  process.on('exit', () => {
    manager.kill();
    xvfb.kill();
  });
  await sleep(300);
  return display;
}

// --- profiles --------------------------------------------------------------

export async function makeProfile() {
  const base = await mkdtemp(path.join(os.tmpdir(), 'sp-e2e-'));
  const home = path.join(base, 'home');
  const dataHome = path.join(base, 'data');
  const runtimeDir = path.join(base, 'run');
  await mkdir(home, { recursive: true });
  await mkdir(dataHome, { recursive: true });
  await mkdir(runtimeDir, { recursive: true, mode: 0o700 });
  const env = {
    ...process.env,
    DISPLAY: await ensureDisplay(),
    HOME: home,
    XDG_DATA_HOME: dataHome,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    XDG_RUNTIME_DIR: runtimeDir,
    WAYLAND_DISPLAY: '',
    GDK_BACKEND: 'x11',
    NO_AT_BRIDGE: '1',
    // A packaged copy takes --automation only with this.
    SP_TEST_AUTOMATION: '1',
  };
  return {
    base,
    env,
    dataFolder: path.join(dataHome, IDENTIFIER),
    dispose: () => rm(base, { recursive: true, force: true, maxRetries: 5 }),
  };
}

// --- WebKitWebDriver -------------------------------------------------------

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

async function waitForPort(port, child) {
  for (let i = 0; i < 100; i += 1) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver ended with ${child.exitCode}`);
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => {
        socket.end();
        resolve(true);
      });
      socket.on('error', () => resolve(false));
    });
    if (open) return;
    await sleep(100);
  }
  throw new Error('WebKitWebDriver did not start');
}

async function startDriver(env, browserOptions) {
  const port = await freePort();
  const child = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  await waitForPort(port, child);
  const executor = new http.Executor(new http.HttpClient(`http://127.0.0.1:${port}`));
  const capabilities = new webdriver.Capabilities({ 'webkitgtk:browserOptions': browserOptions });
  const driver = webdriver.WebDriver.createSession(executor, capabilities);
  await driver.getSession();
  await driver.manage().setTimeouts({ script: 20000 });
  return { driver, child, output: () => output };
}

async function stopDriver({ driver, child }) {
  await driver.quit().catch(() => {});
  child.kill();
  await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.on('exit', resolve)));
}

// Processes started under this profile (found by its unique runtime folder),
// so a test never touches anybody else's.
function profileProcesses(profile) {
  const marker = `XDG_RUNTIME_DIR=${profile.env.XDG_RUNTIME_DIR}\0`;
  const pids = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (`${readFileSync(`/proc/${entry}/environ`, 'latin1')}\0`.includes(marker)) pids.push(Number(entry));
    } catch {
      // gone, or not ours to read
    }
  }
  return pids;
}

/** The profile's processes running the program at `program` (links resolved). */
export function runningFrom(profile, program) {
  return profileProcesses(profile).filter((pid) => {
    try {
      return readlinkSync(`/proc/${pid}/exe`) === program;
    } catch {
      return false;
    }
  });
}

// Gives the profile's processes (the application and its web processes) a
// few seconds to end by themselves, then ends the rest.
async function endProfileProcesses(profile) {
  for (let i = 0; i < 50 && profileProcesses(profile).length > 0; i += 1) await sleep(100);
  for (const pid of profileProcesses(profile)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
}

// --- the application -------------------------------------------------------

/**
 * Starts the application with --automation under a WebDriver session on its
 * main web view, and waits until the document has loaded. `binary` starts
 * another copy of the executable (or a launcher that runs one).
 */
export async function startApp(profile, { args = [], binary = EXECUTABLE } = {}) {
  // The update check 5 s after start asks a closed local port, never the real server.
  const endpoint = args.includes('--update-endpoint') ? [] : ['--update-endpoint', 'http://127.0.0.1:9/latest.json'];
  const session = await startDriver(profile.env, { binary, args: ['--automation', ...endpoint, ...args] });
  const { driver } = session;
  await driver.wait(async () => (await driver.executeScript('return document.readyState')) === 'complete', 20000);
  return {
    driver,
    profile,
    log: session.output,

    /** Runs a command through window.__SHELL__; answers { ok, value } or { ok: false, error }. */
    invoke(cmd, args) {
      return driver.executeAsyncScript(
        `const [cmd, args, done] = arguments;
         window.__SHELL__.invoke(cmd, args).then(
           (value) => done({ ok: true, value: value === undefined ? null : value }),
           (error) => done({ ok: false, error }));`,
        cmd,
        args,
      );
    },

    /** The process id of the profile's running application, or null. */
    applicationPid() {
      return profileProcesses(profile).find((pid) => {
        try {
          return readFileSync(`/proc/${pid}/cmdline`, 'utf8').startsWith(binary);
        } catch {
          return false;
        }
      }) ?? null;
    },

    /** Ends the session; the application closes its window and exits. */
    async quit() {
      await stopDriver(session);
      await endProfileProcesses(profile);
    },
  };
}

/** A plain MiniBrowser (no shell) under WebDriver, for pages outside the application. */
export async function startPlainBrowser(profile) {
  const session = await startDriver(profile.env, { binary: MINIBROWSER, args: ['--automation'] });
  return {
    driver: session.driver,
    async quit() {
      await stopDriver(session);
      await endProfileProcesses(profile);
    },
  };
}

/** Starts the executable once more under the same profile; answers how it ended. */
export function startAgain(profile, args = []) {
  return new Promise((resolve) => {
    const started = Date.now();
    execFile(EXECUTABLE, args, { env: profile.env, timeout: 20000 }, (error, stdout, stderr) => {
      resolve({ code: error ? (error.code ?? error.signal) : 0, stdout, stderr, ms: Date.now() - started });
    });
  });
}

/** Runs a program on the test display and answers what it printed, trimmed; a failure carries its error output. */
export function run(program, args, env) {
  return new Promise((resolve, reject) => {
    execFile(program, args, { env }, (error, stdout, stderr) => (error ? reject(new Error(stderr || error.message)) : resolve(stdout.trim())));
  });
}

/**
 * The X window tree as xwininfo prints it. A window destroyed while xwininfo walks the tree
 * makes it fail with "Bad Window"; the walk is then simply taken again.
 */
async function windowTree(profile) {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return await run('xwininfo', ['-root', '-tree'], profile.env);
    } catch (error) {
      if (attempt >= 5 || !/Bad (Window|Drawable)|Can't query/.test(String(error.message))) throw error;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
}

/** Names of every named window on the test display (window manager frames included). */
export async function windowNames(profile) {
  const tree = await windowTree(profile);
  return [...tree.matchAll(/^\s+0x[0-9a-f]+ "([^"]*)"/gm)].map((match) => match[1]);
}

/** Asks the window manager to close the window with this title, as its close button does. */
export async function requestClose(profile, title) {
  const tree = await windowTree(profile);
  const found = tree.match(new RegExp(`^\\s+(0x[0-9a-f]+) "${title}"`, 'm'));
  if (!found) throw new Error(`no window titled ${title}`);
  await run('python3', [path.join(import.meta.dirname, 'close_window.py'), found[1]], profile.env);
}

/** Runs fn(app) on a freshly started application with a fresh profile, then cleans up. */
export async function withApp(fn, options) {
  const profile = await makeProfile();
  const app = await startApp(profile, options);
  try {
    return await fn(app);
  } finally {
    await app.quit();
    await profile.dispose();
  }
}

/** Waits until the interface has started: its main frame or its error screen is shown. */
export async function interfaceStarted(driver) {
  await driver.wait(
    () => driver.executeScript(`return document.querySelector('.main-frame, [role="alert"]') !== null`),
    20000,
  );
  return driver.executeScript(`const alert = document.querySelector('[role="alert"]'); return alert ? alert.textContent : null`);
}

/** Runs the sqlite3 command-line program on a database file. */
export function sqlite(file, sql) {
  return new Promise((resolve, reject) => {
    // A single script body may be several megabytes.
    execFile('sqlite3', ['-readonly', file, sql], { maxBuffer: 64 * 1024 * 1024 }, (error, stdout, stderr) => {
      if (error) return reject(new Error(stderr || error.message));
      resolve(stdout);
    });
  });
}
