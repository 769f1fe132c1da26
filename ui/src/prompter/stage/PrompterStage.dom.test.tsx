// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { appStore } from '../../app/appStore';
import { APPEARANCE_DEFAULTS } from '../../app/presets';
import { switchLanguage } from '../../i18n';
import { KEYMAP_DEFAULTS } from '../keymap';
import { createPrompterController, type PrompterController } from '../controller/prompterController';
import type { PrompterPorts } from '../controller/ports';
import { PrompterStage } from './PrompterStage';

const ports: PrompterPorts = {
  now: () => Date.now(),
  inShell: () => true,
  scripts: {
    load: async () => ({ body: 'One two three. Four five six.', language: 'en', presetJson: null }),
    savePreset: async () => {},
  },
  voice: {
    available: async () => {},
    start: async () => {},
    stop: async () => {},
    seek: async () => {},
    setGate: async () => {},
    onUpdate: async () => () => {},
    onError: async () => () => {},
  },
  hotkeys: { register: async () => [], unregisterAll: async () => {} },
  window: { setResizable: async () => {} },
};

let ctl: PrompterController;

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
  appStore.setState({ db: null, keymap: { ...KEYMAP_DEFAULTS }, appearance: { ...APPEARANCE_DEFAULTS, countdownSec: 0 } });
  ctl = createPrompterController(
    {
      scriptId: 's',
      readingTop: () => 0,
      mirrorV: () => false,
      onExit: () => {},
      globalActions: [],
    },
    appStore,
    ports,
  );
  await ctl.loading;
});
afterEach(async () => {
  cleanup();
  await ctl.dispose();
});

function renderStage() {
  render(<PrompterStage ctl={ctl} layoutKey={33} onExit={() => {}} panel={<div>settings panel</div>} />);
  return screen.getByRole('dialog');
}

describe('the stage and its controls bar', () => {
  it('draws every word tagged with its index and sentence starts tagged', () => {
    const layer = renderStage();
    const words = [...layer.querySelectorAll<HTMLElement>('[data-w]')];
    expect(words.map((word) => [word.textContent, word.dataset.w, word.dataset.s !== undefined])).toEqual([
      ['One', '0', true],
      ['two', '1', false],
      ['three.', '2', false],
      ['Four', '3', true],
      ['five', '4', false],
      ['six.', '5', false],
    ]);
  });

  it('gives the keyboard back to the stage after a mode is chosen with the pointer', () => {
    const layer = renderStage();
    const mode = screen.getByRole('combobox', { name: 'Mode' });
    mode.focus();
    fireEvent.change(mode, { target: { value: 'manual' } });
    expect(document.activeElement).toBe(layer);
    expect(ctl.view.getState().preset.mode).toBe('manual');
  });

  it('its buttons do not take the focus when pressed', () => {
    const layer = renderStage();
    const play = screen.getByRole('button', { name: 'Play' });
    expect(fireEvent.mouseDown(play)).toBe(false);
    fireEvent.click(play);
    expect(document.activeElement).toBe(layer);
  });

  it('hides the settings panel while locked and shows it again on unlock', () => {
    renderStage();
    act(() => ctl.setPanelOpen(true));
    expect(screen.queryByText('settings panel')).not.toBeNull();
    act(() => ctl.setLocked(true));
    expect(screen.queryByText('settings panel')).toBeNull();
    expect(screen.getByRole('status', { name: '' }).textContent).toBe('Locked — Ctrl + L to unlock');
    act(() => ctl.setLocked(false));
    expect(screen.queryByText('settings panel')).not.toBeNull();
  });

  it('shows the end badge only when the end is reached and playing has stopped', () => {
    renderStage();
    const hud = ctl.view.getState().hud;
    act(() => ctl.view.setState({ hud: { ...hud, finished: true }, playing: true }));
    expect(screen.queryByText(/End of script/)).toBeNull();
    act(() => ctl.view.setState({ playing: false }));
    expect(screen.getByText('End of script — Home to start again')).toBeTruthy();
  });
});
