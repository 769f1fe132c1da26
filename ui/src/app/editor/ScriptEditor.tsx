import type { ChangeSet, Text } from '@codemirror/state';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';

import { getScript, setScriptFolder, setScriptLanguage, type ScriptLanguage, type ScriptRow } from '../../db';
import { t } from '../../i18n';
import type { Section } from '../../script/markup';
import { appStore } from '../appStore';
import { mergePreset, parsePresetJson } from '../presets';
import type { BodyFieldHandle } from './BodyField';
import { EditorBody } from './EditorBody';
import { EditorControls } from './EditorControls';
import { EditorFooter } from './EditorFooter';
import { EditorHeader } from './EditorHeader';
import { openEditorSession } from './editorSession';
import { createSaveStatusStore } from './SaveStatus';
import { readingTime } from './scriptFacts';
import { findSectionHeading } from './sectionJump';
import { TrashedBanner } from './TrashedBanner';
import { parsedOnOpen, useScriptFacts } from './useScriptFacts';

export interface ScriptEditorProps {
  script: ScriptRow;
}

/**
 * One open script. It hands the store its leave steps while it is open, and
 * runs them when it closes (another script, a reload, the pane gone).
 */
export function ScriptEditor({ script }: ScriptEditorProps) {
  const trashed = script.deleted_at !== null;
  const view = appStore((state) => state.view);
  const globalPreset = appStore((state) => state.globalPreset);
  const presetChanged = appStore((state) => state.presetChanged);
  const [saveStatus] = useState(createSaveStatusStore);
  const [folderId, setFolderId] = useState(script.folder_id);
  const [language, setLanguage] = useState(storedLanguage(script.language));
  const [presetJson, setPresetJson] = useState(script.preset_json);
  const fieldRef = useRef<BodyFieldHandle>(null);
  const previewRef = useRef<HTMLDivElement>(null);

  const [session] = useState(() =>
    openEditorSession({
      db: requireDb(),
      scriptId: script.id,
      initial: { title: script.title, body: script.body },
      storedAt: script.updated_at,
      trashed,
      blocksShown: parsedOnOpen(script.body),
      onStatus: (status) => saveStatus.setState({ status }),
      onSaved: () => void appStore.getState().refreshRow(script.id),
    }),
  );
  const [facts, bodyChanged] = useScriptFacts(script.body, session.facts);

  useEffect(() => {
    const saveVersion = async () => {
      if (await session.saveVersion()) appStore.getState().showToast(t('versions.saved'));
    };
    const detach = appStore.getState().attachEditor({
      flush: session.flush,
      beforeLeave: session.beforeLeave,
      keepUnsaved: session.keepIfUnsaved,
      saveVersion,
    });
    return () => {
      detach();
      void session.close();
    };
  }, [session]);

  // The prompter or the preset dialog may change the script's speed while it is open here.
  useEffect(() => {
    if (presetChanged === 0) return;
    let current = true;
    void getScript(requireDb(), script.id).then((row) => {
      if (current && row !== null) setPresetJson(row.preset_json);
    });
    return () => {
      current = false;
    };
  }, [presetChanged, script.id]);

  const preset = useMemo(() => mergePreset(globalPreset, parsePresetJson(presetJson)), [globalPreset, presetJson]);

  function onBody(doc: Text, changes: ChangeSet) {
    session.editBody(doc, changes);
    bodyChanged();
  }

  // Kept the same from one render to the next, so the header and the
  // controls are not drawn again when only the facts or the preview change.
  const onTitle = useCallback((title: string) => session.edit({ title }), [session]);
  const focusField = useCallback(() => fieldRef.current?.focus(), []);
  const onFolder = useCallback(
    (next: string | null) => {
      setFolderId(next);
      void setScriptFolder(requireDb(), script.id, next).then(() => appStore.getState().refresh());
    },
    [script.id],
  );
  const onLanguage = useCallback(
    (next: ScriptLanguage | null) => {
      setLanguage(next);
      void setScriptLanguage(requireDb(), script.id, next);
    },
    [script.id],
  );

  function jumpTo(section: Section) {
    if (view === 'edit') jumpInField(fieldRef.current, session.text().body, section.title);
    else jumpInPreview(previewRef.current, section.id);
  }

  return (
    <section className="script-editor" aria-label={t('editor.edit')}>
      {trashed && <TrashedBanner scriptId={script.id} title={script.title} />}
      <EditorHeader
        initialTitle={script.title}
        readOnly={trashed}
        onTitle={onTitle}
        onEnter={focusField}
      />
      <EditorControls
        scriptId={script.id}
        trashed={trashed}
        folderId={folderId}
        language={language}
        detectedLanguage={facts.language}
        onFolder={onFolder}
        onLanguage={onLanguage}
      />
      <EditorBody
        view={view}
        currentBody={() => session.text().body}
        readOnly={trashed}
        blocks={facts.blocks}
        fieldRef={fieldRef}
        previewRef={previewRef}
        onBody={onBody}
        onPasteTruncated={() => appStore.getState().showToast(t('editor.pasteTruncated'))}
      />
      <EditorFooter
        words={facts.words}
        readingTime={facts.words === null ? null : readingTime(facts.words, preset)}
        wpm={preset.speedWpm}
        sections={facts.sections}
        saveStatus={saveStatus}
        onJump={jumpTo}
      />
    </section>
  );
}

function requireDb() {
  const { db } = appStore.getState();
  if (db === null) throw new Error('database not ready');
  return db;
}

function storedLanguage(value: string | null): ScriptLanguage | null {
  return value === 'en' || value === 'es' ? value : null;
}

function jumpInField(field: BodyFieldHandle | null, body: string, title: string): void {
  const position = findSectionHeading(body, title);
  if (field !== null && position !== null) field.jumpTo(position);
}

function jumpInPreview(pane: HTMLDivElement | null, sectionId: string): void {
  const heading = pane?.querySelector(`#${CSS.escape(`preview-${sectionId}`)}`);
  if (pane == null || !(heading instanceof HTMLElement)) return;
  // A heading near the end stops where the pane can scroll no further.
  const headingTop = () =>
    Math.min(pane.scrollTop + heading.getBoundingClientRect().top - pane.getBoundingClientRect().top, pane.scrollHeight - pane.clientHeight);
  pane.scrollTo({ top: headingTop(), behavior: 'smooth' });
  settleOnHeading(pane, headingTop);
}

/** Frames a jump may take to glide and then settle. */
const JUMP_SETTLE_FRAMES = 120;

// Paragraphs out of sight stand in with an estimated height until they are
// drawn, so the heading may move while the scroll passes them: once the
// scroll has stopped, it goes again to where the heading is now, until the
// heading stays at the top.
function settleOnHeading(pane: HTMLElement, headingTop: () => number): void {
  let framesLeft = JUMP_SETTLE_FRAMES;
  let lastScrollTop = Number.NaN;
  const check = () => {
    const still = pane.scrollTop === lastScrollTop;
    lastScrollTop = pane.scrollTop;
    if (still && Math.abs(headingTop() - pane.scrollTop) < 1) return;
    if (still) pane.scrollTo({ top: headingTop() });
    if (--framesLeft > 0) requestAnimationFrame(check);
  };
  requestAnimationFrame(check);
}
