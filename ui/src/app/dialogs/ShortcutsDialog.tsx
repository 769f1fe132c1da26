import './ShortcutsDialog.css';

import { useTranslation } from '../../i18n';
import { appStore } from '../appStore';
import { appShortcuts } from '../commands/appShortcuts';
import { DialogFrame } from './DialogFrame';
import { ShortcutTable, type ShortcutRow } from './ShortcutTable';

/** Every key of the application, the prompter and the global hotkeys, as the user has them now. */
export function ShortcutsDialog() {
  const { t } = useTranslation();
  const keymap = appStore((state) => state.keymap);
  const globalKeymap = appStore((state) => state.globalKeymap);
  const close = () => appStore.getState().openDialog(null);
  const actionRows = (map: Readonly<Record<string, string>>): ShortcutRow[] =>
    Object.entries(map).map(([action, combo]) => ({
      id: action,
      label: t(`prompter.actions.${action}` as 'prompter.actions.playPause'),
      combo,
    }));

  return (
    <DialogFrame title={t('shortcuts.title')} onClose={close} className="shortcuts">
      <ShortcutTable
        heading={t('app.name')}
        rows={appShortcuts.map(({ id, combo }) => ({ id, label: t(`shortcuts.${id}`), combo }))}
      />
      <ShortcutTable heading={t('prompter.panel.shortcuts')} rows={actionRows(keymap)} />
      <ShortcutTable heading={t('prompter.panel.globalShortcuts')} rows={actionRows(globalKeymap)} />
    </DialogFrame>
  );
}
