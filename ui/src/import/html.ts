/**
 * The HTML of a Word document reduced to script markup. The HTML is parsed
 * into an inert document (no script runs, nothing loads) and only its text is
 * taken, so nothing of the document ever reaches the page as markup.
 */

const HEADINGS = new Set(['H1', 'H2', 'H3', 'H4', 'H5', 'H6']);
const LISTS = new Set(['UL', 'OL']);
const BOLD = new Set(['STRONG', 'B']);
const BULLET = '\u2022 ';
const CELL_SEPARATOR = ' \u2014 ';

export function htmlToScript(html: string): string {
  const body = new DOMParser().parseFromString(html, 'text/html').body;
  return Array.from(body.children).flatMap(blocksOf).join('\n\n');
}

function blocksOf(element: Element): string[] {
  if (HEADINGS.has(element.tagName)) {
    const heading = (element.textContent ?? '').trim();
    return heading === '' ? [] : [`## ${heading}`];
  }
  if (LISTS.has(element.tagName)) {
    return Array.from(element.children, (item) => `${BULLET}${inlineText(item).trim()}`);
  }
  if (element.tagName === 'TABLE') {
    return Array.from(element.querySelectorAll('tr'), (row) =>
      Array.from(row.children, (cell) => inlineText(cell).trim()).join(CELL_SEPARATOR),
    );
  }
  const text = inlineText(element).trim();
  return text === '' ? [] : [text];
}

function inlineText(node: Node): string {
  if (node.nodeType === Node.TEXT_NODE) return node.nodeValue ?? '';
  if (node.nodeType !== Node.ELEMENT_NODE) return '';
  const element = node as Element;
  if (element.tagName === 'BR') return '\n';
  const text = Array.from(element.childNodes, inlineText).join('');
  if (BOLD.has(element.tagName)) {
    const bold = text.trim();
    return bold === '' ? text : `**${bold}**`;
  }
  return text;
}
