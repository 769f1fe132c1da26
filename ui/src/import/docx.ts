/** Word documents through mammoth, loaded on the first .docx import. */

/** The HTML of the document's body: headings, paragraphs, bold, lists, tables and line breaks. */
export async function docxToHtml(bytes: Uint8Array): Promise<string> {
  const mammoth = await import('mammoth');
  const arrayBuffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
  // The browser build of mammoth reads `arrayBuffer`; its Node build, which the
  // unit tests load, reads `buffer`. Both take the same bytes.
  const input = { arrayBuffer, buffer: arrayBuffer } as { arrayBuffer: ArrayBuffer };
  const result = await mammoth.convertToHtml(input);
  return result.value;
}
