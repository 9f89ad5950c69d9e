// The bottom bar editor: which destination sits in each of the three free slots.
import { useEffect, useState } from 'react';
import { useApp } from '../../core/app';
import { BOTTOM_NAV_ITEMS, DEFAULT_BOTTOM_NAV, placeBottomNavItem } from '../../core/bottomNav';
import { useAction } from '../../frame/errors';
import { Alert, Button, Icon, ListCard, Menu, Page, PageHeader } from '../../frame/kit';

const ROW_HEIGHT = 44;
const GAP = 6;

const itemOf = (key: string) => BOTTOM_NAV_ITEMS.find((item) => item.key === key);

interface OpenMenu {
  slot: number;
  left: number;
  width: number;
  top: number;
}

/** Under the row, or above it when the window has no room below (kept off the window's top). */
function menuPlace(row: DOMRect, slot: number): OpenMenu {
  const height = (BOTTOM_NAV_ITEMS.length - 1) * ROW_HEIGHT + 12;
  const below = row.bottom + GAP;
  const top = below + height <= window.innerHeight ? below : Math.max(GAP, row.top - GAP - height);
  return { slot, left: row.left, width: row.width, top };
}

export default function BottomNavPage() {
  const { bottomNav, setBottomNav, mobile } = useApp();
  const [open, setOpen] = useState<OpenMenu | null>(null);
  const { busy: saving, failed, run } = useAction();

  useEffect(() => {
    if (!open) return;
    const close = () => setOpen(null);
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && close();
    // The click that opened the menu has already ended; the next one anywhere closes it.
    window.addEventListener('click', close);
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('click', close);
      window.removeEventListener('keydown', onKey);
    };
  }, [open]);

  const save = (bar: string[]) => {
    setOpen(null);
    run(() => setBottomNav(bar));
  };

  const menuItems = (slot: number) =>
    BOTTOM_NAV_ITEMS.filter((item) => item.key !== 'home').map((item) => {
      const at = bottomNav.indexOf(item.key);
      return {
        icon: <Icon name={item.icon} size={20} />,
        label: item.label,
        trailing: at === slot ? <Icon name="check" size={18} style={{ color: 'var(--success)' }} /> : at >= 0 ? 'Déjà affiché' : undefined,
        onClick: () => (at === slot ? setOpen(null) : save(placeBottomNavItem(bottomNav, slot, item.key))),
      };
    });

  return (
    <Page gap={20} composer={!mobile} padding={mobile ? '6px 16px 24px' : undefined}>
      {mobile ? (
        <p style={{ margin: 0, color: 'var(--text-secondary)' }}>Ce que vous retirez reste dans le menu.</p>
      ) : (
        <PageHeader title="Barre du bas">Ce que vous retirez reste dans le menu.</PageHeader>
      )}
      <ListCard>
        <ul aria-label="Barre du bas" style={{ listStyle: 'none', margin: 0, padding: 0 }}>
          {bottomNav.map((key, slot) => {
            const item = itemOf(key);
            const content = (
              <>
                <span style={{ width: 30, height: 30, flex: 'none', display: 'inline-flex', alignItems: 'center', justifyContent: 'center', borderRadius: 'var(--radius-sm)', background: 'var(--surface-sunken, var(--neutral-100))' }}>
                  {item && <Icon name={item.icon} size={18} />}
                </span>
                <span style={{ flex: 1, textAlign: 'left', fontSize: 16 }}>{item?.label ?? key}</span>
                {slot === 0 ? <span style={{ fontSize: 13, color: 'var(--text-secondary)' }}>Toujours en premier</span> : <Icon name="chevron-down" size={16} />}
              </>
            );
            const rowStyle = { display: 'flex', alignItems: 'center', gap: 12, width: '100%', minHeight: 52, padding: '8px 16px', borderBottom: slot < bottomNav.length - 1 ? '1px solid var(--border-hairline)' : 0 } as const;
            return (
              <li key={key}>
                {slot === 0 ? (
                  <div style={rowStyle}>{content}</div>
                ) : (
                  <button
                    type="button"
                    className="ds-hover"
                    aria-haspopup="menu"
                    aria-expanded={open?.slot === slot}
                    aria-label={`Emplacement ${slot + 1} : ${item?.label ?? key}`}
                    disabled={saving}
                    onClick={(event) => {
                      event.stopPropagation();
                      if (!saving) setOpen(open?.slot === slot ? null : menuPlace(event.currentTarget.getBoundingClientRect(), slot));
                    }}
                    style={{ ...rowStyle, border: 0, borderBottom: rowStyle.borderBottom, background: 'transparent', font: 'inherit', color: 'var(--text-primary)', cursor: 'pointer' }}
                  >
                    {content}
                  </button>
                )}
              </li>
            );
          })}
        </ul>
      </ListCard>
      {failed && <Alert>{failed.message}</Alert>}
      <Button variant="ghost" disabled={saving} onClick={() => save([...DEFAULT_BOTTOM_NAV])} style={{ alignSelf: 'flex-start' }}>
        Rétablir la barre d’origine
      </Button>
      {open && (
        <div style={{ position: 'fixed', zIndex: 50, left: open.left, top: open.top, width: open.width }} onClick={(event) => event.stopPropagation()}>
          <Menu groups={[{ items: menuItems(open.slot) }]} width="100%" rowHeight={ROW_HEIGHT} />
        </div>
      )}
    </Page>
  );
}
