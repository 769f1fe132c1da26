const OVERLAY_PREFIX = '#overlay/';

/** The script id of an overlay window's address fragment, or null for the main window. */
export function overlayScriptId(hash: string): string | null {
  if (!hash.startsWith(OVERLAY_PREFIX)) return null;
  return decodeURIComponent(hash.slice(OVERLAY_PREFIX.length));
}
