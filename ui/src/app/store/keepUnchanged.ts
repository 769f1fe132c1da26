import { shallow } from 'zustand/shallow';

/**
 * `fresh` with each row that equals the one of the same id in `before`
 * replaced by that earlier object, and `before` itself when nothing differs:
 * a refresh that changed one row redraws that row alone, and one that
 * changed nothing redraws nothing.
 */
export function keepUnchanged<Row extends { id: string }>(before: readonly Row[], fresh: Row[]): Row[] {
  const earlier = new Map(before.map((row) => [row.id, row]));
  const kept = fresh.map((row) => {
    const old = earlier.get(row.id);
    return old !== undefined && shallow(old, row) ? old : row;
  });
  const unchanged = kept.length === before.length && kept.every((row, at) => row === before[at]);
  return unchanged ? (before as Row[]) : kept;
}

