// @vitest-environment jsdom
import { readFileSync } from 'node:fs';
import path from 'node:path';

import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { Logo } from './Logo';

/** Each shape of a drawing as its tag and attributes, in order. */
function shapes(svg: Element): string[] {
  return [...svg.children].map(
    (shape) => `${shape.tagName} ${[...shape.attributes].map((a) => `${a.name}=${a.value}`).sort().join(' ')}`,
  );
}

describe('logo', () => {
  it('draws in the interface what the logo file (window icon, package icons) draws', () => {
    const file = new DOMParser().parseFromString(
      readFileSync(path.join(import.meta.dirname, '../../assets/logo.svg'), 'utf8'),
      'image/svg+xml',
    ).documentElement;
    const { container } = render(<Logo />);
    const drawn = container.querySelector('svg')!;
    expect(drawn.getAttribute('viewBox')).toBe(file.getAttribute('viewBox'));
    expect(shapes(drawn)).toEqual(shapes(file));
  });
});
