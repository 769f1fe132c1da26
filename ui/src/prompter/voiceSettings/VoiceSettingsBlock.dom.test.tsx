// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { appStore } from '../../app/appStore';
import { APPEARANCE_DEFAULTS } from '../../app/presets';
import { switchLanguage } from '../../i18n';
import { fireFakeEvent, installFakeShell, listenerCount, type ShellCall } from '../../shell/testing/fakeShell';
import { QUIET_AFTER_MS, VoiceSettingsBlock } from './VoiceSettingsBlock';

interface Pending {
  resolve(): void;
  reject(reason: string): void;
}

let calls: ShellCall[];
let starts: Pending[];
let devices: () => unknown;

beforeAll(() => switchLanguage('en'));
beforeEach(() => {
  starts = [];
  devices = () => [
    { id: 'usb', name: 'USB microphone' },
    { id: 'built-in', name: 'Built-in microphone' },
  ];
  calls = installFakeShell(({ cmd }) => {
    if (cmd === 'voice_devices') return devices();
    if (cmd !== 'voice_start') return null;
    return new Promise<null>((fulfil, fail) =>
      starts.push({ resolve: () => fulfil(null), reject: (reason) => fail(new Error(reason)) }),
    );
  });
  appStore.setState({ appearance: { ...APPEARANCE_DEFAULTS } });
});
afterEach(() => {
  cleanup();
  delete window.__SHELL__;
});

const voiceCalls = () => calls.filter((call) => call.cmd.startsWith('voice_') && call.cmd !== 'voice_devices');
const settle = () => act(async () => {});

async function renderBlock(props: { testable: boolean; autoTest?: boolean }) {
  const view = render(<VoiceSettingsBlock {...props} />);
  await settle();
  return view;
}

describe('microphone choice', () => {
  it('lists the default and every device, and stores the choice', async () => {
    await renderBlock({ testable: true });
    const select = screen.getByLabelText<HTMLSelectElement>('Microphone');
    expect([...select.options].map((option) => option.text)).toEqual([
      'System default',
      'USB microphone',
      'Built-in microphone',
    ]);
    fireEvent.change(select, { target: { value: 'usb' } });
    expect(appStore.getState().appearance.micDevice).toBe('usb');
    fireEvent.change(select, { target: { value: '' } });
    expect(appStore.getState().appearance.micDevice).toBeNull();
  });

  it('offers only the default when the core cannot list devices', async () => {
    devices = () => {
      throw new Error('no audio system');
    };
    await renderBlock({ testable: true });
    expect(screen.getByLabelText<HTMLSelectElement>('Microphone').options).toHaveLength(1);
  });
});

describe('microphone test', () => {
  it('starts a wordless run with the device and gate, shows the level, and stops on the button', async () => {
    appStore.setState({ appearance: { ...APPEARANCE_DEFAULTS, micDevice: 'usb', micSensitivity: 1 } });
    await renderBlock({ testable: true });
    expect(screen.queryByRole('meter')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Test microphone' }));
    expect(voiceCalls()).toEqual([
      { cmd: 'voice_start', args: { args: { device: 'usb', gate: 0.003, words: [], startWord: 0 } } },
    ]);
    await act(async () => starts[0].resolve());
    act(() => fireFakeEvent('voice-level', { level: 0.01 }));
    const meter = screen.getByRole('meter', { name: 'Microphone level' });
    expect((meter.firstElementChild as HTMLElement).style.width).toBe('33.3%');

    fireEvent.click(screen.getByRole('button', { name: 'Stop test' }));
    expect(voiceCalls().map((call) => call.cmd)).toEqual(['voice_start', 'voice_stop']);
    expect(screen.queryByRole('meter')).toBeNull();
    expect(listenerCount('voice-level')).toBe(0);
  });

  it('restarts with the new device when the choice changes during the test', async () => {
    await renderBlock({ testable: true, autoTest: true });
    fireEvent.change(screen.getByLabelText('Microphone'), { target: { value: 'built-in' } });
    expect(voiceCalls().map((call) => [call.cmd, (call.args.args as { device?: unknown } | undefined)?.device])).toEqual([
      ['voice_start', null],
      ['voice_stop', undefined],
      ['voice_start', 'built-in'],
    ]);
  });

  it('shows why the microphone failed, under the meter', async () => {
    await renderBlock({ testable: true, autoTest: true });
    await act(async () => starts[0].reject('device unavailable'));
    expect(screen.getByRole('alert').textContent).toBe("The microphone couldn't start: device unavailable");
  });

  it('stops a start still pending when the block goes away, once it resolves', async () => {
    const view = await renderBlock({ testable: true, autoTest: true });
    view.unmount();
    expect(voiceCalls().map((call) => call.cmd)).toEqual(['voice_start', 'voice_stop']);
    await act(async () => starts[0].resolve());
    expect(voiceCalls().map((call) => call.cmd)).toEqual(['voice_start', 'voice_stop', 'voice_stop']);
  });

  it('ignores the failure of an outdated start', async () => {
    await renderBlock({ testable: true, autoTest: true });
    fireEvent.change(screen.getByLabelText('Microphone'), { target: { value: 'usb' } });
    await act(async () => starts[0].reject('device busy'));
    expect(screen.queryByRole('alert')).toBeNull();
    await act(async () => starts[1].resolve());
    expect(voiceCalls().map((call) => call.cmd)).toEqual(['voice_start', 'voice_stop', 'voice_start']);
  });

  it('hands a running test over to voice-follow without stopping the core', async () => {
    const view = await renderBlock({ testable: true, autoTest: true });
    await act(async () => starts[0].resolve());
    view.rerender(<VoiceSettingsBlock testable={false} autoTest />);
    await settle();
    expect(voiceCalls().map((call) => call.cmd)).toEqual(['voice_start']);
    expect(screen.queryByRole('button', { name: 'Test microphone' })).toBeNull();
    expect(screen.getByRole('meter')).toBeTruthy();
  });
});

describe('sensitivity', () => {
  it('shows a whole percentage, stores the slider and moves the gate mark', async () => {
    await renderBlock({ testable: false });
    const gateMark = () => (screen.getByRole('meter').lastElementChild as HTMLElement).style.left;
    expect(gateMark()).toBe('40%');
    fireEvent.change(screen.getByLabelText(/Sensitivity/), { target: { value: '0.85' } });
    expect(appStore.getState().appearance.micSensitivity).toBe(0.85);
    expect(screen.getByText('85%')).toBeTruthy();
    expect(gateMark()).not.toBe('40%');
  });
});

describe('a voice that never passes the gate', () => {
  const advice = () => screen.queryByText(/hasn't passed the mark/);
  const setButton = () => screen.queryByRole('button', { name: 'Set sensitivity from what I said' });
  const hear = (level: number | null, atMs: number) => {
    vi.setSystemTime(1_000_000 + atMs);
    act(() => fireFakeEvent('voice-level', { level }));
  };

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(1_000_000);
  });
  afterEach(() => vi.useRealTimers());

  it('says so after five seconds and sets the sensitivity from the loudest level heard', async () => {
    await renderBlock({ testable: true, autoTest: true });
    await act(async () => starts[0].resolve());
    hear(0.004, 0);
    hear(0.01, 2_000);
    hear(null, QUIET_AFTER_MS - 1);
    expect(advice()).toBeNull();
    hear(0.006, QUIET_AFTER_MS);
    expect(advice()).toBeTruthy();
    fireEvent.click(setButton() as HTMLElement);
    expect(appStore.getState().appearance.micSensitivity).toBe(0.85);
    // The new gate (0.0048) lets that voice through: the advice goes and the test listens afresh.
    expect(advice()).toBeNull();
    hear(0.01, QUIET_AFTER_MS + 100);
    hear(0.01, 2 * QUIET_AFTER_MS + 200);
    expect(advice()).toBeNull();
  });

  it.each([
    ['a voice that passed the gate once', [0.005, 0.03, 0.005], true],
    ['digital silence: advice, but nothing to set the gate from', [0, 0, 0], false],
  ])('%s', async (_name, levels, passed) => {
    await renderBlock({ testable: true, autoTest: true });
    await act(async () => starts[0].resolve());
    levels.forEach((level, k) => hear(level, (k * QUIET_AFTER_MS) / 2));
    expect(advice() === null).toBe(passed);
    expect(setButton()).toBeNull();
  });
});

describe('follow me back when I repeat', () => {
  it('is off by default and stores the choice', async () => {
    await renderBlock({ testable: false });
    const box = screen.getByRole<HTMLInputElement>('checkbox', { name: 'Follow me back when I repeat' });
    expect(box.checked).toBe(false);
    fireEvent.click(box);
    expect(appStore.getState().appearance.followRetakes).toBe(true);
    expect(box.checked).toBe(true);
  });
});
