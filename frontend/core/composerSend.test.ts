import { describe, expect, it } from 'vitest';
import type { NodeType, ReferenceData } from './data/records';
import type { Route } from './router';
import { composerContext, composerPlaceholder } from './composerSend';

const CLIENT = { type: 'client', label: 'Client', label_plural: 'Clients', icon: 'building-2' } as NodeType;
const reference = { types: [CLIENT] } as ReferenceData;
const on = (route: Route) => ({ route, reference });

describe('the composer on each screen', () => {
  it.each<[Route, string | undefined]>([
    [{ screen: 'docs' }, 'Retrouver un document, un client, une décision…'],
    [{ screen: 'workspaces' }, 'Ouvrir un espace, y ajouter quelqu’un…'],
    [{ screen: 'types' }, 'J’aimerais un nouveau type de document…'],
    [{ screen: 'type', key: 'client' }, 'Ajouter une nature, un statut, une propriété à « Client »…'],
    [{ screen: 'type', key: 'disparu' }, undefined],
    [{ screen: 'home' }, undefined],
  ])('%j says %j', (route, placeholder) => {
    expect(composerPlaceholder(on(route))).toBe(placeholder);
  });

  it.each<[Route, ReturnType<typeof composerContext>]>([
    [{ screen: 'workspaces' }, [{ key: 'workspaces', label: 'Espaces', icon: 'layers' }]],
    [{ screen: 'types' }, [{ key: 'types', label: 'Types', icon: 'layout-list' }]],
    [{ screen: 'type', key: 'client' }, [{ key: 'type:client', label: 'Client', icon: 'building-2' }]],
    [{ screen: 'type', key: 'disparu' }, []],
    [{ screen: 'docs' }, []],
  ])('%j shows its chips', (route, chips) => {
    expect(composerContext(on(route))).toEqual(chips);
  });
});
