// The phone's settings menu as a screen of its own: each group a small title over a card of rows.
import { useSession, useNavigation } from '../../core/app';
import { hasCapability } from '../../core/rules';
import { settingsMenu } from '../../core/settingsMenu';
import { Icon, ListCard, Page } from '../../frame/kit';

export default function PreferencesPage() {
  const { me, reference } = useSession();
  const { go } = useNavigation();
  const groups = settingsMenu({ admin: hasCapability(me.role, 'administer'), mobile: true, mailScreen: reference.mailScreen });
  return (
    <Page gap={22} padding="16px 16px 32px">
      {groups
        .filter((group) => group.items.length > 0)
        .map((group) => (
          <section key={group.label} aria-label={group.label} style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
            <h2 style={{ margin: '0 4px', fontSize: 13, fontWeight: 600, color: 'var(--text-secondary)' }}>{group.label}</h2>
            <ListCard>
              {group.items.map((item, index) => (
                <button
                  key={item.id}
                  type="button"
                  className="ds-hover"
                  onClick={() => go(item.route)}
                  style={{
                    display: 'flex',
                    alignItems: 'center',
                    gap: 14,
                    width: '100%',
                    minHeight: 52,
                    padding: '10px 16px',
                    border: 0,
                    borderBottom: index < group.items.length - 1 ? '1px solid var(--border-hairline)' : 0,
                    background: 'transparent',
                    font: 'inherit',
                    fontSize: 16,
                    color: 'var(--text-primary)',
                    textAlign: 'left',
                    cursor: 'pointer',
                  }}
                >
                  <Icon name={item.icon} size={20} />
                  <span style={{ flex: 1 }}>{item.label}</span>
                  <Icon name="chevron-right" size={18} style={{ color: 'var(--text-tertiary)' }} />
                </button>
              ))}
            </ListCard>
          </section>
        ))}
    </Page>
  );
}
