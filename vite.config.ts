import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('./frontend', import.meta.url));

// The shell embeds www/ as it is, so the build uses relative asset paths and no hashed public dir tricks.
export default defineConfig({
  root,
  base: './',
  publicDir: fileURLToPath(new URL('./frontend/public', import.meta.url)),
  plugins: [react()],
  build: {
    outDir: fileURLToPath(new URL('./www', import.meta.url)),
    emptyOutDir: true,
    target: 'es2022',
  },
});
