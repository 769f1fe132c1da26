import './MainFrame.css';

import { useTranslation } from '../i18n';
import { appStore } from './appStore';

/**
 * The main window's frame: for now the library's titles under the product
 * name; the sidebar, editor and prompter take their places here.
 */
export function MainFrame() {
  const { t } = useTranslation();
  const scripts = appStore((state) => state.scripts);
  return (
    <main className="main-frame">
      <header className="main-frame__header">
        <h1>{t('app.name')}</h1>
      </header>
      {scripts.length === 0 ? (
        <p className="main-frame__empty">{t('library.noScripts')}</p>
      ) : (
        <ul className="main-frame__list">
          {scripts.map((script) => (
            <li key={script.id}>{script.title || t('library.untitled')}</li>
          ))}
        </ul>
      )}
    </main>
  );
}
