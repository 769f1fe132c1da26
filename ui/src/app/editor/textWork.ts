/**
 * Runs the editor's whole-text work (parsing, counts, language, the folded
 * search text) in a worker shared by the window. Where no worker can run
 * (tests, or the worker failed to start) the same work runs in this thread.
 */
import { buildSearchText } from '../../db/search';
import { scriptFacts, type ScriptFacts } from './scriptFacts';

export type TextJob = { kind: 'facts'; body: string } | { kind: 'searchText'; title: string; body: string };
export type TextJobAnswer = ScriptFacts | string;

interface Waiting {
  job: TextJob;
  resolve(answer: TextJobAnswer): void;
}

let worker: Worker | null | undefined;
const waiting = new Map<number, Waiting>();
let nextId = 1;

function runHere(job: TextJob): TextJobAnswer {
  return job.kind === 'facts' ? scriptFacts(job.body) : buildSearchText(job.title, job.body);
}

function sharedWorker(): Worker | null {
  if (worker !== undefined) return worker;
  worker = null;
  if (typeof Worker === 'undefined') return null;
  try {
    worker = new Worker(new URL('./textWorker.ts', import.meta.url), { type: 'module' });
  } catch (failure) {
    console.error('the text worker did not start:', failure);
    return null;
  }
  worker.onmessage = (event: MessageEvent<{ id: number; answer: TextJobAnswer }>) => {
    const entry = waiting.get(event.data.id);
    waiting.delete(event.data.id);
    entry?.resolve(event.data.answer);
  };
  worker.onerror = (event) => {
    console.error('the text worker failed:', event.message);
    abandonWorker();
  };
  return worker;
}

// Jobs sent to a broken worker are answered here instead, so none is lost.
function abandonWorker(): void {
  worker?.terminate();
  worker = null;
  for (const { job, resolve } of waiting.values()) resolve(runHere(job));
  waiting.clear();
}

function run(job: TextJob): Promise<TextJobAnswer> {
  const target = sharedWorker();
  if (target === null) return Promise.resolve(runHere(job));
  return new Promise((resolve) => {
    const id = nextId++;
    waiting.set(id, { job, resolve });
    target.postMessage({ id, job });
  });
}

export async function scriptFactsOffThread(body: string): Promise<ScriptFacts> {
  return (await run({ kind: 'facts', body })) as ScriptFacts;
}

export async function searchTextOffThread(title: string, body: string): Promise<string> {
  return (await run({ kind: 'searchText', title, body })) as string;
}
