/// <reference lib="webworker" />
/**
 * The editor's work proportional to the body's length, away from the
 * window's thread so typing never waits for it.
 */
import { TextDocs, type TextDocJob } from './textDocs';

const scope = self as unknown as DedicatedWorkerGlobalScope;
const docs = new TextDocs();

// Id 0 is a job that wants no answer (a change, a close).
scope.onmessage = (event: MessageEvent<{ id: number; job: TextDocJob }>) => {
  const { id, job } = event.data;
  const answer = docs.run(job);
  if (id !== 0) scope.postMessage({ id, answer });
};
