import { useTranslation } from '../../i18n';
import type { Section } from '../../script/markup';

export interface SectionMenuProps {
  sections: readonly Section[];
  onJump(section: Section): void;
}

/** The script's sections; choosing one jumps to it and the menu shows its heading entry again. */
export function SectionMenu({ sections, onJump }: SectionMenuProps) {
  const { t } = useTranslation();
  if (sections.length === 0) return null;
  return (
    <select
      className="field section-menu"
      aria-label={t('editor.sections')}
      value=""
      onChange={(event) => {
        const section = sections[Number(event.currentTarget.value)];
        if (section !== undefined) onJump(section);
      }}
    >
      <option value="">{`${t('editor.sections')} (${sections.length})`}</option>
      {sections.map((section, index) => (
        <option key={section.id} value={index}>
          {section.title}
        </option>
      ))}
    </select>
  );
}
