// Every project, filtered by nature and status, as cards with their latest activity.
import { useApp } from '../../core/app';
import { useScreenFilters } from '../../core/screenFilters';
import { relativeTime } from '../../core/dates';
import { listNodes } from '../../core/data/nodes';
import type { Node, NodeType } from '../../core/data/records';
import { latestRevisions } from '../../core/data/relations';
import { isPrivateSpaceCode, kindLabel, spaceDotColor, spaceLabel, statusOf, typeKinds, typeStatuses } from '../../core/rules';
import { useLoad } from '../../frame/errors';
import { Alert, Page, PageHeader, ProjectCard, Sentence, type SentenceWord } from '../../frame/kit';
import { byAssistant, revisionSentence } from '../activity/activity';
import '../icons';
import { NodeRow } from '../rows/NodeRow';
import { passesStatus, quietNote, shownStatuses, statusValue, toggleStatus, type DefaultStatuses } from './workLists';

const ALL = 'Toutes';

async function loadProjects() {
  const projects = await listNodes({ type: 'project' });
  return { projects, latest: await latestRevisions(projects.map((project) => project.id)) };
}

/** The nature chooser's options and value, counted among the nodes passing the status filter. */
export function natureSlot(type: NodeType | undefined, nodes: readonly Node[], chosen: string, all: { label: string; value: string }, value: (label: string) => string) {
  const kinds = typeKinds(type);
  return {
    value: chosen === ALL ? all.value : value(kindLabel(type, chosen)),
    options: [
      { key: ALL, label: all.label, count: nodes.length },
      ...kinds.map((kind) => ({ key: kind.key, label: kind.label, count: nodes.filter((node) => node.kind === kind.key).length })),
    ],
  };
}

/** The status chooser's options, counted among the given nodes. */
export function statusOptions(type: NodeType | undefined, nodes: readonly Node[]) {
  return typeStatuses(type).map((status) => ({
    key: status.key,
    label: status.label,
    phase: status.phase,
    count: nodes.filter((node) => node.status === status.key).length,
  }));
}

/** The "qui sont" line: the status chooser, counted among the given nodes; a pick stores the toggled set. */
export function statusLine(type: NodeType | undefined, stored: readonly string[] | null, which: DefaultStatuses, nodes: readonly Node[], store: (statuses: string[]) => void): SentenceWord[] {
  const selected = shownStatuses(stored, type, which);
  return [
    'qui sont',
    {
      key: 'status',
      title: 'Statuts',
      kind: 'many',
      value: statusValue(selected, type),
      selected,
      options: statusOptions(type, nodes),
      onPick: (key) => store(toggleStatus(stored, type, which, key)),
    },
  ];
}

export default function ProjectsPage() {
  const app = useApp();
  const { reference, me, set, mobile, assistantName } = app;
  const { projectNature, projectStatuses } = useScreenFilters();
  const type = reference.types.find((entry) => entry.type === 'project');
  const loaded = useLoad(loadProjects, []);

  if (loaded.failed) {
    return (
      <Page>
        <Alert onRetry={loaded.failed.retry ? loaded.reload : undefined}>{loaded.failed.message}</Alert>
      </Page>
    );
  }
  const projects = loaded.data?.projects ?? [];
  const selected = shownStatuses(projectStatuses, type, 'open');
  const passing = projects.filter((project) => passesStatus(project, selected));
  const ofNature = projectNature === ALL ? projects : projects.filter((project) => project.kind === projectNature);
  const shown = passing.filter((project) => projectNature === ALL || project.kind === projectNature);
  const nature = natureSlot(type, passing, projectNature, { label: 'Tous', value: 'tous les projets' }, (label) => `les projets « ${label} »`);
  const now = Date.now();

  return (
    <Page>
      <PageHeader title="Projets" />
      <Sentence
        mobile={mobile}
        lines={[
          ['Afficher', { key: 'nature', title: 'Nature', kind: 'one', value: nature.value, selected: projectNature, options: nature.options, onPick: (key) => set({ projectNature: key }) }],
          statusLine(type, projectStatuses, 'open', ofNature, (statuses) => set({ projectStatuses: statuses })),
        ]}
      />
      <div role="list" aria-label="Projets" style={{ display: 'grid', gridTemplateColumns: mobile ? '1fr' : 'repeat(3, minmax(0, 1fr))', gap: 16 }}>
        {shown.map((project) => {
          const revision = loaded.data?.latest.get(project.id);
          const status = project.status ? statusOf(type, project.status) : null;
          const lastActivity = revision?.at ?? project.updated_at;
          const lead = revision
            ? `${revisionSentence({ revision, reference, user: me, type, assistantName })} — ${relativeTime(revision.at, now).text}`
            : `Modifié ${relativeTime(project.updated_at, now).text}`;
          return (
            <div role="listitem" key={project.id} style={{ display: 'flex' }}>
              <NodeRow node={project} reload={loaded.reload} style={{ display: 'flex', flex: 1 }}>
                <ProjectCard
                  icon={type?.icon ?? undefined}
                  name={project.title}
                  nature={kindLabel(type, project.kind) || undefined}
                  status={status?.label}
                  statusPhase={status?.phase}
                  scope={spaceLabel(reference, project.workspace, me.id)}
                  private={isPrivateSpaceCode(reference, project.workspace)}
                  dot={spaceDotColor(project.workspace)}
                  lead={lead}
                  byAssistant={revision ? byAssistant(revision) : false}
                  assistantName={assistantName}
                  quiet={quietNote(lastActivity, now) ?? undefined}
                  style={{ flex: 1 }}
                />
              </NodeRow>
            </div>
          );
        })}
      </div>
    </Page>
  );
}
