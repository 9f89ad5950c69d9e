// The error boundary and its failure page.
import { Component } from 'react';
import type { ErrorInfo, ReactNode } from 'react';
import { failure, isApp, setServer, setSession } from '../../core/api';
import type { Failure } from '../../core/api';
import { Button } from '../kit/buttons';
import { reportRenderError } from './reports';
import { Heading, Text } from '../kit/text';

export interface PanneProps {
  detail?: ReactNode;
  onRetry: () => void;
  incident?: string | null;
}

/** The full-page failure. */
export function Panne({ detail, onRetry, incident }: PanneProps) {
  const online = typeof navigator === 'undefined' || navigator.onLine !== false;
  const heading = incident
    ? 'L’application a rencontré une erreur.'
    : online
      ? 'Le serveur IA est en panne. Réessayez plus tard.'
      : 'Votre mobile ne semble pas accéder à internet.';
  const changeInstance = () => {
    setServer('');
    setSession(null);
    window.location.reload();
  };
  return (
    <main
      style={{
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'center',
        justifyContent: 'center',
        gap: 20,
        width: '100%',
        maxWidth: 420,
        minHeight: '100vh',
        margin: '0 auto',
        padding: '32px 28px',
        textAlign: 'center',
      }}
    >
      <img
        src={online ? '/mascot/mascot-surprised.webp' : '/mascot/mascot-resting.webp'}
        alt=""
        width={200}
        height={200}
        style={{ width: 200, height: 200, borderRadius: 28 }}
      />
      <Heading level={1} size="3xl" weight="semibold" leading="compact">{heading}</Heading>
      {detail && <Text as="p" size="xs" tone="tertiary">{detail}</Text>}
      {incident && <Text as="p" size="2xs" tone="secondary">Référence : {incident}</Text>}
      <Button size="lg" onClick={onRetry}>
        Réessayer
      </Button>
      {isApp() && (
        <Button variant="plain" onClick={changeInstance}>
          Changer d’instance
        </Button>
      )}
    </main>
  );
}

export interface BoundaryProps {
  screen?: string;
  view?: string | null;
  children?: ReactNode;
}

interface BoundaryState {
  failed: Failure | null;
  incident: string | null;
}

/** Catches render errors below it, reports them, and shows the failure page until the page reloads. */
export class Boundary extends Component<BoundaryProps, BoundaryState> {
  override state: BoundaryState = { failed: null, incident: null };

  static getDerivedStateFromError(error: unknown): Partial<BoundaryState> {
    return { failed: failure(error) };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    const incident = reportRenderError(error, info.componentStack, this.props.screen ?? 'boot', this.props.view);
    this.setState({ incident });
  }

  override render(): ReactNode {
    const { failed, incident } = this.state;
    if (!failed) return this.props.children;
    return <Panne detail={failed.message} incident={incident} onRetry={() => window.location.reload()} />;
  }
}
