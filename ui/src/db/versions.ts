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

/** The script's versions, newest first. */
export async function listVersions(db: DatabaseConnection, scriptId: string): Promise<VersionRow[]> {
  return db.select<VersionRow>(VERSION_SELECT, [scriptId]);
}

export async function latestVersion(db: DatabaseConnection, scriptId: string): Promise<VersionRow | null> {
  const rows = await db.select<VersionRow>(`${VERSION_SELECT} LIMIT 1`, [scriptId]);
  return rows[0] ?? null;
}
