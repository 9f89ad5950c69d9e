// The company screen: its tools (with the store) and its consumption and footprint; the other sections keep
// the frame's placeholder until they land.
import { lazy, type ComponentType } from 'react';
import { useApp } from '../core/app';
import { companySection, type CompanySection } from '../core/settingsMenu';
import { ScreenPlaceholder } from '../frame/ScreenPlaceholder';
import { Page } from '../frame/kit';

const CompanyTools = lazy(() => import('./tools/CompanyTools'));
const ToolStore = lazy(() => import('./tools/ToolStore'));

const SECTIONS: Partial<Record<CompanySection, ComponentType>> = {
  tools: () => <CompanyTools ToolStore={ToolStore} />,
  credits: lazy(() => import('./credits/CompanyConsumption')),
  footprint: lazy(() => import('./credits/CompanyFootprint')),
};

export default function CompanyScreen() {
  const { route } = useApp();
  const Section = SECTIONS[companySection(route.key)];
  if (!Section) return <ScreenPlaceholder title="Entreprise" />;
  return (
    <Page gap={18}>
      <Section />
    </Page>
  );
}
