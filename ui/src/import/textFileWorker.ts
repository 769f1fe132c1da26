/// <reference lib="webworker" />
/** Reads, checks and cleans one text file away from the window's thread. */
import { cleanedTextFileHere, type TextFileWorkerAnswer } from './textFile';

const scope = self as unknown as DedicatedWorkerGlobalScope;

scope.onmessage = async (event: MessageEvent<Blob>) => {
  let answer: TextFileWorkerAnswer;
  try {
    answer = { kind: 'text-file', cleaned: await cleanedTextFileHere(event.data) };
  } catch (failure) {
    answer = { kind: 'text-file', failure: failure instanceof Error ? failure.message : String(failure) };
  }
  scope.postMessage(answer);
};
