import { Search } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';

import { useTranslation } from '../../i18n';
import { comboDisplay } from '../../prompter/keymap';
import { appStore } from '../appStore';

/** How long typing rests before the search text reloads the list. */
export const SEARCH_COMMIT_MS = 80;

/**
 * The list's search field. Typing changes only the field; the text is
 * committed to the store once typing rests, so a quick word reloads the
 * list once. A query changed elsewhere (a revealed script clears it) shows
 * here.
 */
export function SearchField() {
  const { t } = useTranslation();
  const query = appStore((state) => state.query);
  const focusSearch = appStore((state) => state.focusSearch);
  const [text, setText] = useState(query);
  const committed = useRef(query);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    committed.current = query;
    setText(query);
  }, [query]);

  useEffect(() => {
    if (text === committed.current) return;
    const timer = setTimeout(() => {
      committed.current = text;
      appStore.getState().setQuery(text);
    }, SEARCH_COMMIT_MS);
    return () => clearTimeout(timer);
  }, [text]);

  useEffect(() => {
    if (focusSearch === 0) return;
    field.current?.focus();
    field.current?.select();
  }, [focusSearch]);

  return (
    <label className="search">
      <Search size={16} aria-hidden className="search__icon" />
      <input
        ref={field}
        className="field search__field"
        type="text"
        role="searchbox"
        placeholder={`${t('library.search')}  (${comboDisplay('Ctrl+K')})`}
        aria-label={t('library.search')}
        value={text}
        spellCheck={false}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Escape' && text !== '') {
            event.preventDefault();
            setText('');
          } else if (event.key === 'ArrowDown') {
            event.preventDefault();
            const [first] = appStore.getState().scripts;
            if (first !== undefined) void appStore.getState().selectScript(first.id);
          }
        }}
      />
    </label>
  );
}
