// The user's favorites that are not archived, as library rows.
import { useApp } from '../../core/app';
import { Alert, Page, PageHeader, Text } from '../../frame/kit';
import { favoriteRoute } from '../../frame/navigation';
import { useActiveFavorites } from '../../frame/navHooks';
import { LibraryRow } from './LibraryRow';

export default function FavoritesPage() {
  const app = useApp();
  const { favorites, favoritesFailed, reloadFavorites, reference, mobile, go } = app;
  const active = useActiveFavorites(app);
  if (favoritesFailed) {
    return (
      <Page composer={!mobile}>
        <PageHeader title="Favoris" />
        <Alert onRetry={reloadFavorites}>{favoritesFailed.message}</Alert>
      </Page>
    );
  }
  if (favorites === null) return null;
  return (
    <Page gap={16} composer={!mobile} padding={mobile ? '6px 0 16px' : '12px 32px'}>
      <PageHeader title="Favoris" style={mobile ? { padding: '0 16px' } : undefined} />
      {active.length === 0 ? (
        <Text as="p" tone="secondary">Aucun favori. Étoilez un document pour le retrouver ici.</Text>
      ) : (
        <div style={{ background: 'var(--surface-card)', borderRadius: 'var(--radius-lg)', boxShadow: 'var(--shadow-card)' }}>
          {active.map((favorite, index) => (
            <LibraryRow
              key={favorite.id}
              node={favorite}
              type={reference.types.find((type) => type.type === favorite.type)}
              mobile={mobile}
              last={index === active.length - 1}
              reload={reloadFavorites}
              open={() => go(favoriteRoute(favorite))}
            />
          ))}
        </div>
      )}
    </Page>
  );
}
