import { cleanup, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { renderInApp } from '../../../tests/support/app';
import type { McpAdministration } from '../../core/integrations';
import ToolStore from './ToolStore';

vi.mock('../../core/integrations', async (original) => ({
  ...(await original<typeof import('../../core/integrations')>()),
  loadMcpCatalogue: vi.fn(async () => ({
    entries: [
      { key: 'hubspot', type: 'mcp', label: 'HubSpot', blurb: 'Contacts et affaires.', category: 'Ventes', url: 'https://hubspot.example.com/mcp' },
      { key: 'pipedrive', type: 'mcp', label: 'Pipedrive', blurb: 'Le suivi des affaires.', category: 'Ventes', url: 'https://pipedrive.example.com/mcp' },
      { key: 'asana', type: 'mcp', label: 'Asana', blurb: 'Tâches et projets.', category: 'Gestion de projet', url: 'https://asana.example.com/mcp' },
      { key: 'calendly', type: 'mcp', label: 'Calendly', blurb: 'Prises de rendez-vous.', url: 'https://calendly.example.com/mcp' },
    ],
  })),
}));

const ADMINISTRATION: McpAdministration = {
  installations: [],
  options: { auth_modes: [{ value: 'oauth2', label: 'OAuth' }], connection_modes: [{ value: 'personal', label: 'Compte de chacun' }], workspaces: [] },
};

afterEach(cleanup);

async function openStore() {
  renderInApp(
    <ToolStore administration={ADMINISTRATION} tools={{ tools: [], store: [], mcp_states: {} }} refresh={() => {}} cancel={() => {}} open={() => {}} />,
  );
  await screen.findAllByRole('button', { name: /HubSpot/ });
}

const cards = () => [...document.querySelectorAll('.store-card strong')].map((label) => label.textContent);

describe('the store’s category filter', () => {
  it('reads "Afficher toutes les catégories", and a picked category shows its tools alone', async () => {
    await openStore();
    expect(screen.getAllByText((_, element) => element?.textContent === 'Afficher toutes les catégories')).not.toHaveLength(0);
    await userEvent.click(screen.getByRole('button', { name: 'toutes les catégories' }));
    const picker = screen.getByRole('dialog', { name: 'Catégorie' });
    expect(within(picker).getAllByRole('button').map((option) => option.textContent)).toEqual(['Toutes4', 'Gestion de projet1', 'Ventes2']);
    expect(within(picker).getByRole('button', { name: /Toutes/ }).querySelector('svg')).not.toBeNull();

    await userEvent.click(within(picker).getByRole('button', { name: /Ventes/ }));
    expect(screen.getByRole('button', { name: 'Ventes' })).toBeInTheDocument();
    expect(cards()).toEqual(['HubSpot', 'Pipedrive']);
    expect(screen.getByText('2 sur 4')).toBeInTheDocument();
  });

  it('counts, for each choice, the tools the search finds', async () => {
    await openStore();
    await userEvent.type(screen.getByRole('searchbox', { name: 'Rechercher un outil' }), 'affaires');
    await userEvent.click(screen.getByRole('button', { name: 'toutes les catégories' }));
    const picker = screen.getByRole('dialog', { name: 'Catégorie' });
    expect(within(picker).getAllByRole('button').map((option) => option.textContent)).toEqual(['Toutes2', 'Gestion de projet0', 'Ventes2']);
    await userEvent.click(within(picker).getByRole('button', { name: /Gestion de projet/ }));
    expect(screen.getByText('Aucun outil ne correspond à « affaires » dans Gestion de projet.')).toBeInTheDocument();
  });
});
