// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { switchLanguage } from '../../i18n';
import { appStore } from '../appStore';
import { SEARCH_COMMIT_MS, SearchField } from './SearchField';

let committed: string[];

beforeAll(() => switchLanguage('en'));
beforeEach(() => {
  vi.useFakeTimers();
  committed = [];
  appStore.setState({ query: '', setQuery: (text: string) => void committed.push(text) });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const field = () => screen.getByRole('searchbox') as HTMLInputElement;
const type = (text: string) => fireEvent.change(field(), { target: { value: text } });

describe('search field', () => {
  it('commits a word typed quickly once, after typing rests', () => {
    render(<SearchField />);
    for (const text of ['c', 'ca', 'caf']) {
      type(text);
      act(() => void vi.advanceTimersByTime(SEARCH_COMMIT_MS - 10));
    }
    expect(committed).toEqual([]);
    act(() => void vi.advanceTimersByTime(10));
    expect(committed).toEqual(['caf']);
  });

  it('does not commit text that is back to what was committed', () => {
    render(<SearchField />);
    type('x');
    type('');
    act(() => void vi.advanceTimersByTime(SEARCH_COMMIT_MS));
    expect(committed).toEqual([]);
  });

  it('empties on Escape and takes a query cleared elsewhere', () => {
    appStore.setState({ query: 'talk' });
    render(<SearchField />);
    expect(field().value).toBe('talk');
    fireEvent.keyDown(field(), { key: 'Escape' });
    act(() => void vi.advanceTimersByTime(SEARCH_COMMIT_MS));
    expect(committed).toEqual(['']);

    type('abc');
    act(() => appStore.setState({ query: '' }));
    expect(field().value).toBe('');
    expect(field().placeholder).toBe('Search scripts  (Ctrl + K)');
  });
});
