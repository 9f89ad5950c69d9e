// The desktop title bar: room for the window's own buttons, a surface that moves the window, and the
// switch between the desktop and the phone layout. Drawn only in the desktop shell's instance windows.
import { Icon, IconButton } from './kit';
import { useNarrow } from '../core/app';
import { DESKTOP_SHELL, DRAG_REGION_ATTRIBUTE, TITLE_BAR_H, TITLE_BAR_INSET, toggleMobileView } from '../core/shell';

export function TitleBar({ shown = DESKTOP_SHELL }: { shown?: boolean }) {
  const narrow = useNarrow();
  if (!shown) return null;
  return (
    <div
      {...{ [DRAG_REGION_ATTRIBUTE]: '' }}
      style={{
        position: 'fixed',
        top: 0,
        left: 0,
        right: 0,
        height: TITLE_BAR_H,
        zIndex: 50,
        display: 'flex',
        alignItems: 'center',
        paddingLeft: TITLE_BAR_INSET,
        background: 'var(--surface-page)',
        userSelect: 'none',
        WebkitUserSelect: 'none',
      }}
    >
      <span className="ds-hover" style={{ display: 'inline-flex', borderRadius: 8 }}>
        <IconButton
          label={narrow ? 'Format bureau' : 'Format téléphone'}
          size={30}
          onClick={toggleMobileView}
          style={{ borderRadius: 8, color: 'var(--icon-default)' }}
        >
          <Icon name={narrow ? 'panel-left-open' : 'panel-left-close'} size={19} strokeWidth={1.8} />
        </IconButton>
      </span>
    </div>
  );
}
