import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

// The command module generated from the core's command declarations (tools/contract). The build
// names the folder of its own build; without it, the test build's folder is used.
const webSources = fileURLToPath(new URL('./src', import.meta.url));
const contractDir =
  process.env.VARNEL_CONTRACT_DIR ?? fileURLToPath(new URL('../../build/test/tools/contract/web', import.meta.url));
if (!existsSync(`${contractDir}/commands.ts`)) {
  throw new Error(
    `The generated command module is missing from ${contractDir}. Build it first ` +
      '(cmake --build build/test --target varnel_web_contract_files) or set VARNEL_CONTRACT_DIR.',
  );
}

export default defineConfig({
  plugins: [react()],
  // Files are served from the application's own scheme at its root.
  base: '/',
  resolve: {
    alias: [
      { find: /^@contract\//, replacement: `${contractDir}/` },
      { find: /^@web\//, replacement: `${webSources}/` },
    ],
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Every script is a file of its own so that the shell can list its hash in the policy;
    // nothing is inlined into the entry page.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    sourcemap: false,
  },
  server: { host: '127.0.0.1', port: 1420, strictPort: true, fs: { allow: ['.', contractDir] } },
  test: {
    environment: 'jsdom',
    globals: true,
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
  },
});
