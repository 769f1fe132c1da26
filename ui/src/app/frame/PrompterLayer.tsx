import { useMemo } from 'react';
import { useStore } from 'zustand';

import type { PrompterController, PrompterOptions } from '../../prompter/controller/prompterController';
import { shellPorts } from '../../prompter/controller/ports';
import { PROMPTER_GLOBAL_ACTIONS } from '../../prompter/keymap';
import { PrompterSettingsPanel } from '../../prompter/panel/PrompterSettingsPanel';
import { PrompterStage } from '../../prompter/stage/PrompterStage';
import { useContentProtectionSupport } from '../../prompter/stage/useContentProtectionSupport';
import { usePrompterController } from '../../prompter/stage/usePrompterController';
import { useStageWindow } from '../../prompter/stage/useStageWindow';
import { VoiceSettingsBlock } from '../../prompter/voiceSettings/VoiceSettingsBlock';
import { resumeGlobalHotkeys, suspendGlobalHotkeys } from '../../shell/globalShortcuts';
import { appStore } from '../appStore';

const ports = shellPorts(() => appStore.getState().db);

const close = () => void appStore.getState().setPrompterOpen(false);

/** The main window's prompter: the stage over the whole window for the current script. */
export function PrompterLayer() {
  const scriptId = appStore((state) => state.currentId);
  const readingLinePct = appStore((state) => state.appearance.readingLinePct);
  const fullscreen = appStore((state) => state.appearance.fullscreen);
  const hideFromScreenShare = appStore((state) => state.appearance.hideFromScreenShare);
  const contentProtection = useContentProtectionSupport();
  useStageWindow(fullscreen, contentProtection && hideFromScreenShare);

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
  return (
    <PrompterStage
      ctl={ctl}
      layoutKey={readingLinePct}
      onExit={close}
      panel={<SettingsPanel ctl={ctl} contentProtection={contentProtection} />}
    />
  );
}

/** While a global hotkey is captured, the registered ones let go, so the capture gets the keys. */
const onCapturingGlobal = (capturing: boolean) => void (capturing ? suspendGlobalHotkeys() : resumeGlobalHotkeys());

function SettingsPanel({ ctl, contentProtection }: { ctl: PrompterController; contentProtection: boolean }) {
  const preset = useStore(ctl.view, (view) => view.preset);
  const voiceState = useStore(ctl.view, (view) => view.voiceState);
  return (
    <PrompterSettingsPanel
      preset={preset}
      voiceBlock={<VoiceSettingsBlock testable={voiceState === 'off'} />}
      updatePreset={ctl.updatePreset}
      onClose={() => ctl.setPanelOpen(false)}
      contentProtection={contentProtection}
      onCapturingGlobal={onCapturingGlobal}
    />
  );
}
