// Voice-follow end to end: the running application listens through PortAudio
// to a PulseAudio virtual microphone into which paplay plays a reading that
// Festival (English) or eSpeak NG (Spanish) synthesised; the page sees
// voice-update events follow it.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { makeProfile, startApp } from './harness.js';
import { VOICE_DATA, appThreads, startVirtualMic } from './virtual_mic.js';

function run(program, args, env = process.env) {
  return new Promise((resolve, reject) => {
    execFile(program, args, { env, maxBuffer: 1 << 24 }, (error, stdout, stderr) =>
      error ? reject(new Error(`${program}: ${stderr || error.message}`)) : resolve(stdout),
    );
  });
}

let micDir;
let micLifeline;
let micEnv;
let profile;
let app;

before(async () => {
  micDir = await mkdtemp(path.join(os.tmpdir(), 'sp-e2e-mic-'));
  const { lines, lifeline } = await startVirtualMic(micDir);
  micLifeline = lifeline;
  micEnv = Object.fromEntries(lines.trim().split('\n').map((line) => line.split(/=(.*)/s).slice(0, 2)));
  profile = await makeProfile();
  // Only the server's address: the application keeps its own fresh profile.
  profile.env.PULSE_SERVER = micEnv.PULSE_SERVER;
  app = await startApp(profile);
});

after(async () => {
  await app?.quit();
  await profile?.dispose();
  if (micDir) {
    await run(path.join(VOICE_DATA, 'virtual_mic.sh'), ['stop', micDir]).catch(() => {});
    micLifeline?.destroy();
    await rm(micDir, { recursive: true, force: true });
  }
});

test('voice_available and voice_devices answer from the real engine and microphone', async () => {
  assert.deepEqual(await app.invoke('voice_available'), { ok: true, value: null });
  const devices = await app.invoke('voice_devices');
  assert.equal(devices.ok, true);
  assert.ok(devices.value.length > 0);
  // The core's JSON records keep their keys sorted; the interface reads them by name.
  assert.deepEqual(Object.keys(devices.value[0]).sort(), ['id', 'is_default', 'name']);
  assert.equal(devices.value.filter((d) => d.is_default).length, 1);
});

// Reads `text` aloud into the virtual microphone while the application
// follows it; asserts the follow reached the last sentence without going back.
async function followReading(text, lang, reader) {
  const wav = path.join(micDir, 'reading.wav');
  const timings = (await run(path.join(VOICE_DATA, reader), [text, wav]))
    .trim()
    .split('\n')
    .map((line) => JSON.parse(line));
  const words = text.split(/\s+/).map((word, i, all) => ({
    text: word,
    lang,
    sentence_start: i === 0 || all[i - 1].endsWith('.'),
  }));
  assert.equal(timings.length, words.length);
  const lastSentence = words.findLastIndex((w) => w.sentence_start);

  await app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    window.__voiceUpdates = [];
    window.__SHELL__.listen('voice-update', (event) => window.__voiceUpdates.push(event.payload)).then(() => done());
  `);
  assert.deepEqual(await app.invoke('voice_start', { args: { device: null, gate: 0.01, words, startWord: 0 } }), {
    ok: true,
    value: null,
  });
  assert.ok(appThreads(profile).includes('voice'));
  assert.ok(appThreads(profile).includes('mic'));

  const player = spawn('paplay', [wav], { env: { ...process.env, ...micEnv }, stdio: 'ignore' });
  await new Promise((resolve) => player.on('exit', resolve));
  await sleep(1500);

  const updates = await app.driver.executeScript('return window.__voiceUpdates');
  assert.deepEqual(await app.invoke('voice_stop'), { ok: true, value: null });
  const threads = appThreads(profile);
  assert.ok(!threads.includes('voice') && !threads.includes('mic'), `threads left: ${threads.join(', ')}`);

  const positions = updates.map((u) => u.word).filter((word) => word !== null);
  assert.ok(positions.length > 0, 'no position was reported');
  positions.forEach((word, i) => assert.ok(i === 0 || word >= positions[i - 1], `moved back to ${word}`));
  assert.ok(positions.at(-1) >= lastSentence, `stopped at word ${positions.at(-1)}, before the last sentence`);
  for (const u of updates) assert.deepEqual(Object.keys(u).sort(), ['confidence', 'state', 'word', 'wpm']);
}

test('a spoken reading is followed to its last sentence, never backwards, and voice_stop ends both threads', async () => {
  await followReading(
    'Welcome to the spring concert of the city choir. ' +
      'Tonight we sing music from four centuries. ' +
      'Please switch off your phones and enjoy the evening.',
    'en',
    'say.sh',
  );
});

// No Spanish model ships or is added: the built-in English acoustic model
// listens for the Spanish script's words.
test('a Spanish reading is followed to its last sentence with nothing downloaded', async () => {
  await followReading(
    'Bienvenidos al concierto de primavera del coro de la ciudad. ' +
      'Esta noche cantamos música de cuatro siglos. ' +
      'Por favor, apaguen sus teléfonos y disfruten de la velada.',
    'es',
    'say_es.py',
  );
});
