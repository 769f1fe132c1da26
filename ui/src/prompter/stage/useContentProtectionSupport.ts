import { useEffect, useState } from 'react';

import { invoke, isDesktopShell } from '../../shell/bridge';

/** Whether this system can leave a window out of screen capture; false until the core has answered. */
export function useContentProtectionSupport(): boolean {
  const [supported, setSupported] = useState(false);
  useEffect(() => {
    if (!isDesktopShell()) return;
    let live = true;
    invoke('window:content_protection_supported').then(
      (answer) => live && setSupported(answer),
      (failure: unknown) => console.warn('window:content_protection_supported failed:', failure),
    );
    return () => {
      live = false;
    };
  }, []);
  return supported;
}
