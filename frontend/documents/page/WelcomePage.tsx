// The company's welcome page, or its news page (key `news`), read as an article of the common workspace.
import { useEffect, useState } from 'react';
import { failure, type Failure } from '../../core/api';
import { useSession, useNavigation } from '../../core/app';
import { markNewsSeen } from '../../core/data/admin';
import { commonNote } from '../../core/data/nodes';
import type { User } from '../../core/data/records';
import { newsPage, welcomePageNode } from '../../core/startPages';
import { useLoad } from '../../frame/errors';
import { Alert } from '../../frame/kit';
import { ReaderArticle } from './Reader';

/** The news counts as unseen when the user never saw news, or saw it before it was shown. */
export function newsUnseen(user: Pick<User, 'news_seen_at'>, shownAt: string): boolean {
  if (!user.news_seen_at) return true;
  return Date.parse(user.news_seen_at) < Date.parse(shownAt);
}

export default function WelcomePage() {
  const { reference, me, refresh } = useSession();
  const { route, back } = useNavigation();
  const news = route.key === 'news' ? newsPage(reference.settings) : undefined;
  const nodeId = route.key === 'news' ? news?.node : welcomePageNode(reference.settings);
  const page = useLoad(() => (nodeId ? commonNote(nodeId) : Promise.resolve(null)), [nodeId]);
  const [markFailed, setMarkFailed] = useState<Failure | null>(null);

  const markSeen = () => {
    setMarkFailed(null);
    markNewsSeen().then(refresh, (error: unknown) => setMarkFailed(failure(error)));
  };

  useEffect(() => {
    if (page.loading || page.failed) return;
    if (!page.data) {
      back();
      return;
    }
    if (news && newsUnseen(me, news.shownAt)) markSeen();
    // Once the page has loaded.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [page.loading, page.data, page.failed]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || document.querySelector('[aria-modal="true"]')) return;
      back();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [back]);

  if (page.failed) return <Alert onRetry={page.reload}>{page.failed.message}</Alert>;
  if (!page.data) return null;
  return (
    <ReaderArticle
      node={page.data}
      onClose={route.key === 'news' ? back : undefined}
      actions={markFailed ? <Alert onRetry={markSeen}>{markFailed.message}</Alert> : undefined}
    />
  );
}
