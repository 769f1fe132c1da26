// Files dropped on the library list in the real web engine, through the
// running application: a 200-page PDF (twice: the first import loads pdf.js)
// and a 50 MB text file (twice). For each, the time from the drop to the
// toast that reports it, and the longest gap between animation frames while
// it ran, with what began on the page inside the longest ones. Then crafted
// files: Markdown made to defeat pattern rules (200,000 characters and 50 MB)
// beside a normal 50 MB Markdown file, each with its conversion rate, and
// .docx files that unpack far past their size, with the peak memory of the
// web process while each is read. Printed against the budget, never asserted.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import os, { loadavg } from 'node:os';
import path from 'node:path';

import { makeProfile } from '../e2e/harness.js';
import { By, startLibrary } from '../e2e/library.js';
import { benchLaunch } from './launch.js';

const ROOT = process.env.SP_ROOT ?? path.resolve(import.meta.dirname, '..');
const uiRequire = createRequire(path.join(ROOT, 'ui', 'package.json'));
const { PDFDocument, StandardFonts } = uiRequire('pdf-lib');
const { strToU8, zipSync } = uiRequire('fflate');

const FRAME_BUDGET_MS = 100;
const PDF_PAGES = 200;
const TEXT_BYTES = 50 * 1024 * 1024;
const CRAFTED_CHARS = 200_000;
const CRAFTED_BUDGET_MS = 500;

async function pdfBytes() {
  const document = await PDFDocument.create();
  const font = await document.embedFont(StandardFonts.Helvetica);
  for (let p = 0; p < PDF_PAGES; p += 1) {
    const page = document.addPage([612, 792]);
    for (let line = 0; line < 45; line += 1) {
      const text = `Page ${p + 1}, line ${line + 1}: the quick brown fox jumps over the lazy dog.`;
      page.drawText(text, { x: 72, y: 740 - line * 15, size: 11, font });
    }
  }
  return document.save();
}

// The bench's files are put on the page as a user's dropped files are:
// File objects backed by files on disk (WebDriver hands their paths to a
// file input), never bytes built in the page, which the engine copies into
// its blob store on their first read.
const PICK_FILES = `
  const input = document.createElement('input');
  input.type = 'file';
  input.multiple = true;
  input.id = 'bench-files';
  input.style.display = 'none';
  document.body.append(input);`;

// Drops the named file on the list and answers once the toast names the
// import: how long it took and the longest gap between frames meanwhile.
const DROP_AND_MEASURE = `
  const [name] = arguments;
  const done = arguments[arguments.length - 1];
  const file = [...document.getElementById('bench-files').files].find((candidate) => candidate.name === name);
  // The command channel's longest hold of the page, and the message's size.
  if (window.__channel === undefined) {
    let requestStart = 0;
    document.addEventListener('stelvane-channel-request', () => { requestStart = performance.now(); }, true);
    document.addEventListener('stelvane-channel-request', (event) => {
      const took = performance.now() - requestStart;
      if (took > window.__channel.took) window.__channel = { took, chars: event.detail.length };
    });
  }
  window.__channel = { took: 0, chars: 0 };
  // What began on the page while the import ran, to tell what lay inside each long frame.
  if (window.__happenings === undefined) {
    document.addEventListener('stelvane-channel-request', (event) => {
      const command = /"cmd":"([^"]*)"/.exec(event.detail.slice(0, 200))?.[1] ?? 'poll';
      window.__happenings.push({ what: command + ' of ' + Math.round(event.detail.length / 1000) + ' k characters', at: performance.now() });
    });
    const PageWorker = window.Worker;
    window.Worker = function (url, options) {
      const worker = new PageWorker(url, options);
      window.__happenings.push({ what: 'worker started (' + String(url).split('/').pop() + ')', at: performance.now() });
      worker.addEventListener('message', () => window.__happenings.push({ what: 'worker answer', at: performance.now() }));
      return worker;
    };
    window.Worker.prototype = PageWorker.prototype;
    new MutationObserver((records) => {
      const added = records.reduce((sum, record) => sum + record.addedNodes.length, 0);
      if (added > 0) window.__happenings.push({ what: added + ' elements added', at: performance.now() });
    }).observe(document.body, { childList: true, subtree: true });
  }
  window.__happenings = [];
  const data = new DataTransfer();
  data.items.add(file);
  const before = document.querySelector('.toast');
  const reported = () => {
    const toast = document.querySelector('.toast');
    return toast !== null && toast !== before ? toast.textContent : null;
  };
  requestAnimationFrame((first) => {
    let last = first;
    let longest = 0;
    const stalls = [];
    const frame = (now) => {
      longest = Math.max(longest, now - last);
      if (now - last > 50) stalls.push({ from: last, to: now });
      last = now;
      const toast = reported();
      if (toast !== null) done({ took: now - first, longest, toast, channel: window.__channel, stalls, happenings: window.__happenings });
      else requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    const target = document.querySelector('.script-list__rows');
    for (const type of ['dragenter', 'dragover', 'drop'])
      target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data }));
  });`;

// The two files, written where the bench can hand them to the page.
async function writeFiles(folder) {
  const pdfPath = path.join(folder, 'talk.pdf');
  await writeFile(pdfPath, await pdfBytes());
  const line = Buffer.from('Buenos días a todos, gracias por venir. Today we talk about the plan for next year.\n');
  const text = Buffer.alloc(TEXT_BYTES - (TEXT_BYTES % line.length));
  for (let at = 0; at < text.length; at += line.length) line.copy(text, at);
  const textPath = path.join(folder, 'talk.txt');
  await writeFile(textPath, text);
  const paths = [pdfPath, textPath];
  for (const [name, content] of Object.entries(craftedFiles())) {
    paths.push(path.join(folder, name));
    await writeFile(paths.at(-1), content);
  }
  return paths;
}

const repeatTo = (piece, length) => piece.repeat(Math.ceil(length / piece.length)).slice(0, length);

/** Markdown crafted against pattern rules: each kind at `length` characters. */
const CRAFTED_MARKDOWN = {
  'heading of spaces': (length) => `# a${' '.repeat(length - 4)}x`,
  'link openers': (length) => repeatTo('[x](', length),
  'image openers': (length) => repeatTo('![x](', length),
};

// ASCII only, so its length in characters is its size in bytes.
const NORMAL_MARKDOWN_LINE = '## Part\n\nGood morning, thank you for [coming](x.html). Today we talk about the __plan__ for next year.\n\n';

const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
const REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';

/** A .docx around the given document part. */
function docx(document) {
  return zipSync(
    {
      '[Content_Types].xml': strToU8('<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>'),
      '_rels/.rels': strToU8(`<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="r1" Type="${REL}/officeDocument" Target="word/document.xml"/></Relationships>`),
      'word/document.xml': document,
    },
    { level: 9 },
  );
}

/** A document part of `size` bytes: one paragraph, then spaces. */
function spacesPart(size) {
  const part = new Uint8Array(size).fill(0x20);
  part.set(strToU8(`<?xml version="1.0"?><w:document xmlns:w="${W}"><w:body><w:p><w:r><w:t>Hello</w:t></w:r></w:p>`));
  part.set(strToU8('</w:body></w:document>'), size - 22);
  return part;
}

const paragraphsPart = (count) => strToU8(`<?xml version="1.0"?><w:document xmlns:w="${W}"><w:body>${'<w:p><w:r><w:t>a</w:t></w:r></w:p>'.repeat(count)}</w:body></w:document>`);

/** The crafted files, by name. */
function craftedFiles() {
  const files = {};
  for (const [kind, make] of Object.entries(CRAFTED_MARKDOWN)) {
    files[`${kind} 200k.md`] = make(CRAFTED_CHARS);
    files[`${kind} 50MB.md`] = make(TEXT_BYTES);
  }
  files['normal 50MB.md'] = repeatTo(NORMAL_MARKDOWN_LINE, TEXT_BYTES - 1024);
  files['spaces 1GB.docx'] = docx(spacesPart(1024 * 1024 * 1024));
  files['spaces 48MB.docx'] = docx(spacesPart(48 * 1024 * 1024));
  // 130,000 paragraphs of three elements: just within the bound of elements, the worst accepted.
  files['paragraphs 130k.docx'] = docx(paragraphsPart(130_000));
  return files;
}

/** The resident memory (bytes) of the application's web processes, added up. */
function webProcessMemory(applicationPid) {
  let total = 0;
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const status = readFileSync(`/proc/${entry}/status`, 'utf8');
      const parent = /^PPid:\s+(\d+)/m.exec(status)?.[1];
      if (Number(parent) !== applicationPid || !/^Name:\s+WebKitWebProces/m.test(status)) continue;
      total += Number(/^VmRSS:\s+(\d+)/m.exec(status)?.[1] ?? 0) * 1024;
    } catch {
      // The process ended between the listing and the read.
    }
  }
  return total;
}

/** Runs `measure` while sampling the web processes' memory; answers its result and the peak. */
async function withMemoryPeak(applicationPid, measure) {
  let peak = webProcessMemory(applicationPid);
  const sampler = setInterval(() => (peak = Math.max(peak, webProcessMemory(applicationPid))), 50);
  try {
    return { run: await measure(), peak };
  } finally {
    clearInterval(sampler);
  }
}

/** From the start of the conversion worker to its answer: reading, converting and cleaning the file. */
function conversionMs(run) {
  const started = run.happenings.find((happening) => happening.what.startsWith('worker started'));
  const answered = run.happenings.filter((happening) => happening.what === 'worker answer').at(-1);
  return started && answered ? answered.at - started.at : Number.NaN;
}

const megabytes = (bytes) => (bytes / 1024 / 1024).toFixed(1);

function report(what, run) {
  const verdict = run.longest <= FRAME_BUDGET_MS ? 'within' : 'OVER';
  console.log(
    `  ${what}: ${run.took.toFixed(0)} ms from drop to toast, longest frame ${run.longest.toFixed(0)} ms ` +
      `(budget ${FRAME_BUDGET_MS} ms: ${verdict}); the command channel held the page ${run.channel.took.toFixed(0)} ms ` +
      `for a message of ${(run.channel.chars / 1e6).toFixed(1)} M characters`,
  );
  const worst = run.stalls.map((stall) => ({ ...stall, length: stall.to - stall.from })).sort((a, b) => b.length - a.length);
  for (const stall of worst.slice(0, 3)) {
    const inside = run.happenings.filter((happening) => happening.at >= stall.from && happening.at <= stall.to).map((happening) => happening.what);
    console.log(`    frame of ${stall.length.toFixed(0)} ms: ${inside.join(', ') || 'nothing of the page began in it'}`);
  }
}

const folder = await mkdtemp(path.join(os.tmpdir(), 'sp-import-bench-'));
const paths = await writeFiles(folder);
const launch = await benchLaunch();
const profile = await makeProfile();
await launch.raiseDisplay();
const app = await startLibrary(profile, { 'ui.language': 'en' }, launch.options);
try {
  await app.driver.manage().setTimeouts({ script: 120000 });
  await app.driver.executeScript(PICK_FILES);
  await (await app.driver.findElement(By.id('bench-files'))).sendKeys(paths.join('\n'));
  console.log(`import by drop in the web engine (${PDF_PAGES}-page PDF, 50 MB text), ${launch.label} (load average ${loadavg().map((value) => value.toFixed(1)).join(' ')})`);
  for (const run of ['first', 'second'])
    report(`${PDF_PAGES}-page .pdf, ${run}`, await app.driver.executeAsyncScript(DROP_AND_MEASURE, 'talk.pdf'));
  for (const run of ['first', 'second'])
    report(`50 MB .txt, ${run}`, await app.driver.executeAsyncScript(DROP_AND_MEASURE, 'talk.txt'));
  console.log(`crafted Markdown against a normal one (budget: ${CRAFTED_BUDGET_MS} ms of conversion for ${CRAFTED_CHARS.toLocaleString('en')} crafted characters, and in proportion)`);
  for (const name of [...Object.keys(CRAFTED_MARKDOWN).flatMap((kind) => [`${kind} 200k.md`, `${kind} 50MB.md`]), 'normal 50MB.md']) {
    const run = await app.driver.executeAsyncScript(DROP_AND_MEASURE, name);
    const bytes = statSync(paths.find((candidate) => path.basename(candidate) === name)).size;
    const converting = conversionMs(run);
    const budget = name.startsWith('normal') ? '' : ` (budget ${((CRAFTED_BUDGET_MS * bytes) / CRAFTED_CHARS).toFixed(0)} ms: ${converting <= (CRAFTED_BUDGET_MS * bytes) / CRAFTED_CHARS ? 'within' : 'OVER'})`;
    console.log(`  ${name}: converted in ${converting.toFixed(0)} ms${budget}, ${(bytes / 1e6 / (converting / 1000)).toFixed(1)} MB/s; ${run.took.toFixed(0)} ms from drop to toast "${run.toast}"`);
    report(`  ${name}`, run);
  }
  console.log('crafted .docx files: the peak memory of the web process while each is read');
  const applicationPid = app.applicationPid();
  for (const name of ['spaces 1GB.docx', 'spaces 48MB.docx', 'paragraphs 130k.docx']) {
    const before = webProcessMemory(applicationPid);
    const { run, peak } = await withMemoryPeak(applicationPid, () => app.driver.executeAsyncScript(DROP_AND_MEASURE, name));
    console.log(`  ${name}: converted in ${conversionMs(run).toFixed(0)} ms, ${run.took.toFixed(0)} ms from drop to toast "${run.toast}", web process ${megabytes(before)} MB before, peak ${megabytes(peak)} MB`);
    report(`  ${name}`, run);
  }
} finally {
  await app.quit();
  await profile.dispose();
  await launch.dispose();
  await rm(folder, { recursive: true, force: true });
}
