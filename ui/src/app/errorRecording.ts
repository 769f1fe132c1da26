import { emit, invoke, listen } from '../shell/bridge';

/** The text a crash report carries for one interface failure. */
export function errorDetails(failure: unknown): string {
  if (failure instanceof Error) return `${failure.name}: ${failure.message}\n${failure.stack ?? ''}`;
  try {
    return String(failure);
  } catch {
    // A value with no way to become text (no prototype, a throwing toString).
    return Object.prototype.toString.call(failure);
  }
}

export type RecordInterfaceError = (failure: unknown) => void;

/**
 * Makes the window's error recorder. Only the first failure of a window is
 * sent: later ones are usually its consequences, and one report per run is
 * what the user is offered.
 */
export function createErrorRecorder(
  send: (details: string) => Promise<unknown> = (details) => invoke('crash_record', { details }),
): RecordInterfaceError {
  let sent = false;
  return (failure) => {
    if (sent) return;
    sent = true;
    send(errorDetails(failure)).catch(() => {});
  };
}

/** Sends every uncaught error and unhandled rejection of the window to the recorder. */
export function installErrorRecording(target: Window, record: RecordInterfaceError): void {
  target.addEventListener('error', (event) => record(event.error ?? event.message));
  target.addEventListener('unhandledrejection', (event) => record(event.reason));
}

/**
 * The overlay window may not write crash reports: its recorder hands the
 * details to the main window as an application event instead.
 */
export function relayToMainWindow(details: string): Promise<void> {
  return emit('interface-error', { details });
}

/**
 * The main window records what other windows relay. Each of them relays at
 * most its own first error, so this cannot loop or flood.
 */
export function recordRelayedErrors(
  send: (details: string) => Promise<unknown> = (details) => invoke('crash_record', { details }),
): Promise<() => void> {
  return listen('interface-error', ({ details }) => {
    send(details).catch(() => {});
  });
}
