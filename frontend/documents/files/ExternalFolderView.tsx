// A linked drive folder: its first level as listed when it was linked.
import { useNavigation } from '../../core/app';
import { formatDate } from '../../core/dates';
import { fileSize } from '../../core/files';
import { Card, Icon, Text, textSize } from '../../frame/kit';
import { DRIVE_PROVIDERS, listingItemIcon, sortListing, type ExternalItem, type ExternalListing } from './rules';

function ItemName({ item, provider }: { item: ExternalItem; provider: string }) {
  const content = (
    <>
      <Icon name={listingItemIcon(item)} size={16} />
      <span>{item.name}</span>
    </>
  );
  if (!item.url) return <span style={{ display: 'inline-flex', alignItems: 'center', gap: 8 }}>{content}</span>;
  return (
    <a
      href={item.url}
      target="_blank"
      rel="noopener noreferrer"
      aria-label={`${item.name} : ouvrir dans ${provider} (nouvel onglet)`}
      style={{ display: 'inline-flex', alignItems: 'center', gap: 8, color: 'inherit' }}
    >
      {content}
      <Icon name="arrow-up-right" size={14} />
    </a>
  );
}

const itemDate = (item: ExternalItem) => (item.modified ? formatDate(item.modified) : '—');
const itemSize = (item: ExternalItem) => (item.kind === 'file' && item.size !== null ? fileSize(item.size) : '—');

export function ExternalFolderView({ listing }: { listing: ExternalListing }) {
  const { mobile } = useNavigation();
  const provider = DRIVE_PROVIDERS[listing.provider];
  const listed = formatDate(listing.listedAt);
  const items = sortListing(listing.items);
  const count = items.length;
  return (
    <Card flush style={{ boxShadow: 'none', border: '1px solid var(--border)' }}>
      <div style={{ padding: 18, display: 'flex', flexDirection: 'column', gap: 10 }}>
        <div style={{ display: 'flex', alignItems: 'baseline', gap: 8 }}>
          <h2 style={{ margin: 0, fontSize: textSize('xl'), flex: 1 }}>Dans ce dossier</h2>
          <Text tone="secondary">
            {count} {count === 1 ? 'élément' : 'éléments'}
          </Text>
        </div>
        <div style={{ display: 'flex', alignItems: 'center', gap: 8, flexWrap: 'wrap', fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>
          <img src={provider.logo} alt="" width={20} height={20} />
          <span>Liste du {listed}</span>
          {listing.url && (
            <a href={listing.url} target="_blank" rel="noopener noreferrer" aria-label={`Ouvrir dans ${provider.name} (nouvel onglet)`} style={{ display: 'inline-flex', alignItems: 'center', gap: 4 }}>
              Ouvrir dans {provider.name}
              <Icon name="arrow-up-right" size={14} />
            </a>
          )}
        </div>
        <Text as="p" size="xs" tone="tertiary">Premier niveau seulement. La liste ne se met pas à jour.</Text>
        {count === 0 ? (
          <p style={{ margin: 0 }}>Ce dossier était vide le {listed}.</p>
        ) : mobile ? (
          <ul style={{ listStyle: 'none', margin: 0, padding: 0, display: 'flex', flexDirection: 'column', gap: 10 }}>
            {items.map((item) => (
              <li key={`${item.kind}:${item.name}`}>
                <ItemName item={item} provider={provider.name} />
                <div style={{ fontSize: 12.5, color: 'var(--text-secondary)' }}>
                  {itemDate(item)} · {itemSize(item)}
                </div>
              </li>
            ))}
          </ul>
        ) : (
          <table aria-label={`Premier niveau du dossier, liste du ${listed}`} style={{ width: '100%', borderCollapse: 'collapse', fontSize: textSize('sm') }}>
            <thead>
              <tr style={{ textAlign: 'left', color: 'var(--text-secondary)' }}>
                <th style={{ padding: '6px 0' }}>Nom</th>
                <th>Modifié le</th>
                <th>Taille</th>
              </tr>
            </thead>
            <tbody>
              {items.map((item) => (
                <tr key={`${item.kind}:${item.name}`} style={{ borderTop: '1px solid var(--border)' }}>
                  <td style={{ padding: '8px 0' }}>
                    <ItemName item={item} provider={provider.name} />
                  </td>
                  <td>{itemDate(item)}</td>
                  <td>{itemSize(item)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>
    </Card>
  );
}
