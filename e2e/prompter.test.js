// The prompter in the running application: opened with Ctrl+Enter on a
// script of the real library, driven with keys through WebDriver, its
// scrolling read from what the web engine lays out and draws.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';

import { makeProfile, run } from './harness.js';
import { By, Key, until, chord, storeScriptWithPreset, press, row, startLibrary } from './library.js';
import { VOICE_DATA, startVirtualMic } from './virtual_mic.js';

const TIMEOUT = { timeout: 180000 };
const SCRIPT_ID = '20000000-0000-4000-8000-000000000001';
// The reader's settings for every test: no countdown, the window left as it is.
const APPEARANCE = JSON.stringify({ countdownSec: 0, fullscreen: false, hideFromScreenShare: false });

/** Opens the prompter on a script with `body` and its own preset `preset`; `env` is added to the application's. */
async function withPrompter(body, preset, fn, { appearance = APPEARANCE, env = {} } = {}) {
  const profile = await makeProfile();
  Object.assign(profile.env, env);
  const app = await startLibrary(profile, { 'ui.language': 'en', 'prompter.appearance': appearance });
  try {
    await storeScriptWithPreset(app, { id: SCRIPT_ID, title: 'Prompter test', body, preset });
    const { driver } = app;
    await (await row(driver, 'Prompter test')).click();
    await chord(driver, [Key.CONTROL], Key.ENTER);
    await driver.wait(until.elementLocated(By.css('.prompter-layer .prompter-text [data-w]')), 10000);
    await sleep(500);
    await fn(app, driver);
  } finally {
    await app.quit();
    await profile.dispose();
  }
}

const words = (count) => Array.from({ length: count }, (_, k) => (k % 12 === 11 ? `word${k}.` : `word${k}`)).join(' ');
const badges = (driver) => driver.executeScript(`return [...document.querySelectorAll('.stage-badge')].map((b) => b.textContent)`);
const toastText = (driver) => driver.executeScript(`return document.querySelector('.toast-region').textContent`);
const playLabel = (driver) => driver.executeScript(`return document.querySelector('.stage-button--play').textContent`);

/** Seconds from now until the end badge shows. */
async function secondsToEnd(driver, limitMs) {
  const started = Date.now();
  await driver.wait(async () => (await badges(driver)).some((text) => text.startsWith('End of script')), limitMs);
  return (Date.now() - started) / 1000;
}

/** The first word of the line at the reading band, or word `index`, and how far its top sits from the band. */
function wordAtBand(driver, index = null) {
  return driver.executeScript(
    `const band = document.querySelector('.stage-band').getBoundingClientRect().top;
     const all = [...document.querySelectorAll('.prompter-text [data-w]')];
     const pick = arguments[0] === null ? all.find((w) => Math.abs(w.getBoundingClientRect().top - band) < 1) : all[arguments[0]];
     return pick ? { index: Number(pick.dataset.w), gap: pick.getBoundingClientRect().top - band } : null;`,
    index,
  );
}

test('steady mode reaches the end in the time the speed gives and shows the end badge', TIMEOUT, async () => {
  // 61 words at 300 wpm: the last word reaches the band after 60 words, 12 s.
  await withPrompter(words(61), { speedWpm: 300, mode: 'steady', fontSize: 56 }, async (app, driver) => {
    await press(driver, Key.SPACE);
    const seconds = await secondsToEnd(driver, 30000);
    assert.ok(seconds > 10.5 && seconds < 14.5, `ended after ${seconds} s`);
    assert.deepEqual(await badges(driver), ['End of script — Home to start again']);
    assert.equal(await playLabel(driver), 'Play');
    // Restart hides the badge again.
    await press(driver, Key.HOME);
    await sleep(300);
    assert.deepEqual(await badges(driver), []);
  });
});

test('timed mode finishes in the set minutes', TIMEOUT, async () => {
  const appearance = JSON.stringify({ ...JSON.parse(APPEARANCE), timedMinutes: 0.5 });
  await withPrompter(
    words(200),
    { mode: 'timed', fontSize: 56 },
    async (app, driver) => {
      await press(driver, Key.SPACE);
      const seconds = await secondsToEnd(driver, 60000);
      assert.ok(seconds > 29 && seconds < 32.5, `ended after ${seconds} s`);
    },
    { appearance },
  );
});

test('a larger font keeps the line being read at the band', TIMEOUT, async () => {
  await withPrompter(words(400), { speedWpm: 400, mode: 'steady', fontSize: 48 }, async (app, driver) => {
    await press(driver, Key.SPACE);
    await sleep(6000);
    await press(driver, Key.SPACE);
    // A sentence jump brings a line's top to the band.
    await press(driver, Key.ARROW_RIGHT);
    await sleep(600);
    const before = await wordAtBand(driver);
    assert.ok(before !== null && before.index > 20, `the band holds ${JSON.stringify(before)}`);
    await chord(driver, [Key.CONTROL], '=');
    await sleep(800);
    const after = await wordAtBand(driver, before.index);
    assert.ok(Math.abs(after.gap) <= 1, `word ${before.index} sits ${after.gap} px from the band`);
    const size = await driver.executeScript(`return getComputedStyle(document.querySelector('.prompter-text')).fontSize`);
    assert.equal(size, '52px');
  });
});

test('while locked only the pass-through keys work; the rest say how to unlock', TIMEOUT, async () => {
  await withPrompter(words(300), { speedWpm: 140, mode: 'steady' }, async (app, driver) => {
    await chord(driver, [Key.CONTROL], 'l');
    await sleep(200);
    assert.deepEqual(await badges(driver), ['Locked — Ctrl + L to unlock']);
    await press(driver, Key.ESCAPE);
    await sleep(200);
    assert.equal(await toastText(driver), 'Controls are locked. Press Ctrl + L to unlock.');
    assert.equal(await driver.executeScript(`return document.querySelector('.prompter-layer') !== null`), true);
    await press(driver, Key.SPACE);
    await sleep(300);
    assert.equal(await playLabel(driver), 'Pause');
    await chord(driver, [Key.CONTROL], 'l');
    await sleep(200);
    assert.deepEqual(await badges(driver), []);
  });
});

test('Ctrl+L in a 1280×800 window leaves it 1280×800', TIMEOUT, async () => {
  await withPrompter(words(100), { mode: 'steady' }, async (app, driver) => {
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await sleep(800);
    const before = await driver.manage().window().getRect();
    await chord(driver, [Key.CONTROL], 'l');
    await sleep(800);
    const locked = await driver.manage().window().getRect();
    assert.deepEqual([locked.width, locked.height], [before.width, before.height]);
    assert.deepEqual([before.width, before.height], [1280, 800]);
    await chord(driver, [Key.CONTROL], 'l');
    await sleep(800);
    const unlocked = await driver.manage().window().getRect();
    assert.deepEqual([unlocked.width, unlocked.height], [1280, 800]);
  });
});

/** Runs fn(env, stop) with a private sound server whose microphone plays what is played into it. */
async function withVirtualMic(fn) {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'sp-e2e-mic-'));
  const stop = () => new Promise((resolve) => execFile(path.join(VOICE_DATA, 'virtual_mic.sh'), ['stop', dir], () => resolve()));
  const { lines, lifeline } = await startVirtualMic(dir);
  try {
    const env = Object.fromEntries(lines.trim().split('\n').map((line) => line.split(/=(.*)/s).slice(0, 2)));
    await fn(env, dir, stop);
  } finally {
    await stop();
    lifeline.destroy();
    await rm(dir, { recursive: true, force: true });
  }
}

const READING =
  'Welcome to the spring concert of the city choir. ' +
  'Tonight we sing music from four centuries. ' +
  'Please switch off your phones and enjoy the evening.';

/**
 * From now on, every 50 ms: the highlighted word (by the box it covers), the
 * text column's shift and the stage's badges, in window.__samples.
 */
function sampleStage(driver) {
  return driver.executeScript(`
    window.__samples = [];
    const words = [...document.querySelectorAll('.prompter-text [data-w]')];
    const column = document.querySelector('.prompter-text');
    const highlight = document.querySelector('.pw-word-hl');
    setInterval(() => {
      const box = highlight.hidden ? null : highlight.getBoundingClientRect();
      const word = box && words.findIndex((w) => {
        const r = w.getBoundingClientRect();
        return Math.abs(r.top - box.top) < 2 && Math.abs(r.left - 4 - box.left) < 2;
      });
      const badges = [...document.querySelectorAll('.stage-badge')].map((b) => b.textContent);
      window.__samples.push({ word, shift: new DOMMatrix(getComputedStyle(column).transform).m42, badges });
    }, 50);`);
}

/** Synthesises `text` into `dir`/`name`.wav; its path. */
async function say(dir, name, text) {
  const wav = path.join(dir, `${name}.wav`);
  await new Promise((resolve, reject) =>
    execFile(path.join(VOICE_DATA, 'say.sh'), [text, wav], (error) => (error ? reject(error) : resolve())),
  );
  return wav;
}

/** Plays a recording into the virtual microphone, to its end. */
async function play(env, wav) {
  const player = spawn('paplay', [wav], { env: { ...process.env, ...env }, stdio: 'ignore' });
  await new Promise((resolve) => player.on('exit', resolve));
}

/** Starts voice-follow and waits until the core's run has had time to open the microphone. */
async function startFollowing(driver) {
  await press(driver, Key.SPACE);
  await driver.wait(until.elementLocated(By.css('.voice-badge--silent')), 20000);
  // The badge shows at once; the core still prepares the run (models, stream) for a moment.
  await sleep(6000);
  assert.equal(await playLabel(driver), 'Pause', `the run did not start: ${await toastText(driver)}`);
}

test('voice-follow moves the highlight word by word and the text never back; the end stops the microphone', TIMEOUT, async () => {
  await withVirtualMic(async (env, dir) => {
    const wav = await say(dir, 'reading', READING);
    await withPrompter(
      READING,
      { mode: 'voice' },
      async (app, driver) => {
        await startFollowing(driver);
        await driver.executeAsyncScript(`
          const done = arguments[arguments.length - 1];
          window.__levelsAfterEnd = 0;
          window.__SHELL__.listen('voice-level', () => {
            if (document.querySelector('.stage-button--play').textContent === 'Play') window.__levelsAfterEnd += 1;
          });
          done();`);
        await sampleStage(driver);
        await play(env, wav);
        await driver.wait(async () => (await playLabel(driver)) === 'Play', 10000, 'the end did not stop playing');
        await driver.executeScript(`window.__levelsAfterEnd = 0`);
        await sleep(1500);
        const samples = await driver.executeScript('return window.__samples');
        const highlighted = [...new Set(samples.map((sample) => sample.word).filter((word) => word !== null && word >= 0))];
        assert.ok(highlighted.length >= 8, `only words ${highlighted.join(', ')} were highlighted`);
        highlighted.forEach((word, i) => assert.ok(i === 0 || word > highlighted[i - 1], `the highlight went back to ${word}`));
        samples.forEach((sample, i) =>
          assert.ok(i === 0 || sample.shift <= samples[i - 1].shift + 0.5, `the text moved back at sample ${i}`),
        );
        assert.equal(await driver.executeScript('return window.__levelsAfterEnd'), 0);
        assert.equal(await driver.executeScript(`return document.querySelector('.voice-badge') === null`), true);
      },
      { env: { PULSE_SERVER: env.PULSE_SERVER } },
    );
  });
});

const TALK =
  'Good evening and welcome to the annual meeting of the harbour society. ' +
  'It is a pleasure to see so many familiar faces in the room tonight. ' +
  'Our agenda is short, but there are a few important decisions to make. ' +
  'First, we will review the accounts for the past year. ' +
  'Then we will vote on the plan to repair the old stone pier.';
const SENTENCE_STARTS = [0, 12, 26, 39, 49];

test('a click on a word while following moves the place there, says so, and following goes on from it', TIMEOUT, async () => {
  await withVirtualMic(async (env, dir) => {
    const first = await say(dir, 'first', 'Good evening and welcome to the annual meeting of the harbour society.');
    const last = await say(dir, 'last', 'Then we will vote on the plan to repair the old stone pier.');
    await withPrompter(
      TALK,
      { mode: 'voice' },
      async (app, driver) => {
        await startFollowing(driver);
        await sampleStage(driver);
        await play(env, first);
        await sleep(1000);
        const clicked = await driver.executeScript('return window.__samples.length');
        await (await driver.findElement(By.css(`.prompter-text [data-w="${SENTENCE_STARTS[4]}"]`))).click();
        await sleep(1500);
        await play(env, last);
        await sleep(1500);
        const samples = await driver.executeScript('return window.__samples');
        const before = samples.slice(0, clicked).map((sample) => sample.word);
        assert.ok(Math.max(...before) >= 9, `the first sentence was not followed: ${before.join(', ')}`);
        assert.ok(
          samples.slice(clicked).some((sample) => sample.badges.includes('Following you from here')),
          'the stage never said it follows from the clicked word',
        );
        const after = samples.slice(clicked + 40);
        const highlighted = after.map((sample) => sample.word).filter((word) => word !== null && word >= 0);
        assert.ok(highlighted.every((word) => word >= SENTENCE_STARTS[4]), `the highlight went back: ${highlighted.join(', ')}`);
        assert.ok(highlighted.at(-1) >= 59, `following did not go on from the clicked word: ${highlighted.join(', ')}`);
        after.forEach((sample, i) =>
          assert.ok(i === 0 || sample.shift <= after[i - 1].shift + 0.5, `the text was pulled back at sample ${i}`),
        );
      },
      { env: { PULSE_SERVER: env.PULSE_SERVER } },
    );
  });
});

test('with "Follow me back when I repeat", starting a sentence again takes the place back to it', TIMEOUT, async () => {
  await withVirtualMic(async (env, dir) => {
    const second = 'It is a pleasure to see so many familiar faces in the room tonight.';
    const wav = await say(dir, 'retake', `Good evening and welcome to the annual meeting of the harbour society. ${second} ${second}`);
    const appearance = JSON.stringify({ ...JSON.parse(APPEARANCE), followRetakes: true });
    await withPrompter(
      TALK,
      { mode: 'voice' },
      async (app, driver) => {
        await startFollowing(driver);
        await sampleStage(driver);
        await play(env, wav);
        await sleep(1500);
        const words = (await driver.executeScript('return window.__samples'))
          .map((sample) => sample.word)
          .filter((word) => word !== null && word >= 0);
        const end = words.findIndex((word) => word >= SENTENCE_STARTS[2] - 3);
        assert.ok(end >= 0, `the second sentence was not followed to its end: ${words.join(', ')}`);
        const back = words.slice(end).find((word) => word < SENTENCE_STARTS[2] - 3);
        assert.ok(back !== undefined && back <= SENTENCE_STARTS[1] + 5, `the place did not go back: ${words.join(', ')}`);
      },
      { appearance, env: { PULSE_SERVER: env.PULSE_SERVER } },
    );
  });
});

test('a microphone lost while following stops playing and says why', TIMEOUT, async () => {
  await withVirtualMic(async (env, dir, stopMic) => {
    await withPrompter(
      READING,
      { mode: 'voice' },
      async (app, driver) => {
        await startFollowing(driver);
        await stopMic();
        await driver.wait(async () => (await playLabel(driver)) === 'Play', 20000, 'still playing after the microphone went');
        assert.equal(await toastText(driver), "The microphone couldn't start: microphone stopped");
        assert.equal(await driver.executeScript(`return document.querySelector('.voice-badge') === null`), true);
      },
      { env: { PULSE_SERVER: env.PULSE_SERVER } },
    );
  });
});

/** Whether another program could grab Ctrl+Alt+`keysym` now (it lets go at once). */
async function othersCanGrab(env, keysym) {
  const child = spawn('python3', [path.join(import.meta.dirname, 'grab_key.py'), keysym], { env, stdio: ['pipe', 'pipe', 'inherit'] });
  const answer = await new Promise((resolve) => child.stdout.once('data', (chunk) => resolve(String(chunk).trim())));
  child.stdin.end();
  await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.on('exit', resolve)));
  return answer === 'grabbed';
}

test('Ctrl+Alt+Space in another program toggles play once, even held down; closing frees it', TIMEOUT, async () => {
  await withPrompter(words(300), { speedWpm: 140, mode: 'steady' }, async (app, driver) => {
    const env = app.profile.env;
    await sleep(500);
    assert.equal(await othersCanGrab(env, 'space'), false, 'the prompter holds Ctrl+Alt+Space');
    await driver.executeAsyncScript(`
      const done = arguments[0];
      window.__presses = 0;
      window.__SHELL__.listen('global-shortcut', (event) => { if (event.payload.state === 'pressed') window.__presses += 1; }).then(() => done());`);
    const other = spawn('xmessage', ['-title', 'sp-other-program', 'another program'], { env, stdio: 'ignore' });
    try {
      await run('xdotool', ['search', '--sync', '--name', '^sp-other-program$', 'windowactivate', '--sync'], env);
      // Held well past the keyboard's repeat delay: the key repeats, play toggles once.
      await run('xdotool', ['keydown', 'ctrl+alt+space'], env);
      await sleep(1500);
      await run('xdotool', ['keyup', 'ctrl+alt+space'], env);
      await sleep(500);
      assert.ok((await driver.executeScript('return window.__presses')) > 1, 'the held key did not repeat');
      assert.equal(await playLabel(driver), 'Pause');
      await run('xdotool', ['key', 'ctrl+alt+space'], env);
      await sleep(500);
      assert.equal(await playLabel(driver), 'Play');
      assert.equal(await run('xdotool', ['getactivewindow', 'getwindowname'], env), 'sp-other-program');
    } finally {
      other.kill();
    }
    await driver.executeScript(`document.querySelector('.prompter-layer').focus()`);
    await press(driver, Key.ESCAPE);
    await driver.wait(async () => driver.executeScript(`return document.querySelector('.prompter-layer') === null`), 5000);
    await sleep(500);
    assert.equal(await othersCanGrab(env, 'space'), true, 'no key is left grabbed after closing');
  });
});
