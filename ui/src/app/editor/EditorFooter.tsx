import { useTranslation } from '../../i18n';
import type { Section } from '../../script/markup';
import { SaveStatus, type SaveStatusStore } from './SaveStatus';
import { SectionMenu } from './SectionMenu';

export interface EditorFooterProps {
  /** Null, with the reading time, until the count is known: nothing is shown rather than "0 words". */
  words: number | null;
  readingTime: string | null;
  wpm: number;
  sections: readonly Section[];
  saveStatus: SaveStatusStore;
  onJump(section: Section): void;
}

export function EditorFooter({ words, readingTime, wpm, sections, saveStatus, onJump }: EditorFooterProps) {
  const { t } = useTranslation();
  return (
    <footer className="editor-footer">
      <span>{words !== null && t('editor.words', { count: words })}</span>
      <span>{readingTime !== null && t('editor.readTime', { time: readingTime, wpm })}</span>
      <SectionMenu sections={sections} onJump={onJump} />
      <span className="editor-footer__gap" />
      <SaveStatus store={saveStatus} />
    </footer>
  );
}
