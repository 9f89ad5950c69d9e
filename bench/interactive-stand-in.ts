// The stand-in as the window tests start it (tests/server/main.ts), with notes whose pages run away, for
// bench/interactive-window.
import { readFileSync } from 'node:fs';
import { startServer } from '../tests/server/server';
import { addRunawayNotes } from './interactive-runaway';

const { KELVO_STANDIN_TLS_CERT: certFile, KELVO_STANDIN_TLS_KEY: keyFile } = process.env;
const tls = certFile && keyFile ? { cert: readFileSync(certFile), key: readFileSync(keyFile) } : undefined;
const standIn = await startServer({ port: Number(process.env.KELVO_STANDIN_PORT ?? 8787), tls });
await addRunawayNotes(standIn);
console.log(`Stand-in server: ${standIn.url}`);
process.on('SIGTERM', () => void standIn.close().then(() => process.exit(0)));
