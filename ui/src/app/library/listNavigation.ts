/** The id `step` rows away from `id` in the list, or null past either end or when `id` is not listed. */
export function neighbourId(rows: readonly { id: string }[], id: string, step: 1 | -1): string | null {
  const at = rows.findIndex((row) => row.id === id);
  if (at === -1) return null;
  return rows[at + step]?.id ?? null;
}
