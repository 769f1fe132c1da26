/// <reference lib="webworker" />
/**
 * The editor's work proportional to the body's length, away from the
 * window's thread so typing never waits for it.
 */
import { buildSearchText } from '../../db/search';
import { scriptFacts } from './scriptFacts';
import type { TextJob, TextJobAnswer } from './textWork';

const scope = self as unknown as DedicatedWorkerGlobalScope;

scope.onmessage = (event: MessageEvent<{ id: number; job: TextJob }>) => {
  const { id, job } = event.data;
  const answer: TextJobAnswer =
    job.kind === 'facts' ? scriptFacts(job.body) : buildSearchText(job.title, job.body);
  scope.postMessage({ id, answer });
};
