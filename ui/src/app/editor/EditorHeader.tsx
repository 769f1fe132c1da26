import { MonitorPlay, Play } from 'lucide-react';
import { memo, useEffect, useRef } from 'react';

import { useTranslation } from '../../i18n';
import { comboDisplay } from '../../prompter/keymap';
import { appStore } from '../appStore';
import { openOverlay, startPrompter } from '../commands/prompterCommands';

export interface EditorHeaderProps {
  initialTitle: string;
  readOnly: boolean;
  onTitle(title: string): void;
  /** Enter in the title goes on to the body. */
  onEnter(): void;
}

/** The title field and the two ways into the prompter. Drawn again only when its own props change. */
export const EditorHeader = memo(function EditorHeader({ initialTitle, readOnly, onTitle, onEnter }: EditorHeaderProps) {
  const { t } = useTranslation();
  const field = useRef<HTMLInputElement>(null);
  const focusTitle = appStore((state) => state.focusTitle);

  // A new script or F2 asks for the title, selected for typing over.
  useEffect(() => {
    if (focusTitle === 0 || field.current === null) return;
    field.current.focus();
    field.current.select();
  }, [focusTitle]);

  return (
    <header className="editor-header">
      <input
        ref={field}
        className="editor-header__title"
        aria-label={t('editor.titlePlaceholder')}
        placeholder={t('editor.titlePlaceholder')}
        defaultValue={initialTitle}
        title={initialTitle}
        readOnly={readOnly}
        spellCheck
        onChange={(event) => {
          // The tooltip shows a title too long for the field; kept by hand, as the field is not redrawn per key.
          event.currentTarget.title = event.currentTarget.value;
          onTitle(event.currentTarget.value);
        }}
        onKeyDown={(event) => {
          if (event.key !== 'Enter' || event.ctrlKey || event.altKey || event.shiftKey) return;
          event.preventDefault();
          onEnter();
        }}
      />
      <button
        type="button"
        className="btn btn--secondary"
        title={`${t('editor.overlayHint')} (${comboDisplay('Ctrl+Shift+Enter')})`}
        disabled={readOnly}
        onClick={() => void openOverlay()}
      >
        <MonitorPlay size={16} aria-hidden />
        <span className="editor-header__optional-label">{t('editor.overlay')}</span>
      </button>
      <button
        type="button"
        className="btn btn--primary btn--large"
        title={comboDisplay('Ctrl+Enter')}
        disabled={readOnly}
        onClick={() => void startPrompter()}
      >
        <Play size={18} aria-hidden />
        {t('editor.start')}
      </button>
    </header>
  );
});
