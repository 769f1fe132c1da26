/**
 * Window operations of the desktop shell for the interface's own windows.
 * Outside the shell they do nothing; a failing window call is logged, never
 * passed on, since no caller could do anything better than carry on.
 */
import { invoke, isDesktopShell, listen, type Unlisten } from './bridge';
import type { CommandName, CommandResult, MonitorInfo, ResizeEdge } from './contract';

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

/** A window query's answer, or `fallback` outside the shell or when it fails (logged). */
async function windowQuery<C extends WindowCommand | 'monitor:list', T>(cmd: C, fallback: T): Promise<CommandResult<C> | T> {
  if (!isDesktopShell()) return fallback;
  try {
    return await invoke(cmd, {} as never);
  } catch (failure) {
    console.warn(`${cmd} failed:`, failure);
    return fallback;
  }
}

export const showWindow = () => windowCall('window:show');
export const focusWindow = () => windowCall('window:set_focus');
/** Physical pixels, whole numbers. */
export const setWindowPosition = (x: number, y: number) => windowCall('window:set_position', { x: Math.round(x), y: Math.round(y) });
export const setWindowSize = (width: number, height: number) =>
  windowCall('window:set_size', { width: Math.max(1, Math.round(width)), height: Math.max(1, Math.round(height)) });
/** Click-through: while on, clicks reach whatever is beneath the window. */
export const setIgnoreCursor = (ignore: boolean) => windowCall('window:set_ignore_cursor', { ignore });
/** Call from a pointerdown of the primary button: the system then moves the window. */
export const startMoveDrag = () => windowCall('window:start_move_drag');
export const startResizeDrag = (edge: ResizeEdge) => windowCall('window:start_resize_drag', { edge });
/** Off the screen capture, where the platform can; see `contentProtectionSupported`. */
export const setContentProtected = (on: boolean) => windowCall('window:set_content_protected', { protected: on });

export const listMonitors = (): Promise<MonitorInfo[]> => windowQuery('monitor:list', []);
/** The frame's corner and size in physical pixels, or null when unknown. */
export const outerPosition = () => windowQuery('window:outer_position', null);
export const outerSize = () => windowQuery('window:outer_size', null);
export const scaleFactor = () => windowQuery('window:scale_factor', 1);
/** Whether a compositor shows what is behind the page's unpainted parts (true outside the shell: a browser page is drawn as usual). */
export const windowTransparent = () => windowQuery('window:transparent', true);
/** Whether content protection can be turned on here (false on Linux and outside the shell). */
export const contentProtectionSupported = () => windowQuery('window:content_protection_supported', false);

/**
 * Opens the camera overlay on the route of `scriptId`, or focuses it when
 * it is open already. Rejects with the core's failure text (outside the
 * shell: the not-in-shell message).
 */
export function createOverlayWindow(scriptId: string, title: string): Promise<'opened' | 'focused'> {
  return invoke('window:open_overlay', { scriptId, title });
}
