// About: who publishes Kelvo, which version runs on which instance, the company's pages, and the changelog.
import { memo, useEffect, useState } from 'react';
import { useSession, useNavigation } from '../../core/app';
import { formatShortDay } from '../../core/dates';
import { commonNoteTitle } from '../../core/data/nodes';
import { API, cloudName } from '../../core/session';
import { PRODUCT_SITE } from '../../core/settings';
import { newsPage, welcomePageNode } from '../../core/startPages';
import { BUILD_SHA, PRODUCT_VERSION, useLoad } from '../../frame/errors';
import { Card, Icon, ListCard, Page, PageHeader, Row, Section, Text, textSize } from '../../frame/kit';
import { Markdown } from '../../frame/markdown';
import { CHANGELOG_ENTRIES } from './changelog';
import { InfoRow } from './InfoRow';
import { UpdaterSection } from './UpdaterSection';
import { updaterBridge } from './updater';

/** Entries drawn with the screen; the rest follow a few per task, so that no task holds the page. */
const FIRST_ENTRIES = 3;
const ENTRIES_PER_STEP = 1;

const Entry = memo(function Entry({ text }: { text: string }) {
  return <Markdown text={text} maxWidth="100%" />;
});

function Changelog() {
  const [shown, setShown] = useState(FIRST_ENTRIES);
  useEffect(() => {
    if (shown >= CHANGELOG_ENTRIES.length) return;
    const next = window.setTimeout(() => setShown((count) => count + ENTRIES_PER_STEP), 0);
    return () => window.clearTimeout(next);
  }, [shown]);
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
      {CHANGELOG_ENTRIES.slice(0, shown).map((entry) => (
        <Entry key={entry.slice(0, entry.indexOf('\n'))} text={entry} />
      ))}
    </div>
  );
}

/** The server in use, else the page's host. */
function instanceName(): string {
  return (API && cloudName(API)) || window.location.host;
}

export default function AboutPage() {
  const { mobile } = useNavigation();
  const bridge = updaterBridge();
  return (
    <Page gap={18} composer={!mobile} padding={mobile ? '6px 16px 24px' : undefined}>
      {!mobile && <PageHeader title="À propos" />}
      <CompanyPages />
      <Card style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
        <div style={{ display: 'flex', alignItems: 'flex-start', gap: 16 }}>
          <div style={{ flex: 1, display: 'flex', flexDirection: 'column', gap: 6 }}>
            <Text as="div" size="5xl" weight="bold">Kelvo</Text>
            <Text as="p" size="md" leading="body" style={{ color: 'var(--text-body)' }}>
              Kelvo est édité par <strong>Tessaran</strong>. Votre assistant, vos documents et vos données vivent sur votre propre instance.
            </Text>
          </div>
          <img src="/mascot/mascot-standing.webp" alt="" width={76} height={76} style={{ flex: 'none', objectFit: 'contain' }} />
        </div>
        <hr style={{ border: 0, borderTop: '1px solid var(--border-hairline)', margin: 0 }} />
        <InfoRow label="Éditeur" value="Tessaran" />
        <InfoRow label="Version" value={`${PRODUCT_VERSION} (${BUILD_SHA})`} />
        <InfoRow label="Instance" value={instanceName()} />
        <a
          href={PRODUCT_SITE}
          target="_blank"
          rel="noopener noreferrer"
          style={{ alignSelf: 'flex-start', display: 'inline-flex', alignItems: 'center', gap: 6, padding: '6px 14px', borderRadius: 'var(--radius-pill)', border: '1px solid var(--border-strong)', color: 'var(--text-primary)', fontSize: textSize('sm'), fontWeight: 600, textDecoration: 'none' }}
        >
          En savoir plus sur Kelvo
          <Icon name="external-link" size={14} />
        </a>
      </Card>
      {bridge && <UpdaterSection bridge={bridge} />}
      <Section label="Nouveautés" padding={mobile ? 20 : '24px 26px'}>
        <div className="ds-scroll" role="region" tabIndex={0} aria-label="Historique des versions" style={{ maxHeight: mobile ? 340 : 460, overflowY: 'auto' }}>
          <Changelog />
        </div>
      </Section>
    </Page>
  );
}

/** The welcome and news pages the company set, when their titles are known. */
function CompanyPages() {
  const { reference } = useSession();
  const { go } = useNavigation();
  const welcomeNode = welcomePageNode(reference.settings);
  const news = newsPage(reference.settings);
  const titles = useLoad(
    async () => ({
      welcome: welcomeNode ? await commonNoteTitle(welcomeNode) : undefined,
      news: news ? await commonNoteTitle(news.node) : undefined,
    }),
    [welcomeNode, news?.node],
  );
  const pages = [
    titles.data?.welcome && { key: 'welcome', title: titles.data.welcome, subtitle: 'Page de bienvenue' },
    titles.data?.news && news && { key: 'news', title: titles.data.news, subtitle: `Dernière actualité · ${formatShortDay(news.shownAt)}` },
  ].filter((page): page is { key: string; title: string; subtitle: string } => !!page);
  if (pages.length === 0) return null;
  return (
    <ListCard>
      {pages.map((page, index) => (
        <Row
          key={page.key}
          leading={<Icon name="file-text" size={20} />}
          title={page.title}
          subtitle={page.subtitle}
          chevron
          last={index === pages.length - 1}
          onClick={() => go({ screen: 'welcome', key: page.key })}
        />
      ))}
    </ListCard>
  );
}
