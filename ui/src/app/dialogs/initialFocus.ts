const FIELDS = 'input:not([disabled]):not([type="hidden"]), textarea:not([disabled]), select:not([disabled]), button:not([disabled])';

/**
 * Where the focus goes when a dialog opens: the element marked for
 * autofocus, else the first field or button other than the header's close
 * button (which would make Enter close the dialog).
 */
export function initialFocus(panel: ParentNode): HTMLElement | null {
  const marked = panel.querySelector<HTMLElement>('[data-autofocus]');
  if (marked !== null) return marked;
  for (const element of panel.querySelectorAll<HTMLElement>(FIELDS)) {
    if (!element.hasAttribute('data-dialog-close')) return element;
  }
  return null;
}

/** The elements Tab moves between inside a dialog, in document order. */
export function tabStops(panel: ParentNode): HTMLElement[] {
  return [
    ...panel.querySelectorAll<HTMLElement>(
      `${FIELDS}, a[href], [tabindex]:not([tabindex="-1"]), [contenteditable="true"]`,
    ),
  ];
}
