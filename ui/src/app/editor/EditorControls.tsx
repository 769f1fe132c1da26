import { Copy, History, SlidersHorizontal, Trash2 } from 'lucide-react';
import { memo } from 'react';

import type { ScriptLanguage } from '../../db';
import { useTranslation } from '../../i18n';
import { comboDisplay } from '../../prompter/keymap';
import { appStore, type DialogId } from '../appStore';
import { canOpenDialog } from '../dialogs/dialogRegistry';
import { duplicateScript, trashScript } from '../library/libraryActions';
import { ExportMenu } from './ExportMenu';
import { FolderMenu } from './FolderMenu';
import { LanguageMenu } from './LanguageMenu';
import { TagEditor } from './TagEditor';
import { ViewSwitch } from './ViewSwitch';

export interface EditorControlsProps {
  scriptId: string;
  trashed: boolean;
  folderId: string | null;
  language: ScriptLanguage | null;
  detectedLanguage: ScriptLanguage;
  onFolder(folderId: string | null): void;
  onLanguage(language: ScriptLanguage | null): void;
}

// A dialog not built yet stays shut rather than holding the keyboard unseen.
function openDialog(id: DialogId): void {
  if (canOpenDialog(id)) appStore.getState().openDialog(id);
}

/**
 * The row under the title: where the script is filed, its language and tags,
 * the view, and what to do with it. Drawn again only when its own props change.
 */
export const EditorControls = memo(function EditorControls(props: EditorControlsProps) {
  const { scriptId, trashed } = props;
  const { t } = useTranslation();
  const label = (name: string, combo: string) => `${name} (${comboDisplay(combo)})`;

  return (
    <div className="editor-controls">
      <FolderMenu folderId={props.folderId} disabled={trashed} onChange={props.onFolder} />
      <LanguageMenu
        language={props.language}
        detected={props.detectedLanguage}
        disabled={trashed}
        onChange={props.onLanguage}
      />
      <TagEditor scriptId={scriptId} readOnly={trashed} />
      <span className="editor-controls__gap" />
      {/* The view switch and the script's actions wrap to the next line together. */}
      <div className="editor-controls__actions">
        <ViewSwitch />
        <div className="editor-controls__buttons">
          <button
            type="button"
            className="btn btn--ghost btn--icon"
            aria-label={label(t('versions.title'), 'Ctrl+H')}
            title={label(t('versions.title'), 'Ctrl+H')}
            disabled={trashed}
            onClick={() => openDialog('versions')}
          >
            <History size={18} aria-hidden />
          </button>
          <button
            type="button"
            className="btn btn--ghost btn--icon"
            aria-label={label(t('presets.title'), 'Ctrl+P')}
            title={label(t('presets.title'), 'Ctrl+P')}
            disabled={trashed}
            onClick={() => openDialog('presets')}
          >
            <SlidersHorizontal size={18} aria-hidden />
          </button>
          <button
            type="button"
            className="btn btn--ghost btn--icon"
            aria-label={label(t('library.duplicate'), 'Ctrl+D')}
            title={label(t('library.duplicate'), 'Ctrl+D')}
            disabled={trashed}
            onClick={() => void duplicateScript()}
          >
            <Copy size={18} aria-hidden />
          </button>
          <ExportMenu scriptId={scriptId} />
          {!trashed && (
            <button
              type="button"
              className="btn btn--ghost btn--icon"
              aria-label={label(t('library.moveToTrash'), 'Ctrl+Delete')}
              title={label(t('library.moveToTrash'), 'Ctrl+Delete')}
              onClick={() => void trashScript(scriptId)}
            >
              <Trash2 size={18} aria-hidden />
            </button>
          )}
        </div>
      </div>
    </div>
  );
});
