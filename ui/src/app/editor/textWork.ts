/**
 * The editor's whole-text work (parsing, counts, language, the folded
 * search text) in a worker shared by the window. The worker keeps its own
 * copy of each open body (see textDocs.ts), fed with the field's changes.
 * Where no worker can run (tests, or the worker failed) the same work runs
 * in this thread, on a copy kept here.
 */
import type { ChangeSet } from '@codemirror/state';

import { TextDocs, type FactsChange, type SavePlan, type TextDocAnswer, type WholePlan, type TextDocJob } from './textDocs';

/** One open body in the text worker. */
export interface TextDoc {
  /** The field's change to the body, in the order the field made them. */
  change(changes: ChangeSet): void;
  /** The body's facts, its blocks as a change to those answered before (or opened with). */
  facts(): Promise<FactsChange>;
  /** What a save writes for `title` and the body as it is now: the stretch changed since the last save where it can. */
  savePlan(title: string): Promise<SavePlan>;
  /** The same with the whole texts. */
  wholePlan(title: string): Promise<WholePlan>;
  /** The plan's texts are in the database now. */
  saved(plan: number): void;
  close(): void;
}

interface Waiting {
  job: TextDocJob;
  resolve(answer: TextDocAnswer): void;
}

let worker: Worker | null | undefined;
const waiting = new Map<number, Waiting>();
// Each open doc's body as its owner has it, to start a doc again here when the worker fails.
const openBodies = new Map<number, () => string>();
const here = new TextDocs();
let nextId = 1;
let nextDoc = 1;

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
  worker.onmessage = (event: MessageEvent<{ id: number; answer: TextDocAnswer }>) => {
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

// The open docs start again here from their owners' bodies (their last save
// is forgotten, so the next one writes the whole text), and the jobs the
// worker left unanswered are answered here, in order.
function abandonWorker(): void {
  worker?.terminate();
  worker = null;
  for (const [doc, body] of openBodies) here.run({ kind: 'open', doc, body: body(), shown: false });
  for (const { job, resolve } of waiting.values()) resolve(here.run(job));
  waiting.clear();
}

function post(job: TextDocJob): void {
  const target = sharedWorker();
  if (target === null) here.run(job);
  else target.postMessage({ id: 0, job });
}

function ask(job: TextDocJob): Promise<TextDocAnswer> {
  const target = sharedWorker();
  if (target === null) return Promise.resolve(here.run(job));
  const id = nextId++;
  return new Promise((resolve) => {
    waiting.set(id, { job, resolve });
    target.postMessage({ id, job });
  });
}

/**
 * Opens `body` in the worker; `currentBody` answers the owner's body whenever
 * asked. With `storedTitle`, `body` and that title are what the database
 * holds. With `shown`, the window shows the body's blocks already; without
 * it the first facts answer carries them all.
 */
export function openTextDoc(body: string, currentBody: () => string, storedTitle?: string, shown = true): TextDoc {
  const doc = nextDoc++;
  openBodies.set(doc, currentBody);
  post({ kind: 'open', doc, body, shown, storedTitle });
  return {
    change: (changes) => post({ kind: 'change', doc, changes: changes.toJSON() }),
    facts: async () => (await ask({ kind: 'facts', doc })) as FactsChange,
    savePlan: async (title) => (await ask({ kind: 'savePlan', doc, title, whole: false })) as SavePlan,
    wholePlan: async (title) => (await ask({ kind: 'savePlan', doc, title, whole: true })) as WholePlan,
    saved: (plan) => post({ kind: 'saved', doc, plan }),
    close() {
      openBodies.delete(doc);
      post({ kind: 'close', doc });
    },
  };
}
