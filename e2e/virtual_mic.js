// A private PulseAudio server whose default source plays back whatever is
// played into it: the application's microphone in the voice tests.
import { spawn } from 'node:child_process';
import path from 'node:path';

import { ROOT } from './harness.js';

export const VOICE_DATA = path.join(ROOT, 'tests', 'voice_data');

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

