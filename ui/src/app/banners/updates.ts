import { invoke, isDesktopShell } from '../../shell/bridge';
import type { UpdateInstallKind } from '../../shell/contract';

export type UpdateCheckResult =
  | { kind: 'none' }
  | { kind: 'error'; reason: string }
  | { kind: 'available'; version: string; notes: string; install: UpdateInstallKind };

export type AvailableUpdate = Extract<UpdateCheckResult, { kind: 'available' }>;

/** Asks the core's updater (which gives up after 15 s); any failure is `error`. */
export async function checkForUpdate(): Promise<UpdateCheckResult> {
  if (!isDesktopShell()) return { kind: 'none' };
  try {
    const answer = await invoke('update:check');
    if (!answer.available) return { kind: 'none' };
    return { kind: 'available', version: answer.version, notes: answer.notes, install: answer.kind };
  } catch (failure) {
    return { kind: 'error', reason: failure instanceof Error ? failure.message : String(failure) };
  }
}

/**
 * Installs the update and restarts into it; a system-wide install instead
 * opens the verified package in the system's software installer. `leave`
 * runs first (the editor's last save, the overlay closed), so nothing typed
 * is lost when the process ends. Rejects with the core's failure text.
 */
export async function installUpdate(update: AvailableUpdate, leave: () => Promise<void>): Promise<void> {
  if (update.install === 'system') {
    await invoke('update:open_package');
    return;
  }
  await leave();
  await invoke('update:install');
}

// The core's failure texts (update/*.h) and the message each one shows.
const REFUSALS: [prefix: string, key: UpdateFailureKey][] = [
  ['update signature does not verify', 'update.refused.badSignature'],
  ['update is signed with another key', 'update.refused.wrongKey'],
  ['update is not signed', 'update.refused.unsigned'],
  ['update is not newer than this version', 'update.refused.downgrade'],
  ['no update package for this platform', 'update.refused.noPackage'],
  ['install folder is not writable', 'update.refused.notWritable'],
  ['this copy of the program was not installed', 'update.refused.notUpdatable'],
];

export type UpdateFailureKey =
  | 'about.offline'
  | 'update.refused.badSignature'
  | 'update.refused.wrongKey'
  | 'update.refused.unsigned'
  | 'update.refused.downgrade'
  | 'update.refused.noPackage'
  | 'update.refused.notWritable'
  | 'update.refused.notUpdatable';

/** The message for a failed check or install; anything unnamed reads as being offline. */
export function updateFailureKey(reason: string): UpdateFailureKey {
  return REFUSALS.find(([prefix]) => reason.startsWith(prefix))?.[1] ?? 'about.offline';
}
