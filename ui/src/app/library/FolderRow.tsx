import { Folder, Pencil, Trash2 } from 'lucide-react';

import type { FolderRow as FolderRecord } from '../../db';
import { useTranslation } from '../../i18n';
import { deleteFolder, renameFolder } from './libraryActions';
import { FilterButton } from './FilterButton';

/** A folder's filter row with its rename and delete buttons, shown on hover or focus. */
export function FolderRow({ folder }: { folder: FolderRecord }) {
  const { t } = useTranslation();
  return (
    <div className="folder-row">
      <FilterButton filter={{ kind: 'folder', folderId: folder.id }} icon={Folder} label={folder.name} />
      <div className="folder-row__actions">
        <button
          type="button"
          className="btn btn--ghost btn--icon btn--small"
          aria-label={`${t('common.rename')} ${folder.name}`}
          title={t('common.rename')}
          onClick={() => void renameFolder(folder.id, folder.name)}
        >
          <Pencil size={14} aria-hidden />
        </button>
        <button
          type="button"
          className="btn btn--ghost btn--icon btn--small"
          aria-label={`${t('common.delete')} ${folder.name}`}
          title={t('common.delete')}
          onClick={() => void deleteFolder(folder.id, folder.name)}
        >
          <Trash2 size={14} aria-hidden />
        </button>
      </div>
    </div>
  );
}
