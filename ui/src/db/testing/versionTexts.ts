import type { DatabaseConnection } from '../../shell/database';

/** A script's versions as [reason, body], newest first: what the tests compare. */
export async function versionTexts(db: DatabaseConnection, scriptId: string): Promise<[string, string][]> {
  const rows = await db.select<{ reason: string; body: string }>(
    'SELECT reason, body FROM versions WHERE script_id = $1 ORDER BY id DESC',
    [scriptId],
  );
  return rows.map((row) => [row.reason, row.body]);
}
