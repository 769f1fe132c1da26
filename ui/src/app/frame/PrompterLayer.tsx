import { useMemo } from 'react';
import { useStore } from 'zustand';

import { platformOf } from '../../i18n';

import type { PrompterOptions } from '../../prompter/controller/prompterController';
import { shellPorts, type HotkeyPort } from '../../prompter/controller/ports';
import { PROMPTER_GLOBAL_ACTIONS } from '../../prompter/keymap';
import { PrompterSettingsPanel } from '../../prompter/panel/PrompterSettingsPanel';
import type { PrompterController } from '../../prompter/controller/prompterController';
import { PrompterStage } from '../../prompter/stage/PrompterStage';
import { usePrompterController } from '../../prompter/stage/usePrompterController';
import { useStageWindow } from '../../prompter/stage/useStageWindow';
import { appStore } from '../appStore';

// Until the core's global-shortcut facility is wired in, the main prompter registers no system-wide keys.
const noGlobalHotkeys: HotkeyPort = { register: async () => [], unregisterAll: async () => {} };
const ports = shellPorts(() => appStore.getState().db, noGlobalHotkeys);

const close = () => void appStore.getState().setPrompterOpen(false);

/** The main window's prompter: the stage over the whole window for the current script. */
export function PrompterLayer() {
  const scriptId = appStore((state) => state.currentId);
  const readingLinePct = appStore((state) => state.appearance.readingLinePct);
  const fullscreen = appStore((state) => state.appearance.fullscreen);
  const hideFromScreenShare = appStore((state) => state.appearance.hideFromScreenShare);
  useStageWindow(fullscreen, hideFromScreenShare);

  const options = useMemo<PrompterOptions>(
    () => ({
      scriptId,
      globalActions: PROMPTER_GLOBAL_ACTIONS,
      readingTop: (stageH, lineH) => (stageH * appStore.getState().appearance.readingLinePct) / 100 - lineH / 2,
      mirrorV: () => appStore.getState().appearance.mirrorV,
      onExit: close,
    }),
    [scriptId],
  );
  const ctl = usePrompterController(options, appStore, ports);
  if (ctl === null) return null;
  return <PrompterStage ctl={ctl} layoutKey={readingLinePct} onExit={close} panel={<SettingsPanel ctl={ctl} />} />;
}

// Only Windows can leave a window out of screen capture; elsewhere the option is shown disabled.
const contentProtection = platformOf() === 'windows';

function SettingsPanel({ ctl }: { ctl: PrompterController }) {
  const preset = useStore(ctl.view, (view) => view.preset);
  return (
    <PrompterSettingsPanel
      preset={preset}
      updatePreset={ctl.updatePreset}
      onClose={() => ctl.setPanelOpen(false)}
      contentProtection={contentProtection}
    />
  );
}
