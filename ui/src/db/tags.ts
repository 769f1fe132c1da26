import type { DatabaseConnection } from '../shell/database';
import { cutToUnits } from '../script/units';
import { newId } from './stamps';
import type { TagRow } from './types';

const MAX_TAG_LENGTH = 40;

/**
 * A tag as stored: trimmed, inner white space collapsed to one space, at most
 * 40 UTF-16 code units. The cut never splits a surrogate pair, which would
 * leave text the database cannot store intact.
 */
export function normalizeTagName(text: string): string {
  const name = text.trim().replace(/\s+/g, ' ');
  return cutToUnits(name, MAX_TAG_LENGTH);
}

/** Tags that at least one script carries, ordered by name regardless of case. */
export async function listTagsInUse(db: DatabaseConnection): Promise<TagRow[]> {
  return db.select<TagRow>(
    'SELECT id, name FROM tags WHERE id IN (SELECT tag_id FROM script_tags) ORDER BY name COLLATE NOCASE',
  );
}

export async function listScriptTags(db: DatabaseConnection, scriptId: string): Promise<TagRow[]> {
  return db.select<TagRow>(
    'SELECT t.id, t.name FROM tags t JOIN script_tags st ON st.tag_id = t.id WHERE st.script_id = $1 ORDER BY t.name COLLATE NOCASE',
    [scriptId],
  );
}

/** Links the tag to the script, reusing a tag whose name differs only in ASCII case. */
export async function addTagToScript(db: DatabaseConnection, scriptId: string, text: string): Promise<void> {
  const name = normalizeTagName(text);
  if (name === '') return;
  await db.batch([
    { query: 'INSERT OR IGNORE INTO tags (id, name) VALUES ($1, $2)', values: [newId(), name] },
    {
      query: 'INSERT OR IGNORE INTO script_tags (script_id, tag_id) SELECT $1, id FROM tags WHERE name = $2',
      values: [scriptId, name],
    },
  ]);
}

export async function removeTagFromScript(db: DatabaseConnection, scriptId: string, tagId: string): Promise<void> {
  await db.execute('DELETE FROM script_tags WHERE script_id = $1 AND tag_id = $2', [scriptId, tagId]);
}
