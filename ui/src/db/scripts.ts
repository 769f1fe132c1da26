import type { DatabaseConnection, SqlValue } from '../shell/database';
import { buildIndexedSearchClause, buildSearchText, catchUpSearchIndex, foldSearchText, textPieces } from './search';
import { newId, nowMs } from './stamps';
import type { ExportEntry, ExportRow, LibraryFilter, ScriptLanguage, ScriptListRow, ScriptRow } from './types';

const SCRIPT_COLUMNS = 'id, title, body, folder_id, language, preset_json, created_at, updated_at, opened_at, deleted_at';
const LIST_COLUMNS = 'id, title, folder_id, substr(body, 1, 160) AS snippet, updated_at, deleted_at';
/** The most rows the library list holds. */
export const LIST_LIMIT = 5000;

export interface NewScript {
  title: string;
  body?: string;
  folderId?: string | null;
  language?: ScriptLanguage | null;
}

/**
 * A long body is written in pieces of about this many characters, one
 * message each, so no single message holds the window still.
 */
export const WRITE_PIECE_CHARS = 1 << 18;

/**
 * Creates a script that counts as just opened; answers its id. A long body
 * goes in pieces appended to the new row; if one fails, the row is removed.
 * The search index takes the whole text once, after the last piece.
 */
export async function insertScript(db: DatabaseConnection, script: NewScript): Promise<string> {
  const id = newId();
  const [first, ...rest] = textPieces(script.body ?? '', WRITE_PIECE_CHARS);
  const now = nowMs();
  await db.execute(
    'INSERT INTO scripts (id, title, body, folder_id, language, search_text, created_at, updated_at, opened_at) ' +
      'VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)',
    [id, script.title, first, script.folderId ?? null, script.language ?? null, buildSearchText(script.title, first), now, now, now],
  );
  try {
    for (const piece of rest) {
      await db.execute('UPDATE scripts SET body = body || $2, search_text = search_text || $3 WHERE id = $1', [
        id,
        piece,
        foldSearchText(piece),
      ]);
    }
  } catch (failure) {
    await db.execute('DELETE FROM scripts WHERE id = $1', [id]).catch(() => undefined);
    throw failure;
  }
  // The script is whole and found by the search either way; a failed catch-up is retried by the next one.
  if (rest.length > 0) await catchUpSearchIndex(db).catch((failure: unknown) => console.error('catching up the search index failed:', failure));
  return id;
}

export async function getScript(db: DatabaseConnection, id: string): Promise<ScriptRow | null> {
  const rows = await db.select<ScriptRow>(`SELECT ${SCRIPT_COLUMNS} FROM scripts WHERE id = $1`, [id]);
  return rows[0] ?? null;
}

/**
 * The library list for a filter and search text: the Trash by time of
 * trashing, everything else by last change, newest first.
 */
export async function listScripts(db: DatabaseConnection, filter: LibraryFilter, query = ''): Promise<ScriptListRow[]> {
  const conditions = [filter.kind === 'trash' ? 'deleted_at IS NOT NULL' : 'deleted_at IS NULL'];
  const params: SqlValue[] = [];
  const addCondition = (template: string, value: SqlValue) => {
    params.push(value);
    conditions.push(template.replace('?', `$${params.length}`));
  };
  if (filter.kind === 'folder') addCondition('folder_id = ?', filter.folderId);
  if (filter.kind === 'unfiled') conditions.push('folder_id IS NULL');
  if (filter.kind === 'tag') addCondition('id IN (SELECT script_id FROM script_tags WHERE tag_id = ?)', filter.tagId);

  const search = buildIndexedSearchClause(query, params.length + 1);
  if (search.clause !== '') {
    conditions.push(search.clause);
    params.push(...search.params);
  }
  const order = filter.kind === 'trash' ? 'deleted_at DESC' : 'updated_at DESC';
  return db.select<ScriptListRow>(
    `SELECT ${LIST_COLUMNS} FROM scripts WHERE ${conditions.join(' AND ')} ORDER BY ${order} LIMIT ${LIST_LIMIT}`,
    params,
  );
}

/** One script's row as the library list shows it; null when there is no such script. */
export async function getListRow(db: DatabaseConnection, id: string): Promise<ScriptListRow | null> {
  const rows = await db.select<ScriptListRow>(`SELECT ${LIST_COLUMNS} FROM scripts WHERE id = $1`, [id]);
  return rows[0] ?? null;
}

/**
 * `searchText` is `buildSearchText` of the title and body, for a caller that
 * folds it elsewhere. Answers the new `updated_at`.
 */
export async function saveScriptText(
  db: DatabaseConnection,
  id: string,
  title: string,
  body: string,
  searchText: string = buildSearchText(title, body),
): Promise<number> {
  const now = nowMs();
  await db.execute('UPDATE scripts SET title = $2, body = $3, search_text = $4, updated_at = $5 WHERE id = $1', [
    id,
    title,
    body,
    searchText,
    now,
  ]);
  return now;
}

/** One stretch of a stored text to replace, in characters from 0, and the text's length it applies to. */
export interface TextSplice {
  from: number;
  to: number;
  insert: string;
  baseLength: number;
}

/**
 * Writes the title and replaces one stretch each of the body and the search
 * text, so a small edit of a long script sends only what changed. It applies
 * only to the texts written at `since` (the script's `updated_at` then) with
 * the lengths the splices expect; otherwise nothing is written and the
 * answer is null, and the caller writes the whole texts. Answers the new
 * `updated_at`.
 */
export async function spliceScriptText(
  db: DatabaseConnection,
  id: string,
  title: string,
  since: number,
  body: TextSplice,
  searchText: TextSplice,
): Promise<number | null> {
  const now = nowMs();
  const result = await db.execute(
    'UPDATE scripts SET title = $2, updated_at = $3, ' +
      'body = substr(body, 1, $4) || $5 || substr(body, $6 + 1), ' +
      'search_text = substr(search_text, 1, $7) || $8 || substr(search_text, $9 + 1) ' +
      'WHERE id = $1 AND updated_at = $10 AND length(body) = $11 AND length(search_text) = $12',
    [id, title, now, body.from, body.insert, body.to, searchText.from, searchText.insert, searchText.to, since, body.baseLength, searchText.baseLength],
  );
  return result.rowsAffected === 1 ? now : null;
}

export async function setScriptFolder(db: DatabaseConnection, id: string, folderId: string | null): Promise<void> {
  await db.execute('UPDATE scripts SET folder_id = $2, updated_at = $3 WHERE id = $1', [id, folderId, nowMs()]);
}

export async function setScriptLanguage(db: DatabaseConnection, id: string, language: ScriptLanguage | null): Promise<void> {
  await db.execute('UPDATE scripts SET language = $2 WHERE id = $1', [id, language]);
}

/** Stores the script's preset override (JSON text), or null to follow the global defaults. */
export async function setScriptPreset(db: DatabaseConnection, id: string, presetJson: string | null): Promise<void> {
  await db.execute('UPDATE scripts SET preset_json = $2 WHERE id = $1', [id, presetJson]);
}

export async function touchScriptOpened(db: DatabaseConnection, id: string): Promise<void> {
  await db.execute('UPDATE scripts SET opened_at = $2 WHERE id = $1', [id, nowMs()]);
}

/**
 * Copies a script with its tags, language and preset under the title
 * "‹title› ‹suffix›"; versions stay with the original. Null when the
 * script does not exist.
 */
export async function copyScript(db: DatabaseConnection, id: string, suffix: string): Promise<string | null> {
  const source = await getScript(db, id);
  if (source === null) return null;
  const copyId = newId();
  const title = `${source.title} ${suffix}`;
  const now = nowMs();
  await db.batch([
    {
      query:
        'INSERT INTO scripts (id, title, body, folder_id, language, preset_json, search_text, created_at, updated_at, opened_at) ' +
        'VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)',
      values: [
        copyId,
        title,
        source.body,
        source.folder_id,
        source.language,
        source.preset_json,
        buildSearchText(title, source.body),
        now,
        now,
        now,
      ],
    },
    { query: 'INSERT INTO script_tags (script_id, tag_id) SELECT $1, tag_id FROM script_tags WHERE script_id = $2', values: [copyId, id] },
  ]);
  return copyId;
}

export async function moveToTrash(db: DatabaseConnection, id: string): Promise<void> {
  await db.execute('UPDATE scripts SET deleted_at = $2 WHERE id = $1', [id, nowMs()]);
}

export async function restoreFromTrash(db: DatabaseConnection, id: string): Promise<void> {
  await db.execute('UPDATE scripts SET deleted_at = NULL, updated_at = $2 WHERE id = $1', [id, nowMs()]);
}

/**
 * Deletes a script in the Trash for good, with its versions and tag links.
 * Every statement is limited to a trashed script, so a wrong call never
 * strips the history of a script still in the library.
 */
export async function purgeScript(db: DatabaseConnection, id: string): Promise<void> {
  const trashed = 'SELECT id FROM scripts WHERE id = $1 AND deleted_at IS NOT NULL';
  await db.batch([
    { query: `DELETE FROM versions WHERE script_id IN (${trashed})`, values: [id] },
    { query: `DELETE FROM script_tags WHERE script_id IN (${trashed})`, values: [id] },
    { query: 'DELETE FROM scripts WHERE id = $1 AND deleted_at IS NOT NULL', values: [id] },
  ]);
}

export async function purgeTrash(db: DatabaseConnection): Promise<void> {
  const trashed = 'SELECT id FROM scripts WHERE deleted_at IS NOT NULL';
  await db.batch([
    { query: `DELETE FROM versions WHERE script_id IN (${trashed})` },
    { query: `DELETE FROM script_tags WHERE script_id IN (${trashed})` },
    { query: 'DELETE FROM scripts WHERE deleted_at IS NOT NULL' },
  ]);
}

/** The library script opened (or, never opened, changed) most recently; null when there is none. */
export async function lastOpenedScriptId(db: DatabaseConnection): Promise<string | null> {
  const rows = await db.select<{ id: string }>(
    'SELECT id FROM scripts WHERE deleted_at IS NULL ORDER BY COALESCE(opened_at, updated_at) DESC LIMIT 1',
  );
  return rows[0]?.id ?? null;
}

/** The live scripts an export writes, by title, with the lengths of their bodies: the export reads those in pages. */
export async function listExportEntries(db: DatabaseConnection): Promise<ExportEntry[]> {
  return db.select<ExportEntry>('SELECT id, title, length(body) AS length FROM scripts WHERE deleted_at IS NULL ORDER BY title, id');
}

/** The titles and bodies of the scripts `ids`, in that order; a script gone meanwhile is left out. */
export async function readExportRows(db: DatabaseConnection, ids: readonly string[]): Promise<ExportRow[]> {
  if (ids.length === 0) return [];
  const placeholders = ids.map((_, k) => `$${k + 1}`).join(', ');
  const rows = await db.select<ExportRow & { id: string }>(
    `SELECT id, title, body FROM scripts WHERE deleted_at IS NULL AND id IN (${placeholders})`,
    [...ids],
  );
  const byId = new Map(rows.map((row) => [row.id, row]));
  return ids.flatMap((id) => {
    const row = byId.get(id);
    return row === undefined ? [] : [{ title: row.title, body: row.body }];
  });
}

/** How many scripts the Trash holds, whatever the library list shows of it. */
export async function countTrash(db: DatabaseConnection): Promise<number> {
  const rows = await db.select<{ count: number }>('SELECT COUNT(*) AS count FROM scripts WHERE deleted_at IS NOT NULL');
  return rows[0]?.count ?? 0;
}
