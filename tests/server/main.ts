// `npm run server`: the stand-in on a loopback port, with its seeded company.
import { startServer } from './server';
import { SEEDED_ACCOUNT } from './fixtures';

const standIn = await startServer({
  port: Number(process.env.KELVO_STANDIN_PORT ?? 8787),
  staticDir: process.env.KELVO_STANDIN_WWW,
});
console.log(`Stand-in server: ${standIn.url}`);
console.log(`Sign in as ${SEEDED_ACCOUNT.email} with the password of KELVO_STANDIN_PASSWORD (default "${standIn.settings.password}").`);

const stop = () => void standIn.close().then(() => process.exit(0));
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
