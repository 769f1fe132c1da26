// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';

import { installFakeShell } from './testing/fakeShell';

async function freshWindows() {
  vi.resetModules();
  return import('./windows');
}

afterEach(() => {
  delete window.__SHELL__;
  vi.restoreAllMocks();
});

describe('window wrappers', () => {
  it('answer their fallbacks outside the shell and when the core refuses, never throwing', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    let windows = await freshWindows();
    expect(await windows.listMonitors()).toEqual([]);
    expect(await windows.contentProtectionSupported()).toBe(false);
    await expect(windows.setIgnoreCursor(true)).resolves.toBeUndefined();
    await expect(windows.createOverlayWindow('id', 'Overlay')).rejects.toThrow('must run inside the desktop app');

    windows = await freshWindows();
    installFakeShell(({ cmd }) => {
      throw new Error(`${cmd} is not allowed in the overlay window`);
    }, 'overlay');
    expect(await windows.outerPosition()).toBeNull();
    expect(await windows.scaleFactor()).toBe(1);
    await expect(windows.startMoveDrag()).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledTimes(3);
  });

  it('send whole physical pixels and pass answers through', async () => {
    const windows = await freshWindows();
    const monitors = [{ x: 0, y: 0, width: 2560, height: 1440, scale: 1, primary: true }];
    const calls = installFakeShell(({ cmd }) => (cmd === 'monitor:list' ? monitors : null));
    await windows.setWindowPosition(10.6, -3.2);
    await windows.setWindowSize(899.5, 0.2);
    await windows.startResizeDrag('SouthWest');
    expect(await windows.listMonitors()).toEqual(monitors);
    expect(calls).toEqual([
      { cmd: 'window:set_position', args: { x: 11, y: -3 } },
      { cmd: 'window:set_size', args: { width: 900, height: 1 } },
      { cmd: 'window:start_resize_drag', args: { edge: 'SouthWest' } },
      { cmd: 'monitor:list', args: {} },
    ]);
  });
});
