import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { iconGroups } from '../../frontend/build/icon-groups-plugin';
import { tokenFiles } from '../../frontend/build/token-files';

// The kit's gallery, for browser tests and screenshots only: built into a temporary folder, never into www/.
export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  base: '/',
  // The page's pictures (the failure page's mascot), when the application has them.
  publicDir: fileURLToPath(new URL('../../frontend/public', import.meta.url)),
  plugins: [react(), tokenFiles(), iconGroups()],
  logLevel: 'warn',
  build: { target: 'es2022', emptyOutDir: true },
});
