// A search list to pick one person: a combobox over a listbox, driven by the keyboard or the pointer.
import { useEffect, useId, useRef, useState } from 'react';
import { useApp } from '../core/app';
import type { User } from '../core/data/records';
import { PersonAvatar, SearchInput, TRUNCATE, matchesSearch } from '../frame/kit';

export interface PersonPickerProps {
  people: readonly User[];
  /** What the person is added to, as in "Ajouter quelqu’un à « <label> »". */
  label: string;
  onPick: (person: User) => void;
  onClose: () => void;
}

export function PersonPicker({ people, label, onPick, onClose }: PersonPickerProps) {
  const { me, mobile } = useApp();
  const [query, setQuery] = useState('');
  const [active, setActive] = useState(-1);
  const boxRef = useRef<HTMLDivElement>(null);
  const listId = useId();
  const matches = people.filter((person) => matchesSearch(query, person.name, person.email));
  const activePerson = active >= 0 ? matches[active] : undefined;
  const optionId = (person: User) => `${listId}-${person.id}`;
  const activeId = activePerson ? optionId(activePerson) : undefined;

  useEffect(() => {
    boxRef.current?.scrollIntoView?.({ block: 'nearest' });
  }, []);

  useEffect(() => {
    if (activeId) document.getElementById(activeId)?.scrollIntoView?.({ block: 'nearest' });
  }, [activeId]);

  return (
    <div
      ref={boxRef}
      // Leaves the composer, which floats over the page's foot on desktop, off the picker.
      style={{ display: 'flex', flexDirection: 'column', gap: 4, scrollMarginBottom: mobile ? 16 : 'calc(var(--composer-h, 0px) + 30px)' }}
    >
      <SearchInput
        value={query}
        onChange={(text) => {
          setQuery(text);
          setActive(text.trim() ? 0 : -1);
        }}
        placeholder="Rechercher quelqu’un…"
        label={`Ajouter quelqu’un à « ${label} »`}
        name="kelvo-workspace-member-search"
        mobile={mobile}
        autoFocus
        closeButton
        onClose={onClose}
        inputProps={{
          role: 'combobox',
          'aria-controls': listId,
          'aria-expanded': true,
          'aria-autocomplete': 'list',
          'aria-activedescendant': activeId,
        }}
        onKeyDown={(event) => {
          if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
            event.preventDefault();
            const step = event.key === 'ArrowDown' ? 1 : -1;
            setActive((at) => Math.max(0, Math.min(matches.length - 1, at + step)));
          } else if (event.key === 'Enter') {
            event.preventDefault();
            if (activePerson) onPick(activePerson);
          }
        }}
      />
      <div
        id={listId}
        role="listbox"
        aria-label={`Ajouter quelqu’un à « ${label} »`}
        className="ds-scroll"
        style={{ display: 'flex', flexDirection: 'column', gap: 2, maxHeight: mobile ? 286 : 264, overflowY: 'auto' }}
      >
        {matches.map((person, index) => {
          const highlighted = person === activePerson;
          const name = `${person.name || person.email}${person.id === me.id ? ' — vous' : ''}`;
          return (
            <div
              key={person.id}
              id={optionId(person)}
              role="option"
              aria-selected={highlighted}
              onMouseMove={() => setActive(index)}
              // Keeps the focus in the search field, so the keyboard goes on working after a pointer pick.
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => onPick(person)}
              style={{
                display: 'flex',
                alignItems: 'center',
                gap: 10,
                minHeight: mobile ? 52 : 46,
                padding: '4px 10px',
                borderRadius: 'var(--radius-sm)',
                background: highlighted ? 'var(--surface-row-hover)' : 'transparent',
                cursor: 'pointer',
              }}
            >
              <span aria-hidden="true" style={{ display: 'flex' }}>
                <PersonAvatar name={person.name ?? person.email} size={26} />
              </span>
              <span style={{ display: 'flex', flexDirection: 'column', flex: 1, minWidth: 0 }}>
                <span style={{ ...TRUNCATE, fontSize: 14, color: 'var(--text-primary)' }}>{name}</span>
                <span style={{ ...TRUNCATE, fontSize: 12, color: 'var(--text-secondary)' }}>{person.email}</span>
              </span>
            </div>
          );
        })}
        {matches.length === 0 && (
          <div style={{ textAlign: 'center', fontSize: 14, color: 'var(--text-secondary)', padding: '14px 10px' }}>
            Personne ne correspond à « {query.trim()} ».
          </div>
        )}
      </div>
    </div>
  );
}
