// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { appStore } from '../../app/appStore';
import { PRESET_DEFAULTS } from '../../app/presets';
import { switchLanguage } from '../../i18n';
import { GLOBAL_KEYMAP_DEFAULTS, KEYMAP_DEFAULTS } from '../keymap';
import { PrompterSettingsPanel } from './PrompterSettingsPanel';

beforeAll(() => switchLanguage('en'));
beforeEach(() => {
  appStore.setState({ db: null, keymap: { ...KEYMAP_DEFAULTS }, globalKeymap: { ...GLOBAL_KEYMAP_DEFAULTS } });
});
afterEach(cleanup);

function renderPanel(extra: Partial<React.ComponentProps<typeof PrompterSettingsPanel>> = {}) {
  const updatePreset = vi.fn();
  render(
    <PrompterSettingsPanel
      preset={{ ...PRESET_DEFAULTS }}
      updatePreset={updatePreset}
      onClose={() => {}}
      contentProtection={false}
      {...extra}
    />,
  );
  return updatePreset;
}

const section = (name: string) => screen.getByRole('region', { name });
const captureButton = (where: HTMLElement, action: string) =>
  within(where).getByRole('button', { name: new RegExp(`^${action}: `) });
const keyDown = (key: string, modifiers: Partial<Record<'ctrlKey' | 'altKey' | 'shiftKey', boolean>> = {}) =>
  act(() => void fireEvent.keyDown(window, { key, ...modifiers }));

describe('key capture in the settings panel', () => {
  const inWindow = () => section('Shortcuts in the prompter');
  const global = () => section('Global hotkeys (work in other apps)');

  it.each([
    ['a combo another action holds', inWindow, 'Faster', ' ', {}, 'Already used by “Play / pause”'],
    ['a bare letter as a global hotkey', global, 'Play / pause', 'p', {}, 'Use Ctrl or Alt with this key'],
    ['a global combo another global action holds', global, 'Faster', ' ', { ctrlKey: true, altKey: true }, 'Already used by “Play / pause”'],
  ] as const)('refuses %s and keeps the binding', (_name, where, action, key, modifiers, message) => {
    renderPanel();
    const before = { keymap: appStore.getState().keymap, globalKeymap: appStore.getState().globalKeymap };
    fireEvent.click(captureButton(where(), action));
    keyDown(key, modifiers);
    expect(within(where()).getByRole('alert').textContent).toBe(message);
    expect({ keymap: appStore.getState().keymap, globalKeymap: appStore.getState().globalKeymap }).toEqual(before);
  });

  it('accepts a free global combo, telling the owner while it captures', () => {
    const capturing = vi.fn();
    renderPanel({ onCapturingGlobal: capturing });
    fireEvent.click(captureButton(global(), 'Play / pause'));
    expect(captureButton(global(), 'Play / pause').textContent).toBe('Press keys… (Esc to cancel)');
    keyDown('p', { ctrlKey: true, altKey: true });
    expect(appStore.getState().globalKeymap.playPause).toBe('Ctrl+Alt+P');
    expect(capturing.mock.calls).toEqual([[true], [false]]);
  });

  it('ignores bare modifiers, cancels on Escape, and takes the keys before anything else', () => {
    renderPanel();
    const later = vi.fn();
    window.addEventListener('keydown', later);
    fireEvent.click(captureButton(inWindow(), 'Exit the prompter'));
    keyDown('Control', { ctrlKey: true });
    expect(captureButton(inWindow(), 'Exit the prompter').textContent).toBe('Press keys… (Esc to cancel)');
    keyDown('Escape');
    window.removeEventListener('keydown', later);
    expect(later).not.toHaveBeenCalled();
    expect(appStore.getState().keymap.exit).toBe('Escape');
    expect(within(inWindow()).queryByRole('alert')).toBeNull();
  });

  it('reset brings the defaults back', () => {
    appStore.setState({ keymap: { ...KEYMAP_DEFAULTS, exit: 'Q', playPause: 'P' } });
    renderPanel();
    fireEvent.click(within(inWindow()).getByRole('button', { name: 'Reset to defaults' }));
    expect(appStore.getState().keymap).toEqual(KEYMAP_DEFAULTS);
  });
});

describe('settings that are not the keys', () => {
  it('writes a typed font size to the preset only once it is a number', () => {
    const updatePreset = renderPanel();
    const field = screen.getByLabelText('Font size');
    fireEvent.change(field, { target: { value: '' } });
    fireEvent.change(field, { target: { value: '250' } });
    expect(updatePreset.mock.calls).toEqual([[{ fontSize: 250 }]]);
  });

  it('shows screen-share hiding disabled, with the reason, where the system cannot do it', () => {
    renderPanel({ contentProtection: false });
    const option = screen.getByRole('checkbox', { name: /Hide from screen sharing/ }) as HTMLInputElement;
    expect([option.disabled, option.checked]).toEqual([true, false]);
    expect(option.closest('label')?.textContent).toContain('Not available on this system');
  });

  it('shows the colour pickers only for the custom theme', () => {
    renderPanel();
    expect(screen.queryByLabelText('Text')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Custom' }));
    expect(appStore.getState().appearance.theme).toBe('custom');
    expect(screen.getByLabelText('Text')).toBeTruthy();
  });
});
