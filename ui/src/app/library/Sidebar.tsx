import './Sidebar.css';

import { ClipboardPaste, Download, FileUp, Inbox, Keyboard, Library, Plus, Settings, Tag, Trash2 } from 'lucide-react';

import { useTranslation } from '../../i18n';
import { appStore } from '../appStore';
import { runAppCommand } from '../commands/runAppCommand';
import { canOpenDialog } from '../dialogs/dialogRegistry';
import { Logo } from '../frame/Logo';
import { FilterButton } from './FilterButton';
import { FolderRow } from './FolderRow';
import { createFolder, createScript } from './libraryActions';
import { ToolButton } from './ToolButton';

/** The library's navigation column: new script, the filters, folders, tags, the Trash and the tool bar. */
export function Sidebar() {
  const { t } = useTranslation();
  const folders = appStore((state) => state.folders);
  const tags = appStore((state) => state.tags);

  return (
    <nav className="sidebar" aria-label={t('library.navigation')}>
      <div className="sidebar__brand">
        <Logo />
        <span>Stelvane Prompter</span>
      </div>
      <button type="button" className="btn btn--primary sidebar__new" onClick={() => void createScript()}>
        <Plus size={16} aria-hidden />
        {t('library.newScript')}
      </button>

      <div className="sidebar__filters">
        <FilterButton filter={{ kind: 'all' }} icon={Library} label={t('library.all')} />
        <FilterButton filter={{ kind: 'unfiled' }} icon={Inbox} label={t('library.unfiled')} />

        <div className="sidebar__heading">
          <span>{t('library.folders')}</span>
          <button
            type="button"
            className="btn btn--ghost btn--icon btn--small"
            aria-label={t('library.newFolder')}
            title={t('library.newFolder')}
            onClick={() => void createFolder()}
          >
            <Plus size={14} aria-hidden />
          </button>
        </div>
        {folders.map((folder) => (
          <FolderRow key={folder.id} folder={folder} />
        ))}

        {tags.length > 0 && (
          <>
            <div className="sidebar__heading">
              <span>{t('library.tags')}</span>
            </div>
            {tags.map((tag) => (
              <FilterButton key={tag.id} filter={{ kind: 'tag', tagId: tag.id }} icon={Tag} label={tag.name} />
            ))}
          </>
        )}

        <div className="sidebar__trash">
          <FilterButton filter={{ kind: 'trash' }} icon={Trash2} label={t('library.trash')} />
        </div>
      </div>

      <div className="sidebar__tools">
        <ToolButton icon={FileUp} label={t('library.import')} onClick={() => void runAppCommand('importFile')} />
        <ToolButton icon={ClipboardPaste} label={t('library.pasteNew')} onClick={() => void runAppCommand('pasteNew')} />
        <ToolButton icon={Download} label={t('library.exportAll')} onClick={() => void runAppCommand('exportAll')} />
        <span className="sidebar__spacer" />
        <ToolButton icon={Keyboard} label={t('settings.shortcuts')} onClick={() => void runAppCommand('help')} />
        {canOpenDialog('settings') && (
          <ToolButton icon={Settings} label={t('settings.title')} onClick={() => void runAppCommand('settings')} />
        )}
      </div>
    </nav>
  );
}
