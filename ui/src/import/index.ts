/** File import and paste cleaning: files and pasted text become scripts. */
export { cleanPastedText, type CleanedText } from './clean';
export { decodeTextBytes } from './decode';
export { htmlToScript } from './html';
export {
  chooseFiles,
  ImportError,
  importFiles,
  importOneFile,
  pasteAsNewScript,
  type ImportedScript,
  type ImportErrorCode,
  type ImportTarget,
} from './importFiles';
export { ACCEPTED_EXTENSIONS, MAX_IMPORT_BYTES, MAX_TEXT_UNITS } from './limits';
export { markdownToScript } from './markdown';
export { pdfToText } from './pdf';
export { titleFromFileName } from './title';
