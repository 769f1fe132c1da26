import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ConversionTimeout, watchConversion, type ConversionMessage, type ConversionWorker } from './conversion';
import { ContentBoundError } from './limits';

/** A worker seam that records what it was given and answers when the test says. */
function fakeWorker() {
  const worker: ConversionWorker & { posted: unknown[]; terminated: boolean } = {
    posted: [],
    terminated: false,
    onmessage: null,
    onerror: null,
    postMessage(job: unknown) {
      this.posted.push(job);
    },
    terminate() {
      this.terminated = true;
    },
  };
  const say = (message: ConversionMessage | { kind: string }) => worker.onmessage?.(new MessageEvent('message', { data: message }));
  return { worker, say };
}

const JOB = { kind: 'convert', file: new Blob(['x']), extension: '.pdf' } as const;
const BUDGET = { wholeMs: 1000, pageMs: 100 };

describe('watchConversion', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('answers the cleaned text, ignoring what else the worker posts, and ends the worker', async () => {
    const { worker, say } = fakeWorker();
    const answer = watchConversion(worker, JOB, BUDGET);
    expect(worker.posted).toEqual([JOB]);
    say({ kind: 'pdf.js chatter' });
    say({ kind: 'conversion-done', cleaned: { text: 'hi', truncated: false } });
    await expect(answer).resolves.toEqual({ text: 'hi', truncated: false });
    expect(worker.terminated).toBe(true);
  });

  it.each([
    ['a bound', true, ContentBoundError],
    ['any other failure', false, Error],
  ])('fails with %s as the worker reports it', async (_, bound, kind) => {
    const { worker, say } = fakeWorker();
    const answer = watchConversion(worker, JOB, BUDGET);
    say({ kind: 'conversion-done', failure: 'no', bound });
    await expect(answer).rejects.toBeInstanceOf(kind);
    expect(worker.terminated).toBe(true);
  });

  it('ends a conversion past the whole budget, though its pages keep coming in time', async () => {
    const { worker, say } = fakeWorker();
    const answer = watchConversion(worker, JOB, BUDGET);
    const failure = answer.catch((error: unknown) => error);
    for (let page = 1; page <= 12; page += 1) {
      say({ kind: 'conversion-page', number: page });
      await vi.advanceTimersByTimeAsync(90);
    }
    expect(await failure).toBeInstanceOf(ConversionTimeout);
    expect(worker.terminated).toBe(true);
  });

  it('times each page from its start: a slow page ends the conversion', async () => {
    const { worker, say } = fakeWorker();
    const failure = watchConversion(worker, JOB, BUDGET).catch((error: unknown) => error);
    say({ kind: 'conversion-page', number: 1 });
    await vi.advanceTimersByTimeAsync(90);
    say({ kind: 'conversion-page', number: 2 });
    await vi.advanceTimersByTimeAsync(90);
    expect(worker.terminated).toBe(false);
    await vi.advanceTimersByTimeAsync(20);
    expect(await failure).toMatchObject({ name: 'ConversionTimeout', message: 'page 2 took longer than 100 ms' });
    expect(worker.terminated).toBe(true);
  });

  it('fails when the worker itself fails', async () => {
    const { worker } = fakeWorker();
    const answer = watchConversion(worker, JOB, BUDGET);
    worker.onerror?.({ message: 'out of memory' } as ErrorEvent);
    await expect(answer).rejects.toThrow('the conversion worker failed: out of memory');
    expect(worker.terminated).toBe(true);
  });
});
