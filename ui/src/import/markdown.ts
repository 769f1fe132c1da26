/**
 * Markdown reduced to script markup: headings of every level become section
 * headings, links and images their text, `__bold__` the script's `**bold**`;
 * code fences, quote markers and rules go. Lists and `*`/`_` emphasis stay.
 */

const RULES: readonly [RegExp, string][] = [
  [/\r\n?/g, '\n'],
  [/^```.*$/gm, ''],
  [/^[ \t]{0,3}#{1,6}[ \t]+(.*?)[ \t#]*$/gm, '## $1'],
  [/!\[([^\]]*)\]\([^)]*\)/g, '$1'],
  [/\[([^\]]+)\]\([^)]*\)/g, '$1'],
  [/__([^_\n]+)__/g, '**$1**'],
  [/`([^`\n]+)`/g, '$1'],
  [/^[ \t]{0,3}>[ \t]?/gm, ''],
  [/^[ \t]{0,3}(?:-{3,}|\*{3,}|_{3,})[ \t]*$/gm, ''],
];

export function markdownToScript(text: string): string {
  return RULES.reduce((result, [pattern, replacement]) => result.replace(pattern, replacement), text);
}
