// Pages' SQL over a dataset, treated as hostile: a copy of that one dataset's table alone in a thread of its
// own, a read-only transaction, a role that reads only that table, a row cap, and a time limit that ends the
// thread (PGlite has no statement timeout of its own).
import { Worker } from 'node:worker_threads';
import { emptyDataDir, type Database } from './db/database';

export interface QueryAnswer {
  rows: Record<string, unknown>[];
  truncated: boolean;
}

export class QueryTimeout extends Error {}

export class QueryRefused extends Error {}

interface TableCopy {
  name: string;
  role: string;
  columns: { name: string; type: string }[];
  rows: Record<string, unknown>[];
}

interface Copy {
  thread: Worker;
  ready: Promise<void>;
}

interface Pending {
  resolve(answer: QueryAnswer): void;
  reject(error: Error): void;
  timer: ReturnType<typeof setTimeout>;
}

export class DatasetQueries {
  private readonly copies = new Map<string, Copy>();
  private readonly pending = new Map<number, Pending & { table: string }>();
  private nextId = 1;
  // Each thread starts from a saved empty database: running initdb in every new thread takes seconds.
  private emptyDatabase: Promise<Uint8Array> | null = null;

  constructor(
    private readonly db: Database,
    readonly timeoutMs = 2000,
    readonly rowCap = 1000,
  ) {}

  /** Runs `sql` over the dataset kept in `table` (a name of the server's own, never the page's). */
  async query(table: string, sql: string): Promise<QueryAnswer> {
    const copy = this.copies.get(table) ?? this.startCopy(table);
    await copy.ready;
    const id = this.nextId++;
    return new Promise<QueryAnswer>((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        // The only way to stop a running query: the thread goes, the next query starts a new one.
        this.forget(table, new QueryTimeout());
        reject(new QueryTimeout());
      }, this.timeoutMs);
      this.pending.set(id, { resolve, reject, timer, table });
      copy.thread.postMessage({ id, sql });
    });
  }

  /** Drops the copy of a dataset (after its rows changed, or a query ran too long). */
  forget(table: string, reason: Error = new QueryRefused('stopped')): void {
    const copy = this.copies.get(table);
    this.copies.delete(table);
    for (const [id, pending] of this.pending) {
      if (pending.table !== table) continue;
      clearTimeout(pending.timer);
      pending.reject(reason);
      this.pending.delete(id);
    }
    if (copy) void copy.ready.then(() => copy.thread.terminate(), () => {});
  }

  private startCopy(table: string): Copy {
    let thread!: Worker;
    this.emptyDatabase ??= emptyDataDir();
    const ready = Promise.all([this.copyTable(table), this.emptyDatabase]).then(
      ([copied, dataDir]) =>
        new Promise<void>((resolve, reject) => {
          thread = new Worker(new URL('./dataset-worker.mjs', import.meta.url), { workerData: { table: copied, rowCap: this.rowCap, dataDir } });
          thread.unref();
          thread.on('message', (message: { ready?: boolean; id?: number; rows?: Record<string, unknown>[]; truncated?: boolean; error?: string }) => {
            if (message.ready) return resolve();
            const pending = this.pending.get(message.id ?? -1);
            if (!pending) return;
            this.pending.delete(message.id!);
            clearTimeout(pending.timer);
            if (message.error !== undefined) pending.reject(new QueryRefused(message.error));
            else pending.resolve({ rows: message.rows ?? [], truncated: message.truncated === true });
          });
          thread.on('error', reject);
        }),
    );
    const copy: Copy = {
      get thread() {
        return thread;
      },
      ready,
    };
    this.copies.set(table, copy);
    ready.catch(() => {
      if (this.copies.get(table) === copy) this.copies.delete(table);
    });
    return copy;
  }

  private async copyTable(table: string): Promise<TableCopy> {
    const dataset = (await this.db.pg.query<{ table_name: string; reader_role: string }>(
      'select table_name, reader_role from interactive_datasets where table_name = $1', [table],
    )).rows[0];
    if (!dataset) throw new QueryRefused('unknown dataset');
    const columns = await this.db.pg.query<{ name: string; type: string }>(
      `select column_name as name, format_type(a.atttypid, a.atttypmod) as type
         from information_schema.columns c
         join pg_attribute a on a.attrelid = ('datasets.' || quote_ident(c.table_name))::regclass and a.attname = c.column_name
        where c.table_schema = 'datasets' and c.table_name = $1 order by c.ordinal_position`,
      [dataset.table_name],
    );
    const rows = await this.db.pg.query<Record<string, unknown>>(`select * from datasets.${dataset.table_name}`);
    return { name: dataset.table_name, role: dataset.reader_role, columns: columns.rows, rows: rows.rows };
  }
}
