// Voice-follow end to end in the running application: Festival reads a
// script into the virtual microphone, and for every written word the time
// from the moment it ends in the audio to the first display frame that shows
// it highlighted is taken. Median and 95th percentile printed, never asserted.
import { execFile, spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { makeProfile } from '../e2e/harness.js';
import { By, Key, chord, storeScriptWithPreset, press, row, startLibrary, until } from '../e2e/library.js';
import { VOICE_DATA, startVirtualMic } from '../e2e/virtual_mic.js';

const READING =
  'Welcome to the spring concert of the city choir. Tonight we sing music from four centuries, ' +
  'from the old masters to a piece written for us last winter. Please switch off your phones, ' +
  'sit back and enjoy the evening. After the interval the youth choir joins us on stage.';
const SCRIPT_ID = '30000000-0000-4000-8000-000000000001';

function percentile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(share * sorted.length) - 1)];
}

/** The reading as a wave file, and when each written word ends in it (ms). */
function synthesise(wav) {
  return new Promise((resolve, reject) =>
    execFile(path.join(VOICE_DATA, 'say.sh'), [READING, wav], (error, stdout) =>
      error ? reject(error) : resolve(stdout.trim().split('\n').map((line) => JSON.parse(line).end_ms)),
    ),
  );
}

// Every display frame: the word under the highlight, and the wall-clock time
// it was first seen there.
const WATCH_HIGHLIGHT = `
  window.__firstShown = {};
  const words = [...document.querySelectorAll('.prompter-text [data-w]')];
  const highlight = document.querySelector('.pw-word-hl');
  const look = () => {
    if (!highlight.hidden) {
      const box = highlight.getBoundingClientRect();
      const word = words.findIndex((w) => {
        const r = w.getBoundingClientRect();
        return Math.abs(r.top - box.top) < 2 && Math.abs(r.left - 4 - box.left) < 2;
      });
      if (word >= 0 && !(word in window.__firstShown)) window.__firstShown[word] = Date.now();
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);`;

async function measure(env, wav, wordEnds) {
  const profile = await makeProfile();
  profile.env.PULSE_SERVER = env.PULSE_SERVER;
  const appearance = JSON.stringify({ countdownSec: 0, fullscreen: false, hideFromScreenShare: false });
  const app = await startLibrary(profile, { 'ui.language': 'en', 'prompter.appearance': appearance });
  try {
    const { driver } = app;
    await storeScriptWithPreset(app, { id: SCRIPT_ID, title: 'Latency', body: READING, preset: { mode: 'voice' } });
    await (await row(driver, 'Latency')).click();
    await chord(driver, [Key.CONTROL], Key.ENTER);
    await driver.wait(until.elementLocated(By.css('.prompter-layer .prompter-text [data-w]')), 10000);
    await press(driver, Key.SPACE);
    await driver.wait(until.elementLocated(By.css('.voice-badge--silent')), 20000);
    await sleep(6000); // the core prepares the run: model, grammar, stream
    await driver.executeScript(WATCH_HIGHLIGHT);
    const started = Date.now();
    const player = spawn('paplay', [wav], { env: { ...process.env, ...env }, stdio: 'ignore' });
    await new Promise((resolve) => player.on('exit', resolve));
    await sleep(2000);
    const shown = await driver.executeScript('return window.__firstShown');
    return Object.entries(shown)
      .filter(([word]) => Number(word) < wordEnds.length)
      .map(([word, at]) => at - (started + wordEnds[Number(word)]));
  } finally {
    await app.quit();
    await profile.dispose();
  }
}

const dir = await mkdtemp(path.join(os.tmpdir(), 'sp-bench-mic-'));
const { lines, lifeline } = await startVirtualMic(dir);
try {
  const env = Object.fromEntries(lines.trim().split('\n').map((line) => line.split(/=(.*)/s).slice(0, 2)));
  const wav = path.join(dir, 'reading.wav');
  const wordEnds = await synthesise(wav);
  const latencies = await measure(env, wav, wordEnds);
  const shown = latencies.length;
  console.log(
    `voice-follow, word end to highlight on screen: ${shown} of ${wordEnds.length} words highlighted; ` +
      (shown ? `median ${percentile(latencies, 0.5)} ms, 95th percentile ${percentile(latencies, 0.95)} ms` : 'none highlighted'),
  );
  console.log('  (includes the sound server\'s buffering between paplay and the capture stream; a negative figure is a word shown before it ended)');
} finally {
  await new Promise((resolve) => execFile(path.join(VOICE_DATA, 'virtual_mic.sh'), ['stop', dir], () => resolve()));
  lifeline.destroy();
  await rm(dir, { recursive: true, force: true });
}
process.exit(0);
