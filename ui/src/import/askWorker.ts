/** What a one-job worker's answer holds, once told apart from anything else it posts. */
export type WorkerOutcome<T> = { value: T } | { failure: string };

/**
 * Posts one job to a worker made for it and settles with its answer; the
 * worker ends with the answer or its failure. `read` turns a message into
 * the outcome, or null for a message that is not the answer.
 */
export function askWorker<T>(
  worker: Worker,
  job: unknown,
  transfer: Transferable[],
  read: (data: unknown) => WorkerOutcome<T> | null,
  name: string,
): Promise<T> {
  return new Promise((resolve, reject) => {
    worker.onmessage = (event: MessageEvent<unknown>) => {
      const outcome = read(event.data);
      if (outcome === null) return;
      worker.terminate();
      if ('value' in outcome) resolve(outcome.value);
      else reject(new Error(outcome.failure));
    };
    worker.onerror = (event) => {
      worker.terminate();
      reject(new Error(`the ${name} worker failed: ${event.message}`));
    };
    worker.postMessage(job, transfer);
  });
}
