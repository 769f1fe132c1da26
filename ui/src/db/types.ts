/** Rows the repository answers; column names are the schema's, integers are numbers, NULL is null. */

export interface ScriptRow {
  id: string;
  title: string;
  body: string;
  folder_id: string | null;
  /** 'en', 'es', or null for automatic detection; read back as stored. */
  language: string | null;
  preset_json: string | null;
  created_at: number;
  updated_at: number;
  opened_at: number | null;
  deleted_at: number | null;
}

/** One line of the library list: the body is cut to its first 160 characters. */
export interface ScriptListRow {
  id: string;
  title: string;
  folder_id: string | null;
  snippet: string;
  updated_at: number;
  deleted_at: number | null;
}

export interface ExportRow {
  title: string;
  body: string;
}

/** A script as an export plans its pages: its body's length in characters. */
export interface ExportEntry {
  id: string;
  title: string;
  length: number;
}

export interface FolderRow {
  id: string;
  name: string;
  created_at: number;
}

export interface TagRow {
  id: string;
  name: string;
}

export type VersionReason = 'auto' | 'manual' | 'close' | 'before-restore' | 'initial';

export interface VersionRow {
  id: number;
  script_id: string;
  title: string;
  body: string;
  /** One of `VersionReason`, read back as stored. */
  reason: string;
  created_at: number;
}

/** A version as the history lists it: its text's length in characters instead of the text. */
export type VersionEntry = Omit<VersionRow, 'body'> & { length: number };

export type ScriptLanguage = 'en' | 'es';

/** Which scripts the library list shows. */
export type LibraryFilter =
  | { kind: 'all' }
  | { kind: 'unfiled' }
  | { kind: 'folder'; folderId: string }
  | { kind: 'tag'; tagId: string }
  | { kind: 'trash' };
