import { useTranslation } from '../../i18n';
import { appStore } from '../appStore';

export interface FolderMenuProps {
  folderId: string | null;
  disabled: boolean;
  onChange(folderId: string | null): void;
}

export function FolderMenu({ folderId, disabled, onChange }: FolderMenuProps) {
  const { t } = useTranslation();
  const folders = appStore((state) => state.folders);
  return (
    <select
      className="field editor-controls__menu"
      aria-label={t('editor.folder')}
      title={t('editor.folder')}
      value={folderId ?? ''}
      disabled={disabled}
      onChange={(event) => onChange(event.currentTarget.value === '' ? null : event.currentTarget.value)}
    >
      <option value="">{t('editor.noFolder')}</option>
      {folders.map((folder) => (
        <option key={folder.id} value={folder.id}>
          {folder.name}
        </option>
      ))}
    </select>
  );
}
