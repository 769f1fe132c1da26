import type { DatabaseConnection } from '../shell/database';
import { newId, nowMs } from './stamps';
import type { FolderRow } from './types';

export async function listFolders(db: DatabaseConnection): Promise<FolderRow[]> {
  return db.select<FolderRow>('SELECT id, name, created_at FROM folders ORDER BY name COLLATE NOCASE');
}

export async function insertFolder(db: DatabaseConnection, name: string): Promise<string> {
  const id = newId();
  await db.execute('INSERT INTO folders (id, name, created_at) VALUES ($1, $2, $3)', [id, name, nowMs()]);
  return id;
}

export async function setFolderName(db: DatabaseConnection, id: string, name: string): Promise<void> {
  await db.execute('UPDATE folders SET name = $2 WHERE id = $1', [id, name]);
}

/** Unfiles the folder's scripts (trashed ones too) first, whether or not foreign keys are enforced. */
export async function removeFolder(db: DatabaseConnection, id: string): Promise<void> {
  await db.batch([
    { query: 'UPDATE scripts SET folder_id = NULL WHERE folder_id = $1', values: [id] },
    { query: 'DELETE FROM folders WHERE id = $1', values: [id] },
  ]);
}
