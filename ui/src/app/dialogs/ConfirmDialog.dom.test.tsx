// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';

import { switchLanguage } from '../../i18n';
import { appStore } from '../appStore';
import { MainFrame } from '../MainFrame';
import { initialFocus } from './initialFocus';

beforeAll(() => switchLanguage('en'));
afterEach(() => {
  cleanup();
  appStore.setState({ confirm: null, dialog: null });
});

function renderWithOpener() {
  const view = render(
    <>
      <button type="button">Opener</button>
      <MainFrame />
    </>,
  );
  screen.getByText('Opener').focus();
  return view;
}

describe('confirmation', () => {
  it('starts on Cancel, so Enter keeps the data, and gives the focus back when answered', async () => {
    renderWithOpener();
    let answer: Promise<boolean> | undefined;
    act(() => {
      answer = appStore.getState().ask('Permanently delete “<i>Talk</i>”? This cannot be undone.', 'Delete forever');
    });
    const dialog = screen.getByRole('dialog');
    expect(dialog.querySelector('h2')?.textContent).toBe('Delete forever');
    expect(dialog.querySelector('p')?.innerHTML).toBe('Permanently delete “&lt;i&gt;Talk&lt;/i&gt;”? This cannot be undone.');
    expect(document.activeElement?.textContent).toBe('Cancel');
    expect(screen.getByText('Delete forever', { selector: 'button' }).className).toContain('btn--danger');

    act(() => (document.activeElement as HTMLElement).click());
    expect(await answer).toBe(false);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement?.textContent).toBe('Opener');
  });

  it.each([
    ['Escape', (dialog: HTMLElement) => fireEvent.keyDown(dialog, { key: 'Escape' })],
    ['a click on the backdrop', (dialog: HTMLElement) => fireEvent.mouseDown(dialog.parentElement!)],
    ['the Close button', () => fireEvent.click(screen.getByLabelText('Close'))],
  ])('answers no on %s', async (_, close) => {
    renderWithOpener();
    let answer: Promise<boolean> | undefined;
    act(() => {
      answer = appStore.getState().ask('Delete?', 'Delete');
    });
    act(() => close(screen.getByRole('dialog')));
    expect(await answer).toBe(false);
  });

  it('does not close on a mouse-down inside the panel', () => {
    renderWithOpener();
    act(() => void appStore.getState().ask('Delete?', 'Delete'));
    fireEvent.mouseDown(screen.getByRole('dialog'));
    expect(screen.getByRole('dialog')).toBeTruthy();
  });
});

describe('text question', () => {
  it('focuses its field, refuses a blank answer and confirms the trimmed text with Enter', async () => {
    renderWithOpener();
    let answer: Promise<string | null> | undefined;
    act(() => {
      answer = appStore.getState().askText('Folder name', 'Old', 'Rename');
    });
    const field = screen.getByRole('textbox', { name: 'Folder name' }) as HTMLInputElement;
    expect(document.activeElement).toBe(field);
    const rename = screen.getByText('Rename', { selector: 'button' }) as HTMLButtonElement;
    expect(rename.className).toContain('btn--primary');

    fireEvent.change(field, { target: { value: '  \n ' } });
    expect(rename.disabled).toBe(true);
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(screen.getByRole('dialog')).toBeTruthy();

    fireEvent.change(field, { target: { value: '  Keynotes ' } });
    act(() => void fireEvent.keyDown(field, { key: 'Enter' }));
    expect(await answer).toBe('Keynotes');
  });
});

describe('initialFocus', () => {
  function panel(html: string): HTMLElement {
    const element = document.createElement('div');
    element.innerHTML = html;
    return element;
  }

  it.each([
    ['the element marked for autofocus', '<button data-dialog-close>x</button><input id="a"><button id="want" data-autofocus>b</button>', 'want'],
    ['the first field, never the close button', '<button data-dialog-close>x</button><p>text</p><textarea id="want"></textarea>', 'want'],
    ['a button when there is no field', '<button data-dialog-close>x</button><button disabled>off</button><button id="want">ok</button>', 'want'],
  ])('is %s', (_, html, id) => {
    expect(initialFocus(panel(html))?.id).toBe(id);
  });

  it('is nothing when the panel offers only its close button', () => {
    expect(initialFocus(panel('<button data-dialog-close>x</button>'))).toBeNull();
  });
});
