// Runs pages' queries of one dataset on a copy of its table, alone in a thread of its own: PGlite ignores
// statement_timeout, so a query that runs too long is ended by terminating this thread.
import { parentPort, workerData } from 'node:worker_threads';
import { PGlite } from '@electric-sql/pglite';

const { table, rowCap, dataDir } = workerData;
const pg = await PGlite.create({ loadDataDir: new Blob([dataDir]) });
await pg.exec('create schema datasets');
// The engine runs as a superuser: a query that changed its role would be one; the reader may not.
await pg.exec('revoke execute on function set_config(text, text, boolean) from public');
await pg.exec(`create table datasets.${table.name} (${table.columns.map((column) => `"${column.name}" ${column.type}`).join(', ')})`);
await pg.exec(`create role ${table.role} nologin; grant usage on schema datasets to ${table.role}; grant select on datasets.${table.name} to ${table.role}`);
for (const row of table.rows) {
  const names = Object.keys(row);
  await pg.query(
    `insert into datasets.${table.name} (${names.map((name) => `"${name}"`).join(', ')}) values (${names.map((_, index) => `$${index + 1}`).join(', ')})`,
    names.map((name) => row[name]),
  );
}

parentPort.on('message', async ({ id, sql }) => {
  try {
    const rows = await pg.transaction(async (tx) => {
      await tx.exec('set transaction read only');
      await tx.exec(`set local role ${table.role}`);
      await tx.exec('set local search_path = datasets');
      // One statement only (a prepared statement refuses several), and never more rows than the cap.
      const result = await tx.query(`select * from (${sql}\n) as page_query limit ${rowCap + 1}`);
      return result.rows;
    });
    parentPort.postMessage({ id, rows: rows.slice(0, rowCap), truncated: rows.length > rowCap });
  } catch (error) {
    parentPort.postMessage({ id, error: error instanceof Error ? error.message : String(error) });
  }
});
parentPort.postMessage({ ready: true });
