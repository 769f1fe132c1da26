import type { LibraryFilter } from '../../db';

/** Two filters are the same when all their fields are equal. */
export function sameFilter(a: LibraryFilter, b: LibraryFilter): boolean {
  if (a.kind !== b.kind) return false;
  if (a.kind === 'folder' && b.kind === 'folder') return a.folderId === b.folderId;
  if (a.kind === 'tag' && b.kind === 'tag') return a.tagId === b.tagId;
  return true;
}
