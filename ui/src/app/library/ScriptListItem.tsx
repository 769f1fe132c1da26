import { memo, type KeyboardEvent, type Ref } from 'react';

import type { ScriptListRow } from '../../db';
import { useTranslation } from '../../i18n';
import { formatRelativeTime } from './relativeTime';
import { rowSnippet } from './snippet';

export interface ScriptListItemProps {
  /** Receives the drawn row, to measure its height. */
  ref: Ref<HTMLDivElement>;
  /** The row's place in the list, from 0, and the list's length (only some rows are drawn). */
  index: number;
  count: number;
  /** Where the row sits in the list's scroll area, in pixels. */
  top: number;
  row: ScriptListRow;
  selected: boolean;
  /** The row Tab reaches: the selected one, else the first. */
  focusable: boolean;
  /** The list shows the Trash: the time is when the script was trashed. */
  inTrash: boolean;
  now: number;
  onSelect(id: string): void;
  onKeyDown(id: string, event: KeyboardEvent<HTMLElement>): void;
}

/**
 * One script of the list: its title, when it last changed, and the start of
 * its text. Drawn again only when one of its props changes, so a refresh
 * after a save redraws the saved script's row, not the library.
 */
export const ScriptListItem = memo(function ScriptListItem({
  ref,
  index,
  count,
  top,
  row,
  selected,
  focusable,
  inTrash,
  now,
  onSelect,
  onKeyDown,
}: ScriptListItemProps) {
  const { t, i18n } = useTranslation();
  const time = inTrash && row.deleted_at !== null ? row.deleted_at : row.updated_at;
  return (
    <div
      ref={ref}
      role="option"
      aria-selected={selected}
      aria-posinset={index + 1}
      aria-setsize={count}
      data-index={index}
      style={{ transform: `translateY(${top}px)` }}
      tabIndex={focusable ? 0 : -1}
      className="script-row"
      data-script-id={row.id}
      onClick={() => onSelect(row.id)}
      onKeyDown={(event) => onKeyDown(row.id, event)}
    >
      <div className="script-row__head">
        <span className="script-row__title" title={row.title}>
          {row.title === '' ? t('library.untitled') : row.title}
        </span>
        <time className="script-row__time" dateTime={new Date(time).toISOString()}>
          {formatRelativeTime(time, now, i18n.language)}
        </time>
      </div>
      <div className="script-row__snippet">{rowSnippet(row.snippet)}</div>
    </div>
  );
});
