// @vitest-environment jsdom
import JSZip from 'jszip';
import { describe, expect, it } from 'vitest';
import { docxToHtml } from './docx';
import { htmlToScript } from './html';
import { importOneFile } from './importFiles';

describe('htmlToScript', () => {
  it.each([
    ['headings of every level', '<h1> Plan </h1><h4>Deep</h4><h2> </h2>', '## Plan\n\n## Deep'],
    ['list items as bullets, an empty one bare', '<ul><li>one</li><li> </li></ul><ol><li>x</li></ol>', '• one\n\n• \n\n• x'],
    ['table rows with their cells', '<table><tr><td>a</td><td> b </td></tr><tr><th>c</th></tr></table>', 'a — b\n\nc'],
    ['bold and line breaks inside a paragraph', '<p>A <strong> bold </strong> and <b></b>plain<br>line</p>', 'A **bold** and plain\nline'],
    ['italic, links and images as plain text', '<p><em>it</em> <a href="x">link</a><img alt="pic"></p>', 'it link'],
    ['empty paragraphs dropped', '<p> </p><p>kept</p><p></p>', 'kept'],
    ['text lying directly in the body dropped', 'loose<p>kept</p>tail', 'kept'],
    ['markup inside the text kept as text', '<p>&lt;b onclick="x"&gt;hi&lt;/b&gt;</p>', '<b onclick="x">hi</b>'],
  ])('converts %s', (_, html, script) => {
    expect(htmlToScript(html)).toBe(script);
  });

  it('never runs or loads anything of the document', () => {
    const marker = globalThis as { imported?: boolean };
    const script = htmlToScript('<p>safe</p><img src="x" onerror="globalThis.imported = true"><script>globalThis.imported = true</script>');
    expect(marker.imported).toBeUndefined();
    expect(script).toBe('safe\n\nglobalThis.imported = true');
  });
});

const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
const REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';

/** A real .docx of the given body XML, with a "heading 1" style and a bullet list numbering. */
async function docx(bodyXml: string): Promise<Uint8Array<ArrayBuffer>> {
  const zip = new JSZip();
  zip.file(
    '[Content_Types].xml',
    '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
      '<Default Extension="xml" ContentType="application/xml"/>' +
      '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
  );
  zip.file(
    '_rels/.rels',
    '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      `<Relationship Id="r1" Type="${REL}/officeDocument" Target="word/document.xml"/></Relationships>`,
  );
  zip.file(
    'word/_rels/document.xml.rels',
    '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      `<Relationship Id="r1" Type="${REL}/styles" Target="styles.xml"/>` +
      `<Relationship Id="r2" Type="${REL}/numbering" Target="numbering.xml"/></Relationships>`,
  );
  zip.file(
    'word/styles.xml',
    `<?xml version="1.0"?><w:styles xmlns:w="${W}"><w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/></w:style></w:styles>`,
  );
  zip.file(
    'word/numbering.xml',
    `<?xml version="1.0"?><w:numbering xmlns:w="${W}"><w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl></w:abstractNum>` +
      '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>',
  );
  zip.file('word/document.xml', `<?xml version="1.0"?><w:document xmlns:w="${W}"><w:body>${bodyXml}</w:body></w:document>`);
  return new Uint8Array(await zip.generateAsync({ type: 'uint8array' }));
}

const para = (runs: string, properties = '') => `<w:p>${properties ? `<w:pPr>${properties}</w:pPr>` : ''}${runs}</w:p>`;
const run = (text: string, bold = false) =>
  `<w:r>${bold ? '<w:rPr><w:b/></w:rPr>' : ''}<w:t xml:space="preserve">${text}</w:t></w:r>`;
const bullet = (text: string) => para(run(text), '<w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr>');
const cell = (text: string) => `<w:tc>${para(run(text))}</w:tc>`;

describe('Word documents', () => {
  it('turns a heading, a list, a table, bold and a line break into script markup', async () => {
    const bytes = await docx(
      para(run('Plan'), '<w:pStyle w:val="Heading1"/>') +
        bullet('one') +
        bullet('two') +
        `<w:tbl><w:tr>${cell('a')}${cell('b')}</w:tr></w:tbl>` +
        para(`${run('A ')}${run('bold', true)}${run(' line')}<w:r><w:br/><w:t>next</w:t></w:r>`),
    );
    expect(htmlToScript(await docxToHtml(bytes))).toBe('## Plan\n\n• one\n\n• two\n\na — b\n\nA **bold** line\nnext');
  });

  it('imports a .docx file titled by its name', async () => {
    const bytes = await docx(para(run("Hello &lt;world&gt; &amp; “friends”")));
    const file = new File([bytes], 'my_speech.docx');
    expect(await importOneFile(file)).toEqual({ title: 'my speech', body: 'Hello <world> & “friends”', truncated: false });
  });
});
