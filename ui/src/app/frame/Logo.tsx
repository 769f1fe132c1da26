/** The product's mark: a reading line across lines of text, on the accent colour so it holds on either theme. */
export function Logo({ size = 28 }: { size?: number }) {
  return (
    <svg className="logo" width={size} height={size} viewBox="0 0 32 32" aria-hidden focusable="false">
      <rect width="32" height="32" rx="8" fill="#ff5a00" />
      <rect x="9" y="8" width="14" height="2.5" rx="1.25" fill="#020230" opacity="0.45" />
      <rect x="9" y="14.75" width="17" height="2.5" rx="1.25" fill="#020230" />
      <rect x="9" y="21.5" width="10" height="2.5" rx="1.25" fill="#020230" opacity="0.45" />
      <path d="M4.5 13.25 7.25 16 4.5 18.75z" fill="#020230" />
    </svg>
  );
}
