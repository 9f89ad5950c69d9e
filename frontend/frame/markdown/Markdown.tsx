import { createContext, memo, useContext, useMemo, type CSSProperties, type ReactNode } from 'react';
import ReactMarkdown, { defaultUrlTransform, type Components, type Options, type UrlTransform } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { CITATION_TAG, nodeCitations, wikiLinks } from './plugins';
import { ResolvedImage } from './ResolvedImage';
import type { ImageResolver } from './download';
import './markdown.css';
import { textSize } from '../kit';

export interface MarkdownProps {
  text?: string | null;
  /** Widest line of the column; the reading measure by default. */
  maxWidth?: CSSProperties['maxWidth'];
  resolveImage?: ImageResolver;
  /** Draws a cited document; without it, citations stay as written. */
  renderNode?: (key: string) => ReactNode;
  style?: CSSProperties;
}

const NODE_ADDRESS = /^(?:node:|kelvo:\/\/node\/)/i;

/** Addresses of documents inside the application, opened in place by the router. */
export function isNodeAddress(url: string): boolean {
  return NODE_ADDRESS.test(url);
}

/** A link's address as it may be followed: document addresses kept, unsafe protocols emptied. */
export function safeLinkUrl(url: string): string {
  return isNodeAddress(url) ? url : defaultUrlTransform(url);
}

const transformUrl: UrlTransform = (url, key, node) => {
  // Image sources are never loaded as written unless they are web addresses; stored references go through the resolver.
  if (key === 'src' && node.tagName === 'img') return url;
  return safeLinkUrl(url);
};

interface Renderers {
  resolveImage?: ImageResolver;
  renderNode?: (key: string) => ReactNode;
}

// Passed through context so that the component table stays the same object across renders of a streaming answer.
const RenderersContext = createContext<Renderers>({});

const HEADING: CSSProperties = {
  margin: '4px 0 0',
  fontSize: 'var(--d-section)',
  fontWeight: 700,
  lineHeight: 'var(--leading-heading)',
  letterSpacing: 'var(--tracking-heading)',
};
const PARAGRAPH: CSSProperties = {
  margin: 0,
  fontSize: 'var(--d-body)',
  lineHeight: 'var(--leading-read)',
  color: 'var(--text-body)',
  textWrap: 'balance',
};
const LIST: CSSProperties = { margin: 0, paddingLeft: 22, display: 'flex', flexDirection: 'column', gap: 2 };
const LIST_ITEM: CSSProperties = { fontSize: 'var(--d-body)', lineHeight: 1.5 };
const QUOTE: CSSProperties = {
  margin: 0,
  padding: '4px 0 4px 18px',
  borderLeft: '3px solid var(--complement)',
  color: 'var(--text-quiet)',
};
const LINK: CSSProperties = { color: 'var(--complement)', textDecoration: 'underline' };
const CODE_BLOCK: CSSProperties = {
  display: 'block',
  margin: 0,
  padding: 12,
  fontFamily: 'var(--font-mono)',
  fontSize: textSize('xs'),
  lineHeight: 1.5,
  background: 'var(--surface-sunken)',
  border: '1px solid var(--border-strong)',
  borderRadius: 6,
  overflowX: 'auto',
  whiteSpace: 'pre',
};
const CODE_INLINE: CSSProperties = {
  fontFamily: 'var(--font-mono)',
  fontSize: '0.9em',
  background: 'var(--surface-sunken)',
  padding: '1px 5px',
  borderRadius: 4,
};
const TABLE_BOX: CSSProperties = { overflowX: 'auto', maxWidth: '100%' };
const TABLE: CSSProperties = { borderCollapse: 'collapse', fontSize: 'var(--d-body)' };
const HEADER_CELL: CSSProperties = {
  textAlign: 'left',
  fontWeight: 600,
  padding: '6px 12px',
  borderBottom: '1px solid var(--border-strong)',
  whiteSpace: 'nowrap',
};
const CELL: CSSProperties = { padding: '6px 12px', borderBottom: 'var(--hairline)', verticalAlign: 'top' };

function Citation({ nodekey }: { nodekey?: string }) {
  const { renderNode } = useContext(RenderersContext);
  return nodekey && renderNode ? <>{renderNode(nodekey)}</> : null;
}

function Image({ src, alt }: { src?: string; alt?: string }) {
  const { resolveImage } = useContext(RenderersContext);
  return <ResolvedImage src={src ?? ''} alt={alt} resolveImage={resolveImage} />;
}

function heading(Tag: 'h1' | 'h2' | 'h3' | 'h4') {
  return function Heading({ children }: { children?: ReactNode }) {
    return <Tag style={HEADING}>{children}</Tag>;
  };
}

const COMPONENTS: Components = {
  h1: heading('h1'),
  h2: heading('h2'),
  h3: heading('h3'),
  h4: heading('h4'),
  p: ({ children }) => <p style={PARAGRAPH}>{children}</p>,
  ul: ({ children, className }) => (
    <ul className={className} style={className?.includes('contains-task-list') ? { ...LIST, listStyle: 'none' } : LIST}>
      {children}
    </ul>
  ),
  ol: ({ children, start }) => (
    <ol start={start} style={LIST}>
      {children}
    </ol>
  ),
  li: ({ children, className }) => (
    <li className={className} style={LIST_ITEM}>
      {children}
    </li>
  ),
  blockquote: ({ children }) => <blockquote style={QUOTE}>{children}</blockquote>,
  a: ({ href, title, children }) => {
    // An address the filter emptied is no link at all (an empty href would reopen the page): plain text.
    if (!href) return <span title={title}>{children}</span>;
    if (isNodeAddress(href)) {
      return (
        <a href={href} title={title} style={LINK}>
          {children}
        </a>
      );
    }
    return (
      <a href={href} title={title} target="_blank" rel="noopener noreferrer" style={LINK}>
        {children}
      </a>
    );
  },
  strong: ({ children }) => <strong style={{ fontWeight: 600 }}>{children}</strong>,
  em: ({ children }) => <em style={{ fontStyle: 'italic' }}>{children}</em>,
  pre: ({ children }) => <pre style={{ margin: 0 }}>{children}</pre>,
  code: ({ className, children }) => {
    const block = /\blanguage-/.test(className ?? '') || String(children ?? '').includes('\n');
    return (
      <code className={className} style={block ? CODE_BLOCK : CODE_INLINE}>
        {children}
      </code>
    );
  },
  table: ({ children }) => (
    <div style={TABLE_BOX}>
      <table style={TABLE}>{children}</table>
    </div>
  ),
  th: ({ children }) => <th style={HEADER_CELL}>{children}</th>,
  td: ({ children, style }) => <td style={{ ...CELL, ...style }}>{children}</td>,
  img: ({ src, alt }) => <Image src={typeof src === 'string' ? src : undefined} alt={alt} />,
};

// The citation element is ours, not HTML's; react-markdown looks it up by tag name like any other.
Object.assign(COMPONENTS, {
  [CITATION_TAG]: ({ node }: { node?: { properties?: Record<string, unknown> } }) => (
    <Citation nodekey={typeof node?.properties?.nodekey === 'string' ? node.properties.nodekey : undefined} />
  ),
});

type PluggableList = NonNullable<Options['remarkPlugins']>;

const WITHOUT_CITATIONS: PluggableList = [remarkGfm, [wikiLinks, { dropUnfinished: true }]];
const WITH_CITATIONS: PluggableList = [...WITHOUT_CITATIONS, nodeCitations];

/**
 * A message or document in Markdown with the GitHub extensions, wiki links, citations shown as cards and
 * resolved images. Raw HTML in the text is never turned into elements. Parsing is the costly part of a
 * transcript's redraw, so an unchanged text is not parsed again.
 */
export const Markdown = memo(function Markdown({ text, maxWidth = 'var(--measure-read)', resolveImage, renderNode, style }: MarkdownProps) {
  const renderers = useMemo(() => ({ resolveImage, renderNode }), [resolveImage, renderNode]);
  return (
    <RenderersContext.Provider value={renderers}>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 12, maxWidth, minWidth: 0, ...style }}>
        <ReactMarkdown
          remarkPlugins={renderNode ? WITH_CITATIONS : WITHOUT_CITATIONS}
          components={COMPONENTS}
          urlTransform={transformUrl}
        >
          {text ?? ''}
        </ReactMarkdown>
      </div>
    </RenderersContext.Provider>
  );
});
