/**
 * Opening the prompter and the camera overlay for the current script. Both
 * cover the main window with the prompter layer for now; the overlay gets
 * its own window when it exists.
 */
import { t } from '../../i18n';
import { appStore, type AppStore } from '../appStore';

export async function startPrompter(store: AppStore = appStore): Promise<void> {
  const { currentId, overlayOpen } = store.getState();
  if (currentId === null) return;
  if (overlayOpen) {
    store.getState().showToast(t('overlay.closeFirst'));
    return;
  }
  await store.getState().setPrompterOpen(true);
}

export async function openOverlay(store: AppStore = appStore): Promise<void> {
  const { currentId, prompterOpen } = store.getState();
  if (currentId === null || prompterOpen) return;
  await store.getState().setPrompterOpen(true);
}
