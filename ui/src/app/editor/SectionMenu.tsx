import { ChevronDown } from 'lucide-react';

import { useTranslation } from '../../i18n';
import type { Section } from '../../script/markup';
import { shortLabel } from '../shortLabel';

export interface SectionMenuProps {
  sections: readonly Section[];
  onJump(section: Section): void;
}

/** Longest entry of the menu's list, in characters. */
const ENTRY_CHARACTERS = 60;

/**
 * The script's sections; choosing one jumps to it and the menu shows its
 * heading entry again. The native menu lies unseen over its own label, so
 * its width is the label's: a long heading among the entries never widens
 * the footer.
 */
export function SectionMenu({ sections, onJump }: SectionMenuProps) {
  const { t } = useTranslation();
  if (sections.length === 0) return null;
  const label = `${t('editor.sections')} (${sections.length})`;
  return (
    <span className="section-menu">
      <span className="section-menu__label" aria-hidden>
        {label}
        <ChevronDown size={14} />
      </span>
      <select
        className="section-menu__select"
        aria-label={t('editor.sections')}
        value=""
        onChange={(event) => {
          const section = sections[Number(event.currentTarget.value)];
          if (section !== undefined) onJump(section);
        }}
      >
        <option value="">{label}</option>
        {sections.map((section, index) => (
          <option key={section.id} value={index}>
            {shortLabel(section.title, ENTRY_CHARACTERS)}
          </option>
        ))}
      </select>
    </span>
  );
}
