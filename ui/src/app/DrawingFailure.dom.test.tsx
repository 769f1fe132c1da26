// @vitest-environment jsdom
import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { switchLanguage } from '../i18n';
import { DrawingFailure } from './DrawingFailure';

function Part({ fails }: { fails: boolean }) {
  if (fails) throw new Error('no such preset');
  return <p>drawn</p>;
}

describe('DrawingFailure', () => {
  beforeEach(async () => {
    await switchLanguage('en');
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it('shows the start-up error screen when the first drawing fails, and records the failure', () => {
    const record = vi.fn();
    render(
      <DrawingFailure record={record}>
        <Part fails />
      </DrawingFailure>,
    );
    expect(screen.getByRole('alert').textContent).toContain("Stelvane Prompter couldn't start");
    expect(screen.getByRole('alert').textContent).toContain('no such preset');
    expect(record).toHaveBeenCalledTimes(1);
    expect(record.mock.calls[0][0]).toEqual(new Error('no such preset'));
  });

  it.each([
    ['en', 'Something went wrong while showing this view', 'Reload'],
    ['es', 'Algo falló al mostrar esta vista', 'Recargar'],
  ] as const)('in %s, a failure after the start offers to reload, and records it', async (language, title, reloadLabel) => {
    await switchLanguage(language);
    const record = vi.fn();
    const reload = vi.fn();
    const { rerender } = render(
      <DrawingFailure record={record} reload={reload}>
        <Part fails={false} />
      </DrawingFailure>,
    );
    expect(screen.getByText('drawn')).toBeTruthy();
    rerender(
      <DrawingFailure record={record} reload={reload}>
        <Part fails />
      </DrawingFailure>,
    );
    expect(screen.getByRole('heading').textContent).toBe(title);
    expect(record).toHaveBeenCalledTimes(1);
    await userEvent.click(screen.getByRole('button', { name: reloadLabel }));
    expect(reload).toHaveBeenCalledTimes(1);
  });
});
