// Message rendering: Markdown with the system's link forms, message bubbles, run pills and view templates.
export { Markdown, isNodeAddress, safeLinkUrl, type MarkdownProps } from './Markdown';
export { wikiLinks, nodeCitations, nodeLinkKeys, CITATION_TAG, type WikiLinkOptions } from './plugins';
export { ResolvedImage } from './ResolvedImage';
export { downloadImage, downloadFileName, isWebAddress, type ImageResolver } from './download';
export {
  MessageBubble,
  DictatedMessage,
  copyMessage,
  type CopyPayload,
  type MessageFrom,
  type MessageBubbleProps,
  type DictatedMessageProps,
} from './MessageBubble';
export { RunStatusPill, type RunStatusPillProps } from './RunStatusPill';
export { TemplateView, type TemplateViewProps } from './TemplateView';
export { cardTemplateOf, expandTemplate, valueAt, type TemplateBlock, type ViewTemplate } from './template';
