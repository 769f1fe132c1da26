// The voice pipeline's surroundings for end-to-end tests: a private PulseAudio
// server with a virtual microphone, and the application's threads by name.
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';

import { ROOT } from './harness.js';

export const VOICE_DATA = path.join(ROOT, 'tests', 'voice_data');

// Threads of the application process (found by its profile), by name.
export function appThreads(profile) {
  const marker = `XDG_RUNTIME_DIR=${profile.env.XDG_RUNTIME_DIR}\0`;
  const names = [];
  for (const pid of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'latin1').includes('stelvane-prompter')) continue;
      if (!`${readFileSync(`/proc/${pid}/environ`, 'latin1')}\0`.includes(marker)) continue;
      for (const task of readdirSync(`/proc/${pid}/task`)) {
        names.push(readFileSync(`/proc/${pid}/task/${task}/comm`, 'latin1').trim());
      }
    } catch {
      // gone, or not ours
    }
  }
  return names;
}

// Starts the private sound server with this process's lifeline as descriptor 3:
// the server ends when the lifeline closes, also when this process is killed.
export function startVirtualMic(dir) {
  return new Promise((resolve, reject) => {
    const child = spawn(path.join(VOICE_DATA, 'virtual_mic.sh'), ['start', dir], {
      stdio: ['ignore', 'pipe', 'pipe', 'pipe'],
    });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (data) => (stdout += data));
    child.stderr.on('data', (data) => (stderr += data));
    child.on('error', reject);
    // Done when the script has exited and its output has been read to the end.
    let status;
    let outputEnded = false;
    const settle = () => {
      if (status === undefined || !outputEnded) return;
      const lifeline = child.stdio[3];
      if (status === 0) resolve({ lines: stdout, lifeline });
      else {
        lifeline.destroy();
        reject(new Error(`virtual_mic.sh: ${stderr || `status ${status}`}`));
      }
    };
    child.stdout.on('end', () => {
      outputEnded = true;
      settle();
    });
    child.on('exit', (code) => {
      status = code;
      settle();
    });
  });
}
