// What the list screens are filtered and sorted by: kept while the person moves between screens, in a store of
// its own so that typing in a list's search renders that list, not every reader of the application context.
import { createContext, useContext } from 'react';
import type { ArchiveMode } from './data/nodes';
import { createStore, useStore, type Store } from './store';

export interface ScreenFilters {
  typeFilter: string;
  projectNature: string;
  automationNature: string;
  projectStatuses: string[] | null;
  taskStatuses: string[] | null;
  automationStatuses: string[] | null;
  space: string;
  archives: ArchiveMode;
  typeQuery: string;
  taskOwner: string;
  taskSort: string;
  automationSort: string;
  typeOrder: 'asc' | 'desc';
}

export const INITIAL_FILTERS: ScreenFilters = {
  typeFilter: 'Tout',
  projectNature: 'Toutes',
  automationNature: 'Toutes',
  projectStatuses: null,
  taskStatuses: null,
  automationStatuses: null,
  space: 'Tous',
  archives: 'hide',
  typeQuery: '',
  taskOwner: 'mine',
  taskSort: 'due',
  automationSort: 'last',
  typeOrder: 'asc',
};

export type ScreenFilterStore = Store<ScreenFilters>;

export const createScreenFilters = (): ScreenFilterStore => createStore(INITIAL_FILTERS);

const FiltersContext = createContext<ScreenFilterStore | null>(null);

export const ScreenFiltersProvider = FiltersContext.Provider;

/** The filters, rendering on each change. */
export function useScreenFilters(): ScreenFilters {
  const store = useContext(FiltersContext);
  if (!store) throw new Error('useScreenFilters hors du fournisseur');
  return useStore(store);
}
