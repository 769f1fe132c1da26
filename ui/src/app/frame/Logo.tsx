/** The product's mark: a reading line across lines of text, in the accent colour. */
export function Logo({ size = 28 }: { size?: number }) {
  return (
    <svg className="logo" width={size} height={size} viewBox="0 0 32 32" aria-hidden focusable="false">
      <rect width="32" height="32" rx="8" fill="#020230" />
      <rect x="7" y="8" width="14" height="2.5" rx="1.25" fill="#fdf5e8" opacity="0.45" />
      <rect x="7" y="14.75" width="18" height="2.5" rx="1.25" fill="#ff5a00" />
      <rect x="7" y="21.5" width="11" height="2.5" rx="1.25" fill="#fdf5e8" opacity="0.45" />
      <path d="M3.5 13.5 6 16l-2.5 2.5z" fill="#ff5a00" />
    </svg>
  );
}
