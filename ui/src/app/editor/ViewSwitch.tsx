import { useTranslation } from '../../i18n';
import { comboDisplay } from '../../prompter/keymap';
import { appStore, type EditorView } from '../appStore';

const VIEWS: readonly { view: EditorView; label: 'editor.edit' | 'editor.split' | 'editor.preview'; keys: string }[] = [
  { view: 'edit', label: 'editor.edit', keys: 'Ctrl+1' },
  { view: 'split', label: 'editor.split', keys: 'Ctrl+2' },
  { view: 'preview', label: 'editor.preview', keys: 'Ctrl+3' },
];

/** Edit, Split, Preview; the view in force is shown pressed. */
export function ViewSwitch() {
  const { t } = useTranslation();
  const current = appStore((state) => state.view);
  return (
    <div className="view-switch" role="group">
      {VIEWS.map(({ view, label, keys }) => (
        <button
          key={view}
          type="button"
          className="btn btn--ghost view-switch__button"
          aria-pressed={view === current}
          title={comboDisplay(keys)}
          onClick={() => appStore.getState().setView(view)}
        >
          {t(label)}
        </button>
      ))}
    </div>
  );
}
