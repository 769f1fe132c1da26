import { appStore, type AppStore, type DialogId } from '../appStore';
import { canOpenDialog } from '../dialogs/dialogRegistry';
import { exportCurrentScript, exportLibrary, importChosenFiles } from '../library/fileFlows';
import { createFolder, createScript, duplicateScript, trashScript } from '../library/libraryActions';
import type { AppCommandId } from './appShortcuts';
import { openOverlay, startPrompter } from './prompterCommands';

function openDialog(store: AppStore, id: DialogId, needsScript = false): void {
  if (needsScript && store.getState().currentId === null) return;
  if (canOpenDialog(id)) store.getState().openDialog(id);
}

/**
 * Runs an application command by id; an unknown id does nothing, and so
 * does a command that needs a current script when there is none.
 */
export async function runAppCommand(id: string, store: AppStore = appStore): Promise<void> {
  const state = store.getState();
  switch (id as AppCommandId) {
    case 'newScript':
      await createScript(store);
      return;
    case 'newFolder':
      await createFolder(store);
      return;
    case 'search':
      state.bump('focusSearch');
      return;
    case 'duplicate':
      await duplicateScript(store);
      return;
    case 'rename':
      state.bump('focusTitle');
      return;
    case 'trash':
      if (state.currentId !== null) await trashScript(state.currentId, store);
      return;
    case 'saveVersion':
      await state.editorCommands.saveVersion?.();
      return;
    case 'versions':
      openDialog(store, 'versions', true);
      return;
    case 'importFile':
      await importChosenFiles(store);
      return;
    case 'exportScript':
      if (state.currentId !== null) await exportCurrentScript(store);
      return;
    case 'exportAll':
      await exportLibrary(store);
      return;
    case 'pasteNew':
      openDialog(store, 'paste');
      return;
    case 'viewEdit':
      state.setView('edit');
      return;
    case 'viewSplit':
      state.setView('split');
      return;
    case 'viewPreview':
      state.setView('preview');
      return;
    case 'start':
      await startPrompter(store);
      return;
    case 'overlay':
      await openOverlay(store);
      return;
    case 'presets':
      openDialog(store, 'presets', true);
      return;
    case 'settings':
      openDialog(store, 'settings');
      return;
    case 'showTrash':
      state.setFilter({ kind: 'trash' });
      return;
    case 'showAll':
      state.setFilter({ kind: 'all' });
      return;
    case 'help':
      openDialog(store, 'shortcuts');
      return;
  }
}
