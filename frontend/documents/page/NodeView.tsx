// The body of a document's page: title, kind and status, authorship, then its sections.
import { lazy, Suspense, useState, type ReactNode } from 'react';
import { useApp, useSession, useNavigation } from '../../core/app';
import { relativeTime } from '../../core/dates';
import { awaitingConversations, isAwaitingReply } from '../../core/data/conversations';
import { updateNode } from '../../core/data/nodes';
import type { Node, NodeType } from '../../core/data/records';
import { documentRoute } from '../../core/router';
import { automationStatusOptions, canWriteSpace, failureNotice, kindLabel, statusOf, typeKinds, typeSchema, type Presentation } from '../../core/rules';
import { useAction, useLoad } from '../../frame/errors';
import {
  Alert,
  AssistantTag,
  Button,
  Icon,
  Menu,
  Page,
  Section,
  StatusPicker,
  StatusPill,
  SummaryCard,
  Tag,
  Text,
  textSize,
} from '../../frame/kit';
import { actorName, byAssistant } from '../activity/activity';
import { ActivitySection } from '../activity/ActivitySection';
import { MiniGraph } from '../graph/MiniGraph';
import { ContentActions, HtmlPreview, MarkdownPreview, citationsExcept, useInlineEditor } from './content';
import { EditorSaveBar, MarkdownBody, MarkdownView } from '../markdown';
import { EraseDialog } from '../library/EraseDialog';
import { DocumentKeeping } from '../library/favorites';
import { canErase } from '../library/keeping';
import { focusComposer } from '../discussion';
import { InteractiveBody } from './InteractiveBody';
import { bodyFlags } from './flags';
import { useGoLive } from './goLive';
import { NodeViewLayout, type Sections } from './layout';
import type { NodeData } from './nodeData';
import { PropertiesSection } from './Properties';
import { PublicationArea } from '../publishing/publication';
import { DatasetSection } from '../files/DatasetSection';
import { ExternalFolderView } from '../files/ExternalFolderView';
import { FileSection } from '../files/FileSection';
import { parseExternalListing } from '../files/rules';
import { LinkedPanel, LinkedSection } from './LinkedSection';
import { RunsPanel } from '../../conversations/runs/RunsPanel';
import { SelectionBanner } from '../tasks/SelectionBanner';

const TableView = lazy(() => import('../table/TableView'));

/** Types whose runs are listed on their page. */
const RUN_REPORTING_TYPES: ReadonlySet<string> = new Set(['automation', 'calculator']);

type ActionRunner = (action: () => Promise<unknown>) => void;

function TitleRow({ node, type, editable, run, reload }: { node: Node; type: NodeType | undefined; editable: boolean; run: ActionRunner; reload: () => void }) {
  const { editing, set, reloadFavorites } = useApp();
  const done = node.type === 'task' && statusOf(type, node.status ?? '').phase === 'done';
  const style = { margin: 0, fontSize: textSize('7xl'), fontWeight: 700, lineHeight: 1.2 } as const;
  if (editing && editable) {
    return (
      <input
        className="editable-title-input"
        name="fiche-title"
        aria-label="Titre"
        autoFocus
        autoComplete="off"
        spellCheck={false}
        defaultValue={node.title}
        onKeyDown={(event) => {
          if (event.key === 'Enter') event.currentTarget.blur();
        }}
        onBlur={(event) => {
          set({ editing: false });
          const title = event.currentTarget.value.trim();
          if (title && title !== node.title) {
            run(() =>
              updateNode(node.id, { title }).then(() => {
                reload();
                reloadFavorites();
              }),
            );
          }
        }}
        style={{ ...style, width: '100%' }}
      />
    );
  }
  return (
    <h1
      className={editable ? 'editable-title' : undefined}
      title={editable ? 'Renommer' : undefined}
      onClick={editable ? () => set({ editing: true }) : undefined}
      style={{ ...style, ...(done ? { textDecoration: 'line-through', color: 'var(--text-secondary)' } : {}) }}
    >
      {node.title}
    </h1>
  );
}

function KindChip({ node, type, editable, run, reload }: { node: Node; type: NodeType | undefined; editable: boolean; run: ActionRunner; reload: () => void }) {
  const { menu, set } = useApp();
  const kinds = typeKinds(type);
  const label = `${type?.label ?? node.type}${node.kind ? ` · ${kindLabel(type, node.kind)}` : ''}`;
  const pickable = editable && kinds.length > 0;
  const open = menu === 'nature';
  const initial = typeSchema(type).initial_kind;
  return (
    <span style={{ position: 'relative', display: 'inline-flex' }}>
      <Tag tone="type" icon={type?.icon ?? 'file-text'}>
        {label}
        {pickable && (
          <button
            type="button"
            aria-label="Changer la nature"
            aria-haspopup="menu"
            aria-expanded={open}
            onClick={(event) => {
              event.stopPropagation();
              set({ menu: open ? null : 'nature' });
            }}
            style={{ background: 'none', border: 0, padding: 0, display: 'inline-flex', cursor: 'pointer', color: 'inherit' }}
          >
            <Icon name="chevron-down" size={14} />
          </button>
        )}
      </Tag>
      {open && (
        <div style={{ position: 'absolute', top: '100%', left: 0, marginTop: 4, zIndex: 30 }}>
          <Menu
            width={300}
            groups={[
              {
                items: kinds.map((kind) => ({
                  label: kind.key === node.kind ? <strong>{kind.label}</strong> : kind.label,
                  hint: kind.key === initial ? 'défaut' : undefined,
                  onClick: () => {
                    set({ menu: null });
                    run(() => updateNode(node.id, { kind: kind.key }).then(reload));
                  },
                })),
              },
            ]}
          />
        </div>
      )}
    </span>
  );
}

const AWAITING_NOTICE =
  'Les nouvelles passes attendent une réponse dans le fil. Répondre à la demande ou l’abandonner permet la reprise à la prochaine échéance.';

/** An automation whose passes wait for a reply says where; its related conversations stand in until loaded. */
function AwaitingReplies({ data }: { data: NodeData }) {
  const { go } = useNavigation();
  const { node } = data;
  const loaded = useLoad(() => awaitingConversations(node.id), [node.id]);
  const related = data.relations
    .map((relation) => relation.other)
    .filter((other) => isAwaitingReply({ ...other, archived: false, awaiting: undefined }) && other.content_json?.automation_id === node.id);
  const waiting: Pick<Node, 'key' | 'title'>[] = loaded.data ?? related;
  return (
    <>
      {loaded.failed && <Alert onRetry={loaded.reload}>{loaded.failed.message}</Alert>}
      {waiting.length > 0 && (
        <div role="status" className="ds-column ds-gap-8">
          <span>{AWAITING_NOTICE}</span>
          <span className="ds-wrap ds-gap-8">
            {waiting.map((conversation) => (
              <Button key={conversation.key} variant="ghost" size="sm" onClick={() => go({ screen: 'conv', key: conversation.key })}>
                {conversation.title}
              </Button>
            ))}
          </span>
        </div>
      )}
    </>
  );
}

function Authorship({ data }: { data: NodeData }) {
  const { reference, me, assistantName, avatar } = useSession();
  const creation = data.revisions.find((revision) => revision.previous === null || revision.previous === undefined);
  if (!creation) return null;
  if (byAssistant(creation)) return <AssistantTag face={avatar} name={assistantName} label={`Écrite par ${assistantName}`} />;
  // "Vous" and "Un compte désactivé" start the name; inside the sentence they are written in lower case.
  const name = actorName(reference, creation, me, assistantName).replace(/^(Vous|Un compte désactivé)/, (start) => start.toLowerCase());
  return <Text tone="secondary">Créée par {name}</Text>;
}

export interface NodeViewProps {
  data: NodeData;
  reload: () => void;
  presentation: Presentation;
  /** sections other screens bring (activity, relations, runs…), by name */
  extra?: Sections;
}

export function NodeView({ data, reload, presentation, extra = {} }: NodeViewProps) {
  const app = useApp();
  const { reference, me, mobile, pane, assistantName, avatar, go, set } = app;
  const { node, type } = data;
  const flags = bodyFlags(reference, me.id, node, type);
  const action = useAction();
  const run = action.run;
  const editor = useInlineEditor(node, reload);
  const goLive = useGoLive(type, node, (status) => run(() => updateNode(node.id, { status }).then(reload)));
  const whole = presentation === 'content';
  const notice = failureNotice(type, node);
  const [erasing, setErasing] = useState(false);

  const sections: Sections = { ...extra };
  if (node.summary) {
    const label = presentation === 'link' ? 'En bref' : node.type === 'skill' ? 'Quand l’employer' : 'Résumé';
    sections.summary = (
      <SummaryCard label={label} face={avatar} assistantName={assistantName}>
        {node.summary}
      </SummaryCard>
    );
  }
  const hasContent = Boolean(node.content?.trim()) || Boolean(node.content_html);
  const bodyCapable = flags.markdownBody && !flags.immutable && !flags.pageLike;
  if (node.type === 'dataset') {
    sections.content = (
      <Section
        label="Définition"
        size="lg"
        action={
          flags.editable ? (
            <Button variant="ghost" size="sm" iconLeft={<Icon name="sparkle" size={16} />} onClick={() => focusComposer(set, `Aide-moi à décrire « ${node.title} ».`)}>
              Décrire avec {assistantName}
            </Button>
          ) : undefined
        }
      >
        <MarkdownPreview content={node.content} whole={whole} onMore={() => go(documentRoute(node, 'content'))}>
          <MarkdownView key={node.version} content={node.content ?? ''} />
        </MarkdownPreview>
      </Section>
    );
  } else if (bodyCapable || flags.pageLike || hasContent) {
    sections.content = (
      <ContentSection
        data={data}
        flags={flags}
        whole={whole}
        editor={editor}
        run={run}
        reload={reload}
      />
    );
  }
  sections.graph = <MiniGraph nodeId={node.id} nodeKey={node.key} height={mobile && presentation === 'link' ? 160 : 260} />;
  const media = mediaSection(node, flags.editable, presentation, reload);
  if (media) sections.media = media;
  if (RUN_REPORTING_TYPES.has(node.type)) sections.executions ??= <RunsPanel node={node} refresh={`${node.version}:${node.last_run_at ?? ''}`} />;
  sections.properties = <PropertiesSection node={node} type={type} run={run} reload={reload} />;
  const Linked = presentation === 'link' ? LinkedPanel : LinkedSection;
  sections.links ??= <Linked node={node} relations={data.relations} reference={reference} reload={reload} />;
  sections.activity = (
    <ActivitySection node={node} type={type} revisions={data.revisions} peopleRevisions={data.peopleRevisions} publicationEvents={data.publicationEvents} />
  );

  const writeable = canWriteSpace(reference, me.id, node.workspace);
  const status = node.status ?? '';
  return (
    <Page gap={16} padding={mobile ? '6px 16px 16px' : '12px 32px'} composer={!mobile && !pane}>
      {action.failed && <Alert>{action.failed.message}</Alert>}
      {node.type === 'automation' && <AwaitingReplies data={data} />}
      {node.type === 'task' && <SelectionBanner task={node} relations={data.relations} followers={data.followers} reload={reload} run={run} />}
      <DocumentKeeping node={node} editable={flags.editable} reload={reload} run={run} erase={canErase(node, me.role, flags.editable) ? () => setErasing(true) : undefined} />
      {/* Home, not back: the view before may show the erased document. */}
      {erasing && <EraseDialog documentId={node.id} close={() => setErasing(false)} erased={() => app.goRoot({ screen: 'home' })} />}
      <PublicationArea data={data} editable={flags.editable} reload={reload} />
      <TitleRow node={node} type={type} editable={flags.editable} run={run} reload={reload} />
      <div style={{ display: 'flex', alignItems: 'center', flexWrap: 'wrap', gap: 10 }}>
        <KindChip node={node} type={type} editable={flags.editable} run={run} reload={reload} />
        {typeSchema(type).statuses &&
          (writeable ? (
            <StatusPicker
              statuses={automationStatusOptions(reference, type, node, me.id)}
              value={status}
              open={app.menu === 'statut'}
              onToggle={() => set({ menu: app.menu === 'statut' ? null : 'statut' })}
              onPick={(picked) => {
                set({ menu: null });
                goLive.pick(picked);
              }}
            />
          ) : (
            status && <StatusPill phase={statusOf(type, status).phase}>{statusOf(type, status).label}</StatusPill>
          ))}
        {!mobile && presentation !== 'grid' && <Authorship data={data} />}
        {node.created_at !== node.updated_at && (
          <span style={{ color: 'var(--text-secondary)', marginLeft: mobile ? undefined : 'auto' }}>modifiée {relativeTime(node.updated_at).text}</span>
        )}
      </div>
      {notice && <Alert>{notice}</Alert>}
      {goLive.dialog}
      {presentation === 'grid' ? (
        <Suspense fallback={null}>
          <TableView key={node.id} data={data} />
        </Suspense>
      ) : (
        <NodeViewLayout type={node.type} presentation={presentation} mobile={mobile} sections={sections} />
      )}
    </Page>
  );
}

/** What a file, a dataset or a linked drive folder carries besides text. */
function mediaSection(node: Node, editable: boolean, presentation: Presentation, reload: () => void): ReactNode {
  if (node.type === 'file') return <FileSection node={node} editable={editable} onReplaced={reload} />;
  if (node.type === 'dataset') return <DatasetSection node={node} readOnly={node.properties?.read_only === true} editable={editable} onReplaced={reload} />;
  const listing = presentation === 'file_tree' ? parseExternalListing(node.content_json) : null;
  return listing ? <ExternalFolderView listing={listing} /> : null;
}

function contentLabel(node: Node): string {
  if (node.type === 'calculator') return 'Calculateur';
  if (node.interactive_config) return 'Contenu interactif';
  if (node.type === 'file') return 'Texte extrait';
  if (node.type === 'skill') return 'Procédure';
  if (node.type === 'automation') return 'Consigne';
  return 'Contenu';
}

function ContentSection({
  data,
  flags,
  whole,
  editor,
  run,
  reload,
}: {
  data: NodeData;
  flags: ReturnType<typeof bodyFlags>;
  whole: boolean;
  editor: ReturnType<typeof useInlineEditor>;
  run: ActionRunner;
  reload: () => void;
}) {
  const { go, source } = useApp();
  const { node } = data;
  const more = (view: 'content' | 'document') => () => go(documentRoute(node, view));
  let body: ReactNode;
  if (editor.writing) {
    body = <MarkdownBody markdown={node.content ?? ''} source={source} renderCitation={citationsExcept(node.key)} onChange={editor.change} onSave={editor.save} />;
  } else if (flags.interactive) {
    body = <InteractiveBody node={node} editable={flags.editable} reload={reload} />;
  } else if (node.content_html) {
    body = <HtmlPreview html={node.content_html} whole={whole} onMore={more('document')} />;
  } else {
    body = (
      <MarkdownPreview content={node.content} whole={whole} onMore={more('content')}>
        <MarkdownView key={node.version} content={node.content ?? ''} />
      </MarkdownPreview>
    );
  }
  return (
    <Section
      label={contentLabel(node)}
      size="lg"
      meta={flags.immutable ? <Tag icon="lock">Non modifiable</Tag> : undefined}
      action={editor.writing ? <EditorSaveBar onSave={() => void editor.close()} /> : <ContentActions node={node} flags={flags} editor={editor} run={run} reload={reload} />}
    >
      {editor.text.failed && (
        <Alert onRetry={() => void editor.close()}>{editor.text.failed.message}</Alert>
      )}
      {body}
    </Section>
  );
}
