import { createHash } from 'node:crypto';
import { mkdir, readdir, readFile, rename, writeFile } from 'node:fs/promises';
import { PGlite, type Transaction } from '@electric-sql/pglite';

/** What the translator may name: tables with their columns, foreign keys and callable functions, read from the catalog. */
export interface Catalog {
  tables: Map<string, Table>;
  foreignKeys: ForeignKey[];
  functions: Map<string, DbFunction>;
}

export interface Table {
  name: string;
  columns: Map<string, { type: string }>;
  primaryKey: string[];
}

export interface ForeignKey {
  name: string;
  table: string;
  columns: string[];
  refTable: string;
  refColumns: string[];
}

export interface DbFunction {
  name: string;
  args: { name: string; type: string; hasDefault: boolean }[];
  returnsSet: boolean;
  returnType: string;
  returnsComposite: boolean;
  /** names of the result columns declared with RETURNS TABLE or OUT arguments */
  outNames: string[];
}

export interface Database {
  pg: PGlite;
  catalog: Catalog;
  /** Runs a request of the database interface as the web role, with the caller's id visible to policies and functions. */
  asWebUser<T>(userId: string | null, work: (tx: Transaction) => Promise<T>): Promise<T>;
  /** Runs the server's own work for a caller: the same row rules, and the server's records writable. */
  asUser<T>(userId: string | null, work: (tx: Transaction) => Promise<T>): Promise<T>;
  close(): Promise<void>;
}

const here = new URL('.', import.meta.url);
const sqlFile = (name: string) => readFile(new URL(name, here), 'utf8');
/**
 * Empty databases with the schema and functions, kept between runs by the hash of what built them: a new
 * database takes seconds to set up. The rows are written anew each time, their dates relative to now.
 */
const SNAPSHOTS = new URL('../../../node_modules/.cache/kelvo-stand-in/', here);

/** The saved data directory of the database `schema` builds; the first time, built and saved, with the engine that built it. */
async function snapshot(schema: string[]): Promise<{ dataDir: Blob; builder?: PGlite }> {
  const engine = await readFile(new URL('../../../node_modules/@electric-sql/pglite/package.json', here), 'utf8');
  const name = `${createHash('sha256').update(engine).update(schema.join('\0')).digest('hex')}.tar.gz`;
  const saved = await readFile(new URL(name, SNAPSHOTS)).catch(() => null);
  if (saved) return { dataDir: new Blob([saved]) };
  // A schema starts from the saved empty database, which so costs one more dump and no initdb of its own.
  const pg = schema.length === 0 ? await PGlite.create() : await structuredDatabase([]);
  for (const script of schema) await pg.exec(script);
  const dataDir = await pg.dumpDataDir('gzip');
  // Written aside then renamed: test files start stand-ins side by side.
  const partial = new URL(`${name}.${process.pid}.${Date.now()}`, SNAPSHOTS);
  await mkdir(SNAPSHOTS, { recursive: true });
  await writeFile(partial, Buffer.from(await dataDir.arrayBuffer()));
  await rename(partial, new URL(name, SNAPSHOTS));
  return { dataDir, builder: pg };
}

async function structuredDatabase(schema: string[]): Promise<PGlite> {
  const { dataDir, builder } = await snapshot(schema);
  return builder ?? PGlite.create({ loadDataDir: dataDir });
}

/** The data directory of an empty database, for a thread that builds a small one of its own without initdb. */
export async function emptyDataDir(): Promise<Uint8Array> {
  const { dataDir, builder } = await snapshot([]);
  await builder?.close();
  return new Uint8Array(await dataDir.arrayBuffer());
}

export async function openDatabase(): Promise<Database> {
  const pg = await structuredDatabase(await Promise.all(['schema.sql', 'functions.sql'].map(sqlFile)));
  await pg.exec(await sqlFile('seed.sql'));
  // Each area of the client brings its own tables, rules and rows, applied in name order.
  for (const name of (await readdir(new URL('areas/', here))).filter((file) => file.endsWith('.sql')).sort()) {
    await pg.exec(await sqlFile(`areas/${name}`));
  }
  // What the web role may write, over the tables of every area.
  await pg.exec(await sqlFile('access.sql'));
  const catalog = await readCatalog(pg);
  const asRole = (role: string) => <T>(userId: string | null, work: (tx: Transaction) => Promise<T>) =>
    pg.transaction(async (tx) => {
      await tx.query(`select set_config('request.user_id', $1, true)`, [userId ?? '']);
      await tx.exec(`set local role ${role}`);
      return work(tx);
    });
  return {
    pg,
    catalog,
    asWebUser: asRole('web_user'),
    asUser: asRole('server_user'),
    close: () => pg.close(),
  };
}

async function readCatalog(pg: PGlite): Promise<Catalog> {
  const columns = await pg.query<{ table_name: string; column_name: string; data_type: string; udt_name: string }>(
    `select c.table_name, c.column_name, c.data_type, c.udt_name
       from information_schema.columns c
       join information_schema.tables t on t.table_schema = c.table_schema and t.table_name = c.table_name
      where c.table_schema = 'public' and t.table_type = 'BASE TABLE'
      order by c.table_name, c.ordinal_position`,
  );
  const tables = new Map<string, Table>();
  for (const row of columns.rows) {
    let table = tables.get(row.table_name);
    if (!table) {
      table = { name: row.table_name, columns: new Map(), primaryKey: [] };
      tables.set(row.table_name, table);
    }
    table.columns.set(row.column_name, { type: row.data_type === 'ARRAY' ? `${row.udt_name.slice(1)}[]` : row.udt_name });
  }
  const keys = await pg.query<{ table: string; type: string; name: string; columns: string[]; ref_table: string | null; ref_columns: string[] }>(
    `select cl.relname as table, c.contype as type, c.conname as name, rf.relname as ref_table,
            array(select a.attname::text from unnest(c.conkey) with ordinality k(n, i)
                    join pg_attribute a on a.attrelid = c.conrelid and a.attnum = k.n order by k.i) as columns,
            array(select a.attname::text from unnest(c.confkey) with ordinality k(n, i)
                    join pg_attribute a on a.attrelid = c.confrelid and a.attnum = k.n order by k.i) as ref_columns
       from pg_constraint c
       join pg_class cl on cl.oid = c.conrelid
       join pg_namespace ns on ns.oid = cl.relnamespace
       left join pg_class rf on rf.oid = c.confrelid
      where ns.nspname = 'public' and c.contype in ('f', 'p')
      order by c.conname`,
  );
  const foreignKeys: ForeignKey[] = [];
  for (const row of keys.rows) {
    if (row.type === 'p') {
      const table = tables.get(row.table);
      if (table) table.primaryKey = row.columns;
    } else if (row.ref_table) {
      foreignKeys.push({ name: row.name, table: row.table, columns: row.columns, refTable: row.ref_table, refColumns: row.ref_columns });
    }
  }
  const procs = await pg.query<{
    name: string; retset: boolean; rettype: string; composite: boolean; nargs: number; ndefaults: number;
    argnames: string[] | null; argmodes: string[] | null; argtypes: string[];
  }>(
    `select p.proname::text as name, p.proretset as retset, format_type(p.prorettype, null) as rettype,
            (t.typtype = 'c' or p.prorettype = 'record'::regtype) as composite,
            p.pronargs as nargs, p.pronargdefaults as ndefaults,
            p.proargnames::text[] as argnames, p.proargmodes::text[] as argmodes,
            array(select format_type(x, null) from unnest(p.proargtypes) x) as argtypes
       from pg_proc p
       join pg_namespace n on n.oid = p.pronamespace
       join pg_type t on t.oid = p.prorettype
      where n.nspname = 'public' and p.prokind = 'f' and p.prorettype <> 'trigger'::regtype`,
  );
  const functions = new Map<string, DbFunction>();
  for (const row of procs.rows) {
    const names = (row.argnames ?? []).filter((_, index) => !row.argmodes || ['i', 'b', 'v'].includes(row.argmodes[index] ?? 'i'));
    const args = row.argtypes.map((type, index) => ({
      name: names[index] ?? '',
      type,
      hasDefault: index >= row.nargs - row.ndefaults,
    }));
    const outNames = (row.argnames ?? []).filter((_, index) => ['o', 't'].includes(row.argmodes?.[index] ?? 'i'));
    functions.set(row.name, {
      name: row.name, args, returnsSet: row.retset, returnType: row.rettype, returnsComposite: row.composite || outNames.length > 0, outNames,
    });
  }
  return { tables, foreignKeys, functions };
}
