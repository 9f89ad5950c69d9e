// "Comptes": who may sign in and with which role; search, order, six at a time, the deactivated ones apart,
// and the form that adds someone.
import { useCallback, useDeferredValue, useMemo, useRef, useState } from 'react';
import { failure, type Failure } from '../../core/api';
import { useSession, useNavigation } from '../../core/app';
import { LAST_ADMIN_REFUSAL, creditQuotas, neverSignedIn } from '../../core/data/admin';
import { loadSsoOption } from '../../core/signin';
import { useLoad } from '../../frame/errors';
import {
  Alert,
  Button,
  countLabel,
  EmptySearch,
  Heading,
  Icon,
  ListCard,
  Page,
  PageHeader,
  SearchBar,
  Sentence,
} from '../../frame/kit';
import { AccountRow } from './AccountRow';
import { AddAccount } from './AddAccount';
import { PAGE_STEP, moreWord, occasionalQuota, searchAccounts, searchIndex, sortAccounts, type AccountSort } from './accountWords';

const LAST_ADMIN_TEXT = 'L’entreprise doit garder au moins un administrateur actif : nommez d’abord quelqu’un d’autre administrateur.';

/** The server's refusals in the screen's words; its English wording of the last administrator included. */
function refusalText(failed: Failure): string {
  return failed.message.includes(LAST_ADMIN_REFUSAL) ? LAST_ADMIN_TEXT : failed.message;
}

const SORTS: readonly { key: AccountSort; label: string; phrase: string; meta?: string }[] = [
  { key: 'name', label: 'Par nom', phrase: 'par nom' },
  { key: 'created', label: 'Par date de création', phrase: 'par date de création', meta: 'les plus récents d’abord' },
];

export default function AccountsAdmin() {
  const { reference, me, refresh } = useSession();
  const { mobile } = useNavigation();
  const [query, setQuery] = useState('');
  const [sort, setSort] = useState<AccountSort>('name');
  const [shown, setShown] = useState(PAGE_STEP);
  const [adding, setAdding] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const [failed, setFailed] = useState<Failure | null>(null);
  const [version, setVersion] = useState(0);
  const searchField = useRef<HTMLInputElement>(null);

  const sso = useLoad(() => loadSsoOption(), []);
  const quotas = useLoad(() => creditQuotas(), []);
  const never = useLoad(() => neverSignedIn(), [version]);
  const neverIds = useMemo(() => new Set(never.data ?? []), [never.data]);
  const quota = occasionalQuota(quotas.data);
  const ssoOption = sso.data ?? null;

  const changed = useCallback(() => {
    refresh();
    setVersion((value) => value + 1);
  }, [refresh]);
  const change = useCallback(
    (action: () => Promise<unknown>) => {
      setFailed(null);
      Promise.resolve()
        .then(action)
        .then(changed, (error: unknown) => {
          setFailed(failure(error));
          changed();
        });
    },
    [changed],
  );
  // The field answers each keystroke at once; the lists follow in renders that yield to the next keystroke.
  const listedQuery = useDeferredValue(query);

  const ordered = useMemo(() => sortAccounts(reference.accounts, sort), [reference.accounts, sort]);
  const index = useMemo(() => searchIndex(ordered), [ordered]);
  const found = useMemo(() => searchAccounts(index, listedQuery), [index, listedQuery]);
  const activeCount = useMemo(() => ordered.filter((account) => account.active).length, [ordered]);
  const matching = found.filter((account) => account.active);
  const inactive = found.filter((account) => !account.active);
  const visible = matching.slice(0, shown);
  const rest = matching.length - visible.length;

  const search = (text: string) => {
    setQuery(text);
    setShown(PAGE_STEP);
  };
  const clearSearch = () => {
    search('');
    searchField.current?.focus();
  };

  const row = (account: (typeof ordered)[number]) => (
    <AccountRow
      key={account.id}
      account={account}
      version={version}
      me={me}
      accounts={reference.accounts}
      mobile={mobile}
      sso={ssoOption}
      neverSignedIn={neverIds.has(account.id)}
      showCreated={sort === 'created'}
      occasionalQuota={quota}
      change={change}
    />
  );

  return (
    <Page gap={18}>
      <PageHeader title="Comptes">
        Qui peut se connecter, et avec quel rôle. Les accès aux espaces de travail se gèrent depuis Espaces de travail.
      </PageHeader>
      {failed && <Alert>{refusalText(failed)}</Alert>}
      <ListCard
        toolbar={
          <SearchBar
            mobile={mobile}
            search={{ value: query, onChange: search, placeholder: 'Rechercher un compte…', name: 'kelvo-users-search', inputRef: searchField }}
            count={countLabel(matching.length, activeCount, 'compte', 'comptes')}
            sentence={
              <Sentence
                size="panel"
                lines={[
                  [
                    'Triés',
                    {
                      key: 'sort',
                      title: 'Trier les comptes',
                      kind: 'one',
                      value: SORTS.find((entry) => entry.key === sort)!.phrase,
                      selected: sort,
                      options: SORTS.map((entry) => ({ key: entry.key, label: entry.label, meta: entry.meta })),
                      onPick: (key) => {
                        setSort(key as AccountSort);
                        setShown(PAGE_STEP);
                      },
                    },
                  ],
                ]}
              />
            }
          />
        }
      >
        {matching.length === 0 && inactive.length === 0 && listedQuery.trim() ? (
          <EmptySearch onClear={clearSearch}>{`Aucun compte ne correspond à « ${listedQuery} ».`}</EmptySearch>
        ) : (
          <div role="list" aria-label="Comptes">
            {visible.map(row)}
          </div>
        )}
        {rest > 0 && (
          <div style={{ borderTop: 'var(--hairline)', padding: '8px 12px' }}>
            <Button variant="ghost" size="sm" onClick={() => setShown((count) => count + PAGE_STEP)}>
              {`Afficher plus · ${rest}${moreWord(rest)}`}
            </Button>
          </div>
        )}
        <div style={{ borderTop: 'var(--hairline)', padding: '8px 12px' }}>
          <Button variant="ghost" size="sm" disabled={adding} iconLeft={<Icon name="plus" size={16} />} onClick={() => setAdding(true)}>
            Ajouter quelqu’un
          </Button>
        </div>
      </ListCard>
      {adding && (
        <AddAccount
          sso={ssoOption}
          occasionalQuota={quota}
          onCreated={changed}
          onClose={(sent) => {
            setAdding(false);
            if (!sent) return;
            setNotice(sent);
            setSort('created');
            setQuery('');
            setShown(PAGE_STEP);
          }}
        />
      )}
      {notice && (
        <p role="status" style={{ margin: 0, color: 'var(--text-secondary)' }}>
          {notice}
        </p>
      )}
      {inactive.length > 0 && (
        <section aria-label="Comptes désactivés" className="ds-column ds-gap-8">
          <Heading level={2} size="md" tone="secondary">Comptes désactivés</Heading>
          <div role="list" aria-label="Comptes désactivés" style={{ borderRadius: 'var(--radius-lg)', background: 'var(--surface-flat, transparent)', border: 'var(--hairline)', overflow: 'hidden' }}>
            {inactive.map(row)}
          </div>
        </section>
      )}
    </Page>
  );
}
