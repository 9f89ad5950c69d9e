// The company's footprint, cycle by cycle, with where its CO2e comes from.
import { companyFootprint } from '../../core/data';
import { FootprintSection } from './Footprint';

export default function CompanyFootprint() {
  return <FootprintSection title="Empreinte environnementale" load={companyFootprint} breakdown alone />;
}
