// @vitest-environment jsdom
import { act, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { installFakeShell } from '../shell/testing/fakeShell';

async function start(hash = '') {
  vi.resetModules();
  window.location.hash = hash;
  const container = document.createElement('div');
  document.body.replaceChildren(container);
  const { startInterface } = await import('./startInterface');
  let root: Awaited<ReturnType<typeof startInterface>> | undefined;
  await act(async () => {
    root = await startInterface(window, container);
  });
  return root!;
}

afterEach(() => {
  delete window.__SHELL__;
  window.location.hash = '';
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('interface start-up', () => {
  it('shows the error screen, naming the reason, when opened outside the desktop app', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const root = await start();
    expect(screen.getByRole('heading').textContent).toBe("Stelvane Prompter couldn't start");
    expect(screen.getByRole('alert').querySelector('p')?.textContent).toBe(
      'Your scripts are safe. Please restart the app. Details: Stelvane Prompter must run inside the desktop app.',
    );
    expect(document.documentElement.classList.contains('dark')).toBe(true);
    act(() => root.unmount());
  });

  it('reports a database that cannot be loaded once, and draws nothing but the error screen', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const calls = installFakeShell(({ cmd }) => {
      if (cmd === 'sql:load') throw 'file is not a database';
      return null;
    });
    const root = await start();
    expect(screen.getByRole('alert').textContent).toContain('Details: file is not a database');
    expect(screen.queryByRole('main')).toBeNull();
    const reports = calls.filter((c) => c.cmd === 'crash_record');
    expect(reports).toHaveLength(1);
    expect(reports[0].args.details).toMatch(/^Error: file is not a database\n/);
    expect(calls.some((c) => c.cmd === 'sql:execute')).toBe(false);
    act(() => root.unmount());
  });

  it('opens the library in WAL mode, loads the store and draws the main frame with it', async () => {
    const listed = { id: 'a1', title: 'Keynote', folder_id: null, snippet: '', updated_at: 1, deleted_at: null };
    const calls = installFakeShell(({ args }) => {
      const query = String(args.query);
      if (query === 'PRAGMA journal_mode = WAL') return [{ journal_mode: 'wal' }];
      return query.includes('AS snippet') ? [listed] : [];
    });
    // The list draws the rows in sight: give it a height (jsdom lays nothing out).
    vi.spyOn(Element.prototype, 'clientHeight', 'get').mockReturnValue(600);
    const root = await start();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByRole('main').textContent).toContain('Keynote');
    expect(calls.slice(0, 2).map((c) => [c.cmd, c.args.query])).toEqual([
      ['sql:load', undefined],
      ['sql:select', 'PRAGMA journal_mode = WAL'],
    ]);
    // The stored settings are read before the frame is drawn.
    expect(calls.some((c) => String(c.args.query).includes('FROM settings'))).toBe(true);
    act(() => root.unmount());
  });

  it('shows the error screen when an overlay window starts outside the desktop app', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const root = await start('#overlay/%');
    expect(screen.getByRole('alert').textContent).toContain('must run inside the desktop app');
    act(() => root.unmount());
  });

  it('leaves the database load to the main window when started on an overlay route', async () => {
    // jsdom lays nothing out; the overlay's stage only needs the observer to exist.
    vi.stubGlobal('ResizeObserver', class {
      observe() {}
      disconnect() {}
    });
    const calls = installFakeShell(({ cmd }) => (cmd === 'sql:select' || cmd === 'monitor:list' ? [] : null));
    const root = await start('#overlay/3f6c');
    expect(calls.filter((c) => c.cmd === 'sql:load')).toEqual([]);
    expect(screen.queryByRole('alert')).toBeNull();
    act(() => root.unmount());
  });
});
