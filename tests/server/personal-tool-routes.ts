// A person's tools: the source list with each tool's state for them, and switching a module for oneself.
// The drives keep the library's entries; the company's modules come from the database.
import { routes } from './context';
import { ApiError } from './exchange';
import { driveSources } from './library-routes';

export const personalToolRoutes = routes(
  {
    method: 'GET', path: /^\/sources$/, signedIn: true,
    async handle(context, exchange, _match, caller) {
      const modules = await context.db.asUser(caller!.sub, async (tx) => (await tx.query<{ list: { key: string }[] }>('select personal_sources() as list')).rows[0]!.list);
      // The drives that no company tool lists keep the library's entries.
      const drives = await driveSources(context, caller!.sub);
      const listed = new Set(modules.map((module) => module.key));
      exchange.json(200, { tools: [...modules, ...drives.filter((drive) => !listed.has(drive.key))] });
    },
  },
  {
    method: 'POST', path: /^\/modules\/([^/]+)\/(enable|disable)$/, signedIn: true,
    async handle(context, exchange, match, caller) {
      try {
        await context.db.asUser(caller!.sub, (tx) => tx.query('select personal_module_set($1, $2)', [decodeURIComponent(match[1]!), match[2] === 'enable']));
      } catch (error) {
        if ((error as { code?: string }).code === 'P0002') throw new ApiError(404, 'not_found', (error as Error).message);
        throw error;
      }
      exchange.send(204);
    },
  },
);
