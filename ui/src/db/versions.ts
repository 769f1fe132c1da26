import type { DatabaseConnection } from '../shell/database';
import { nowMs } from './stamps';
import type { VersionEntry, VersionReason, VersionRow } from './types';

// The list leaves the texts out: forty versions of a long script would not
// fit in one answer. A text is read when it is shown.
const ENTRY_SELECT =
  'SELECT id, script_id, title, length(body) AS length, reason, created_at FROM versions WHERE script_id = $1 ORDER BY id DESC';

const NEWEST_ID = '(SELECT max(id) FROM versions WHERE script_id = $1)';

/**
 * A text equal to the newest version's is not stored again; the newest one
 * takes the new kind when that says more: the user's own save, then the
 * text kept before a restore, then leaving, then an autosave.
 */
const MARK_NEWEST = `UPDATE versions SET reason = CASE WHEN ${rank('$2')} > ${rank('reason')} THEN $2 ELSE reason END WHERE id = ${NEWEST_ID}`;

function rank(reason: string): string {
  return `CASE ${reason} WHEN 'manual' THEN 4 WHEN 'before-restore' THEN 3 WHEN 'close' THEN 2 WHEN 'auto' THEN 1 ELSE 0 END`;
}

/** Records a version, unless it equals the newest, which is marked instead; the database keeps each script's newest 50. */
export async function insertVersion(
  db: DatabaseConnection,
  scriptId: string,
  title: string,
  body: string,
  reason: VersionReason,
): Promise<void> {
  await db.batch([
    {
      query: `INSERT INTO versions (script_id, title, body, reason, created_at) SELECT $1, $3, $4, $2, $5
              WHERE NOT EXISTS (SELECT 1 FROM versions WHERE id = ${NEWEST_ID} AND title = $3 AND body = $4)`,
      values: [scriptId, reason, title, body, nowMs()],
    },
    // After an insert the newest is the new version, which keeps its kind.
    { query: MARK_NEWEST, values: [scriptId, reason] },
  ]);
}

/**
 * Records the script's title and body as stored as a version (or marks the
 * newest, as `insertVersion` does), copied inside the database so a long
 * body never travels through the window; with `since`, only while the row
 * is the one written then (its `updated_at`). False, with nothing recorded,
 * when it is not, or when there is no such script.
 */
export async function copyScriptAsVersion(
  db: DatabaseConnection,
  scriptId: string,
  since: number | null,
  reason: VersionReason,
): Promise<boolean> {
  const current = 's.id = $1 AND ($3 IS NULL OR s.updated_at = $3)';
  const sameAsNewest = `SELECT 1 FROM versions v WHERE v.id = ${NEWEST_ID} AND v.title = s.title AND v.body = s.body`;
  const [copied, marked] = await db.batch([
    {
      query: `INSERT INTO versions (script_id, title, body, reason, created_at) SELECT s.id, s.title, s.body, $2, $4 FROM scripts s
              WHERE ${current} AND NOT EXISTS (${sameAsNewest})`,
      values: [scriptId, reason, since, nowMs()],
    },
    {
      query: `${MARK_NEWEST} AND EXISTS (SELECT 1 FROM scripts s WHERE ${current} AND EXISTS (${sameAsNewest}))`,
      values: [scriptId, reason, since],
    },
  ]);
  return copied.rowsAffected === 1 || marked.rowsAffected === 1;
}

/** The script's versions, newest first, without their texts. */
export async function listVersions(db: DatabaseConnection, scriptId: string): Promise<VersionEntry[]> {
  return db.select<VersionEntry>(ENTRY_SELECT, [scriptId]);
}

export async function latestVersion(db: DatabaseConnection, scriptId: string): Promise<VersionEntry | null> {
  const rows = await db.select<VersionEntry>(`${ENTRY_SELECT} LIMIT 1`, [scriptId]);
  return rows[0] ?? null;
}

/** One version with its text, or null when it is gone. */
export async function readVersion(db: DatabaseConnection, id: number): Promise<VersionRow | null> {
  const rows = await db.select<VersionRow>('SELECT id, script_id, title, body, reason, created_at FROM versions WHERE id = $1', [id]);
  return rows[0] ?? null;
}
