/**
 * A plain text file read, decoded and cleaned a slice at a time, and read
 * no further than the cut limit needs (UTF-8 is still checked to the end).
 * In the web view it all runs in a worker of ours (textFileWorker.ts): a
 * 50 MB file is read and checked there, and only the cleaned text (at most
 * the cut limit) comes back to the window's thread. Where there are no
 * workers (the unit tests under Node) it runs in place.
 */
import { askWorker, type WorkerOutcome } from './askWorker';
import { SliceCleaner, type CleanedText } from './clean';
import { blobSource, decodeText } from './decode';

/** What textFileWorker.ts answers: the cleaned text, or why there is none. */
export type TextFileWorkerAnswer = { kind: 'text-file'; cleaned: CleanedText } | { kind: 'text-file'; failure: string };

export function cleanedTextFile(file: Blob): Promise<CleanedText> {
  return typeof Worker === 'undefined' ? cleanedTextFileHere(file) : cleanedTextFileInWorker(file);
}

/** `cleanedTextFile` on this thread. */
export async function cleanedTextFileHere(file: Blob): Promise<CleanedText> {
  let cleaner = new SliceCleaner();
  await decodeText(blobSource(file), () => {
    cleaner = new SliceCleaner();
    return (text) => cleaner.push(text);
  });
  return cleaner.finish();
}

// The file crosses as a reference to the same bytes, never a copy; the worker ends with its answer.
function cleanedTextFileInWorker(file: Blob): Promise<CleanedText> {
  const worker = new Worker(new URL('./textFileWorker.ts', import.meta.url), { type: 'module' });
  const read = (data: unknown): WorkerOutcome<CleanedText> => {
    const answer = data as TextFileWorkerAnswer;
    return 'cleaned' in answer ? { value: answer.cleaned } : { failure: answer.failure };
  };
  return askWorker(worker, file, [], read, 'text file');
}
