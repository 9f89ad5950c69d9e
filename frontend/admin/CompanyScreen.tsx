// The company screen: its name and sign-in pages, its tools (with the store), its consumption and footprint,
// and its public links. People who may not administer always see the "Général" section.
import { lazy, type ComponentType } from 'react';
import { useSession, useNavigation } from '../core/app';
import { companySection, type CompanySection } from '../core/settingsMenu';
import { hasCapability } from '../core/rules';
import { Page, PageHeader } from '../frame/kit';

const CompanyTools = lazy(() => import('./tools/CompanyTools'));
const ToolStore = lazy(() => import('./tools/ToolStore'));
const PartnerKeys = lazy(() => import('./company/PartnerKeys'));
const CompanyConsumption = lazy(() => import('./credits/CompanyConsumption'));

const SECTIONS: Record<CompanySection, ComponentType> = {
  general: lazy(() => import('./company/CompanyPage')),
  tools: () => <CompanyTools ToolStore={ToolStore} />,
  credits: () => (
    <>
      <PartnerKeys />
      <CompanyConsumption />
    </>
  ),
  footprint: lazy(() => import('./credits/CompanyFootprint')),
  publications: lazy(() => import('./company/PublicationsAdmin')),
};

const TITLES: Record<CompanySection, string> = {
  general: 'Général',
  tools: 'Outils',
  credits: 'Consommation',
  footprint: 'Environnement',
  publications: 'Publications',
};

export default function CompanyScreen() {
  const { me } = useSession();
  const { route, mobile } = useNavigation();
  const section = hasCapability(me.role, 'administer') ? companySection(route.key) : 'general';
  const toolPage = section === 'tools' && route.key !== 'tools';
  const Section = SECTIONS[section];
  return (
    <Page gap={18} composer={!mobile} padding={mobile ? '6px 16px 24px' : undefined}>
      {!mobile && !toolPage && <PageHeader title={TITLES[section]} />}
      <Section />
    </Page>
  );
}
