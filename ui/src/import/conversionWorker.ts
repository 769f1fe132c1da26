/// <reference lib="webworker" />
/** Reads, converts and cleans one imported file away from the window's thread. */
import type { ConversionJob, ConversionMessage } from './conversion';
import { convertFile } from './convert';
import { ContentBoundError } from './limits';

const scope = self as unknown as DedicatedWorkerGlobalScope;
const post = (message: ConversionMessage) => scope.postMessage(message);

scope.addEventListener('message', async (event: MessageEvent<unknown>) => {
  // pdf.js' parser, once loaded here, listens on this scope too: only the job is ours.
  const job = event.data as ConversionJob | null;
  if (job?.kind !== 'convert') return;
  try {
    post({ kind: 'conversion-done', cleaned: await convertFile(job.file, job.extension, (number) => post({ kind: 'conversion-page', number })) });
  } catch (failure) {
    const text = failure instanceof Error ? failure.message : String(failure);
    post({ kind: 'conversion-done', failure: text, bound: failure instanceof ContentBoundError });
  }
});
