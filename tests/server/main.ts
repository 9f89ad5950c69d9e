// `npm run server`: the stand-in on a loopback port, with its seeded company, serving the built client when there is one.
import { existsSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { startServer } from './server';
import { SEEDED_ACCOUNT } from './fixtures';

const builtClient = fileURLToPath(new URL('../../www', import.meta.url));
const staticDir = process.env.KELVO_STANDIN_WWW ?? (existsSync(`${builtClient}/index.html`) ? builtClient : undefined);

const { KELVO_STANDIN_TLS_CERT: certFile, KELVO_STANDIN_TLS_KEY: keyFile } = process.env;
const tls = certFile && keyFile ? { cert: readFileSync(certFile), key: readFileSync(keyFile) } : undefined;

const standIn = await startServer({ port: Number(process.env.KELVO_STANDIN_PORT ?? 8787), staticDir, tls });
console.log(`Stand-in server: ${standIn.url}${staticDir ? ` (web client from ${staticDir})` : ''}`);
console.log(`Sign in as ${SEEDED_ACCOUNT.email}; the password is KELVO_STANDIN_PASSWORD, or the stand-in's default.`);

const stop = () => void standIn.close().then(() => process.exit(0));
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
