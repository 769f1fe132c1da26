/**
 * Window operations of the desktop shell for the interface's own windows.
 * Outside the shell they do nothing; a failing window call is logged, never
 * passed on, since no caller could do anything better than carry on.
 */
import { invoke, isDesktopShell, listen, type Unlisten } from './bridge';
import type { CommandName } from './contract';

type WindowCommand = Extract<CommandName, `window:${string}`>;

async function windowCall(cmd: WindowCommand, args: Record<string, unknown> = {}): Promise<void> {
  if (!isDesktopShell()) return;
  try {
    await invoke(cmd, args as never);
  } catch (failure) {
    console.warn(`${cmd} failed:`, failure);
  }
}

/** Closes the window `label`, or the calling one. */
export const closeWindow = (label?: string) => windowCall('window:close', label === undefined ? {} : { label });
export const minimizeWindow = () => windowCall('window:minimize');
/** Brings the calling window back from the task bar and gives it the focus. */
export async function restoreWindow(): Promise<void> {
  await windowCall('window:unminimize');
  await windowCall('window:set_focus');
}

/**
 * Makes the calling window's close button ask first: `handler` runs instead
 * of the close and decides itself when to call `closeWindow`.
 */
export async function interceptClose(label: string, handler: () => void): Promise<Unlisten> {
  const unlisten = await listen('window-close-requested', (payload) => {
    if (payload.label === label) handler();
  });
  await windowCall('window:intercept_close', { intercept: true });
  return unlisten;
}
