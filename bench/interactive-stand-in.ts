// The stand-in as the window tests start it (tests/server/main.ts), with notes whose pages run away, for
// bench/interactive-window.
import { readFileSync } from 'node:fs';
import { SEEDED_ACCOUNT } from '../tests/server/fixtures';
import { startServer } from '../tests/server/server';
import { addRunawayNotes } from './interactive-runaway';

const { KELVO_STANDIN_TLS_CERT: certFile, KELVO_STANDIN_TLS_KEY: keyFile } = process.env;
const tls = certFile && keyFile ? { cert: readFileSync(certFile), key: readFileSync(keyFile) } : undefined;
const standIn = await startServer({ port: Number(process.env.KELVO_STANDIN_PORT ?? 8787), tls });
await addRunawayNotes(standIn);
console.log(`Stand-in server: ${standIn.url}`);
// The window tests' start-up reads the seeded account from this line.
console.log(`Sign in as ${SEEDED_ACCOUNT.email}; the password is KELVO_STANDIN_PASSWORD.`);
process.on('SIGTERM', () => void standIn.close().then(() => process.exit(0)));
