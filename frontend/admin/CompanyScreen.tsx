// The company screen: its tools section; the other sections keep the frame's placeholder until they land.
import { lazy } from 'react';
import { useApp } from '../core/app';
import { companySection } from '../core/settingsMenu';
import { ScreenPlaceholder } from '../frame/ScreenPlaceholder';
import { Page } from '../frame/kit';
import CompanyTools from './tools/CompanyTools';

const ToolStore = lazy(() => import('./tools/ToolStore'));

export default function CompanyScreen() {
  const { route } = useApp();
  if (companySection(route.key) !== 'tools') return <ScreenPlaceholder title="Entreprise" />;
  return (
    <Page gap={18}>
      <CompanyTools ToolStore={ToolStore} />
    </Page>
  );
}
