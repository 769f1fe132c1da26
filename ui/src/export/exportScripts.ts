/**
 * Scripts out of the library as files: the interface formats each file, the
 * core writes it (atomically, and in a folder export without overwriting).
 */
import { appStore } from '../app/appStore';
import { getScript, listScriptsForExport } from '../db/scripts';
import { t } from '../i18n';
import { invoke, isDesktopShell } from '../shell/bridge';
import type { DatabaseConnection } from '../shell/database';
import { formatExportText, proposedFileName, type ExportExtension } from './exportText';

export interface ExportTarget {
  db: DatabaseConnection;
  showToast(text: string): void;
}

const FILE_TYPE_NAMES: Record<ExportExtension, string> = { md: 'Markdown', txt: 'Text' };

/** Exports one script to a path the user picks; cancelling shows nothing. */
export async function exportScript(
  target: ExportTarget,
  scriptId: string | null,
  extension: ExportExtension = 'txt',
): Promise<void> {
  if (scriptId === null || !isDesktopShell()) return;
  await appStore.getState().leaveEditor();
  const script = await getScript(target.db, scriptId);
  if (script === null) return;
  const path = await invoke('dialog:save', {
    options: {
      defaultPath: proposedFileName(script.title, extension),
      filters: [{ name: FILE_TYPE_NAMES[extension], extensions: [extension] }],
    },
  });
  if (typeof path !== 'string') return;
  await reportExport(target, async () => {
    await invoke('write_text_file', { path, contents: formatExportText(script.title, script.body, extension) });
    return 1;
  });
}

/** Exports every script outside the Trash into a folder the user picks. */
export async function exportAll(target: ExportTarget, extension: ExportExtension = 'txt'): Promise<void> {
  if (!isDesktopShell()) return;
  await appStore.getState().leaveEditor();
  const dir = await invoke('dialog:open', { options: { directory: true, multiple: false } });
  if (typeof dir !== 'string') return;
  const scripts = await listScriptsForExport(target.db);
  const files = scripts.map(({ title, body }) => ({ name: title, contents: formatExportText(title, body, extension) }));
  await reportExport(target, () => invoke('export_scripts', { dir, ext: extension, files }));
}

async function reportExport(target: ExportTarget, write: () => Promise<number>): Promise<void> {
  try {
    const count = await write();
    target.showToast(t('import.exported', { count }));
  } catch (failure) {
    target.showToast(t('import.exportFailed', { error: failure instanceof Error ? failure.message : String(failure) }));
  }
}
