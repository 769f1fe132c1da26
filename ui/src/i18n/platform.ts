/**
 * A few texts name the operating system ("Match Windows"). They are written
 * for Windows in the catalogues; every other system reads its own wording,
 * kept beside each catalogue.
 */
export type Platform = 'windows' | 'other';

/** The texts that name the system, as a catalogue holds them. */
export interface SystemWording {
  settings: { languageAuto: string };
  voice: { defaultMic: string };
}

/** Windows by the web view's user agent; everything else reads the neutral wording. */
export function platformOf(userAgent: string | undefined = globalThis.navigator?.userAgent): Platform {
  return userAgent !== undefined && /\bWindows\b/.test(userAgent) ? 'windows' : 'other';
}
