import { defaultRangeExtractor, useVirtualizer, type Range } from '@tanstack/react-virtual';
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { flushSync } from 'react-dom';

import type { ScriptListRow } from '../../db';
import { useTranslation } from '../../i18n';
import { appStore } from '../appStore';
import { neighbourId } from './listNavigation';
import { ScriptListItem } from './ScriptListItem';
import { useNow } from './useNow';

/** A row with a one-line snippet is about this tall; rows are measured once drawn. */
const ESTIMATED_ROW_PX = 64;
const ROW_GAP_PX = 2;
/** Rows drawn beyond each edge of the visible ones, so a quick scroll shows no blank. */
const OVERSCAN_ROWS = 6;

const selectRow = (id: string) => void appStore.getState().selectScript(id);

export interface ScriptRowsProps {
  scripts: readonly ScriptListRow[];
  currentId: string | null;
  inTrash: boolean;
}

/**
 * The rows of the list as a listbox. Only the rows in sight are in the page
 * (a library can list 5,000 scripts, and every row in the page costs layout on
 * each keystroke in the editor beside it); the row Tab reaches and the row the
 * keyboard is on are always drawn, so focus is never lost to a scroll.
 */
export function ScriptRows({ scripts, currentId, inTrash }: ScriptRowsProps) {
  const { t } = useTranslation();
  const now = useNow(30_000);
  const scrollRef = useRef<HTMLDivElement>(null);
  const [keyboardId, setKeyboardId] = useState<string | null>(null);
  const focusableId = scripts.some((row) => row.id === currentId) ? currentId : (scripts[0]?.id ?? null);

  const pinned = useMemo(() => {
    const ids = new Set([focusableId, keyboardId]);
    return scripts.flatMap((row, index) => (ids.has(row.id) ? [index] : []));
  }, [scripts, focusableId, keyboardId]);

  const rangeExtractor = useCallback(
    (range: Range) => [...new Set([...defaultRangeExtractor(range), ...pinned])].sort((a, b) => a - b),
    [pinned],
  );

  const virtualizer = useVirtualizer({
    count: scripts.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => ESTIMATED_ROW_PX,
    getItemKey: (index) => scripts[index]!.id,
    gap: ROW_GAP_PX,
    overscan: OVERSCAN_ROWS,
    rangeExtractor,
  });

  // The current script's row comes into sight when the list opens and when a script is
  // revealed (a new one, an import, a copy); otherwise the scroll stays where the user put it.
  const revealRow = appStore((state) => state.revealRow);
  useEffect(() => {
    const { scripts: listed, currentId: current } = appStore.getState();
    const index = listed.findIndex((row) => row.id === current);
    if (index !== -1) virtualizer.scrollToIndex(index);
  }, [revealRow, virtualizer]);

  const moveFrom = useCallback((id: string, event: KeyboardEvent<HTMLElement>) => {
    const step = event.key === 'ArrowDown' ? 1 : event.key === 'ArrowUp' ? -1 : 0;
    if (step === 0) return;
    event.preventDefault();
    const next = neighbourId(appStore.getState().scripts, id, step);
    if (next === null) return;
    // Draw the next row now, then move focus onto it; focusing scrolls it into sight.
    flushSync(() => setKeyboardId(next));
    scrollRef.current?.querySelector<HTMLElement>(`[data-script-id="${CSS.escape(next)}"]`)?.focus();
    selectRow(next);
  }, []);

  return (
    <div ref={scrollRef} className="script-list__rows" role="listbox" aria-label={t('library.scripts')}>
      <div className="script-list__sizer" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((item) => {
          const row = scripts[item.index]!;
          return (
            <ScriptListItem
              key={row.id}
              ref={virtualizer.measureElement}
              index={item.index}
              count={scripts.length}
              top={item.start}
              row={row}
              selected={row.id === currentId}
              focusable={row.id === focusableId}
              inTrash={inTrash}
              now={now}
              onSelect={selectRow}
              onKeyDown={moveFrom}
            />
          );
        })}
      </div>
    </div>
  );
}
