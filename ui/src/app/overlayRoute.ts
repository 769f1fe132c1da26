const OVERLAY_PREFIX = '#overlay/';

/** The script id of an overlay window's address fragment, or null for the main window. */
export function overlayScriptId(hash: string): string | null {
  if (!hash.startsWith(OVERLAY_PREFIX)) return null;
  const id = hash.slice(OVERLAY_PREFIX.length);
  try {
    return decodeURIComponent(id);
  } catch {
    return id; // a badly escaped fragment is still the overlay's route
  }
}
