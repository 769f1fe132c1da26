import { useEffect, useRef, useState } from 'react';

import type { AppStore } from '../../app/appStore';
import { createPrompterController, type PrompterController, type PrompterOptions } from '../controller/prompterController';
import type { PrompterPorts } from '../controller/ports';

/**
 * One controller for as long as the component shows the script. Its leave
 * step is handed to the store, so closing the window writes the preset and
 * releases the hotkeys and microphone first. The options' functions are
 * read at each call, so the owner may pass new ones on every render.
 */
export function usePrompterController(
  options: PrompterOptions,
  store: AppStore,
  ports: PrompterPorts,
): PrompterController | null {
  const latest = useRef(options);
  latest.current = options;
  const [ctl, setCtl] = useState<PrompterController | null>(null);
  const { scriptId, globalActions, hasSettingsPanel } = options;

  useEffect(() => {
    const controller = createPrompterController(
      {
        scriptId,
        globalActions,
        hasSettingsPanel,
        readingTop: (stageH, lineH) => latest.current.readingTop(stageH, lineH),
        mirrorV: () => latest.current.mirrorV(),
        onExit: () => latest.current.onExit(),
        onExtraAction: (action) => latest.current.onExtraAction?.(action),
      },
      store,
      ports,
    );
    setCtl(controller);
    const detach = store.getState().attachPrompter(() => controller.dispose());
    return () => {
      detach();
      void controller.dispose();
    };
  }, [scriptId, globalActions, hasSettingsPanel, store, ports]);

  return ctl;
}
