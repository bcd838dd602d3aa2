// Replaces a screen that failed to render with a panel that can reload the interface.

import { Component, type ErrorInfo, type ReactNode } from 'react';
import { reportWebViewError } from '../../diagnostics/diagnostics';

interface State {
  error: unknown;
  failed: boolean;
}

export const RENDER_FAILURE_FALLBACK = 'An unexpected interface error occurred.';

export class RenderFailureBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: null, failed: false };

  static getDerivedStateFromError(error: unknown): State {
    return { error, failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    reportWebViewError('webview_render_error', error, info.componentStack ?? undefined);
  }

  render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    const message =
      this.state.error instanceof Error && this.state.error.message.length > 0
        ? this.state.error.message
        : RENDER_FAILURE_FALLBACK;
    return (
      <section className="panel render-failure" aria-labelledby="render-failure-title">
        <h2 id="render-failure-title">This screen could not be displayed</h2>
        <p className="error-strip" role="alert">
          {message}
        </p>
        <button type="button" className="button primary" onClick={() => window.location.reload()}>
          Reload varnel
        </button>
      </section>
    );
  }
}
