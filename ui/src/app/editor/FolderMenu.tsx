import { useTranslation } from '../../i18n';
import { appStore } from '../appStore';
import { shortLabel } from '../shortLabel';

/** Longest entry of the menu's list, in characters. */
const ENTRY_CHARACTERS = 48;

export interface FolderMenuProps {
  folderId: string | null;
  disabled: boolean;
  onChange(folderId: string | null): void;
}

export function FolderMenu({ folderId, disabled, onChange }: FolderMenuProps) {
  const { t } = useTranslation();
  const folders = appStore((state) => state.folders);
  const chosen = folders.find((folder) => folder.id === folderId);
  return (
    <select
      className="field editor-controls__menu"
      aria-label={t('editor.folder')}
      title={chosen === undefined ? t('editor.folder') : `${t('editor.folder')}: ${chosen.name}`}
      value={folderId ?? ''}
      disabled={disabled}
      onChange={(event) => onChange(event.currentTarget.value === '' ? null : event.currentTarget.value)}
    >
      <option value="">{t('editor.noFolder')}</option>
      {folders.map((folder) => (
        <option key={folder.id} value={folder.id}>
          {shortLabel(folder.name, ENTRY_CHARACTERS)}
        </option>
      ))}
    </select>
  );
}
