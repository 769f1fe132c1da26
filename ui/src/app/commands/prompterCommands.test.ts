// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { insertScript, putSetting } from '../../db';
import { openTestDatabase, type TestDatabase } from '../../db/testing/sqliteConnection';
import { switchLanguage, t } from '../../i18n';
import { fireFakeEvent, installFakeShell, listenerCount, type ShellCall } from '../../shell/testing/fakeShell';
import { createAppStore, type AppStore } from '../appStore';
import { openOverlay } from './prompterCommands';

let test: TestDatabase;
let store: AppStore;
let calls: ShellCall[];
let overlayAnswer: () => unknown;

const state = () => store.getState();
const called = (cmd: string) => calls.filter((call) => call.cmd === cmd).length;
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(async () => {
  test = openTestDatabase();
  store = createAppStore();
  await switchLanguage('en');
  overlayAnswer = () => 'opened';
  calls = installFakeShell((call) => (call.cmd === 'window:open_overlay' ? overlayAnswer() : null));
  await insertScript(test.connection, { title: 'Talk', body: 'Hello there' });
  await state().init(test.connection);
});

afterEach(() => test.close());

describe('openOverlay', () => {
  it('opens the overlay for the current script, minimises, and comes back with the stored appearance when it closes', async () => {
    await openOverlay(store);
    expect(calls.find((call) => call.cmd === 'window:open_overlay')?.args).toEqual({
      scriptId: state().currentId,
      title: t('overlay.title'),
    });
    expect(state().overlayOpen).toBe(true);
    expect(called('window:minimize')).toBe(1);

    // The overlay changed the timed minutes while it was open.
    await putSetting(test.connection, 'prompter.appearance', JSON.stringify({ ...state().appearance, timedMinutes: 9 }));
    fireFakeEvent('overlay-closed', null);
    fireFakeEvent('overlay-closed', null);
    await settle();

    expect(state().overlayOpen).toBe(false);
    expect(called('window:unminimize')).toBe(1);
    expect(called('window:set_focus')).toBe(1);
    expect(state().appearance.timedMinutes).toBe(9);
    expect(listenerCount('overlay-closed')).toBe(0);
  });

  it('shows the failure and restores the window once when the overlay cannot start', async () => {
    overlayAnswer = () => {
      // The core announces the closed overlay before it answers the failure.
      fireFakeEvent('overlay-closed', null);
      throw new Error('no monitor to place the overlay on');
    };
    await openOverlay(store);

    expect(state().overlayOpen).toBe(false);
    expect(state().toast?.text).toBe(t('overlay.failed'));
    expect(called('window:minimize')).toBe(0);
    await settle();
    expect(called('window:unminimize')).toBe(1);
    expect(listenerCount('overlay-closed')).toBe(0);
  });

  it('asks the core once when asked twice at the same time, and a later focus keeps one closed handling', async () => {
    await Promise.all([openOverlay(store), openOverlay(store)]);
    expect(called('window:open_overlay')).toBe(1);
    expect(called('window:minimize')).toBe(1);

    overlayAnswer = () => 'focused';
    await openOverlay(store);
    expect(called('window:open_overlay')).toBe(2);
    expect(called('window:minimize')).toBe(1);
    expect(listenerCount('overlay-closed')).toBe(1);

    fireFakeEvent('overlay-closed', null);
    await settle();
    expect(called('window:unminimize')).toBe(1);
    expect(state().overlayOpen).toBe(false);
  });

  it('does nothing while the prompter is open', async () => {
    await state().setPrompterOpen(true);
    await openOverlay(store);
    expect(called('window:open_overlay')).toBe(0);
  });
});
