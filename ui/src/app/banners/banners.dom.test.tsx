// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';

import { switchLanguage } from '../../i18n';
import type { CrashReport } from '../../shell/contract';
import { AboutUpdateSection } from './AboutUpdateSection';
import { CrashBanner } from './CrashBanner';
import { CrashReportOptIn } from './CrashReportOptIn';
import { UpdateBanner, UPDATE_CHECK_DELAY_MS } from './UpdateBanner';
import type { AvailableUpdate, UpdateCheckResult } from './updates';

beforeAll(() => switchLanguage('en'));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.__SHELL__;
});

const REPORT: CrashReport = { id: '1700000000000', text: 'Stelvane Prompter 1.1.0\nKind: interface error\n\nboom' };
const UPDATE: AvailableUpdate = { kind: 'available', version: '1.2.0', notes: '', install: 'portable' };

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

describe('crash banner and report dialog', () => {
  async function showReport(openUrl: (url: string) => Promise<boolean>) {
    const discard = vi.fn();
    render(<CrashBanner loadReport={() => Promise.resolve(REPORT)} discard={discard} openUrl={openUrl} />);
    fireEvent.click(await screen.findByText('View report'));
    return discard;
  }

  it('shows the whole report and discards it once the browser opened the issue', async () => {
    const openUrl = vi.fn().mockResolvedValue(true);
    const discard = await showReport(openUrl);
    expect(screen.getByRole('dialog').querySelector('[data-crash-report]')?.textContent).toBe(REPORT.text);
    await act(async () => fireEvent.click(screen.getByText('Send on GitHub')));
    expect(openUrl.mock.calls[0][0]).toMatch(/\/issues\/new\?title=Crash\+report&labels=crash&body=/);
    expect(discard).toHaveBeenCalledWith(REPORT.id);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.queryByText(/ran into a problem/)).toBeNull();
  });

  it('keeps the report, the dialog and the banner when the browser did not open', async () => {
    const discard = await showReport(vi.fn().mockResolvedValue(false));
    await act(async () => fireEvent.click(screen.getByText('Send on GitHub')));
    expect(discard).not.toHaveBeenCalled();
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(screen.getByText(/ran into a problem/)).toBeTruthy();
  });

  it('shows nothing without a report after a clean run, or with reports already on', async () => {
    const load = vi.fn().mockResolvedValue(null);
    const { container } = render(<CrashBanner loadReport={load} loadOffer={() => Promise.resolve(false)} />);
    await act(async () => {});
    expect(load).toHaveBeenCalledTimes(1);
    expect(container.innerHTML).toBe('');
  });

  it('after an abnormal end with reports off, offers to turn them on: Turn on does, Not now only hides', async () => {
    for (const [choice, turnedOn] of [
      ['Turn on crash reports', 1],
      ['Not now', 0],
    ] as const) {
      const turnOn = vi.fn().mockResolvedValue(undefined);
      render(<CrashBanner loadReport={() => Promise.resolve(null)} loadOffer={() => Promise.resolve(true)} turnOn={turnOn} />);
      expect((await screen.findByRole('status')).textContent).toContain('closed unexpectedly last time');
      fireEvent.click(screen.getByText(choice));
      expect(turnOn).toHaveBeenCalledTimes(turnedOn);
      expect(screen.queryByRole('status')).toBeNull();
      cleanup();
    }
  });
});

describe('update banner', () => {
  it('checks once, 5 s after start; Later hides it for the run', async () => {
    vi.useFakeTimers();
    const check = vi.fn<() => Promise<UpdateCheckResult>>().mockResolvedValue(UPDATE);
    render(<UpdateBanner leave={vi.fn()} check={check} />);
    await act(async () => vi.advanceTimersByTime(UPDATE_CHECK_DELAY_MS - 1));
    expect(check).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(1));
    expect(screen.getByRole('status').textContent).toContain('Stelvane Prompter 1.2.0 is ready to install.');
    fireEvent.click(screen.getByText('Later'));
    await act(async () => vi.advanceTimersByTime(60 * UPDATE_CHECK_DELAY_MS));
    expect(screen.queryByRole('status')).toBeNull();
    expect(check).toHaveBeenCalledTimes(1);
  });

  it.each<[string, UpdateCheckResult]>([
    ['no update', { kind: 'none' }],
    ['a failed check', { kind: 'error', reason: 'update server cannot be reached: Timeout was reached' }],
  ])('shows nothing after %s', async (_, result) => {
    vi.useFakeTimers();
    const { container } = render(<UpdateBanner leave={vi.fn()} check={() => Promise.resolve(result)} />);
    await act(async () => vi.advanceTimersByTime(UPDATE_CHECK_DELAY_MS));
    expect(container.innerHTML).toBe('');
  });

  it('hides the strip when the install fails', async () => {
    vi.useFakeTimers();
    const install = vi.fn().mockRejectedValue(new Error('update signature does not verify'));
    render(<UpdateBanner leave={vi.fn()} check={() => Promise.resolve(UPDATE)} install={install} />);
    await act(async () => vi.advanceTimersByTime(UPDATE_CHECK_DELAY_MS));
    await act(async () => fireEvent.click(screen.getByText('Install and restart')));
    expect(install).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('status')).toBeNull();
  });
});

describe('about dialog update section', () => {
  function status() {
    return document.querySelector('[data-update-status]')?.textContent;
  }

  it('goes idle → checking → available → installing, and shows a refusal by its reason', async () => {
    const checking = deferred<UpdateCheckResult>();
    const installing = deferred<void>();
    const leave = vi.fn().mockResolvedValue(undefined);
    const install = vi.fn().mockReturnValue(installing.promise);
    render(<AboutUpdateSection leave={leave} check={() => checking.promise} install={install} />);
    expect(status()).toBe('');

    fireEvent.click(screen.getByText('Check for updates'));
    expect(screen.getByText('Checking…').closest('button')?.disabled).toBe(true);
    await act(async () => checking.resolve(UPDATE));
    expect(screen.getByText('Version 1.2.0 is available.')).toBeTruthy();

    fireEvent.click(screen.getByText('Install and restart'));
    expect(status()).toBe('Downloading update…');
    expect(install).toHaveBeenCalledWith(UPDATE, leave);
    expect(screen.getByText('Check for updates').closest('button')?.disabled).toBe(true);
    await act(async () => installing.reject(new Error('update is signed with another key')));
    expect(status()).toBe("The update wasn't installed: it isn't signed by Stelvane.");
  });

  it.each<[string, UpdateCheckResult, string]>([
    ['up to date', { kind: 'none' }, 'You have the latest version.'],
    ['offline', { kind: 'error', reason: 'update server cannot be reached: Timeout was reached' }, "Couldn't check for updates. You may be offline."],
    ['downgrade', { kind: 'error', reason: 'update is not newer than this version' }, "The update wasn't installed: it isn't newer than this version."],
  ])('tells %s', async (_, result, text) => {
    render(<AboutUpdateSection leave={vi.fn()} check={() => Promise.resolve(result)} />);
    await act(async () => fireEvent.click(screen.getByText('Check for updates')));
    expect(status()).toBe(text);
  });
});

describe('crash report opt-in', () => {
  function inShell() {
    window.__SHELL__ = {
      isDesktopShell: true,
      window: 'main',
      invoke: () => Promise.reject(new Error('unused')),
      listen: () => Promise.resolve(() => {}),
      emit: () => {},
    };
  }

  it('is hidden outside the desktop shell', async () => {
    const read = vi.fn().mockResolvedValue(true);
    const { container } = render(<CrashReportOptIn readEnabled={read} />);
    await act(async () => {});
    expect(read).not.toHaveBeenCalled();
    expect(container.innerHTML).toBe('');
  });

  it('changes the box only after the core stored the choice', async () => {
    inShell();
    const store = deferred<void>();
    const setEnabled = vi.fn().mockReturnValueOnce(store.promise).mockRejectedValueOnce(new Error('no data folder'));
    render(<CrashReportOptIn readEnabled={() => Promise.resolve(false)} setEnabled={setEnabled} />);
    const box = (await screen.findByRole('checkbox')) as HTMLInputElement;
    expect(box.checked).toBe(false);

    fireEvent.click(box);
    expect(setEnabled).toHaveBeenCalledWith(true);
    expect(box.checked).toBe(false);
    await act(async () => store.resolve());
    expect(box.checked).toBe(true);

    await act(async () => fireEvent.click(box));
    expect(setEnabled).toHaveBeenLastCalledWith(false);
    expect(box.checked).toBe(true);
  });
});
