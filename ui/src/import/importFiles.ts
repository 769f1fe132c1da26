/**
 * Files and pasted text into the library: each becomes script markup,
 * cleaned alike, titled, and stored as a new script.
 */
import { insertScript } from '../db/scripts';
import type { LibraryFilter } from '../db/types';
import { t } from '../i18n';
import type { MessageKey } from '../i18n';
import { detectLanguage } from '../script/language';
import { cleanPastedText, type CleanedText } from './clean';
import { ConversionTimeout, convertOffThread } from './conversion';
import { ACCEPTED_EXTENSIONS, ContentBoundError, fileExtension, isAcceptedExtension, MAX_IMPORT_BYTES } from './limits';
import { cutToUnits } from '../script/units';
import { titleFromFileName } from './title';
import type { DatabaseConnection } from '../shell/database';

/**
 * `tooMuchContent`: the file unpacks to more than an import takes (or has
 * too many pages); `tooSlow`: its conversion ran past its time budget.
 */
export type ImportErrorCode = 'tooLarge' | 'unsupported' | 'unreadable' | 'tooMuchContent' | 'tooSlow';

/** Why one file could not be imported; its message names the file. */
export class ImportError extends Error {
  constructor(
    readonly code: ImportErrorCode,
    readonly fileName: string,
    options?: { cause?: unknown },
  ) {
    super(`${code}: ${fileName}`, options);
    this.name = 'ImportError';
  }
}

export interface ImportedScript {
  title: string;
  body: string;
  /** The text was cut to the length limit. */
  truncated: boolean;
}

/** What an import needs of the library it lands in. */
export interface ImportTarget {
  db: DatabaseConnection;
  /** Imported files land in the folder the library shows, if it shows one. */
  filter: LibraryFilter;
  /** Shows a new script: clears a trash or tag filter and the search, selects it. */
  revealScript(id: string): Promise<void> | void;
  showToast(text: string): void;
}

/** Pasted titles are cut to this many UTF-16 code units. */
const PASTED_TITLE_UNITS = 80;

/** The size and kind checks come first, so a refused file is never read. */
export async function importOneFile(file: File): Promise<ImportedScript> {
  if (file.size > MAX_IMPORT_BYTES) throw new ImportError('tooLarge', file.name);
  const extension = fileExtension(file.name);
  if (!isAcceptedExtension(extension)) throw new ImportError('unsupported', file.name);
  let cleaned: CleanedText;
  try {
    cleaned = await convertOffThread(file, extension);
  } catch (failure) {
    throw new ImportError(failureCode(failure), file.name, { cause: failure });
  }
  return { title: titleFromFileName(file.name), body: cleaned.text, truncated: cleaned.truncated };
}

function failureCode(failure: unknown): ImportErrorCode {
  if (failure instanceof ContentBoundError) return 'tooMuchContent';
  if (failure instanceof ConversionTimeout) return 'tooSlow';
  return 'unreadable';
}

/**
 * Imports the files one after another, in order; without a list the user
 * picks them first. A file that fails is noted and skipped; the last
 * imported script is revealed and one toast sums everything up.
 */
export async function importFiles(target: ImportTarget, files?: readonly File[]): Promise<void> {
  const list = files ?? (await chooseFiles());
  if (list.length === 0) return;
  const folderId = target.filter.kind === 'folder' ? target.filter.folderId : null;
  const notes: string[] = [];
  let imported = 0;
  let lastId: string | null = null;
  for (const file of list) {
    try {
      const script = await importOneFile(file);
      lastId = await insertScript(target.db, {
        title: script.title,
        body: script.body,
        folderId,
        language: detectLanguage(script.body),
      });
      imported += 1;
      if (script.truncated) notes.push(t('editor.pasteTruncated'));
    } catch (failure) {
      const code = failure instanceof ImportError ? failure.code : 'unreadable';
      notes.push(t(`import.errors.${code}` satisfies MessageKey, { name: file.name }));
    }
  }
  if (lastId !== null) await target.revealScript(lastId);
  const summary = [...(imported > 0 ? [t('import.imported', { count: imported })] : []), ...notes].join(' ');
  if (summary !== '') target.showToast(summary);
}

/**
 * The web view's own file chooser, several files at once, offering the
 * accepted kinds. Answers no files when the user cancels.
 */
export function chooseFiles(): Promise<File[]> {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.multiple = true;
    input.accept = ACCEPTED_EXTENSIONS.join(',');
    input.hidden = true;
    const answer = (files: File[]) => {
      input.remove();
      resolve(files);
    };
    input.addEventListener('change', () => answer(Array.from(input.files ?? [])), { once: true });
    input.addEventListener('cancel', () => answer([]), { once: true });
    document.body.append(input);
    input.click();
  });
}

/**
 * Makes a script of pasted text, titled by its first line, in no folder, and
 * reveals it. Blank text makes nothing.
 */
export async function pasteAsNewScript(target: ImportTarget, text: string): Promise<void> {
  const cleaned: CleanedText = cleanPastedText(text);
  const trimmed = cleaned.text.trim();
  if (trimmed === '') return;
  const id = await insertScript(target.db, {
    title: pastedTitle(trimmed),
    body: cleaned.text,
    folderId: null,
    language: detectLanguage(cleaned.text),
  });
  await target.revealScript(id);
  if (cleaned.truncated) target.showToast(t('editor.pasteTruncated'));
}

/** The first line without its heading marks, cut to 80 units; "Untitled script" when empty. */
export function pastedTitle(trimmedText: string): string {
  const firstLine = trimmedText.split('\n', 1)[0].replace(/^#+\s*/, '');
  const title = cutToUnits(firstLine, PASTED_TITLE_UNITS);
  return title === '' ? t('library.untitled') : title;
}
