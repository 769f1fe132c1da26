import type { DatabaseConnection } from '../shell/database';
import { nowMs } from './stamps';
import type { VersionReason, VersionRow } from './types';

const VERSION_SELECT = 'SELECT id, script_id, title, body, reason, created_at FROM versions WHERE script_id = $1 ORDER BY id DESC';

/** Records a version; the database keeps each script's newest 50. */
export async function insertVersion(
  db: DatabaseConnection,
  scriptId: string,
  title: string,
  body: string,
  reason: VersionReason,
): Promise<void> {
  await db.execute('INSERT INTO versions (script_id, title, body, reason, created_at) VALUES ($1, $2, $3, $4, $5)', [
    scriptId,
    title,
    body,
    reason,
    nowMs(),
  ]);
}

/**
 * Records the script's title and body as stored as a version, copied inside
 * the database so a long body never travels through the window; only while
 * the row is the one written at `since` (its `updated_at`). False, with
 * nothing recorded, when it is not.
 */
export async function copyScriptAsVersion(db: DatabaseConnection, scriptId: string, since: number, reason: VersionReason): Promise<boolean> {
  const result = await db.execute(
    'INSERT INTO versions (script_id, title, body, reason, created_at) SELECT id, title, body, $2, $3 FROM scripts WHERE id = $1 AND updated_at = $4',
    [scriptId, reason, nowMs(), since],
  );
  return result.rowsAffected === 1;
}

/** The script's versions, newest first. */
export async function listVersions(db: DatabaseConnection, scriptId: string): Promise<VersionRow[]> {
  return db.select<VersionRow>(VERSION_SELECT, [scriptId]);
}

export async function latestVersion(db: DatabaseConnection, scriptId: string): Promise<VersionRow | null> {
  const rows = await db.select<VersionRow>(`${VERSION_SELECT} LIMIT 1`, [scriptId]);
  return rows[0] ?? null;
}
