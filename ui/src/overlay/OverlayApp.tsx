import { useCallback, useMemo, useRef, useState } from 'react';

import { appStore } from '../app/appStore';
import { putSetting } from '../db';
import { t } from '../i18n';
import { shellHotkeys, shellPorts } from '../prompter/controller/ports';
import type { PrompterOptions } from '../prompter/controller/prompterController';
import { comboDisplay, OVERLAY_GLOBAL_ACTIONS, type ActionId } from '../prompter/keymap';
import { usePrompterController } from '../prompter/stage/usePrompterController';
import type { DatabaseConnection } from '../shell/database';
import { setIgnoreCursor } from '../shell/windows';
import { isPrefsAction, nextPrefs, watchedHotkeys, type PrefsAction } from './overlayActions';
import { OVERLAY_PREFS_KEY, type OverlayPrefs } from './overlayPrefs';
import { OverlayFrame } from './OverlayFrame';
import { readingLineIndex } from './placement';

interface OverlayAppProps {
  db: DatabaseConnection;
  scriptId: string | null;
  initialPrefs: OverlayPrefs;
}

/**
 * The camera overlay: a few lines of the script in a small always-on-top
 * window, driven by its own prompter controller, with its own lines,
 * opacity and click-through.
 */
export function OverlayApp({ db, scriptId, initialPrefs }: OverlayAppProps) {
  const [prefs, setPrefs] = useState(initialPrefs);
  const [clickThrough, setClickThrough] = useState(false);
  const registered = useRef<ReadonlySet<string>>(new Set());
  const ports = useMemo(
    () => ({
      ...shellPorts(() => db),
      hotkeys: watchedHotkeys(shellHotkeys, (combos) => (registered.current = combos)),
    }),
    [db],
  );

  const changePrefs = useCallback(
    (next: OverlayPrefs) => {
      setPrefs(next);
      putSetting(db, OVERLAY_PREFS_KEY, JSON.stringify(next)).catch((failure: unknown) =>
        console.warn('saving the overlay prefs failed:', failure),
      );
    },
    [db],
  );
  const prefsAction = (action: PrefsAction) => changePrefs(nextPrefs(prefs, action));

  const toggleClickThrough = () => {
    const toast = appStore.getState().showToast;
    const combo = appStore.getState().globalKeymap.clickThrough;
    if (clickThrough) {
      setClickThrough(false);
      void setIgnoreCursor(false);
      return;
    }
    // Only its global hotkey can turn it off again: without that hotkey it stays off.
    if (!registered.current.has(combo)) {
      toast(t('overlay.clickThroughUnavailable', { combo: comboDisplay(combo) }));
      return;
    }
    setClickThrough(true);
    void setIgnoreCursor(true);
    toast(t('overlay.clickThroughOn', { combo: comboDisplay(combo) }));
  };

  // The frame puts its close here once it is drawn.
  const close = useRef<() => Promise<void>>(async () => {});

  const options: PrompterOptions = {
    scriptId,
    readingTop: (_stageH, lineH) => readingLineIndex(prefs.lines) * lineH,
    mirrorV: () => false,
    onExit: () => void close.current(),
    globalActions: OVERLAY_GLOBAL_ACTIONS,
    hasSettingsPanel: false,
    onExtraAction: (action: ActionId) => {
      if (isPrefsAction(action)) prefsAction(action);
      else if (action === 'clickThrough') toggleClickThrough();
    },
  };
  const ctl = usePrompterController(options, appStore, ports);
  if (ctl === null) return null;
  return (
    <OverlayFrame
      ctl={ctl}
      db={db}
      prefs={prefs}
      clickThrough={clickThrough}
      close={close}
      onPrefs={prefsAction}
      onLines={(lines) => changePrefs({ ...prefs, lines })}
      onClickThrough={toggleClickThrough}
    />
  );
}
