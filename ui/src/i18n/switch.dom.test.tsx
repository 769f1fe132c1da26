// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { switchLanguage, useTranslation } from './index';

function Sidebar() {
  const { t } = useTranslation();
  return <nav>{t('library.all')}</nav>;
}

function Footer({ words }: { words: number }) {
  const { t } = useTranslation();
  return <footer>{t('editor.words', { count: words })}</footer>;
}

afterEach(async () => {
  cleanup();
  await act(() => switchLanguage('en'));
});

describe('switching the language', () => {
  it('redraws every mounted text in the new language at once', async () => {
    render(
      <>
        <Sidebar />
        <Footer words={1} />
      </>,
    );
    expect(screen.getByRole('navigation').textContent).toBe('All scripts');
    expect(screen.getByRole('contentinfo').textContent).toBe('1 word');

    await act(() => switchLanguage('es'));

    expect(screen.getByRole('navigation').textContent).toBe('Todos los guiones');
    expect(screen.getByRole('contentinfo').textContent).toBe('1 palabra');
    expect(document.documentElement.lang).toBe('es');
  });

  it('shows markup in a value as text, not as elements', () => {
    function Confirm({ title }: { title: string }) {
      const { t } = useTranslation();
      return <p>{t('library.deleteForeverConfirm', { title })}</p>;
    }
    const { container } = render(<Confirm title="<b>Launch</b> & Q" />);
    expect(container.querySelector('b')).toBeNull();
    expect(container.textContent).toBe('Permanently delete “<b>Launch</b> & Q”? This cannot be undone.');
  });
});
