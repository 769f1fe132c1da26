import { fileExtension } from './limits';

/**
 * The title an imported file gets: its name without the extension,
 * underscores as spaces, trimmed; ‹my_talk__notes.final.md› becomes ‹my talk
 * notes.final›. A name that leaves nothing is "Untitled".
 */
export function titleFromFileName(name: string): string {
  const extension = fileExtension(name);
  const stem = extension === null ? name : name.slice(0, name.length - extension.length);
  const title = stem.replace(/_+/g, ' ').trim();
  return title === '' ? 'Untitled' : title;
}
