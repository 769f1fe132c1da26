import type { LucideIcon } from 'lucide-react';

import type { LibraryFilter } from '../../db';
import { appStore } from '../appStore';
import { sameFilter } from './sameFilter';

export interface FilterButtonProps {
  filter: LibraryFilter;
  icon: LucideIcon;
  label: string;
}

/** One row of the sidebar's filters, highlighted and marked current when it is the list's filter. */
export function FilterButton({ filter, icon: Icon, label }: FilterButtonProps) {
  const current = appStore((state) => sameFilter(state.filter, filter));
  return (
    <button
      type="button"
      className="filter-row"
      aria-current={current ? 'page' : undefined}
      title={label}
      onClick={() => appStore.getState().setFilter(filter)}
    >
      <Icon size={16} aria-hidden />
      <span className="filter-row__label">{label}</span>
    </button>
  );
}
