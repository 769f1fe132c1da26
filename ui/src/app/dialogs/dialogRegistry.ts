import type { ComponentType } from 'react';

import type { DialogId } from '../appStore';
import { AboutDialog } from './AboutDialog';
import { PasteDialog } from './PasteDialog';
import { PresetDialog } from './PresetDialog';
import { SettingsDialog } from './SettingsDialog';
import { ShortcutsDialog } from './ShortcutsDialog';
import { VersionsDialog } from '../editor/VersionsDialog';

/**
 * The dialogs the main window can draw, by id. A command or button that
 * opens a dialog not listed here does nothing, so no invisible dialog ever
 * holds the keyboard.
 */
const DIALOGS: Partial<Record<DialogId, ComponentType>> = {
  about: AboutDialog,
  paste: PasteDialog,
  presets: PresetDialog,
  settings: SettingsDialog,
  shortcuts: ShortcutsDialog,
  versions: VersionsDialog,
};

export function dialogComponent(id: DialogId | null): ComponentType | null {
  return id === null ? null : (DIALOGS[id] ?? null);
}

export function canOpenDialog(id: DialogId): boolean {
  return DIALOGS[id] !== undefined;
}
