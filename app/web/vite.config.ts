import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

export default defineConfig({
  plugins: [react()],
  // Files are served from the application's own scheme at its root.
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Every script is a file of its own so that the shell can list its hash in the policy;
    // nothing is inlined into the entry page.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    sourcemap: false,
  },
  server: { host: '127.0.0.1', port: 1420, strictPort: true },
  test: {
    environment: 'jsdom',
    globals: true,
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
  },
});
