/**
 * Values the build configuration fixes for the core and the interface alike;
 * the interface build fills them in from the core's own configuration files.
 */

declare const __SP_APP_IDENTIFIER__: string;
declare const __SP_LIBRARY_DATABASE__: string;
declare const __SP_REPOSITORY_URL__: string;

/** The reverse-domain application identifier; it names the per-user data folder. */
export const APP_IDENTIFIER: string = __SP_APP_IDENTIFIER__;

/** The library database, as the core's database facility names it. */
export const LIBRARY_DATABASE: string = __SP_LIBRARY_DATABASE__;

/** The code repository whose new-issue form a crash report opens. */
export const REPOSITORY_URL: string = __SP_REPOSITORY_URL__;
