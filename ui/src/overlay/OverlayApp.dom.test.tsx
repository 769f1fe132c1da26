// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { appStore } from '../app/appStore';
import { getSetting, insertScript } from '../db';
import { openTestDatabase, type TestDatabase } from '../db/testing/sqliteConnection';
import { switchLanguage, t } from '../i18n';
import { fireFakeEvent, installFakeShell, type ShellCall } from '../shell/testing/fakeShell';
import { OverlayApp } from './OverlayApp';
import { OVERLAY_PREFS_DEFAULTS } from './overlayPrefs';

const CLICK_THROUGH_ACCELERATOR = 'CommandOrControl+Alt+T';

let test: TestDatabase;
let calls: ShellCall[];
let scriptId: string;

beforeAll(() => {
  // jsdom lays nothing out: no size changes to observe.
  globalThis.ResizeObserver ??= class {
    observe() {}
    disconnect() {}
    unobserve() {}
  };
  return switchLanguage('en');
});

beforeEach(async () => {
  test = openTestDatabase();
  scriptId = await insertScript(test.connection, { title: 'Talk', body: 'One two three. Four five six.' });
  await appStore.getState().init(test.connection);
});

afterEach(() => {
  cleanup();
  test.close();
});

/** Draws the overlay in a shell whose click-through hotkey registers or not. */
async function showOverlay(hotkeyRegisters: boolean) {
  calls = installFakeShell(({ cmd, args }) => {
    if (cmd === 'global_shortcut:register' && args.accelerator === CLICK_THROUGH_ACCELERATOR && !hotkeyRegisters) {
      throw 'global_shortcut:register: the combination is taken';
    }
    return cmd === 'monitor:list' ? [] : null;
  }, 'overlay');
  render(<OverlayApp db={test.connection} scriptId={scriptId} initialPrefs={{ ...OVERLAY_PREFS_DEFAULTS }} />);
  await screen.findByRole('toolbar', { name: t('overlay.controls') });
  // The hotkeys have answered.
  await waitFor(() => expect(calls.some((call) => call.cmd === 'global_shortcut:register')).toBe(true));
  await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

const clickThroughButton = () => screen.getByRole('button', { name: /^Click-through/ });
const ignoreCursorCalls = () => calls.filter((call) => call.cmd === 'window:set_ignore_cursor').map((call) => call.args.ignore);

describe('overlay click-through', () => {
  // First in the file: the hotkey module listens to the shell once per module load.
  it('turns on from the toolbar and off with the global hotkey', async () => {
    await showOverlay(true);
    fireEvent.click(clickThroughButton());
    expect(ignoreCursorCalls()).toEqual([true]);
    expect(screen.queryByRole('toolbar')).toBeNull();
    expect(appStore.getState().toast?.text).toBe(t('overlay.clickThroughOn', { combo: 'Ctrl + Alt + T' }));

    act(() => {
      fireFakeEvent('global-shortcut', { accelerator: CLICK_THROUGH_ACCELERATOR, state: 'pressed' });
      fireFakeEvent('global-shortcut', { accelerator: CLICK_THROUGH_ACCELERATOR, state: 'released' });
    });
    expect(ignoreCursorCalls()).toEqual([true, false]);
    expect(screen.queryByRole('toolbar')).not.toBeNull();
  });

  it('is refused with a message while its global hotkey is not registered, so the overlay never becomes unreachable', async () => {
    await showOverlay(false);
    fireEvent.click(clickThroughButton());
    expect(ignoreCursorCalls()).toEqual([]);
    expect(appStore.getState().toast?.text).toBe(t('overlay.clickThroughUnavailable', { combo: 'Ctrl + Alt + T' }));
    expect(screen.queryByRole('toolbar')).not.toBeNull();
  });
});

describe('overlay toolbar', () => {
  it('writes a change of lines and opacity at once, and stops at the ends', async () => {
    await showOverlay(true);
    fireEvent.click(screen.getByRole('button', { name: `${t('overlay.lines')} +` }));
    fireEvent.click(screen.getByRole('button', { name: `${t('overlay.opacity')} +` }));
    fireEvent.click(screen.getByRole('button', { name: `${t('overlay.opacity')} +` }));
    await waitFor(async () =>
      expect(JSON.parse((await getSetting(test.connection, 'overlay.prefs')) ?? 'null')).toEqual({ lines: 4, opacity: 1 }),
    );
    expect(screen.getByRole('button', { name: `${t('overlay.opacity')} +` })).toHaveProperty('disabled', true);
  });
});
