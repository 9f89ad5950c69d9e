// What credits are counted by (levels, parts) and the two kinds of footprint; the fixed icons these pages
// draw come with their chunks rather than with the whole icon set.
import Beef from 'lucide-react/icons/beef';
import Brush from 'lucide-react/icons/brush';
import Car from 'lucide-react/icons/car';
import CarFront from 'lucide-react/icons/car-front';
import Cloud from 'lucide-react/icons/cloud';
import Cog from 'lucide-react/icons/cog';
import Droplet from 'lucide-react/icons/droplet';
import Heater from 'lucide-react/icons/heater';
import Image from 'lucide-react/icons/image';
import Plane from 'lucide-react/icons/plane';
import ScanText from 'lucide-react/icons/scan-text';
import Server from 'lucide-react/icons/server';
import ShowerHead from 'lucide-react/icons/shower-head';
import Toilet from 'lucide-react/icons/toilet';
import type { CreditCounts } from '../../core/data';
import { registerIcons } from '../../frame/kit';
import type { FootprintKind } from './figures';

registerIcons({ Beef, Brush, Car, CarFront, Cloud, Cog, Droplet, Heater, Image, Plane, ScanText, Server, ShowerHead, Toilet });

export type CreditLevel = 'everyday' | 'analysis' | 'in_depth' | 'image' | 'ocr';

export const CREDIT_LEVELS: readonly { key: CreditLevel; label: string; icon: string; color: string }[] = [
  { key: 'everyday', label: 'Au quotidien', icon: 'zap', color: '#5FB86A' },
  { key: 'analysis', label: 'Analyse', icon: 'lightbulb', color: '#E39A2E' },
  { key: 'in_depth', label: 'Grand dossier', icon: 'folder-open', color: '#C8402F' },
  { key: 'image', label: 'Images', icon: 'image', color: '#8A5FC0' },
  { key: 'ocr', label: 'Lecture de documents', icon: 'scan-text', color: '#2A9CB2' },
];

export type CreditPart = 'conversations' | 'automations' | 'system';

export const CREDIT_PARTS: readonly { key: CreditPart; label: string; color: string }[] = [
  { key: 'conversations', label: 'Conversations', color: '#5079CC' },
  { key: 'automations', label: 'Automatisations', color: '#C8402F' },
  { key: 'system', label: 'Système', color: 'var(--serie-other, #8C8A85)' },
];

export const partColor = (key: CreditPart) => CREDIT_PARTS.find((part) => part.key === key)!.color;

export const FOOTPRINT_KINDS: Record<FootprintKind, { color: string; ink: string; noun: string; icon: string; iconSize: number; overlay?: string }> = {
  co2: { color: '#E5A823', ink: 'var(--co2-ink)', noun: 'de CO2e', icon: 'cloud', iconSize: 36, overlay: 'CO₂' },
  water: { color: '#2A9CB2', ink: 'var(--water-ink)', noun: 'd’eau', icon: 'droplet', iconSize: 30 },
};

export interface Segment {
  key: string;
  label: string;
  value: number;
  color: string;
  hatched?: boolean;
  /** the amount shown in the tooltip and legend; "<n> crédits" when absent */
  amount?: string;
  note?: string;
  icon?: string;
}

/** The three parts of some credits, as bar segments. */
export function partSegments(counts: Pick<CreditCounts, CreditPart>): Segment[] {
  return CREDIT_PARTS.map((part) => ({ key: part.key, label: part.label, value: counts[part.key], color: part.color }));
}

export function levelSegments(counts: Pick<CreditCounts, CreditLevel>): Segment[] {
  return CREDIT_LEVELS.map((level) => ({ key: level.key, label: level.label, value: counts[level.key], color: level.color, icon: level.icon }));
}
