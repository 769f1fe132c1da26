// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';

import { switchLanguage } from '../../i18n';
import { installFakeShell } from '../../shell/testing/fakeShell';
import { AboutDialog, WEBSITE } from './AboutDialog';

beforeAll(() => switchLanguage('en'));
afterEach(() => {
  cleanup();
  delete window.__SHELL__;
});

describe('about dialog', () => {
  it('shows the version the core reports and opens the web site in the browser', async () => {
    const calls = installFakeShell(({ cmd }) => {
      if (cmd === 'app:version') return '2.0.3';
      throw new Error('no browser');
    });
    render(<AboutDialog />);
    await act(async () => {});
    expect(screen.getByText('Version 2.0.3')).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Website' })));
    expect(calls.at(-1)).toEqual({ cmd: 'opener:open_url', args: { url: WEBSITE } });
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('shows the released version outside the desktop app', async () => {
    render(<AboutDialog />);
    await act(async () => {});
    expect(screen.getByText('Version 1.1.0')).toBeTruthy();
  });
});
