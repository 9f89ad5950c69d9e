// The answer card of a type, filled with sample values, as the thread shows a cited document of it.
import type { NodeType } from '../../core/data/records';
import { TemplateView } from '../../frame/markdown/TemplateView';
import type { ViewTemplate } from '../../frame/markdown/template';
import { cardPreviewData } from './typeSheet';

export function TypeCardPreview({ type, template }: { type: NodeType; template: ViewTemplate }) {
  return (
    <div style={{ maxWidth: 420 }}>
      <TemplateView template={template} data={cardPreviewData(type)} />
    </div>
  );
}
