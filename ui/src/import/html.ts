/**
 * The HTML of a Word document reduced to script markup. The HTML is parsed
 * into plain nodes by htmlparser2 (no document is made, so no script runs
 * and nothing loads, and it works in a worker as well as on the page) and
 * only its text is taken, so nothing of the document ever reaches the page
 * as markup.
 */
import type { ChildNode, Element } from 'domhandler';
import { parseDocument } from 'htmlparser2';

const HEADINGS = new Set(['h1', 'h2', 'h3', 'h4', 'h5', 'h6']);
const LISTS = new Set(['ul', 'ol']);
const BOLD = new Set(['strong', 'b']);
const BULLET = '\u2022 ';
const CELL_SEPARATOR = ' \u2014 ';

export function htmlToScript(html: string): string {
  return elements(bodyOf(parseDocument(html).children)).flatMap(blocksOf).join('\n\n');
}

/** The body's nodes: those of a body element where the HTML has one, else the top level's. */
function bodyOf(nodes: ChildNode[]): ChildNode[] {
  for (const element of elements(nodes)) {
    if (element.name === 'body') return element.children;
    if (element.name === 'html') return bodyOf(element.children);
  }
  return nodes;
}

// Script and style elements are elements too: their text is taken as text.
function isElement(node: ChildNode): node is Element {
  return node.type === 'tag' || node.type === 'script' || node.type === 'style';
}

function elements(nodes: ChildNode[]): Element[] {
  return nodes.filter(isElement);
}

function blocksOf(element: Element): string[] {
  if (HEADINGS.has(element.name)) {
    const heading = textContent(element).trim();
    return heading === '' ? [] : [`## ${heading}`];
  }
  if (LISTS.has(element.name)) {
    return elements(element.children).map((item) => `${BULLET}${inlineText(item).trim()}`);
  }
  if (element.name === 'table') {
    return rowsOf(element).map((row) => elements(row.children).map((cell) => inlineText(cell).trim()).join(CELL_SEPARATOR));
  }
  const text = inlineText(element).trim();
  return text === '' ? [] : [text];
}

/** Every tr element inside, at any depth, in document order. */
function rowsOf(element: Element): Element[] {
  return elements(element.children).flatMap((child) => (child.name === 'tr' ? [child, ...rowsOf(child)] : rowsOf(child)));
}

/** All the text inside, markup left out. */
function textContent(node: ChildNode): string {
  if (node.type === 'text') return node.data;
  return isElement(node) ? node.children.map(textContent).join('') : '';
}

function inlineText(node: ChildNode): string {
  if (node.type === 'text') return node.data;
  if (!isElement(node)) return '';
  if (node.name === 'br') return '\n';
  const text = node.children.map(inlineText).join('');
  if (BOLD.has(node.name)) {
    const bold = text.trim();
    return bold === '' ? text : `**${bold}**`;
  }
  return text;
}
