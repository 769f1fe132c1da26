import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

import { APP_IDENTIFIER, LIBRARY_DATABASE, REPOSITORY_URL } from './buildConfig.js';

export default defineConfig({
  plugins: [react()],
  base: './',
  // Read from the core's build configuration (see buildConfig.js).
  define: {
    __SP_APP_IDENTIFIER__: JSON.stringify(APP_IDENTIFIER),
    __SP_LIBRARY_DATABASE__: JSON.stringify(LIBRARY_DATABASE),
    __SP_REPOSITORY_URL__: JSON.stringify(REPOSITORY_URL),
  },
  // Workers are modules: the PDF worker loads pdf.js in chunks of its own.
  worker: { format: 'es' },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Served from the executable: no source maps shipped, one chunk per entry is fine.
    sourcemap: false,
    chunkSizeWarningLimit: 4096,
  },
  test: {
    environment: 'node',
    include: ['src/**/*.test.{ts,tsx}'],
    benchmark: { include: ['bench/**/*.bench.ts'] },
  },
});
