// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';

import { createErrorRecorder, errorDetails, installErrorRecording, recordRelayedErrors, relayToMainWindow } from './errorRecording';

describe('errorDetails', () => {
  it.each([
    [Object.assign(new TypeError('x is undefined'), { stack: 'at f (a.js:1)' }), 'TypeError: x is undefined\nat f (a.js:1)'],
    [Object.assign(new Error('no stack'), { stack: undefined }), 'Error: no stack\n'],
    ['plain text', 'plain text'],
    [42, '42'],
    [Object.create(null), '[object Object]'],
  ])('formats %s', (failure, details) => {
    expect(errorDetails(failure)).toBe(details);
  });
});

describe('error recording', () => {
  it('sends only the first failure of a window and ignores a failing send', async () => {
    const send = vi.fn().mockRejectedValue(new Error('no data folder'));
    const record = createErrorRecorder(send);
    installErrorRecording(window, record);
    window.dispatchEvent(new ErrorEvent('error', { error: new RangeError('first') }));
    window.dispatchEvent(new ErrorEvent('error', { error: new Error('second') }));
    record('third');
    await Promise.resolve();
    expect(send).toHaveBeenCalledTimes(1);
    expect(send.mock.calls[0][0]).toMatch(/^RangeError: first\n/);
  });

  it('takes the message of an error event that carries no error object', () => {
    const send = vi.fn().mockResolvedValue(null);
    installErrorRecording(window, createErrorRecorder(send));
    window.dispatchEvent(new ErrorEvent('error', { message: 'Script error.' }));
    expect(send).toHaveBeenCalledWith('Script error.');
  });
});

describe('errors of the overlay window', () => {
  afterEach(() => {
    delete window.__SHELL__;
  });

  it('reach the crash store through the main window, once per overlay run', async () => {
    // One fake shell for both windows: what the overlay emits, the main window hears.
    const handlers: ((event: { payload: unknown }) => void)[] = [];
    const recorded: unknown[] = [];
    window.__SHELL__ = {
      isDesktopShell: true,
      window: 'main',
      invoke: async (cmd, args) => {
        recorded.push([cmd, args]);
        return null;
      },
      listen: async (_event, handler) => {
        handlers.push(handler);
        return () => {};
      },
      emit: (event, payload) => {
        if (event === 'interface-error') for (const handler of handlers) handler({ payload });
      },
    };
    await recordRelayedErrors();
    const overlayRecorder = createErrorRecorder(relayToMainWindow);
    overlayRecorder(new TypeError('overlay broke'));
    overlayRecorder(new Error('and again'));
    await Promise.resolve();
    expect(recorded).toHaveLength(1);
    expect(recorded[0]).toEqual(['crash_record', { details: expect.stringMatching(/^TypeError: overlay broke\n/) }]);
  });
});
