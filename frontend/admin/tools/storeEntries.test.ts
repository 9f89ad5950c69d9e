import { describe, expect, it } from 'vitest';
import type { CompanyTool, CompanyToolsAnswer, McpInstallation } from '../../core/integrations';
import { isValidInstance, normaliseInstance, serverAddress, storeEntries, storeGroups, type CatalogueEntry } from './storeEntries';

const tool = (provider: string, label: string): CompanyTool => ({ provider, label, icon: 'wrench', modules: [{ key: `${provider}_m`, label, on: true }], personal: false });
const installation = (key: string, url: string) => ({ key, url }) as McpInstallation;

const CATALOGUE: CatalogueEntry[] = [
  { key: 'linear', type: 'module', label: 'Linear', category: 'Gestion de projet' },
  { key: 'notion', type: 'mcp', label: 'Notion', blurb: 'Les pages et bases de l’équipe.', url: 'https://mcp.notion.example.com/mcp', category: 'Bureautique' },
  { key: 'atlassian', type: 'mcp', label: 'Atlassian', url: 'https://{instance}/mcp', category: 'Gestion de projet' },
  { key: 'slack', type: 'module', label: 'Slack', category: 'Messagerie' },
  { key: 'écrits', type: 'mcp', label: 'Écrits', url: 'https://ecrits.example.com/mcp' },
];
const TOOLS: CompanyToolsAnswer = {
  tools: [tool('linear', 'Linear')],
  store: [{ key: 'slack', label: 'Slack', icon: 'message-square', modules: [{ key: 'slack' }] }, { key: 'dab', label: 'Data API Builder', icon: 'database', modules: [{ key: 'dab' }] }],
  mcp_states: {},
};

describe('the store', () => {
  const entries = storeEntries(CATALOGUE, TOOLS, [installation('notion', 'https://mcp.notion.example.com/mcp'), installation('jira', 'https://{instance}/mcp')]);

  it('opens what the company has, waits on what it can add back, and never marks an {instance} server as added', () => {
    expect(entries.map((entry) => [entry.label, entry.page, entry.waiting])).toEqual([
      ['Atlassian', null, false],
      ['Data API Builder', null, true],
      ['Écrits', null, false],
      ['Linear', 'native:linear', false],
      ['Notion', 'mcp:notion', false],
      ['Slack', null, true],
    ]);
  });

  it.each([
    ['no filter: one group per category, then "Autres"', '', null, [['Bureautique', 1], ['Gestion de projet', 2], ['Messagerie', 1], ['Autres', 2]]],
    ['a search: one untitled group', 'not', null, [[null, 1]]],
    ['a category', '', 'Gestion de projet', [[null, 2]]],
    ['nothing found', 'zzz', null, []],
    ['a name, accents and capitals aside', 'ECRITS', null, [[null, 1]]],
    ['a word of the description', 'équipe', null, [[null, 1]]],
    ['every word of the search, wherever it is', '  pages   notion ', null, [[null, 1]]],
    ['one word missing', 'notion zzz', null, []],
    ['a search within a category', 'not', 'Gestion de projet', []],
  ])('%s', (_case, search, category, groups) => {
    expect(storeGroups(entries, search, category).map((group) => [group.title, group.entries.length])).toEqual(groups);
  });
});

describe('a company base address', () => {
  it.each([
    ['HTTPS://Acme.Example.com/x?y', 'acme.example.com', true],
    ['  http://acme.example.com:8443#top ', 'acme.example.com:8443', true],
    ['acme', 'acme', false],
    ['acme..com', 'acme..com', false],
    ['', '', false],
  ])('%j reads as %j (valid: %j)', (typed, host, valid) => {
    expect(normaliseInstance(typed)).toBe(host);
    expect(isValidInstance(host)).toBe(valid);
  });

  it('puts the address into the server address, an ellipsis while it is empty', () => {
    expect(serverAddress('https://{instance}/mcp', 'acme.example.com')).toBe('https://acme.example.com/mcp');
    expect(serverAddress('https://{instance}/mcp', '')).toBe('https://…/mcp');
  });
});
