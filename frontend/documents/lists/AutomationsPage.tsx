// Every automation, filtered by nature and status, sorted by last run, title or nature.
import { useApp } from '../../core/app';
import { useScreenFilters } from '../../core/screenFilters';
import { cronLabel, formatDateTime, relativeTime } from '../../core/dates';
import { listNodes } from '../../core/data/nodes';
import { failureNotice, kindLabel, statusOf } from '../../core/rules';
import { useLoad } from '../../frame/errors';
import {
  Alert,
  EmptyState,
  Icon,
  NO_WRAP,
  Page,
  PageHeader,
  Sentence,
  StatusPill,
  Tag,
  Text,
  textSize,
} from '../../frame/kit';
import { NodeRow, RowActionsButton } from '../rows/NodeRow';
import { natureSlot, statusLine } from './ProjectsPage';
import { AUTOMATION_SORTS, passesStatus, shownStatuses, sortAutomations } from './workLists';

const ALL = 'Toutes';

export default function AutomationsPage() {
  const app = useApp();
  const { reference, set, mobile } = app;
  const { automationNature, automationStatuses, automationSort } = useScreenFilters();
  const type = reference.types.find((entry) => entry.type === 'automation');
  const loaded = useLoad(() => listNodes({ type: 'automation' }), []);

  if (loaded.failed) {
    return (
      <Page>
        <Alert onRetry={loaded.failed.retry ? loaded.reload : undefined}>{loaded.failed.message}</Alert>
      </Page>
    );
  }
  const automations = loaded.data ?? [];
  const selected = shownStatuses(automationStatuses, type, 'open');
  const passing = automations.filter((automation) => passesStatus(automation, selected));
  const ofNature = automationNature === ALL ? automations : automations.filter((automation) => automation.kind === automationNature);
  const shown = sortAutomations(
    passing.filter((automation) => automationNature === ALL || automation.kind === automationNature),
    automationSort,
    type,
  );
  const nature = natureSlot(type, passing, automationNature, { label: 'Toutes', value: 'toutes les automatisations' }, (label) => `les automatisations « ${label} »`);
  const sortEntry = AUTOMATION_SORTS.find((entry) => entry.key === automationSort) ?? AUTOMATION_SORTS[0]!;
  const now = Date.now();

  return (
    <Page>
      <PageHeader title="Vos automatisations" />
      <Sentence
        mobile={mobile}
        lines={[
          [
            'Afficher',
            { key: 'nature', title: 'Nature de l’automatisation', kind: 'one', value: nature.value, selected: automationNature, options: nature.options, onPick: (key) => set({ automationNature: key }) },
          ],
          statusLine(type, automationStatuses, 'open', ofNature, (statuses) => set({ automationStatuses: statuses })),
          [
            'triées',
            {
              key: 'sort',
              title: 'Trier les automatisations',
              kind: 'one',
              value: sortEntry.phrase,
              selected: sortEntry.key,
              options: AUTOMATION_SORTS.map((entry) => ({ key: entry.key, label: entry.label })),
              onPick: (key) => set({ automationSort: key }),
            },
          ],
        ]}
      />
      {loaded.data && shown.length === 0 && (
        <EmptyState title="Aucune automatisation ici">Élargissez les filtres pour en afficher.</EmptyState>
      )}
      {shown.length > 0 && (
        <div role="list" aria-label="Automatisations" className="ds-card" style={{ borderRadius: 'var(--radius-lg)', overflow: 'hidden', boxShadow: 'var(--shadow-card)' }}>
          {shown.map((automation) => {
            const status = automation.status ? statusOf(type, automation.status) : null;
            const kind = automation.kind ? kindLabel(type, automation.kind) : '';
            const notice = failureNotice(type, automation);
            const schedule = cronLabel(automation.cron);
            const last = automation.last_run_at;
            return (
              <div role="listitem" key={automation.id}>
                <NodeRow node={automation} reload={loaded.reload}>
                  <div
                    style={{
                      display: 'grid',
                      gridTemplateColumns: mobile ? 'auto minmax(0,1fr) auto auto' : 'auto minmax(0,1fr) 122px 178px 142px auto',
                      alignItems: 'center',
                      gap: 12,
                      minHeight: 72,
                      padding: '10px 16px',
                      borderTop: 'var(--hairline)',
                    }}
                  >
                    <Icon name={type?.icon ?? 'refresh-cw'} size={18} />
                    <div style={{ display: 'flex', flexDirection: 'column', gap: 4, minWidth: 0 }}>
                      <Text weight="semibold">{automation.title}</Text>
                      {mobile ? (
                        <span style={{ display: 'flex', flexWrap: 'wrap', gap: 6, fontSize: textSize('xs'), color: 'var(--text-secondary)' }}>
                          <Tag size="sm">{`Automatisation${kind ? ` · ${kind}` : ''}`}</Tag>
                          <span>{schedule}</span>
                          <span>
                            {last ? (
                              <>
                                {'Dernier passage · '}
                                <span style={NO_WRAP}>{relativeTime(last, now).text}</span>
                              </>
                            ) : (
                              'Aucun passage'
                            )}
                          </span>
                        </span>
                      ) : (
                        <Text size="xs" tone="secondary">{`Automatisation${kind ? ` · ${kind}` : ''}`}</Text>
                      )}
                      {notice && <Text size="xs" tone="danger">{notice}</Text>}
                    </div>
                    {status && (
                      <StatusPill phase={status.phase} style={{ justifySelf: 'start' }}>
                        {status.label}
                      </StatusPill>
                    )}
                    {!mobile && <Text size="xs">{schedule}</Text>}
                    {!mobile && (
                      <span style={{ display: 'flex', flexDirection: 'column', fontSize: textSize('xs') }}>
                        <span>{last ? formatDateTime(last) : 'Jamais'}</span>
                        {last && <span style={{ ...NO_WRAP, color: 'var(--text-secondary)' }}>{relativeTime(last, now).text}</span>}
                      </span>
                    )}
                    <RowActionsButton />
                  </div>
                </NodeRow>
              </div>
            );
          })}
        </div>
      )}
    </Page>
  );
}
