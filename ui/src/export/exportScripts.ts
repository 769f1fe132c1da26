/**
 * Scripts out of the library as files: the interface formats each file, the
 * core writes it (atomically, and in a folder export without overwriting).
 */
import { appStore } from '../app/appStore';
import { getScript, listExportEntries, readExportRows } from '../db/scripts';
import type { ExportEntry } from '../db/types';
import { t } from '../i18n';
import { invoke, isDesktopShell } from '../shell/bridge';
import type { FailedExport } from '../shell/contract';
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

/**
 * Characters and scripts read and written at once. A page's answer must stay
 * under the core's 64 MiB cap on any answer, whose JSON may take up to 6
 * bytes for a character; a longer body is a page of its own.
 */
export const EXPORT_PAGE_CHARS = 4_000_000;
export const EXPORT_PAGE_SCRIPTS = 500;

/** The scripts in export pages, in their order: each at most EXPORT_PAGE_CHARS (unless one alone is more) and EXPORT_PAGE_SCRIPTS. */
export function exportPages(entries: readonly ExportEntry[]): ExportEntry[][] {
  const pages: ExportEntry[][] = [];
  let page: ExportEntry[] = [];
  let chars = 0;
  for (const entry of entries) {
    const { length } = entry;
    if (page.length > 0 && (chars + length > EXPORT_PAGE_CHARS || page.length === EXPORT_PAGE_SCRIPTS)) {
      pages.push(page);
      page = [];
      chars = 0;
    }
    page.push(entry);
    chars += length;
  }
  if (page.length > 0) pages.push(page);
  return pages;
}

interface FolderExportOutcome {
  written: number;
  failed: FailedExport[];
}

/**
 * Exports every script outside the Trash into a folder the user picks, a
 * page at a time, with its progress in the toast. A script that cannot be
 * read or written is named in the final toast; the others are still written.
 */
export async function exportAll(target: ExportTarget, extension: ExportExtension = 'txt'): Promise<void> {
  if (!isDesktopShell()) return;
  await appStore.getState().leaveEditor();
  const dir = await invoke('dialog:open', { options: { directory: true, multiple: false } });
  if (typeof dir !== 'string') return;
  try {
    const { written, failed } = await exportPaged(target, dir, extension);
    if (failed.length === 0) return target.showToast(t('import.exported', { count: written }));
    target.showToast(t('import.exportedWithFailures', { count: written, failed: failed.length, names: failedNames(failed) }));
  } catch (failure) {
    target.showToast(t('import.exportFailed', { error: failureText(failure) }));
  }
}

async function exportPaged(target: ExportTarget, dir: string, extension: ExportExtension): Promise<FolderExportOutcome> {
  const entries = await listExportEntries(target.db);
  const taken: string[] = [];
  const failed: FailedExport[] = [];
  let done = 0;
  const pages = exportPages(entries);
  for (const page of pages) {
    if (pages.length > 1) target.showToast(t('import.exportProgress', { n: done, total: entries.length }));
    const answer = await exportPage(target, dir, extension, page, taken);
    taken.push(...answer.written);
    failed.push(...answer.failed);
    done += page.length;
  }
  return { written: taken.length, failed };
}

async function exportPage(
  target: ExportTarget,
  dir: string,
  extension: ExportExtension,
  page: readonly ExportEntry[],
  taken: readonly string[],
): Promise<{ written: string[]; failed: FailedExport[] }> {
  let rows;
  try {
    rows = await readExportRows(
      target.db,
      page.map(({ id }) => id),
    );
  } catch (failure) {
    // A page that cannot be read (a body too long for one answer): its scripts are named, the rest go on.
    return { written: [], failed: page.map(({ title }) => ({ name: title, error: failureText(failure) })) };
  }
  const files = rows.map(({ title, body }) => ({ name: title, contents: formatExportText(title, body, extension) }));
  return invoke('export_scripts', { dir, ext: extension, files, taken: [...taken] });
}

/** At most three titles, quoted, and an ellipsis for the rest. */
function failedNames(failed: readonly FailedExport[]): string {
  const names = failed.slice(0, 3).map(({ name }) => `“${name}”`);
  return failed.length > 3 ? `${names.join(', ')}…` : names.join(', ');
}

const failureText = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));

async function reportExport(target: ExportTarget, write: () => Promise<number>): Promise<void> {
  try {
    const count = await write();
    target.showToast(t('import.exported', { count }));
  } catch (failure) {
    target.showToast(t('import.exportFailed', { error: failureText(failure) }));
  }
}
