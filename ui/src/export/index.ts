/** Export of scripts to .txt and .md files. */
export { exportAll, exportScript, type ExportTarget } from './exportScripts';
export { formatExportText, proposedFileName, type ExportExtension } from './exportText';
